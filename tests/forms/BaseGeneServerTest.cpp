// The form's channels to the host's objects and the application server, and the in-process run
// of the program's server module.
#include <dlfcn.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fixture/FormFixture.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/ClassRegistry.h"
#include "platform/DynamicLibrary.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "runtime/Logs.h"
#include "runtime/CodeConverter.h"
#include "runtime/TranslatorTestSupport.h"

using namespace znp;
using namespace znp::test;
namespace fs = std::filesystem;

namespace {

// A TCP socket bound to a loopback address for the life of the object: listening, or only
// holding the port so that connections to it are refused and no other process can take it.
class Listener {
public:
    // sin_port stays zero from value-initialising the address, so bind lets the system pick a free
    // port, which getsockname then reads back. On a bind or listen failure the socket is closed
    // and fd_ is set to -1, so Ok() is false and Port() stays 0.
    explicit Listener(const char* address, bool listening = true) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address, &a.sin_addr);
        // When listening is false the socket is only bound; connections to the port are refused
        // while the port stays taken.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (listening && listen(fd_, 4) != 0)) {
            close(fd_);
            fd_ = -1;
            return;
        }
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        // ntohs turns the port from network byte order into a host integer.
        port_ = ntohs(a.sin_port);
    }
    // Closing the socket frees the port, so the Listener must outlive the form's connection
    // attempts in a test.
    ~Listener() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class Server : public FormTest {
protected:
    // Runs Setup with the host parameters, then clears dialogs and the call log so tests count
    // only the calls and boxes their own steps cause.
    TfrmTestGene* CreateSetUp() {
        auto* form = CreateForm();
        EXPECT_TRUE(form->Setup(HostParams()));
        dialogs_->Clear();
        fakes_.Log().Clear();
        return form;
    }
    // A new installation whose client settings name Address:Port.
    void UseServer(const std::string& address, int port) {
        // The old installation is reset before the new one is made, so two never exist at once.
        // The client settings file then names the computer and port under [Server Information].
        installation_.reset();
        installation_ = std::make_unique<TempInstallation>(address);
        std::ofstream(installation_->Folder() + "/TrovaneC.ini")
            << "[Server Information]\nComputerName=" << address << "\nServerPort=" << port << "\n";
    }
};

// --- Connection and server object -----------------------------------------------------------

TEST_F(Server, TheServerOnThisMachineIsCreatedLocallyAndSurvivesTheDestroyHandler) {
    // Without UseServer the installation names no remote server; Setup is expected to create the
    // server in-process exactly once.
    auto* form = CreateForm();
    ASSERT_TRUE(form->Setup(HostParams()));
    EXPECT_TRUE(form->Host.LocalServer);
    EXPECT_EQ(fakes_.ServerCreations, 1);
    ASSERT_TRUE(form->Host.ServerObject.IsObject());
    // The host's server object and the connection's AppServer must be one and the same object.
    EXPECT_EQ(form->Host.ServerObject.AsObject(), form->MainMidas->AppServer().AsObject())
        << "the provider reaches the local server through the connection";
    // For a local server the connection itself reports not connected.
    EXPECT_FALSE(form->MainMidas->Connected());
    // FormDestroy leaves a local connection's AppServer in place.
    form->FormDestroy(form);
    EXPECT_TRUE(form->MainMidas->AppServer().IsObject()) << "a local server is not disconnected";
}

TEST_F(Server, AnEarlierMessageSkipsTheConnectionIsShownAgainAndNoServerFollows) {
    auto* form = CreateForm();
    // Texts are set for the E messages 000038 and 000006. With these host parameters Setup fails,
    // showing the first text twice and then the connection text; the id log holds 000038 twice, an
    // empty entry and 000006, while the text log lists each text once.
    fakes_.Manager().SetMessage("E", "000038", "参数不足");
    fakes_.Manager().SetMessage("E", "000006", "无法连接");
    EXPECT_FALSE(form->Setup(HostParams(4)));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"参数不足", "参数不足", "无法连接"}));
    EXPECT_EQ(form->Messages.IdLog(), "E;000038; E;000038; ; E;000006; ");
    EXPECT_EQ(form->Messages.TextLog(), "参数不足; 无法连接; ");
    // No server was created, and the connection's address was never set.
    EXPECT_EQ(fakes_.ServerCreations, 0);
    EXPECT_EQ(form->MainMidas->Address, "") << "nothing was configured";
}

TEST_F(Server, ARemoteServerThatDoesNotAnswerLeavesNoServerObject) {
    // A port held by the test without listening: the connection is refused.
    Listener held("127.0.0.2", false);
    ASSERT_TRUE(held.Ok());
    const int port = held.Port();
    UseServer("127.0.0.2", port);
    auto* form = CreateForm();
    fakes_.Manager().SetMessage("E", "000006", "无法连接");
    EXPECT_FALSE(form->Setup(HostParams()));
    // The form took Address and Port from the settings, did not treat the server as local and
    // created none; only the connection message is shown.
    EXPECT_FALSE(form->Host.LocalServer);
    EXPECT_EQ(form->MainMidas->Address, "127.0.0.2");
    EXPECT_EQ(form->MainMidas->Port, port);
    EXPECT_FALSE(form->MainMidas->Connected());
    EXPECT_EQ(fakes_.ServerCreations, 0) << "a remote server is never created here";
    EXPECT_EQ(Boxes(), std::vector<std::string>{"无法连接"});
}

