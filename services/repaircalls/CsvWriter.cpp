// CSV in UTF-8 with a byte-order mark (spreadsheets then read the Chinese texts right), one row
// per order; with line details, each line follows its order as a row of its own that carries the
// order's type and number and the line's columns. Dates are yyyy-mm-dd, whatever the layout.
#include "ReportText.h"
#include "ReportWriters.h"

namespace znp::repaircalls {

namespace {

class CsvWriter : public ReportSink {
public:
    explicit CsvWriter(const std::string& path) : out_(path) {}

    void Begin(const ReportHeader& header) override {
        details_ = header.Details;
        labels_ = &header.Labels();
        out_.Write("\xEF\xBB\xBF");
        line_.clear();
        for (const char* column : labels_->CsvColumns) Add(column);
        if (details_)
            for (const char* column : labels_->CsvLineColumns) Add(column);
        line_ += "\r\n";
        out_.Write(line_);
    }

    void Order(const OrderRow& o) override {
        line_.clear();
        Add(o.Type), Add(o.Number), AddDate(o.DocDate), AddDate(o.ApprovalDate), Add(o.CustomerId), Add(o.CustomerName),
            Add(o.StaffId), Add(o.StaffName), Add(Name(labels_->Approvals, 4, o.Approval)),
            Add(Name(labels_->Statuses, 6, o.Status)), Add(Name(labels_->Dispatches, 3, o.Dispatch)), Add(o.Product), Add(o.SerialNo), Add(o.Fault);
        if (details_) line_ += ",,,,,,";
        line_ += "\r\n";
        out_.Write(line_);
    }

    void Line(const OrderRow& o, const LineRow& l) override {
        line_.clear();
        Add(o.Type), Add(o.Number);
        line_ += ",,,,,,,,,,,,";
        Add(std::to_string(l.LineNo)), Add(l.PartNo), Add(l.PartName), Add(std::to_string(l.Qty)),
            Add(FormatAmount(l.Price)), Add(FormatAmount(l.Price * static_cast<double>(l.Qty)));
        line_ += "\r\n";
        out_.Write(line_);
    }

    void End(const ReportTotals&) override { out_.Close(); }

private:
    OutFile out_;
    bool details_ = false;
    const ReportLabels* labels_ = &LabelsFor(ReportLanguage::Simplified);
    std::string line_;

    // A field, quoted when it holds a separator, a quote or a line break.
    void Add(const std::string& dbText) {
        if (!line_.empty() && line_.back() != '\n') line_ += ',';
        const std::string text = DbToUtf8(dbText);
        if (text.find_first_of(",\"\r\n") == std::string::npos) {
            line_ += text;
            return;
        }
        line_ += '"';
        for (char c : text) {
            if (c == '"') line_ += '"';
            line_ += c;
        }
        line_ += '"';
    }
    void AddDate(const std::string& date) {
        Add(date.size() == 8 ? date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) : date);
    }
};

}  // namespace

std::unique_ptr<ReportSink> MakeCsvWriter(const std::string& path) { return std::make_unique<CsvWriter>(path); }

}  // namespace znp::repaircalls
