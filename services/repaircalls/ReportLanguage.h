// The report's own texts in the language of the person who asked for it: titles, column heads,
// condition lines, totals and the status text. The data (names, products, faults, footer and
// sign-off lines) are printed as stored.
//
// Like every text of the report they are code-page-936 bytes (GBK holds the traditional
// characters too); the writers turn them into UTF-8 with the data.
#pragma once

#include <string>

namespace znp::repaircalls {

enum class ReportLanguage { Simplified, Traditional, English };

// The language of an interface code page: "950" traditional Chinese, "437" English, anything
// else simplified Chinese.
ReportLanguage LanguageOfCodePage(const std::string& codePage);

struct ReportLabels {
    const char* Title;
    const char* Company;
    const char* User;
    const char* PrintDate;
    const char* PageBefore;  // "第 " / "Page "
    const char* PageAfter;   // " 页" / ""
    const char* Columns[11];     // order, document date, approval date, customer, staff, approval
                                 // state, status, dispatch, product, serial number, fault
    const char* CsvColumns[14];  // order type, order number, ... fault
    const char* CsvLineColumns[6];
    const char* LineNo;
    const char* Qty;
    const char* Price;
    const char* Amount;
    const char* NoOrders;
    const char* TotalBefore;  // "合计: " N " 张叫修单"
    const char* TotalAfter;
    const char* LinesAfter;   // ", " N " 项"
    const char* QtyBefore;    // ", 数量 " Q
    const char* AmountBefore; // ", 金额 " A
    // The condition lines.
    const char* Orders;
    const char* DocDates;
    const char* ApprovalDates;
    const char* Sort;
    const char* Customers;
    const char* Staff;
    const char* Approval;
    const char* Status;
    const char* Dispatch;
    const char* Details;
    const char* Yes;
    const char* No;
    const char* All;
    const char* OpenBegin;  // a range without its first value
    const char* OpenEnd;
    const char* Approvals[4];   // 1 approved, 2 not approved, 3 void ([0] unused)
    const char* Statuses[6];
    const char* Dispatches[3];
    // The status text of a run.
    const char* Listed;       // "共列出 " N " 张叫修单"
    const char* ListedAfter;
    const char* LinesListed;  // " (" N " 项明细)"
    const char* ReportFile;
    const char* WebPage;
    const char* Printed;
    const char* Separator;    // after a label: ": "
    // The HTML page's language and the PDF's font.
    const char* HtmlLang;
    const char* PdfFace;
};

const ReportLabels& LabelsFor(ReportLanguage language);

}  // namespace znp::repaircalls