TEST_F(Server, ARemoteConnectionReallyConnectsAndTheDestroyHandlerDisconnects) {
    // A listening socket accepts the TCP connection, so Connected becomes true, but nothing
    // answers the protocol, so no server object is made.
    Listener listener("127.0.0.3");
    ASSERT_TRUE(listener.Ok());
    UseServer("127.0.0.3", listener.Port());
    auto* form = CreateForm();
    // Nothing speaks the application-server protocol there yet: no server object.
    EXPECT_FALSE(form->Setup(HostParams()));
    EXPECT_TRUE(form->MainMidas->Connected());
    EXPECT_FALSE(form->Host.ServerObject.IsObject());
    EXPECT_EQ(form->Messages.IdLog(), "E;000006; ");
    // For a remote connection FormDestroy disconnects, unlike the local case above.
    form->FormDestroy(form);
    EXPECT_FALSE(form->MainMidas->Connected());
}

TEST_F(Server, AFailingServerCreationIsRecordedAndReportedAsNoServer) {
    auto* form = CreateForm();
    // FailServerCreation makes the fake raise while creating the server. The raised text is logged
    // under id -1, followed by the connection message 000006.
    fakes_.FailServerCreation = true;
    EXPECT_FALSE(form->Setup(HostParams()));
    EXPECT_EQ(form->Messages.IdLog(), "E;-1; E;000006; ");
    EXPECT_NE(form->Messages.TextLog().find("Simulated failure creating"), std::string::npos);
}

// --- Host objects and system parameters -----------------------------------------------------

TEST_F(Server, MissingOrFailingServiceObjectsAreLeftEmptyAndSetupGoesOn) {
    // FailOn makes the Manager's Com_Counter call raise, and NoValidator leaves the validator
    // unavailable; Setup still succeeds with both left empty.
    fakes_.Manager().FailOn("Com_Counter");
    fakes_.Manager().NoValidator = true;
    auto* form = CreateForm();
    ASSERT_TRUE(form->Setup(HostParams()));
    EXPECT_FALSE(form->Host.Counter.IsObject());
    EXPECT_FALSE(form->Host.Validator.IsObject());
    // Without the counter there is no version text and no system parameter.
    EXPECT_EQ(form->Program.VersionText, "");
    EXPECT_EQ(form->GetSysParam("Sys001"), "");
    Variant data = Variant("old");
    // Without a validator QueryServer returns false; QueryCounter with no counter leaves data
    // empty although it held "old" before.
    EXPECT_FALSE(form->QueryServer("ADMMB", "01", true, data, Variant::ArrayOf({Variant("KVTR42")})));
    form->QueryCounter("seq", Variant(), data);
    EXPECT_TRUE(data.IsEmpty());

    EXPECT_FALSE(form->Host.F2Window.IsObject()) << "the base level asks for no F2 window";
    // Once F2Flags is set to 4, CreateF2Window asks the Manager and gets a window; when
    // Com_F2Window raises, the window stays empty.
    form->Host.F2Flags = 4;
    form->CreateF2Window();
    EXPECT_TRUE(form->Host.F2Window.IsObject());
    fakes_.Manager().FailOn("Com_F2Window");
    // The window is reset first, so an empty result can only come from the second attempt.
    form->Host.F2Window = Variant();
    form->CreateF2Window();
    EXPECT_FALSE(form->Host.F2Window.IsObject());
}

TEST_F(Server, SystemParametersOfAnyShapeNeverStopTheForm) {
    // Each shape is given in turn as the counter's GetSysInfo reply: a null, a bare string, a flat
    // array and an array made by Variant::Array. None of them yields Sys001, and SYS010 still
    // reads its text, so that text does not depend on this reply.
    const Variant answers[] = {Variant::Null(), Variant("Sys001"), Variant::ArrayOf({Variant("Sys001"), Variant("3")}),
                               Variant::Array({{0, 0}, {0, 1}})};
    for (const Variant& answer : answers) {
        fakes_.Counter().Method("GetSysInfo", 1, [answer](std::vector<Variant>&) { return answer; });
        auto* form = CreateForm();
        ASSERT_TRUE(form->Setup(HostParams()));
        EXPECT_EQ(form->GetSysParam("Sys001"), "");
        EXPECT_EQ(form->GetSysParam("SYS010"), "商品分类方式四");
    }
    // A raising GetSysInfo keeps the counter object and still gives SYS007's text.
    fakes_.Counter().FailOn("GetSysInfo");
    auto* failing = CreateForm();
    ASSERT_TRUE(failing->Setup(HostParams()));
    EXPECT_TRUE(failing->Host.Counter.IsObject()) << "GetSysParam swallows its own failure";
    EXPECT_EQ(failing->GetSysParam("SYS007"), "商品分类方式一");
}

