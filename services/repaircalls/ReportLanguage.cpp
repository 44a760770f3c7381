/*
 * Holds the three fixed label tables and picks one by code page or by language. Each table is
 * aggregate-initialised in the field order of ReportLabels. A new field therefore needs a value at
 * the same position in all three tables; otherwise later values shift into the wrong fields
 * without any compile error while the types still match.
 */
#include "ReportLanguage.h"

namespace znp::repaircalls {

namespace {

// The Approvals array starts with an empty entry so that approval codes 1-3 index it directly; the
// Statuses and Dispatches arrays start at code 0.
const ReportLabels kSimplified = {
    "叫修单列表", "公司", "制表人", "制表日期", "第 ", " 页",
    {"单号", "单据日期", "审核日期", "客户", "接单人员", "审核状态", "状态码", "派工码", "产品", "序号", "故障描述"},
    {"单别", "单号", "单据日期", "审核日期", "客户编号", "客户名称", "接单人员", "人员姓名", "审核状态", "状态码",
     "派工码", "产品", "序号", "故障描述"},
    {"项次", "料号", "品名", "数量", "单价", "金额"},
    "项次", "数量", "单价", "金额", "没有符合条件的叫修单", "合计: ", " 张叫修单", " 项", ", 数量 ", ", 金额 ",
    "叫修单号", "单据日期", "审核日期", "排序", "客户编号", "接单人员", "审核状态", "状态码", "派工码", "打印单身明细",
    "是", "否", "全部", "(起)", "(止)",
    {"", "已审核", "未审核", "作废"},
    {"未处理", "维修中", "送原厂", "送供应商归还", "维修完工", "交货完成"},
    {"未派工", "转维修站", "送原厂"},
    "共列出 ", " 张叫修单", " 项明细", "报表档", "网页", "打印", ": ",
    "zh-CN", "Noto Sans CJK SC",
};

const ReportLabels kTraditional = {
    "叫修單列表", "公司", "製表人", "製表日期", "第 ", " 頁",
    {"單號", "單據日期", "審核日期", "客戶", "接單人員", "審核狀態", "狀態碼", "派工碼", "產品", "序號", "故障描述"},
    {"單別", "單號", "單據日期", "審核日期", "客戶編號", "客戶名稱", "接單人員", "人員姓名", "審核狀態", "狀態碼",
     "派工碼", "產品", "序號", "故障描述"},
    {"項次", "料號", "品名", "數量", "單價", "金額"},
    "項次", "數量", "單價", "金額", "沒有符合條件的叫修單", "合計: ", " 張叫修單", " 項", ", 數量 ", ", 金額 ",
    "叫修單號", "單據日期", "審核日期", "排序", "客戶編號", "接單人員", "審核狀態", "狀態碼", "派工碼", "列印單身明細",
    "是", "否", "全部", "(起)", "(止)",
    {"", "已審核", "未審核", "作廢"},
    {"未處理", "維修中", "送原廠", "送供應商歸還", "維修完工", "交貨完成"},
    {"未派工", "轉維修站", "送原廠"},
    "共列出 ", " 張叫修單", " 項明細", "報表檔", "網頁", "列印", ": ",
    "zh-TW", "Noto Sans CJK TC",
};

// English leaves PageAfter and Listed empty because the number comes after "Page " and starts the
// status sentence. It uses the simplified-Chinese font face.
const ReportLabels kEnglish = {
    "Repair Call List", "Company", "Printed by", "Print date", "Page ", "",
    // Short enough for the PDF's columns, as the values below.
    {"Order No.", "Doc. Date", "Appr. Date", "Customer", "Staff", "Approval", "Status", "Dispatch", "Product",
     "Serial No.", "Fault"},
    {"Order Type", "Order No.", "Document Date", "Approval Date", "Customer ID", "Customer Name", "Staff ID",
     "Staff Name", "Approval", "Status", "Dispatch", "Product", "Serial No.", "Fault"},
    {"Line", "Part No.", "Part Name", "Quantity", "Unit Price", "Amount"},
    "Line", "Qty", "Price", "Amount", "No repair calls match the conditions.", "Total: ", " repair calls", " lines",
    ", quantity ", ", amount ",
    "Repair call number", "Document date", "Approval date", "Sort by", "Customer", "Receiving staff",
    "Approval state", "Status", "Dispatch", "Print line details",
    "Yes", "No", "All", "(first)", "(last)",
    {"", "Approved", "Pending", "Void"},
    {"Open", "In repair", "Sent to mfr.", "To supplier", "Repaired", "Delivered"},
    {"Pending", "Station", "Mfr."},
    "", " repair calls listed", " line details", "Report file", "Web page", "Print", ": ",
    "en", "Noto Sans CJK SC",
};

}  // namespace

// Any other code page, an empty one included, gives simplified Chinese.
ReportLanguage LanguageOfCodePage(const std::string& codePage) {
    if (codePage == "950") return ReportLanguage::Traditional;
    if (codePage == "437") return ReportLanguage::English;
    return ReportLanguage::Simplified;
}

// Values outside the enum fall to the simplified table, so the result is always a reference to one
// of the three static tables.
const ReportLabels& LabelsFor(ReportLanguage language) {
    switch (language) {
    case ReportLanguage::Traditional: return kTraditional;
    case ReportLanguage::English: return kEnglish;
    default: return kSimplified;
    }
}

}  // namespace znp::repaircalls
