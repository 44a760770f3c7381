// The web page of a report: one UTF-8 file with its style inside, readable without any script.
#include "ReportText.h"
#include "ReportWriters.h"
#include "platform/Markup.h"

namespace znp::repaircalls {

namespace {

// Database text is converted to UTF-8 first and only then escaped for markup, so data can't open
// or close tags on the page.
std::string Escaped(const std::string& dbText) { return EscapeMarkup(DbToUtf8(dbText)); }

class HtmlWriter : public ReportSink {
public:
    explicit HtmlWriter(const std::string& path) : out_(path) {}

    // The header is copied because Order, Line and End read its labels, date type and blocks
    // later. The tbody stays open until End.
    void Begin(const ReportHeader& h) override {
        header_ = h;
        const ReportLabels& l = h.Labels();
        // Every fixed text goes through Escaped like the data: the page is UTF-8 throughout.
        out_.Write(
            "<!DOCTYPE html>\n<html lang=\"" + std::string(l.HtmlLang) + "\"><head><meta charset=\"utf-8\">\n<title>" +
            Escaped(h.Title) +
            "</title>\n<style>body{font-family:\"" + l.PdfFace + "\",sans-serif;margin:16px;font-size:13px}"
            "h1{font-size:20px;margin:0 0 4px}table{border-collapse:collapse;width:100%}"
            "th,td{border:1px solid #999;padding:2px 4px;text-align:left;vertical-align:top}"
            "th{background:#dde}tr.line td{background:#f6f6f6}td.num{text-align:right}"
            ".meta{margin:2px 0}.cond{color:#333}.note{margin-top:12px}.sign span{display:inline-block;min-width:12em}"
            "</style></head><body>\n");
        const std::string sep = l.Separator;
        out_.Write("<h1 id=\"title\">" + Escaped(h.Title) + "</h1>\n<div class=\"meta\">" + Escaped(l.Company + sep) +
                   Escaped(h.Company) + " &nbsp; " + Escaped(l.User + sep) + Escaped(h.User) + " &nbsp; " +
                   Escaped(l.PrintDate + sep) + Escaped(h.PrintDate) + "</div>\n");
        for (const auto& c : h.Conditions) out_.Write("<div class=\"cond\">" + Escaped(c) + "</div>\n");
        std::string head = "<table id=\"orders\"><thead><tr>";
        for (const char* column : l.Columns) head += "<th>" + Escaped(column) + "</th>";
        out_.Write(head + "</tr></thead>\n<tbody>\n");
    }

    // Writes eleven cells in the order of the column heads. row_ is reused across calls to avoid a
    // new string per row.
    void Order(const OrderRow& o) override {
        const ReportLabels& l = header_.Labels();
        row_.clear();
        row_ += "<tr class=\"order\"><td>" + Escaped(o.Type) + "-" + Escaped(o.Number) + "</td><td>" +
                FormatDate(o.DocDate, header_.DateType) + "</td><td>" + FormatDate(o.ApprovalDate, header_.DateType) +
                "</td><td>" + Escaped(o.CustomerId) + " " + Escaped(o.CustomerName) + "</td><td>" + Escaped(o.StaffId) +
                " " + Escaped(o.StaffName) + "</td><td>" + Escaped(Name(l.Approvals, 4, o.Approval)) + "</td><td>" +
                Escaped(Name(l.Statuses, 6, o.Status)) + "</td><td>" + Escaped(Name(l.Dispatches, 3, o.Dispatch)) +
                "</td><td>" +
                Escaped(o.Product) + "</td><td>" + Escaped(o.SerialNo) + "</td><td>" + Escaped(o.Fault) + "</td></tr>\n";
        out_.Write(row_);
    }

    // Cells with spans 1+2+1+3+1+1+2 fill the same eleven columns as an order row. The last cell
    // is price times quantity, formatted to two decimals.
    void Line(const OrderRow&, const LineRow& l) override {
        row_.clear();
        row_ += "<tr class=\"line\"><td></td><td colspan=\"2\">&nbsp;&nbsp;" + Escaped(header_.Labels().LineNo) + " " +
                std::to_string(l.LineNo) + "</td><td>" +
                Escaped(l.PartNo) + "</td><td colspan=\"3\">" + Escaped(l.PartName) + "</td><td class=\"num\">" +
                std::to_string(l.Qty) + "</td><td class=\"num\">" + FormatAmount(l.Price) +
                "</td><td class=\"num\" colspan=\"2\">" + FormatAmount(l.Price * static_cast<double>(l.Qty)) + "</td></tr>\n";
        out_.Write(row_);
    }

    // The table is closed even with no orders, and the empty notice goes after it. Close throws if
    // any write failed, so End is where a broken file shows up.
    void End(const ReportTotals& t) override {
        out_.Write("</tbody></table>\n");
        if (t.Orders == 0) out_.Write("<p id=\"empty\">" + Escaped(header_.Labels().NoOrders) + "</p>\n");
        out_.Write("<p id=\"totals\">" + Escaped(TotalsText(header_.Labels(), t, header_.Details)) + "</p>\n");
        if (!header_.SignOff.Empty()) Block("sign", header_.SignOff);
        if (!header_.Footer.Empty()) Block("note", header_.Footer);
        out_.Write("</body></html>\n");
        out_.Close();
    }

private:
    OutFile out_;
    ReportHeader header_;
    std::string row_;

    // Empty lines are skipped. Each remaining line becomes an inline-block span at least 12em
    // wide, so the lines sit side by side; kind becomes a second class next to "note".
    void Block(const char* kind, const TextBlock& b) {
        std::string text = std::string("<div class=\"") + kind + " note\">";
        for (const auto& line : b.Lines)
            if (!line.empty()) text += "<span>" + Escaped(line) + "</span> ";
        out_.Write(text + "</div>\n");
    }
};

}  // namespace

std::unique_ptr<ReportSink> MakeHtmlWriter(const std::string& path) { return std::make_unique<HtmlWriter>(path); }

}  // namespace znp::repaircalls
