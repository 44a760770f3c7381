#include "HostObjects.h"
#include "Kvtr42C/Exception.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

namespace znp::host {

namespace {

const Variant& Element(const Variant& array, int index) {
    static const Variant empty;
    if (!array.IsArray() || array.DimCount() != 1) return empty;
    int at = array.LowBound() + index;
    return at <= array.HighBound() ? array[at] : empty;
}

// Today as a date text yyyymmdd.
std::string TodayText() {
    std::string shown = Variant::FromDate(Today()).AsString();  // yyyy/mm/dd
    std::string digits;
    for (char c : shown)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

// The title and column captions of the host's lookup windows.
struct LookupLook {
    const char* table;
    const char* query;
    const char* title;
    std::vector<std::string> columns;
};

const LookupLook* LookOf(const std::string& table, const std::string& query) {
    static const std::vector<LookupLook> looks = {
        {"RMATA", "03", "叫修单", {"单别", "单号", "客户", "单据日期"}},
        {"COPMA", "01", "客户", {"客户编号", "客户名称", "简称"}},
        {"CUSMA", "01", "客户", {"客户编号", "客户名称", "简称"}},
        {"CMSMK", "01", "接单人员", {"员工编号", "姓名", "部门"}},
        {"EMPMA", "01", "员工", {"员工编号", "姓名", "部门"}},
        {"CMSMS", "01", "文字组", {"编号", "名称", "第一行", "第二行", "第三行"}},
        {"ZNPMA", "04", "系统用户", {"用户编号", "姓名", "手机号码", "邮箱地址"}},
    };
    for (const LookupLook& look : looks)
        if (table == look.table && query == look.query) return &look;
    return nullptr;
}

}  // namespace

F2Window::F2Window(std::shared_ptr<HostData> data) : data_(std::move(data)) {
    Method("F2GetData", 1, [this](std::vector<Variant>& args) { return Lookup(args[0]); });
    // The picker opens on the date it was given, or today; headless it answers that date.
    Method("ShowInputDay", 1, [](std::vector<Variant>& args) -> Variant {
        std::string start = DbText(Element(args[0], 1));
        if (start.size() != 8) start = TodayText();
        const std::string picked = Application().Dialogs().PickDate(start);
        return picked.empty() ? Variant() : Variant(picked);
    });
    // GetPhrase(UserId, DbName by reference, window handle): the user's phrase, else "Default".
    Method("GetPhrase", 3, [this](std::vector<Variant>& args) -> Variant {
        const DataFile& file = data_->Data();
        return file.Value("Phrases", DbText(args[0]), file.Value("Phrases", "Default"));
    });
}

// The lookup array: [0] table, [1] query, [2] params, [3] multi-row, [4] filter, ... A filter keeps
// the rows of which some field contains it. Multi-row: an array of rows (Empty when none);
// otherwise the first row (Empty when none).
//
// The repair-call lookups come from the installation database when it holds their tables
// (DatabaseRows); otherwise from the data file, where two lookups take their parameters: "CMSMS"/"01" [kind] lists the text sets of that kind as
// [number, name, line 1, line 2, line 3]; "RMATA"/"03" [order type, order number] lists the
// repair-call orders (section "RepairCalls", entries "key=type|number|customer|date") whose type
// and number begin with the parameters (blanks around them ignored).
Variant F2Window::Lookup(const Variant& request) {
    if (!request.IsArray() || request.DimCount() != 1 || request.HighBound() - request.LowBound() < 4)
        throw EOleError("F2GetData expects the lookup array");
    std::string table = DbText(Element(request, 0));
    std::string query = DbText(Element(request, 1));
    bool multiRow = Element(request, 3).AsBoolean();
    std::string filter = DbText(Element(request, 4));
    const Variant& params = Element(request, 2);
    std::vector<std::vector<std::string>> candidates;
    if (auto rows = DatabaseRows(*data_, table, query, params)) {
        candidates = std::move(*rows);
    } else if (table == "CMSMS" && query == "01") {
        for (const TextSet& set : TextSets(data_->Data(), DbText(Element(params, 0))))
            candidates.push_back({set.Number, set.Name, set.Lines[0], set.Lines[1], set.Lines[2]});
    } else if (table == "RMATA" && query == "03") {
        const std::string type = Trim(DbText(Element(params, 0)));
        const std::string number = Trim(DbText(Element(params, 1)));
        for (const auto& [key, value] : data_->Data().Section("RepairCalls")) {
            std::vector<std::string> fields = SplitRow(value);
            fields.resize(4);
            if (fields[0].rfind(type, 0) == 0 && fields[1].rfind(number, 0) == 0) candidates.push_back(fields);
        }
    } else {
        candidates = LookupRows(data_->Data(), table, query);
    }
    // The user picks from the rows that pass the filter (headless: the first one, or all of a
    // multiple pick).
    LookupRequest pick;
    pick.Caption = table;
    if (const LookupLook* look = LookOf(table, query)) {
        pick.Caption = look->title;
        pick.Columns = look->columns;
    }
    pick.MultiRow = multiRow;
    std::vector<Variant> rows;
    for (const auto& row : candidates) {
        bool keep = filter.empty();
        for (const auto& field : row) keep = keep || field.find(filter) != std::string::npos;
        if (!keep) continue;
        rows.push_back(RowVariant(row));
        pick.Rows.push_back(row);
    }
    if (rows.empty()) return Variant();
    std::vector<Variant> picked;
    for (int index : Application().Dialogs().ChooseRows(pick))
        if (index >= 0 && index < static_cast<int>(rows.size())) picked.push_back(rows[static_cast<size_t>(index)]);
    if (picked.empty()) return Variant();
    if (!multiRow) return picked.front();
    return Variant::ArrayOf(std::move(picked));
}

}  // namespace znp::host
