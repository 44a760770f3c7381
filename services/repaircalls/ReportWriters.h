// The outputs of a repair-call list: each writer takes the rows one at a time and keeps none of
// them, so a report of any size is written with the same memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ReportConditions.h"
#include "ReportLanguage.h"
#include "ReportQuery.h"

namespace znp::repaircalls {

struct ReportHeader {
    std::string Title;         // code page 936, like every text here
    std::string Company, User, PrintDate;  // PrintDate already in the report's date layout
    std::vector<std::string> Conditions;
    bool Details = false;
    int DateType = 1;
    TextBlock Footer, SignOff;
    // The language of the report's own texts.
    ReportLanguage Language = ReportLanguage::Simplified;
    const ReportLabels& Labels() const { return LabelsFor(Language); }
};

struct ReportTotals {
    long Orders = 0;
    long Lines = 0;
    std::int64_t Qty = 0;
    double Amount = 0;
};

class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void Begin(const ReportHeader& header) = 0;
    virtual void Order(const OrderRow& order) = 0;
    virtual void Line(const OrderRow& order, const LineRow& line) = 0;
    // Finishes the file; raises std::runtime_error when it could not be written whole.
    virtual void End(const ReportTotals& totals) = 0;
};

// Each opens Path for writing (raises std::runtime_error naming it when it cannot).
std::unique_ptr<ReportSink> MakeCsvWriter(const std::string& path);
std::unique_ptr<ReportSink> MakeHtmlWriter(const std::string& path);
std::unique_ptr<ReportSink> MakePdfWriter(const std::string& path);
// The workbook's sheets hold RowsPerSheet rows each, the head row included (the tests make it
// small to see the rows go on in the next sheet).
constexpr long kXlsxRowsPerSheet = 1048576;
std::unique_ptr<ReportSink> MakeXlsxWriter(const std::string& path, long rowsPerSheet = kXlsxRowsPerSheet);

// A buffered output file that remembers a failed write.
class OutFile {
public:
    explicit OutFile(const std::string& path);
    ~OutFile();
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    void Write(const char* data, std::size_t size);
    // Flushes and closes; raises std::runtime_error when anything was lost.
    void Close();

private:
    std::string path_;
    int fd_ = -1;
    std::string buffer_;
    bool failed_ = false;
    void Flush();
};

std::string FormatAmount(double value);
// Names[Code] of a table of Count names; "" for a code outside it.
inline const char* Name(const char* const* names, int count, int code) {
    return code >= 0 && code < count && names[code] ? names[code] : "";
}
// "合计: N 张叫修单" and, with details, the lines, quantity and amount.
std::string TotalsText(const ReportLabels& labels, const ReportTotals& totals, bool details);
std::string LayoutName(const std::string& code);

}  // namespace znp::repaircalls
