/*
 * Turns the request's array of condition values into ReportConditions, checking each entry's shape
 * and type. The first fault throws EBadCondition, naming the entry's number and caption. Small
 * readers handle the recurring shapes: texts, ranges or lists tagged by a leading 0x04 or 0x05
 * element, [code, text] pairs checked against an allowed set, and six-element text blocks.
 * ReadConditions applies them in entry order, normalises order keys, lets a non-empty layout code
 * override sort and details, and finally stores the simplified-Chinese header lines that
 * DescribeConditions builds from ReportLabels.
 */
#include "ReportConditions.h"

#include <algorithm>

#include "ReportText.h"

namespace znp::repaircalls {

namespace {

const char kRange = '\x04';
const char kList = '\x05';

struct Entry {
    int Number;
    const char* Caption;
};
// The numbers are the 1-based positions in the condition array; the captions appear only in error
// texts.
constexpr Entry kOrders{1, "叫修单号"}, kDocDates{2, "单据日期"}, kApprovalDates{3, "审核日期"}, kSort{4, "排序"},
    kCustomers{5, "客户编号"}, kStaff{6, "接单人员"}, kApproval{7, "审核状态"}, kStatus{8, "状态码"},
    kDispatch{9, "派工码"}, kDetails{10, "打印单身明细"}, kSignOff{11, "签核"}, kFooter{12, "页脚"},
    kDateType{13, "日期类型"}, kPrintDate{14, "制表日期"};

// Each error text starts with the entry's number and caption, so entry 8 gives a message beginning
// 条件 8 (状态码).
[[noreturn]] void Bad(const Entry& entry, const std::string& what) {
    throw EBadCondition("条件 " + std::to_string(entry.Number) + " (" + entry.Caption + ") " + what);
}

bool IsOneDimArray(const Variant& v) { return v.IsArray() && v.DimCount() == 1; }
// Bounds are inclusive: LowBound 1 and HighBound 3 count 3. At indexes from 0 whatever the array's
// lower bound is.
int Count(const Variant& v) { return v.HighBound() - v.LowBound() + 1; }
const Variant& At(const Variant& v, int i) { return v[v.LowBound() + i]; }

// A text element: a text, or a number written as text; anything else is the wrong type.
std::string TextOf(const Entry& entry, const Variant& v) {
    // Empty and null both read as the empty text, which callers treat as absent where that is
    // allowed (an open range end, no print date).
    if (v.IsEmpty() || v.IsNull()) return std::string();
    if (v.IsArray() || v.IsObject()) Bad(entry, "的值应为文字, 收到 " + v.TypeName());
    std::string text;
    try {
        // A failed AsString becomes EBadCondition, so callers only ever see that one exception
        // type.
        text = v.AsString();
    } catch (const std::exception&) {
        Bad(entry, "的值不是文字");
    }
    // Invalid bytes are checked before length, so a long text with bad bytes reports the bad
    // bytes.
    if (!ValidDbText(text)) Bad(entry, "的文字含有代码页 936 中无效的字节");
    if (text.size() > 255) Bad(entry, "的文字超过 255 个字节");
    return text;
}

// Only spaces are removed, and an all-space text becomes empty; for example, "  A1 " gives "A1".
std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// [0x04, begin, end] or [0x05, row...] where a row is [caption, ...] or a text.
Selection ReadSelection(const Entry& entry, const Variant& v, bool listAllowed) {
    if (!IsOneDimArray(v) || Count(v) < 1) Bad(entry, "应为区间 [0x04, 起, 止] 或清单 [0x05, 行...]");
    const std::string tag = TextOf(entry, At(v, 0));
    Selection s;
    // The tag goes through TextOf, so a one-character text holding 0x04 selects a range, which
    // must then have exactly three elements.
    if (tag.size() == 1 && tag[0] == kRange) {
        if (Count(v) != 3) Bad(entry, "的区间应有起止两个值");
        s.Begin = Trimmed(TextOf(entry, At(v, 1)));
        s.End = Trimmed(TextOf(entry, At(v, 2)));
        return s;
    }
    if (tag.size() == 1 && tag[0] == kList && listAllowed) {
        s.IsList = true;
        // A list row may be an array whose first element is the value (any further elements are
        // ignored) or a bare value. Rows that trim to empty are dropped, and duplicates are kept
        // once in first-seen order: [0x05, "A", ["A", "x"], " "] gives Items {"A"}.
        for (int i = 1; i < Count(v); ++i) {
            const Variant& row = At(v, i);
            std::string item;
            if (IsOneDimArray(row)) {
                if (Count(row) < 1) Bad(entry, "的清单中有空行");
                item = TextOf(entry, At(row, 0));
            } else {
                item = TextOf(entry, row);
            }
            item = Trimmed(item);
            if (!item.empty() && std::find(s.Items.begin(), s.Items.end(), item) == s.Items.end()) s.Items.push_back(item);
        }
        return s;
    }
    // Reached for any other tag, and for a list tag where lists are not allowed.
    Bad(entry, listAllowed ? "应以 0x04 (区间) 或 0x05 (清单) 开头" : "应为区间 [0x04, 起, 止]");
}

Selection ReadDates(const Entry& entry, const Variant& v) {
    // Dates accept ranges only. Each non-empty end must be a yyyymmdd date text, and a begin later
    // than the end is swapped with it; text order matches date order for that format.
    Selection s = ReadSelection(entry, v, false);
    for (const std::string* end : {&s.Begin, &s.End})
        if (!end->empty() && !IsDateText(*end)) Bad(entry, "的 \"" + *end + "\" 不是日期 (yyyymmdd)");
    if (!s.Begin.empty() && !s.End.empty() && s.Begin > s.End) std::swap(s.Begin, s.End);
    return s;
}

// [code, text] with a code among Allowed.
int ReadCode(const Entry& entry, const Variant& v, std::initializer_list<int> allowed, std::string* text = nullptr) {
    if (!IsOneDimArray(v) || Count(v) < 1) Bad(entry, "应为 [代码, 文字]");
    const Variant& code = At(v, 0);
    int value = 0;
    try {
        // Arrays, empty and null codes give the same "not a number" error as a failed AsInteger.
        if (code.IsArray() || code.IsEmpty() || code.IsNull()) throw std::exception();
        value = code.AsInteger();
    } catch (const std::exception&) {
        Bad(entry, "的代码不是数字");
    }
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) Bad(entry, "的代码 " + std::to_string(value) + " 无效");
    // The second element is optional, and it is read and validated only when Text is given.
    if (text && Count(v) > 1) *text = TextOf(entry, At(v, 1));
    return value;
}

TextBlock ReadTextBlock(const Entry& entry, const Variant& v) {
    TextBlock block;
    // An empty entry means no block. Otherwise there must be exactly six elements, and element 0,
    // the caption, is never read.
    if (v.IsEmpty()) return block;
    if (!IsOneDimArray(v) || Count(v) != 6) Bad(entry, "应为 [标题, 每页打印, 编号, 第一行, 第二行, 第三行]");
    try {
        block.EveryPage = At(v, 1).AsBoolean();
    } catch (const std::exception&) {
        Bad(entry, "的每页打印不是是否值");
    }
    block.Id = TextOf(entry, At(v, 2));
    for (int i = 0; i < 3; ++i) block.Lines[i] = TextOf(entry, At(v, 3 + i));
    return block;
}

std::string DescribeSelection(const Selection& s, int dateType, const ReportLabels& labels) {
    // A DateType of 0 marks non-date values, which are shown as stored; otherwise FormatDate
    // renders them in that type.
    auto shown = [&](const std::string& t) { return dateType ? FormatDate(t, dateType) : t; };
    if (s.IsList) {
        std::string text;
        for (const auto& item : s.Items) text += (text.empty() ? "" : ", ") + shown(item);
        return text;
    }
    // An open end shows the language's placeholder: Begin "A" with no End gives "A ~ (止)" in
    // simplified Chinese.
    return (s.Begin.empty() ? std::string(labels.OpenBegin) : shown(s.Begin)) + " ~ " +
           (s.End.empty() ? std::string(labels.OpenEnd) : shown(s.End));
}

}  // namespace