TEST_F(Server, DatabaseTextsAreConvertedForTheInterfaceAndBack) {
    ScopedTranslatorPath translator;
    // Appending [CodePage] with UI page 936 and database page 950 gives DBConvertKind 1 to a form
    // created afterwards; database texts in Big5 are then shown in GB.
    std::ofstream(installation_->Folder() + "/TrovaneC.ini", std::ios::app) << "[CodePage]\nUICodePage=936\nDBCodePage=950\n";
    fakes_.Manager().SetMessage("E", "000006", Big5(u"無法連接"));
    fakes_.Counter().SetSysParam("SYS026", Big5(u"報表"));
    auto* form = CreateForm();
    ASSERT_EQ(form->DBConvertKind(), 1);
    ASSERT_TRUE(form->Setup(HostParams()));
    // Message texts are converted as soon as they are fetched.
    EXPECT_EQ(form->GetMessageText("E", "000006"), "无法连接");
    // System parameters stay in the database's code page until ConvertUI runs.
    EXPECT_EQ(form->GetSysParam("SYS026"), Big5(u"報表")) << "as stored until the form is converted";
    form->ConvertUI();
    EXPECT_EQ(form->GetSysParam("SYS026"), "报表");

    // The fake query copies its parameters into data, so one call shows both directions: the
    // parameters go out in Big5 and the answer comes back in GB.
    fakes_.Validator().SetQuery("T", "01", [](const Variant& params, Variant& data) {
        data = params;
        return true;
    });
    Variant data;
    ASSERT_TRUE(form->QueryServer("T", "01", true, data, Variant::ArrayOf({Variant("叫修单")})));
    EXPECT_EQ(fakes_.Log().Last("Validator", "QueryData")->Args[3], Variant::ArrayOf({Variant(Big5(u"叫修單"))}));
    EXPECT_EQ(data, Variant::ArrayOf({Variant("叫修单")})) << "and the answer back";
}

// --- Queries --------------------------------------------------------------------------------

// A rights record granting right 7 but not right 8, with an empty limits list ("L" 0).
Variant RightsWithEmptyLimits() {
    return Variant::ArrayOf({Variant("KVTR42"), Variant("u,Y,Y,YYYYYYYN"), Variant("t2"), Variant("t3"), Variant("L"),
                             Variant::ArrayOf({Variant(0)})});
}

TEST_F(Server, QueryServerSetsTheValidatorsContextAndReadsTheAnswerAsABoolean) {
    auto* form = CreateSetUp();
    // The rights record is read first, because the limits text it produces is handed to the
    // validator before the query.
    form->ReadRightsRecord(RightsWithEmptyLimits());
    fakes_.Validator().SetQueryAnswer("T", "01", true, Variant::ArrayOf({Variant("a")}));
    Variant data;
    EXPECT_TRUE(form->QueryServer("T", "01", false, data, Variant::ArrayOf({Variant("p")})));
    EXPECT_EQ(data, Variant::ArrayOf({Variant("a")}));
    // Before querying, the form sets the validator's ProductId to 1 and its BaseLimited to the
    // limits text from the rights record.
    EXPECT_EQ(fakes_.Validator().ProductId, 1);
    EXPECT_EQ(fakes_.Validator().BaseLimited, "L\x03" "0\x03");
    const RecordedCall* call = fakes_.Log().Last("Validator", "CheckValue");
    ASSERT_NE(call, nullptr);
    // CheckValue receives the database name third and the query parameters fourth.
    EXPECT_EQ(call->Args[2], Variant("DEMO"));
    EXPECT_EQ(call->Args[3], Variant::ArrayOf({Variant("p")}));

    // The context is best effort; the query still runs.
    fakes_.Validator().FailOn("ProductID");
    EXPECT_TRUE(form->QueryServer("T", "01", true, data, Variant()));
    fakes_.Validator().StopFailing("ProductID");

    // Answers that are no Boolean are a failed query, not a crash.
    for (const Variant& answer : {Variant::Null(), Variant("maybe"), Variant::ArrayOf({Variant(1)})}) {
        // QueryData is replaced with one returning each shape in turn; any answer other than a
        // Boolean makes QueryServer return false.
        fakes_.Validator().Method("QueryData", 5, [answer](std::vector<Variant>&) { return answer; });
        EXPECT_FALSE(form->QueryServer("T", "01", true, data, Variant()));
    }
}

