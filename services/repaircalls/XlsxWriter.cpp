// The Excel workbook of the rows: the CSV's rows with typed cells (dates as dates, line numbers,
// quantities, prices and amounts as numbers, texts in UTF-8), the column heads in the report's
// language, a frozen head row and column widths fitted to the longest text. The library writes
// each row to a temporary file as soon as the next one begins (its constant-memory mode), so a
// report of any size takes the same memory; past a sheet's row limit the rows go on in another
// sheet that repeats the heads.
#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "ReportText.h"
#include "ReportWriters.h"

namespace znp::repaircalls {

namespace {

constexpr int kOrderColumns = 14;
constexpr int kLineColumns = 6;
constexpr double kMaxWidth = 60;
constexpr std::size_t kMaxCellBytes = 32767;

// The width of a UTF-8 text in character cells: the wide East Asian characters take two.
double DisplayWidth(const std::string& text) {
    double width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = c;
        int length = 1;
        if (c >= 0xF0) length = 4, code = c & 0x07;
        else if (c >= 0xE0) length = 3, code = c & 0x0F;
        else if (c >= 0xC0) length = 2, code = c & 0x1F;
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        width += code >= 0x1100 && (code < 0x115F || (code >= 0x2E80 && code < 0xA4D0) || (code >= 0xAC00 && code < 0xD7A4) ||
                                    (code >= 0xF900 && code < 0xFB00) || (code >= 0xFE30 && code < 0xFE50) ||
                                    (code >= 0xFF00 && code < 0xFF61) || (code >= 0xFFE0 && code < 0xFFE7) || code >= 0x20000)
                     ? 2
                     : 1;
        i += static_cast<std::size_t>(length);
    }
    return width;
}

// At most MaxBytes of a UTF-8 text, never cutting a character in two.
std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A stored date ("yyyymmdd") as a date of the workbook; false for anything that is not one.
bool ParseDate(const std::string& text, lxw_datetime& date) {
    if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    date = {};
    date.year = std::stoi(text.substr(0, 4));
    date.month = std::stoi(text.substr(4, 2));
    date.day = std::stoi(text.substr(6, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.year < 1900 || date.month < 1 || date.month > 12 || date.day < 1) return false;
    return date.day <= days[date.month - 1] + (date.month == 2 && LeapYear(date.year) ? 1 : 0);
}

class XlsxWriter : public ReportSink {
public:
    XlsxWriter(const std::string& path, long rowsPerSheet) : path_(path), rowsPerSheet_(rowsPerSheet) {
        if (rowsPerSheet < 2 || rowsPerSheet > LXW_ROW_MAX)
            throw std::invalid_argument("工作表行数 " + std::to_string(rowsPerSheet) + " 无效");
        // The temporary files of the sheets go beside the workbook: the report's folder has room
        // for the report, the system's temporary folder may not.
        tmpdir_ = std::filesystem::path(path).parent_path().string();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir_.empty() ? nullptr : tmpdir_.data();
        // A detailed report of a million orders makes a sheet file past 4 GB.
        options.use_zip64 = LXW_TRUE;
        book_ = workbook_new_opt(path.c_str(), &options);
        if (!book_) throw std::runtime_error("无法写入 " + path);
        head_ = workbook_add_format(book_);
        format_set_bold(head_);
        date_ = workbook_add_format(book_);
        format_set_num_format(date_, "yyyy-mm-dd");
        amount_ = workbook_add_format(book_);
        format_set_num_format(amount_, "#,##0.00");
        count_ = workbook_add_format(book_);
        format_set_num_format(count_, "#,##0");
    }

    ~XlsxWriter() override {
        // Not finished (the run failed): the temporary files go, nothing is written.
        if (book_) lxw_workbook_free(book_);
    }

    void Begin(const ReportHeader& header) override {
        details_ = header.Details;
        const ReportLabels& labels = header.Labels();
        labels_ = &labels;
        heads_.clear();
        for (const char* column : labels.CsvColumns) heads_.push_back(DbToUtf8(column));
        if (details_)
            for (const char* column : labels.CsvLineColumns) heads_.push_back(DbToUtf8(column));
        widths_.assign(heads_.size(), 0);
        for (std::size_t c = 0; c < heads_.size(); ++c) widths_[c] = DisplayWidth(heads_[c]) + 2;
        sheetName_ = CutUtf8(DbToUtf8(labels.Title), 24);
        NewSheet();
    }

    void Order(const OrderRow& o) override {
        NextRow();
        Text(0, o.Type), Text(1, o.Number), Date(2, o.DocDate), Date(3, o.ApprovalDate), Text(4, o.CustomerId),
            Text(5, o.CustomerName), Text(6, o.StaffId), Text(7, o.StaffName), Text(8, Name(labels_->Approvals, 4, o.Approval)),
            Text(9, Name(labels_->Statuses, 6, o.Status)), Text(10, Name(labels_->Dispatches, 3, o.Dispatch)),
            Text(11, o.Product), Text(12, o.SerialNo), Text(13, o.Fault);
    }

    void Line(const OrderRow& o, const LineRow& l) override {
        NextRow();
        Text(0, o.Type), Text(1, o.Number);
        Number(kOrderColumns, static_cast<double>(l.LineNo), nullptr);
        Text(kOrderColumns + 1, l.PartNo), Text(kOrderColumns + 2, l.PartName);
        Number(kOrderColumns + 3, static_cast<double>(l.Qty), count_);
        Number(kOrderColumns + 4, l.Price, amount_);
        Number(kOrderColumns + 5, l.Price * static_cast<double>(l.Qty), amount_);
    }

    void End(const ReportTotals&) override {
        for (lxw_worksheet* sheet : sheets_)
            for (std::size_t c = 0; c < widths_.size(); ++c)
                worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), std::min(widths_[c], kMaxWidth), nullptr);
        lxw_workbook* book = book_;
        book_ = nullptr;  // closing frees it, whatever the outcome
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR) throw std::runtime_error("无法写入 " + path_ + ": " + lxw_strerror(error));
    }