// Values of four characters or fewer are a type alone. Longer ones have the type and the number
// trimmed separately and then joined: "AB  0012 " gives "AB0012".
std::string OrderKey(const std::string& value) {
    if (value.size() <= 4) return Trimmed(value);
    return Trimmed(value.substr(0, 4)) + Trimmed(value.substr(4));
}

ReportConditions ReadConditions(const Variant& values, const std::string& layoutCode) {
    if (!IsOneDimArray(values)) throw EBadCondition("条件值应为一维数组");
    // Entries 1-10 are required by this count. Entries 11-14 fall back to an empty Variant when
    // the array is shorter.
    if (Count(values) < 10) throw EBadCondition("条件值只有 " + std::to_string(Count(values)) + " 项, 至少应有 10 项");
    auto entry = [&](const Entry& e) -> const Variant& {
        // A static empty Variant lets the lambda return a reference for entries the array does not
        // hold.
        static const Variant empty;
        return e.Number <= Count(values) ? At(values, e.Number - 1) : empty;
    };
    ReportConditions c;
    c.Orders = ReadSelection(kOrders, entry(kOrders), true);
    // Range ends and list items are normalised after reading, so they have the same form as
    // RMA_KEY values.
    c.Orders.Begin = OrderKey(c.Orders.Begin);
    c.Orders.End = OrderKey(c.Orders.End);
    for (auto& item : c.Orders.Items) item = OrderKey(item);
    c.DocDates = ReadDates(kDocDates, entry(kDocDates));
    c.ApprovalDates = ReadDates(kApprovalDates, entry(kApprovalDates));
    std::string sortText, approvalText, statusText, dispatchText;
    c.SortBy = ReadCode(kSort, entry(kSort), {1, 2}, &sortText);
    c.Customers = ReadSelection(kCustomers, entry(kCustomers), true);
    c.Staff = ReadSelection(kStaff, entry(kStaff), true);
    c.Approval = ReadCode(kApproval, entry(kApproval), {1, 2, 3, 4}, &approvalText);
    c.Status = ReadCode(kStatus, entry(kStatus), {0, 1, 2, 3, 4, 5, 9}, &statusText);
    c.Dispatch = ReadCode(kDispatch, entry(kDispatch), {0, 1, 2, 9}, &dispatchText);
    const std::string details = TextOf(kDetails, entry(kDetails));
    if (details != "Y" && details != "N") Bad(kDetails, "应为 \"Y\" 或 \"N\"");
    c.Details = details == "Y";

    // With no layout code, the layout follows sort and details: sort 1 gives A with details and B
    // without; sort 2 gives C or D. A given code works the other way round and overrides entries 4
    // and 10.
    if (layoutCode.empty()) {
        c.Layout = c.SortBy == 1 ? (c.Details ? "A" : "B") : (c.Details ? "C" : "D");
    } else if (layoutCode.size() == 1 && layoutCode[0] >= 'A' && layoutCode[0] <= 'D') {
        c.Layout = layoutCode;
        c.SortBy = layoutCode == "A" || layoutCode == "B" ? 1 : 2;
        c.Details = layoutCode == "A" || layoutCode == "C";
    } else {
        // The bad code is echoed only when it is valid code-page text, otherwise as "?", so the
        // message holds no invalid bytes.
        throw EBadCondition("报表格式代码 \"" + (ValidDbText(layoutCode) ? CutDbText(layoutCode, 20) : std::string("?")) +
                            "\" 无效, 应为 A、B、C 或 D");
    }

    c.SignOff = ReadTextBlock(kSignOff, entry(kSignOff));
    c.Footer = ReadTextBlock(kFooter, entry(kFooter));
    // When entry 13 is absent or empty, DateType keeps its default of 1.
    if (!entry(kDateType).IsEmpty()) {
        // Position 0: no layout was chosen (a list without the Minguo items); the first is meant.
        const int type = ReadCode(kDateType, entry(kDateType), {0, 1, 2, 3, 4, 5});
        c.DateType = type == 0 ? 1 : type;
    }
    c.PrintDate = TextOf(kPrintDate, entry(kPrintDate));
    if (!c.PrintDate.empty() && !IsDateText(c.PrintDate)) Bad(kPrintDate, "的 \"" + c.PrintDate + "\" 不是日期 (yyyymmdd)");

    // Described is always in simplified Chinese; another language needs a separate
    // DescribeConditions call.
    c.Described = DescribeConditions(c, ReportLanguage::Simplified);
    return c;
}

