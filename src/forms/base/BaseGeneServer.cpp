// The form's channels to the host's objects and the application server: the manager and the
// services it hands out (counter, validator, F2 window), the socket connection and the server
// object. Every channel degrades to an empty answer when its object is missing, raises or
// answers with the wrong shape.
#include "forms/base/BaseGene.h"

#include "platform/Buttons.h"
#include "platform/ClassRegistry.h"
#include "runtime/LibStrs.h"
#include "runtime/TrovaneINI.h"

namespace znp {

namespace {

// Uppercases ASCII letters only; every other byte, including the bytes of a double-byte character,
// passes through unchanged.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Only Empty and Null count as nothing; a zero, false or empty string still counts as something.
bool HoldsSomething(const Variant& v) { return !v.IsEmpty() && !v.IsNull(); }

}  // namespace

// Each service is fetched in its own try block, so a counter that cannot be fetched does not stop
// the validator from being fetched; a failed fetch leaves that service empty.
void TfrmBaseGene::CreateHostObjects() {
    if (RunsAsLibrary()) {
        try {
            Host.Manager = CreateOleObject("OstrelWorkCenter.Manager");
        } catch (const Exception&) {
            Host.Manager = Variant();
        }
    }
    try {
        Host.Counter = OleCall(Host.Manager, "Com_Counter");
        // An empty name reloads the parameter cache from the counter. It must run after the
        // counter is set and before ZNP002 is read, because that value comes from the cache.
        GetSysParam("");
        Program.VersionText = GetSysParam("ZNP002");
    } catch (const Exception&) {
        Host.Counter = Variant();
    }
    try {
        Host.Validator = OleCall(Host.Manager, "Com_Validator");
    } catch (const Exception&) {
        Host.Validator = Variant();
    }
}

void TfrmBaseGene::CreateF2Window() {
    // The F2 window is fetched only when the 4 bit of F2Flags is set. Otherwise it stays as it
    // was, and GetLookupData answers empty while it holds nothing.
    if (!(Host.F2Flags & 4)) return;
    try {
        Host.F2Window = OleCall(Host.Manager, "Com_F2Window");
    } catch (const Exception&) {
        Host.F2Window = Variant();
    }
}

// With a name, this only reads the cache. With an empty name, it refills the cache from the
// counter's GetSysInfo and returns empty. Example: on an empty cache with code page 437, "SYS008"
// returns "Inv.Cate.2".
std::string TfrmBaseGene::GetSysParam(const std::string& name) {
    std::string result;
    try {
        if (!name.empty()) {
            result = Host.SysParamCache ? Host.SysParamCache->Values(name) : std::string();
        } else if (Host.Counter.IsObject() && Host.SysParamCache) {
            std::vector<Variant> args{Variant(Session.CompanyId)};
            const Variant answer = OleCall(Host.Counter, "GetSysInfo", args);
            // [0, i] the name and [1, i] the value of parameter i; any other shape fills nothing.
            if (answer.IsArray() && answer.DimCount() == 2 && answer.HighBound(1) > answer.LowBound(1))
                for (int i = answer.LowBound(2); i <= answer.HighBound(2); ++i)
                    Host.SysParamCache->SetValue(VarToStr(answer.At(answer.LowBound(1), i)),
                                            VarToStr(answer.At(answer.LowBound(1) + 1, i)));
        }
    } catch (const Exception&) {
        result.clear();
    }
    // A missing value and a failed read end the same way here. Only the four classification names
    // get a fallback, and that fallback text skips DBToUI.
    if (result.empty()) {
        // The product classifications always have a name to show.
        const bool english = UICodePage() == "437";
        static const char* const names[] = {"SYS007", "SYS008", "SYS009", "SYS010"};
        static const char* const chinese[] = {"商品分类方式一", "商品分类方式二", "商品分类方式三", "商品分类方式四"};
        static const char* const latin[] = {"Inv.Cate.1", "Inv.Cate.2", "Inv.Cate.3", "Inv.Cate.4"};
        for (int i = 0; i < 4; ++i)
            if (SameText(name, names[i])) return english ? latin[i] : chinese[i];
        return result;
    }
    return Converted ? DBToUI(result) : result;
}

// When byQuery is true the validator runs QueryData, otherwise CheckValue. The fifth argument
// carries data both ways and is read back after the call, and the validator's boolean answer is
// the result.
bool TfrmBaseGene::QueryServer(const std::string& tableId, const std::string& queryNo, bool byQuery, Variant& data,
                               const Variant& params) {
    bool ok = false;
    try {
        if (Host.Validator.IsObject()) {
            // Setting the product and limits is best effort; a validator that refuses these
            // properties is still asked.
            try {
                OleSet(Host.Validator, "ProductID", Variant(Host.ProductCode));
                OleSet(Host.Validator, "BaseLimited", Variant(Variant(rights_.LimitsText).AsString()));
            } catch (const Exception&) {
            }
            std::vector<Variant> args{Variant(tableId), Variant(queryNo), Variant(Session.DbName), UIToDB(params), data};
            const Variant answer = OleCall(Host.Validator, byQuery ? "QueryData" : "CheckValue", args);
            data = args[4];
            ok = answer.AsBoolean();
        }
    } catch (const Exception&) {
        ok = false;
    }
    // The conversion runs even when the validator is missing or the call failed, so data passed in
    // unchanged can still come back converted.
    if (Converted) data = DBToUI(data);
    return ok;
}

bool TfrmBaseGene::QueryWithMessage(const std::string& tableId, const std::string& queryNo,
                                    const std::string& errorKind, int index, Variant& data, const Variant& params) {
    // While Cancel has focus, the check passes without querying and leaves the messages alone.
    if (CancelHasFocus()) return true;
    bool result = true;
    std::string message;
    // Empty or Null params skip the query: the result is true, data is left untouched and the
    // message line is cleared.
    if (HoldsSomething(params)) {
        Variant answer;
        // An index of -2 selects QueryData; any other index selects CheckValue.
        if (!QueryServer(tableId, queryNo, index == -2, answer, params)) {
            // Only the kinds E and W produce a message. For example, kind E shows "E;000001;"
            // followed by the text of I;000008. Any other kind fails silently and clears the
            // messages.
            if (errorKind == "E" || errorKind == "W") {
                message = errorKind == "E" ? "E;000001;" : "W;000004;";
                message += GetMessageText("I", "000008");
            }
            result = false;
        } else {
            data = Variant();
            if (HoldsSomething(answer)) {
                // One element when Index names one; anything else (out of range, no list) is
                // handed over whole.
                const bool element = answer.IsArray() && answer.DimCount() == 1 && index >= answer.LowBound() &&
                                     index <= answer.HighBound();
                data = element ? answer[index] : answer;
            }
        }
    }
    // Also the empty text: a check that found nothing clears the messages of the last one.
    ShowMessageId(message);
    return result;
}

void TfrmBaseGene::QueryCounter(const std::string& name, const Variant& params, Variant& data) {
    data = Variant();
    if (!Host.Counter.IsObject()) return;
    try {
        // The name is uppercased before the call, and the third argument pairs the company with
        // the database.
        std::vector<Variant> args{Variant(Upper(name)), params,
                                  Variant::ArrayOf({Variant(Session.CompanyId), Variant(Session.DbName)})};
        data = OleCall(Host.Counter, "GetCounter", args);
        if (Converted) data = DBToUI(data);
    } catch (const Exception& e) {
        data = Variant();
        RecordError(e.what());
    }
}

void TfrmBaseGene::GetLookupData(const std::string& tableId, const std::string& queryNo, Variant& data,
                                 bool multiRow, const std::string& filter, const Variant& params) {
    data = Variant();
    if (!HoldsSomething(Host.F2Window)) return;
    try {
        // The request is one array of nineteen elements whose positions F2GetData receives as
        // given. Inserting or reordering an entry shifts every later position.
        std::vector<Variant> request{
            Variant(tableId),
            Variant(queryNo),
            UIToDB(params),
            Variant(multiRow),
            Variant(UIToDB(filter)),
            Variant(Session.CompanyId),
            Variant(Session.DbName),
            Variant(static_cast<int>(Handle())),
            Variant(1),
            Variant(false),
            Variant(Host.ProductCode),
            Variant(std::string()),
            Variant(std::string()),
            Variant(std::string()),
            Variant(Variant(rights_.LimitsText).AsString()),
            Variant(rights_.RightsFlag8),
            Variant(rights_.RightsFlag7),
            Host.Manager,
            Variant(Session.UserId),
        };
        data = OleCall(Host.F2Window, "F2GetData", {Variant::ArrayOf(std::move(request))});
        if (Converted) data = DBToUI(data);
    } catch (const Exception& e) {
        data = Variant();
        RecordError(e.what());
    }
}

void TfrmBaseGene::ReadRightsRecord(const Variant& record) {
    // Everything is reset first, so a record that cannot be read leaves no rights from the
    // previous one.
    rights_.RightsRecord = protocol::RightsRecord();
    rights_.RightsFlag7 = rights_.RightsFlag8 = false;
    rights_.LimitsText.clear();
    // A record of another shape gives no rights rather than stopping the form; a readable rights
    // string with unreadable limits keeps its rights and has no limits.
    try {
        rights_.RightsRecord = protocol::RightsRecord::FromVariant(record);
    } catch (const Exception& e) {
        RecordError(e.what());
        try {
            // As a fallback, only the first two elements are kept and read again. A record with
            // fewer than two elements gets an empty rights record.
            const int low = protocol::ElementCount(record) >= 2 ? record.LowBound() : 0;
            rights_.RightsRecord = protocol::ElementCount(record) >= 2
                               ? protocol::RightsRecord::FromVariant(Variant::ArrayOf({record[low], record[low + 1]}))
                               : protocol::RightsRecord();
        } catch (const Exception&) {
            rights_.RightsRecord = protocol::RightsRecord();
        }
    }
    // The flags and limits come from whichever record survived. AfterRightsLoaded runs in every
    // outcome, including when no rights were read.
    rights_.RightsFlag7 = rights_.RightsRecord.Right(7);
    rights_.RightsFlag8 = rights_.RightsRecord.Right(8);
    rights_.LimitsText = rights_.RightsRecord.LimitsText();
    AfterRightsLoaded();
}

bool TfrmBaseGene::ConfigureConnection() {
    try {
        // The connection is closed before the address and port change.
        MainMidas->Close();
        TTrovaneIniC reader;
        std::string failure;
        if (!Messages.IdLog().empty()) {
            // An earlier step of the set-up reported a message: show it again rather than connect.
            failure = Messages.IdLog();
        } else if (const Variant& servers = reader.Servers(); servers.IsArray() && servers.DimCount() == 2) {
            MainMidas->Address = VarToStr(servers.At(servers.LowBound(1), servers.LowBound(2)));
            MainMidas->Port = servers.At(servers.LowBound(1) + 1, servers.LowBound(2)).AsInteger();
            MainMidas->ObjectBroker = nullptr;
        }
        if (!failure.empty()) ShowMessageId(failure);
        return failure.empty();
    } catch (const Exception& e) {
        RecordError(e.what());
        return false;
    }
}

bool TfrmBaseGene::ObtainServerObject() {
    try {
        // The server object is cleared first, so a failure anywhere leaves it empty rather than
        // stale.
        Host.ServerObject = Variant();
        if (MainMidas->Connected()) MainMidas->Close();
        Host.LocalServer = IsLocalHost(MainMidas->Address);
        if (Host.LocalServer) {
            // The server runs in this process: the provider reaches it through the connection.
            Variant server = CreateOleObject(MainMidas->ServerName);
            MainMidas->SetAppServer(server);
            Host.ServerObject = server;
        } else {
            MainMidas->Open();
            // A remote connection that fails to open still returns true with an empty server
            // object, so callers such as LoadSchemeList must check IsObject.
            if (MainMidas->Connected()) Host.ServerObject = MainMidas->AppServer();
        }
        return true;
    } catch (const Exception& e) {
        RecordError(e.what());
        return false;
    }
}

}  // namespace znp