TEST_F(Server, QueryWithMessagePicksTheElementNamedByIndexOrTheWholeAnswer) {
    auto* form = CreateSetUp();
    const Variant list = Variant::ArrayOf({Variant("a"), Variant("b")});
    fakes_.Validator().SetQueryAnswer("T", "01", true, list);
    struct Case {
        int index;
        Variant expected;
        const char* method;
    };
    // Index -1, or 2, one past the end of the list, hands over the whole answer, while 0 and 1
    // pick a single element. Every case goes through CheckValue except -2, which goes through
    // QueryData.
    const Case cases[] = {{-1, list, "CheckValue"},        {2, list, "CheckValue"}, {0, Variant("a"), "CheckValue"},
                          {1, Variant("b"), "CheckValue"}, {-2, list, "QueryData"}};
    for (const Case& c : cases) {
        fakes_.Log().Clear();
        // An error is recorded before each call, so the empty IdLog afterwards shows that a check
        // that finds nothing clears it.
        form->RecordError("from the last check");
        Variant data = Variant("old");
        EXPECT_TRUE(form->QueryWithMessage("T", "01", "E", c.index, data, Variant::ArrayOf({Variant("x")}))) << c.index;
        EXPECT_EQ(data, c.expected) << c.index;
        EXPECT_EQ(fakes_.Log().Count("Validator", c.method), 1) << c.index;
        EXPECT_EQ(form->Messages.IdLog(), "") << "a check that found nothing clears the log";
    }
    // Answers that are no list are handed over whole; an empty answer gives nothing.
    for (const Variant& answer : {Variant("scalar"), Variant::Array({{0, 1}, {0, 1}})}) {
        fakes_.Validator().SetQueryAnswer("T", "03", true, answer);
        Variant data;
        EXPECT_TRUE(form->QueryWithMessage("T", "03", "E", 0, data, Variant("x")));
        EXPECT_EQ(data, answer);
    }
    // A null answer leaves data empty and shows no box.
    fakes_.Validator().SetQueryAnswer("T", "04", true, Variant::Null());
    Variant data = Variant("old");
    EXPECT_TRUE(form->QueryWithMessage("T", "04", "E", 0, data, Variant("x")));
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Server, AValueNotFoundIsReportedByTheErrorKind) {
    auto* form = CreateSetUp();
    fakes_.Manager().SetMessage("I", "000008", "资料");
    // The not-found box is built from E/000001 or W/000004, with the I/000008 text put in place of
    // %s; kind N logs nothing and shows nothing.
    fakes_.Manager().SetMessage("E", "000001", "%s不存在");
    fakes_.Manager().SetMessage("W", "000004", "%s不存在?");
    fakes_.Validator().SetQueryAnswer("T", "02", false, Variant());
    struct Case {
        const char* kind;
        const char* idLog;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {{"E", "E;000001;资料; ", {"资料不存在"}},
                          {"W", "W;000004;资料; ", {"资料不存在?"}},
                          {"N", "", {}}};
    for (const Case& c : cases) {
        dialogs_->Clear();
        // ShowMessageId with an empty id empties the id log between cases, so each case's log is
        // compared on its own.
        form->ShowMessageId("");
        Variant data;
        EXPECT_FALSE(form->QueryWithMessage("T", "02", c.kind, -1, data, Variant::ArrayOf({Variant("x")}))) << c.kind;
        EXPECT_EQ(form->Messages.IdLog(), c.idLog) << c.kind;
        EXPECT_EQ(Boxes(), c.boxes) << c.kind;
    }
    // The last case, N, ran after a Clear and produced no dialog; the W lookup that follows must
    // produce a warning-type dialog.
    EXPECT_EQ(dialogs_->Records().size(), 0u);
    form->ShowMessageId("");
    Variant data;
    form->QueryWithMessage("T", "02", "W", -1, data, Variant("x"));
    EXPECT_EQ(dialogs_->Records().back().Request.Type, TMsgDlgType::mtWarning);
}

TEST_F(Server, NothingToCheckOrCancelFocusedPassesWithoutAQuery) {
    auto* form = CreateSetUp();
    fakes_.Validator().SetQueryAnswer("T", "02", false, Variant());
    // An empty or null parameter means there is nothing to check: the result is true, data is
    // untouched and no query is made.
    for (const Variant& params : {Variant(), Variant::Null()}) {
        Variant data = Variant("kept");
        EXPECT_TRUE(form->QueryWithMessage("T", "02", "E", -1, data, params));
        EXPECT_EQ(data, Variant("kept"));
    }
    // With the form shown and the cancel button focused, the check is skipped as well: no
    // CheckValue call and no box.
    form->Show();
    form->btnCancel->SetFocus();
    Variant data;
    EXPECT_TRUE(form->QueryWithMessage("T", "02", "E", -1, data, Variant("x")));
    EXPECT_EQ(fakes_.Log().Count("Validator", "CheckValue"), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Server, QueryCounterAsksForTheUpperCaseNameWithCompanyAndDatabase) {
    auto* form = CreateSetUp();
    // The counter answers for SEQNO; the form upper-cases "SeqNo" before asking and sends company
    // C01 and database DEMO as a pair in third place.
    fakes_.Counter().CounterAnswers["SEQNO"] = Variant("00042");
    Variant data;
    const Variant params = Variant::ArrayOf({Variant("p")});
    form->QueryCounter("SeqNo", params, data);
    EXPECT_EQ(data, Variant("00042"));
    const RecordedCall* call = fakes_.Log().Last("Counter", "GetCounter");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Args[0], Variant("SEQNO"));
    EXPECT_EQ(call->Args[1], params);
    EXPECT_EQ(call->Args[2], Variant::ArrayOf({Variant("C01"), Variant("DEMO")}));

    // A raising GetCounter leaves data empty instead of keeping the earlier number.
    fakes_.Counter().FailOn("GetCounter");
    form->QueryCounter("SeqNo", params, data);
    EXPECT_TRUE(data.IsEmpty());
}

// --- Lookups and rights ---------------------------------------------------------------------

TEST_F(Server, LookupsSendTheNineteenElementRequest) {
    auto* form = CreateSetUp();
    Variant data = Variant("old");
    // Without an F2 window, GetLookupData leaves data empty.
    form->GetLookupData("CMSMB", "01", data, true, "A%", Variant());
    EXPECT_TRUE(data.IsEmpty()) << "no F2 window, no lookup";

    // The window is fetched from the Manager through OleCall and stored in the host before the
    // real lookup.
    form->Host.F2Window = OleCall(form->Host.Manager, "Com_F2Window");
    form->ReadRightsRecord(RightsWithEmptyLimits());
    const Variant rows = Variant::ArrayOf({Variant::ArrayOf({Variant("C1"), Variant("客户一")})});
    fakes_.F2Window().Lookups[{"CMSMB", "01"}] = rows;
    const Variant params = Variant::ArrayOf({Variant("p")});
    form->GetLookupData("CMSMB", "01", data, true, "A%", params);
    EXPECT_EQ(data, rows);
    const RecordedCall* call = fakes_.Log().Last("F2Window", "F2GetData");
    ASSERT_NE(call, nullptr);
    // The request must be a zero-based array of 19 elements; the first 17 are compared by value,
    // index 17 must be the Manager object itself and index 18 the user.
    Variant request = call->Args[0];
    ASSERT_TRUE(request.IsArray());
    ASSERT_EQ(request.LowBound(), 0);
    ASSERT_EQ(request.HighBound(), 18);
    // The table, query id and parameters come first, then the Boolean and pattern passed in,
    // company, database and the window handle as an int, then fixed values, the limits text from
    // the rights record and two Booleans.
    const Variant expected[] = {Variant("CMSMB"), Variant("01"), params, Variant(true), Variant("A%"), Variant("C01"),
                                Variant("DEMO"), Variant(static_cast<int>(form->Handle())), Variant(1), Variant(false),
                                Variant(1), Variant(""), Variant(""), Variant(""), Variant("L\x03" "0\x03"),
                                Variant(false), Variant(true)};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(request[i], expected[i]) << i;
    ASSERT_TRUE(request[17].IsObject());
    EXPECT_EQ(request[17].AsObject(), form->Host.Manager.AsObject());
    EXPECT_EQ(request[18], Variant("U01"));

    // When F2GetData raises, data is emptied and the raised text is added to the text log.
    fakes_.F2Window().FailOn("F2GetData", "lookup down");
    form->GetLookupData("CMSMB", "01", data, false, "", params);
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_NE(form->Messages.TextLog().find("lookup down"), std::string::npos);
}

TEST_F(Server, TheRightsRecordGivesTwoFlagsAndTheLimitsText) {
    auto* form = CreateSetUp();
    struct Case {
        Variant record;
        bool flag7, flag8;
        std::u16string limits;
    };
    // Builds a rights record from the given comma-separated fields and limits list, with the other
    // elements fixed.
    auto record = [](const char* fields, Variant limits) {
        return Variant::ArrayOf({Variant("KVTR42"), Variant(fields), Variant("t2"), Variant("t3"), Variant("L"), limits});
    };
    // The seventh and eighth characters of the fourth field give the two flags, and a field
    // shorter than eight characters gives neither. A limits list starts with a count: 2 with two
    // texts, or 0 alone, gives the tag followed by each element, each closed by \x03. A non-list,
    // or a count that does not match the elements, leaves the limits empty while the flags still
    // come from the field.
    const Case cases[] = {
        {record("u,Y,N,YYYYYYNY,e,f", Variant::ArrayOf({Variant(2), Variant("a"), Variant("b")})), false, true,
         u"L\x03" u"2\x03" u"a\x03" u"b\x03"},
        {record("u,Y,Y,YYYYYYYN", Variant::ArrayOf({Variant(0)})), true, false, u"L\x03" u"0\x03"},
        {record("u,Y,Y,YYYYYY", Variant::ArrayOf({Variant(0)})), false, false, u"L\x03" u"0\x03"},
        // Shapes that carry no rights: nothing is granted, nothing stops.
        {record("u,Y,Y,YYYYYYYY", Variant("no list")), true, true, u""},
        {record("u,Y,Y,YYYYYYYY", Variant::ArrayOf({Variant(3), Variant("a")})), true, true, u""},
        {Variant::Null(), false, false, u""},
        {Variant("text"), false, false, u""},
        {Variant::ArrayOf({Variant("KVTR42")}), false, false, u""},
    };
    int i = 0;
    for (const Case& c : cases) {
        form->ReadRightsRecord(c.record);
        EXPECT_EQ(form->Rights().RightsFlag7, c.flag7) << i;
        EXPECT_EQ(form->Rights().RightsFlag8, c.flag8) << i;
        EXPECT_EQ(form->Rights().LimitsText, c.limits) << i;
        ++i;
    }
    // A full record also fills RightsRecord: the first field, Y/N flags from the second and third
    // fields, the rights string, the sixth field, and the record's fourth element as Text3.
    form->ReadRightsRecord(record("u1,Y,N,YYYYYYYY,e,f", Variant::ArrayOf({Variant(0)})));
    EXPECT_EQ(form->Rights().RightsRecord.Field1, "u1");
    EXPECT_TRUE(form->Rights().RightsRecord.Flag2);
    EXPECT_FALSE(form->Rights().RightsRecord.Flag3);
    EXPECT_EQ(form->Rights().RightsRecord.Rights, "YYYYYYYY");
    EXPECT_EQ(form->Rights().RightsRecord.Field6, "f");
    EXPECT_EQ(form->Rights().RightsRecord.Text3, "t3");
}

// --- The server module ----------------------------------------------------------------------

class ServerModule : public Server {
protected:
    // The sink is a fake class that the test module calls. Its Run answers RunOrder, MessageText
    // answers Status and Free answers FreeOrder, read through this at call time so tests can
    // change them between runs. root_ is a modules folder beside the installation folder.
    ServerModule() : sink_("ZnpTest.ServerModuleSink", "Module") {
        sink_.Object().Method("Run", 1, [this](std::vector<Variant>&) { return RunOrder; });
        sink_.Object().Method("MessageText", 0, [this](std::vector<Variant>&) { return Status; });
        sink_.Object().Method("Free", 0, [this](std::vector<Variant>&) { return FreeOrder; });
        root_ = fs::path(installation_->Folder()).parent_path().string() + "/modules";
    }
    // Work folders of the server settings, below a folder of the test; each ends with "/".
    std::vector<std::string> WorkFolders(const std::vector<std::string>& names) {
        // ServerPath is appended to the file named by ZNP_REGISTRY, so the form finds this
        // installation's server settings. TrovaneS.ini then lists each folder under [WorkDLLPath]
        // as Path0, Path1 and so on, in the order given.
        std::ofstream(getenv("ZNP_REGISTRY"), std::ios::app) << "ServerPath=" << installation_->Folder() << "\n";
        std::ofstream settings(installation_->Folder() + "/TrovaneS.ini");
        settings << "[WorkDLLPath]\n";
        std::vector<std::string> folders;
        for (size_t i = 0; i < names.size(); ++i) {
            folders.push_back(root_ + "/" + names[i] + "/");
            fs::create_directories(folders.back());
            settings << "Path" << i << "=" << folders.back() << "\n";
        }
        return folders;
    }
    // Puts the test's server module into Folder.
    static std::string Install(const std::string& folder, const std::string& source = KV_TEST_SERVER_MODULE) {
        // The copy is named KVTR42S.so; overwrite_existing lets a test install into the same
        // folder again.
        const std::string path = folder + "KVTR42S.so";
        fs::copy_file(source, path, fs::copy_options::overwrite_existing);
        return path;
    }
    bool Run(TfrmBaseGene* form, const std::string& kind, const Variant& values) {
        // Every run uses the same fixed arguments, and only the kind and values vary; several of
        // them come back in the arrays the module receives.
        return form->RunServerModule("J0000001", "KVTR42", "J00000010001", 1, values, "DEMO", kind, "KVTR42S.Class1",
                                     "U01", "C01", "FMT");
    }
    std::vector<RecordedCall> Runs() { return sink_.Log().Of("Module", "Run"); }
    Variant Status = Variant("");
    // What the module does after the sink answered Run and Free (see TestServerModule.cpp).
    Variant RunOrder, FreeOrder;
    ScopedFakeClass sink_;
    std::string root_;
};

TEST_F(ServerModule, ADirectQueryHandsTheModuleTheTwelveElementArray) {
    const std::string path = Install(WorkFolders({"C_PKG"})[0]);
    auto* form = CreateSetUp();
    form->Conditions.TextsCollected = true;
    Status = Variant(std::u16string(u"报表已产生"));
    const Variant values = Variant::ArrayOf({Variant("cond"), Variant::ArrayOf({Variant("\x04"), Variant("a")})});
    EXPECT_TRUE(Run(form, "r", values));
    ASSERT_EQ(Runs().size(), 1u);
    // The array has twelve elements: the kind "r" arrives upper-cased as "R", the collected-texts
    // flag as 1 at index 10, and the UI code page 936 last.
    const Variant expected = Variant::ArrayOf({Variant("J0000001"), Variant("FMT"), Variant("C01"), Variant("U01"),
                                               Variant("DEMO"), values, Variant(1), Variant("R"), Variant("J00000010001"),
                                               Variant(1), Variant(1), Variant("936")});
    EXPECT_EQ(Runs()[0].Args[0], expected);
    // The module's status text is recorded under id -1.
    EXPECT_EQ(form->Messages.TextLog(), "报表已产生; ") << "the module's status text is recorded";
    EXPECT_EQ(form->Messages.IdLog(), "E;-1; ");
    EXPECT_EQ(sink_.Log().Count("Module", "Free"), 1);
    const RecordedCall* asked = fakes_.Log().Last("Manager", "GetFileList");
    ASSERT_NE(asked, nullptr);
    // The Manager is asked about the lower-case DLL name, not the .so file that is actually
    // loaded.
    EXPECT_EQ(asked->Args[0], Variant::ArrayOf({Variant("kvtr42s.dll")}));
    // With RTLD_NOLOAD, dlopen returns null only if the library is not loaded, which shows that
    // the form unloaded it.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module is unloaded after the run";

    // Design and web report runs have not collected the texts.
    form->Conditions.TextsCollected = false;
    EXPECT_TRUE(Run(form, "CR", values));
    // "CR" keeps its case, and with TextsCollected false the element at index 10 is 0.
    EXPECT_EQ(Runs().back().Args[0][7], Variant("CR"));
    EXPECT_EQ(Runs().back().Args[0][10], Variant(0));
}

TEST_F(ServerModule, KindBGetsTheSevenElementArray) {
    Install(WorkFolders({"C_PKG"})[0]);
    auto* form = CreateSetUp();
    const Variant values = Variant::ArrayOf({Variant("v")});
    // Kind "b" gets a shorter array: job id, company, user, values, database, the second id and 1.
    EXPECT_TRUE(Run(form, "b", values));
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0].Args[0], Variant::ArrayOf({Variant("J0000001"), Variant("C01"), Variant("U01"), values,
                                                   Variant("DEMO"), Variant("J00000010001"), Variant(1)}));
}

