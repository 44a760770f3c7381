// The scheme calls and the provider "pvdConSave".
#include <strings.h>

#include "Kvtr42C/Exception.h"
#include "ReportServer.h"
#include "SchemeStore.h"
#include "ServerArguments.h"

namespace znp::report {

using namespace protocol;

// LoadTable only records the owner on this server object. InsertConTable, DeleteConTable and
// ChangeConName take their keys from their own arguments and go to the shared store. GetRecords
// reads the recorded owner through Records.
void ReportServer::RegisterSchemeCalls() {
    // The schemes that this connection's provider delivers from now on.
    Method("LoadTable", 1, [this](std::vector<Variant>& args) -> Variant {
        // An argument of the wrong layout raises EOleError here, before any assignment, so the
        // previous owner stays in place.
        const SchemeOwner owner = Argument<SchemeOwner>(args[0]);
        schemeUser_ = owner.UserId;
        schemeProgram_ = owner.ProgramId;
        schemesLoaded_ = true;
        return Variant();
    });
    Method("InsertConTable", 1, [](std::vector<Variant>& args) -> Variant {
        return SchemeStore::Instance()->Insert(Argument<SchemeInsert>(args[0]));
    });
    Method("DeleteConTable", 1, [](std::vector<Variant>& args) -> Variant {
        return SchemeStore::Instance()->Delete(Argument<SchemeKey>(args[0]));
    });
    Method("ChangeConName", 2, [](std::vector<Variant>& args) -> Variant {
        return SchemeStore::Instance()->Rename(Argument<SchemeKey>(args[0]), Argument<SchemeKey>(args[1]));
    });
    Method("GetRecords", 1, [this](std::vector<Variant>& args) { return Records(DbText(args[0])); });
}

// Provider names match regardless of case, so "PVDCONSAVE" also works. Before any LoadTable,
// schemesLoaded_ is false and the answer is a table without rows.
Variant ReportServer::Records(const std::string& provider) {
    if (strcasecmp(provider.c_str(), "pvdConSave") != 0) throw EOleError("Provider " + provider + " not found");
    SchemeTable table;
    if (schemesLoaded_) table.Rows = SchemeStore::Instance()->List(schemeUser_, schemeProgram_);
    return table.ToVariant();
}

}  // namespace znp::report
