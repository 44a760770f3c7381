// The lookups of the repair-call list answered from the installation database ("kvtr42.db" in
// the data folder) when it holds the repair-call tables; the data file answers otherwise.
#include <unistd.h>

#include "HostObjects.h"
#include "InstallationDb.h"
#include "RepairCallTables.h"
#include "platform/SysUtils.h"

namespace znp::host {

namespace {

constexpr int kMaxLookupRows = 1000;

std::string Param(const Variant& params, int i) {
    if (!params.IsArray() || params.DimCount() != 1) return i == 0 && !params.IsEmpty() ? DbText(params) : std::string();
    const int at = params.LowBound() + i;
    return at <= params.HighBound() ? DbText(params[at]) : std::string();
}

int ParamCount(const Variant& params) {
    if (!params.IsArray() || params.DimCount() != 1) return params.IsEmpty() ? 0 : 1;
    return params.HighBound() - params.LowBound() + 1;
}

void Collect(storage::Statement& statement, int columns, std::vector<std::vector<std::string>>& rows) {
    while (static_cast<int>(rows.size()) < kMaxLookupRows && statement.Step()) {
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c) row.push_back(statement.Text(c));
        rows.push_back(std::move(row));
    }
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> DatabaseRows(HostData& data, const std::string& table,
                                                                  const std::string& query, const Variant& params) {
    const std::string& folder = data.Folder();
    const bool known = (table == "RMATA" && query == "03") || (table == "COPMA" && query == "01") ||
                       (table == "CMSMK" && query == "01") || (table == "CMSMT" && query == "01") ||
                       (table == "CMSMS" && query == "01");
    if (!known || folder.empty()) return std::nullopt;
    const std::string path = folder + "/kvtr42.db";
    if (access(path.c_str(), R_OK) != 0) return std::nullopt;
    try {
        storage::Database& db = data.InstallationDatabase(path);
        if (!repaircalls::HasTables(db)) return std::nullopt;
        std::vector<std::vector<std::string>> rows;
        if (table == "RMATA") {
            // Orders whose type and number begin with the two parameters (blanks around them ignored).
            storage::Statement s(db,
                                 "SELECT RMA_TYPE, RMA_NO, CUST_ID, DOC_DATE FROM RMATA"
                                 " WHERE substr(RMA_TYPE, 1, length(?1)) = ?1 AND substr(RMA_NO, 1, length(?2)) = ?2"
                                 " ORDER BY RMA_KEY");
            s.Bind(Trim(Param(params, 0))).Bind(Trim(Param(params, 1)));
            Collect(s, 4, rows);
        } else if (table == "COPMA") {
            storage::Statement s(db, "SELECT CUST_ID, CUST_NAME, SHORT_NAME FROM COPMA ORDER BY CUST_ID");
            Collect(s, 3, rows);
        } else if (table == "CMSMK") {
            storage::Statement s(db, "SELECT STAFF_ID, STAFF_NAME, DEPT FROM CMSMK ORDER BY STAFF_ID");
            Collect(s, 3, rows);
        } else if (table == "CMSMT") {
            // [footer number, editable, "", lines 1-3, sign-off number, editable, "", lines 1-3]
            storage::Statement s(db,
                                 "SELECT NOTE_ID, NOTE_EDIT, '', NOTE1, NOTE2, NOTE3, SIGN_ID, SIGN_EDIT, '', SIGN1, SIGN2, SIGN3"
                                 " FROM CMSMT WHERE PROGRAM_ID = ?");
            s.Bind(UpperCase(Param(params, 0)));
            Collect(s, 12, rows);
        } else if (ParamCount(params) >= 2) {
            // The validator's check of a typed number: [number, line 1, line 2, line 3].
            storage::Statement s(db, "SELECT SET_ID, LINE1, LINE2, LINE3 FROM CMSMS WHERE KIND = ? AND SET_ID = ?");
            s.Bind(Param(params, 0)).Bind(Param(params, 1));
            Collect(s, 4, rows);
        } else {
            // The F2 list of a kind: [number, name, line 1, line 2, line 3].
            storage::Statement s(db, "SELECT SET_ID, SET_NAME, LINE1, LINE2, LINE3 FROM CMSMS WHERE KIND = ? ORDER BY SET_ID");
            s.Bind(Param(params, 0));
            Collect(s, 5, rows);
        }
        return rows;
    } catch (const storage::EStorageError&) {
        // A connection that failed is not kept: the next question opens the database again.
        data.ForgetInstallationDatabase();
        return std::nullopt;
    }
}

}  // namespace znp::host
