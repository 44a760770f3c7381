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
        out_.Write("\xEF\xBB\xBF");
        std::string head = "单别,单号,单据日期,审核日期,客户编号,客户名称,接单人员,人员姓名,审核状态,状态码,派工码,产品,序号,故障描述";
        if (details_) head += ",项次,料号,品名,数量,单价,金额";
        Field(head, false);
        out_.Write("\r\n");
    }

    void Order(const OrderRow& o) override {
        line_.clear();
        Add(o.Type), Add(o.Number), AddDate(o.DocDate), AddDate(o.ApprovalDate), Add(o.CustomerId), Add(o.CustomerName),
            Add(o.StaffId), Add(o.StaffName), Add(ApprovalName(o.Approval)), Add(StatusName(o.Status)),
            Add(DispatchName(o.Dispatch)), Add(o.Product), Add(o.SerialNo), Add(o.Fault);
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
    void Field(const std::string& dbText, bool) { out_.Write(DbToUtf8(dbText)); }
};

}  // namespace

std::unique_ptr<ReportSink> MakeCsvWriter(const std::string& path) { return std::make_unique<CsvWriter>(path); }

}  // namespace znp::repaircalls