// Range and list lines appear only when active, but the approval, status, dispatch and sort lines
// always appear.
std::vector<std::string> DescribeConditions(const ReportConditions& c, ReportLanguage language) {
    const ReportLabels& l = LabelsFor(language);
    std::vector<std::string> lines;
    auto line = [&](const char* caption, const std::string& value) { lines.push_back(caption + std::string(l.Separator) + value); };
    auto describe = [&](const char* caption, const Selection& s, bool dates) {
        if (s.Active()) line(caption, DescribeSelection(s, dates ? c.DateType : 0, l));
    };
    describe(l.Orders, c.Orders, false);
    describe(l.DocDates, c.DocDates, true);
    describe(l.ApprovalDates, c.ApprovalDates, true);
    describe(l.Customers, c.Customers, false);
    describe(l.Staff, c.Staff, false);
    // Codes outside the named ranges (4 for approval, 9 for status and dispatch) show the All
    // label.
    line(l.Approval, c.Approval >= 1 && c.Approval <= 3 ? l.Approvals[c.Approval] : l.All);
    line(l.Status, c.Status >= 0 && c.Status <= 5 ? l.Statuses[c.Status] : l.All);
    line(l.Dispatch, c.Dispatch >= 0 && c.Dispatch <= 2 ? l.Dispatches[c.Dispatch] : l.All);
    // The last line joins sort and details: sort 2 with details gives 排序: 审核日期; 打印单身明细: 是.
    line(l.Sort, std::string(c.SortBy == 1 ? l.DocDates : l.ApprovalDates) + "; " + l.Details + l.Separator +
                     (c.Details ? l.Yes : l.No));
    return lines;
}

}  // namespace znp::repaircalls