TEST_F(ServerModule, AFailedRunKeepsItsReasonAndAnEmptyStatusClearsTheLogOtherwise) {
    Install(WorkFolders({"C_PKG"})[0]);
    auto* form = CreateSetUp();
    // A raising Run fails the run and logs the raised text; the empty status that follows does not
    // replace it.
    sink_.Object().FailOn("Run", "磁盘已满");
    EXPECT_FALSE(Run(form, "R", Variant()));
    EXPECT_EQ(form->Messages.TextLog(), "磁盘已满; ") << "an empty status does not wipe out why the run failed";
    EXPECT_EQ(sink_.Log().Count("Module", "Free"), 1) << "the controller is freed after a failure too";

    // A non-empty status on a failed run is appended after the reason.
    Status = Variant("空间不足");
    EXPECT_FALSE(Run(form, "R", Variant()));
    EXPECT_EQ(form->Messages.TextLog(), "磁盘已满; 空间不足; ");

    sink_.Object().StopFailing("Run");
    Status = Variant("");
    // A successful run with an empty status empties both logs.
    EXPECT_TRUE(Run(form, "R", Variant()));
    EXPECT_EQ(form->Messages.IdLog(), "");
    EXPECT_EQ(form->Messages.TextLog(), "");
}

TEST_F(ServerModule, WhateverABrokenModuleRaisesStaysInsideAndTheModuleIsFreedAndUnloaded) {
    const std::string path = Install(WorkFolders({"C_PKG"})[0]);
    auto* form = CreateSetUp();
    // run and free are orders for the test module's Run and Free, and reason is the expected text
    // log. An int or the module's own non-standard exception gives the generic text, while its own
    // std exception gives its what() text. A raise in Free alone leaves the run's result true but
    // logs the generic text.
    struct Case {
        const char* run;
        const char* free;
        const char* reason;
    } cases[] = {
        {"raise int", "", "The server module raised an exception of an unknown kind; "},
        {"raise own", "", "The server module raised an exception of an unknown kind; "},
        {"raise own std", "", "own std failure; "},
        {"", "raise own", "The server module raised an exception of an unknown kind; "},
    };
    int frees = 0;
    for (const Case& c : cases) {
        RunOrder = Variant(c.run);
        FreeOrder = Variant(c.free);
        Status = Variant("");
        form->RecordError("");  // an empty text empties the log
        bool result = true;
        EXPECT_NO_THROW(result = Run(form, "R", Variant())) << c.run << c.free;
        EXPECT_EQ(result, std::string(c.run).empty()) << c.run << c.free;
        EXPECT_EQ(form->Messages.TextLog(), c.reason) << c.run << c.free;
        // Free is counted across the cases and must rise by one per run, whether Run or Free
        // raised.
        EXPECT_EQ(sink_.Log().Count("Module", "Free"), ++frees) << "freed after " << c.run << c.free;
        EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded after " << c.run << c.free;
    }
    // The host goes on: the next run of a sound module succeeds.
    RunOrder = FreeOrder = Variant();
    Status = Variant("完成");
    form->RecordError("");
    EXPECT_TRUE(Run(form, "R", Variant()));
    EXPECT_EQ(form->Messages.TextLog(), "完成; ");
}