private:
    std::string path_, tmpdir_;
    long rowsPerSheet_;
    lxw_workbook* book_ = nullptr;
    lxw_format *head_ = nullptr, *date_ = nullptr, *amount_ = nullptr, *count_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
    lxw_worksheet* sheet_ = nullptr;
    long row_ = 0;  // the row last written in the current sheet
    bool details_ = false;
    const ReportLabels* labels_ = &LabelsFor(ReportLanguage::Simplified);
    std::vector<std::string> heads_;
    std::vector<double> widths_;
    std::string sheetName_;

    void NewSheet() {
        const std::string name = sheets_.empty() ? sheetName_ : sheetName_ + " (" + std::to_string(sheets_.size() + 1) + ")";
        sheet_ = workbook_add_worksheet(book_, name.c_str());
        if (!sheet_) throw std::runtime_error("无法在 " + path_ + " 中加入工作表 " + name);
        sheets_.push_back(sheet_);
        worksheet_freeze_panes(sheet_, 1, 0);
        row_ = 0;
        for (std::size_t c = 0; c < heads_.size(); ++c)
            Check(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c), heads_[c].c_str(), head_));
    }

    void NextRow() {
        if (row_ + 1 >= rowsPerSheet_) NewSheet();
        ++row_;
    }

    void Check(lxw_error error) {
        if (error != LXW_NO_ERROR) throw std::runtime_error("无法写入 " + path_ + ": " + lxw_strerror(error));
    }

    void Text(int column, const std::string& dbText) {
        if (dbText.empty()) return;
        const std::string text = CutUtf8(DbToUtf8(dbText), kMaxCellBytes);
        widths_[column] = std::max(widths_[column], DisplayWidth(text) + 2);
        Check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row_), static_cast<lxw_col_t>(column), text.c_str(), nullptr));
    }

    void Date(int column, const std::string& text) {
        lxw_datetime date;
        if (!ParseDate(text, date)) return Text(column, text);
        widths_[column] = std::max(widths_[column], 12.0);
        Check(worksheet_write_datetime(sheet_, static_cast<lxw_row_t>(row_), static_cast<lxw_col_t>(column), &date, date_));
    }

    void Number(int column, double value, lxw_format* format) {
        widths_[column] = std::max(widths_[column], 14.0);
        Check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(row_), static_cast<lxw_col_t>(column), value, format));
    }
};

}  // namespace

std::unique_ptr<ReportSink> MakeXlsxWriter(const std::string& path, long rowsPerSheet) {
    return std::make_unique<XlsxWriter>(path, rowsPerSheet);
}

}  // namespace znp::repaircalls