TEST_F(ServerModule, AModuleThatCannotBeFoundLoadedOrAskedForAControllerRunsNothing) {
    auto* form = CreateSetUp();
    EXPECT_FALSE(Run(form, "R", Variant())) << "no server settings, no work folders";

    const std::vector<std::string> folders = WorkFolders({"A", "B"});
    EXPECT_FALSE(Run(form, "R", Variant())) << "no module file";

    // A file that is not a library fails to load, and the run stops there.
    std::ofstream(folders[0] + "KVTR42S.so") << "no library";
    EXPECT_FALSE(Run(form, "R", Variant())) << "a file that does not load";

    // A library without the export.
    Install(folders[0], fs::path(KV_TEST_SERVER_MODULE).parent_path().parent_path().parent_path().string() +
                            "/services/reportserver/ReportCounterS.so");
    EXPECT_FALSE(Run(form, "R", Variant()));
    EXPECT_TRUE(Runs().empty());
    // The application's pending messages must be empty after the failed runs.
    EXPECT_EQ(Application().PendingMessages().size(), 0u) << "pending messages are processed around the run";
}

TEST_F(ServerModule, TheFirstUsableCopyIsTakenAndAMissingOneIsFetchedIntoThePackageFolder) {
    auto* form = CreateSetUp();
    struct Case {
        std::vector<std::string> folders;
        std::vector<int> withFile;
        int chosen;
    };
    // Each case lists work folders, the indexes that get a module file, and the index whose path
    // is expected. The first folder holding a file wins, even over an S_PKG folder. With no file
    // anywhere, the first folder named S_PKG in any letter case wins, and with none the first
    // folder. The path always ends in KVTR42S.DLL.
    const Case cases[] = {
        {{"A", "B/S_PKG"}, {}, 1},
        {{"A", "B/s_pkg", "C/S_PKG"}, {}, 1},
        {{"A", "B"}, {}, 0},
        {{"A", "B", "C/S_PKG"}, {1, 2}, 1},
        {{"A/S_PKG", "B"}, {1}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::vector<std::string> names;
        // Folder names are prefixed with the case number, so files from one case never show up in
        // another.
        for (const std::string& name : c.folders) names.push_back("case" + std::to_string(n) + "/" + name);
        const std::vector<std::string> folders = WorkFolders(names);
        for (int i : c.withFile) Install(folders[i]);
        std::string path;
        EXPECT_TRUE(form->FindServerModule(folders, path)) << n;
        EXPECT_EQ(path, folders[c.chosen] + "KVTR42S.DLL") << n;
        ++n;
    }
    std::string path = "x";
    // An empty folder list gives false and clears the path.
    EXPECT_FALSE(form->FindServerModule({}, path));
    EXPECT_EQ(path, "");
}

// With updating switched on, a module that the update library finds out of date and cannot fetch
// is not run; the file stays as it was, and a current module runs as before.
TEST_F(ServerModule, AModuleThatCannotBeBroughtUpToDateIsNotRun) {
    // The program folder is set below the installation root and the update library's folder is
    // added to the search path; both are restored at the end.
    const std::string programFolder = fs::path(installation_->Folder()).parent_path().string() + "/bin/";
    SetProgramFolder(programFolder);
    const auto searchPath = LibrarySearchPath();
    AddLibrarySearchFolder((BuildDir() / "services" / "zarivizuzu").string());
    const std::string path = Install(WorkFolders({"S_PKG"})[0]);
    {
        // Writing GoAhead as "1" into the opened key switches updating on.
        Registry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\PLQR\\Hobrand", true));
        registry.WriteString("GoAhead", "1");
    }
    // The module's bytes are read before the run so the file can be compared afterwards.
    const std::string before = std::string(std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf()), {});
    auto* form = CreateSetUp();
    // The Manager's file list gives a modification stamp and a source path inside a folder the
    // test never creates, so the form finds the module out of date and cannot fetch it.
    fakes_.Manager().FileList["kvtr42s.dll"] = "<Modify>29991231235959</Modify><Path>" + root_ + "/nowhere/KVTR42S.DLL</Path>";
    EXPECT_FALSE(Run(form, "R", Variant("v")));
    EXPECT_TRUE(Runs().empty());
    const std::string after = std::string(std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf()), {});
    EXPECT_EQ(before, after);
    // The update library writes an alert log in the program folder, and its text must mention the
    // download it attempted.
    std::ifstream log(AlertLogFileName(programFolder, "ZARiviZuzuNewFileU", "D"));
    const std::string logText((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(logText.find("DownLoad new file["), std::string::npos) << logText;

    // With this entry, written in another form, the module is treated as current and runs once.
    fakes_.Manager().FileList["kvtr42s.dll"] = "Modify = '20000101' Path = '" + root_ + "/nowhere/KVTR42S.DLL'";
    EXPECT_TRUE(Run(form, "R", Variant("v")));
    EXPECT_EQ(Runs().size(), 1u);
    SetLibrarySearchPath(searchPath);
    SetProgramFolder("");
}

}  // namespace

namespace {

// The scheme data set on a Big5 interface over a GB database: captions and texts are shown in
// Big5, and what the user enters is stored in GB.
TEST_F(Server, DataSetTextsCrossTheCodePageBoundary) {
    test::ScopedTranslatorPath translator;
    fakes_.ReportServer().Schemes.push_back({"月报", "U01", "KVTR42", "", "", "20240105"});
    TfrmTestGene* form = CreateSetUp();
    // The converter is configured directly with these code pages and modes.
    form->ZnConverter->Configure("936", "950", "936", 2, 2);
    // LoadTable is called straight on the server object with the user and program pair before the
    // data set is opened.
    OleCall(form->Host.ServerObject, "LoadTable", {Variant::ArrayOf({Variant("U01"), Variant("KVTR42")})});
    TClientDataSet& schemes = *form->ClientDataSet1;
    schemes.Open();
    // The label is set in GB before TranslateDataSets, so its conversion to Big5 can be seen.
    schemes.Fields()[0]->DisplayLabel = "条件名称";
    form->TranslateDataSets();
    TField& name = *schemes.Fields()[0];
    EXPECT_EQ(name.DisplayLabel, test::Big5(u"條件名稱"));
    EXPECT_EQ(name.Text(), test::Big5(u"月報"));
    schemes.Edit();
    name.SetText(test::Big5(u"週報"));
    // AsString shows the stored value: the Big5 text entered through SetText is held in GB.
    EXPECT_EQ(name.AsString(), "周报") << "stored in the database's code page";
}

}  // namespace
