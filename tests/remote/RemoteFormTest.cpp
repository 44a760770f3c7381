// The repair-call list form set up against a remote address: every call of the form — the scheme
// list, saving and opening a scheme, a background request — goes through the application server
// and the connector configured in the installation's class configuration.
#include <gtest/gtest.h>

#include <fstream>

#include "RemoteSupport.h"
#include "fixture/FormFixture.h"
#include "forms/report/Kvtr42CF.h"
#include "platform/Buttons.h"
#include "platform/Clock.h"
#include "platform/StdButtons.h"
#include "platform/ListView.h"
#include "platform/StdCtrls.h"
#include "platform/VariantStream.h"
#include "runtime/PasswordScramble.h"

using namespace znp;
using namespace znp::test;

namespace {

// Each test starts with an application server listening on the loopback address and client
// settings that point at it with good credentials; forms are created by the tests themselves.
class RemoteForm : public FormTest {
protected:
    // The order matters: StartServer sets port_, and UseRemoteServer writes that port into the
    // client settings, so the server has to be started before the settings are written.
    RemoteForm() : clock_(46150.5) {
        // The failure tests look for the E/000006 message twice over: by its id in the id log
        // ("E;000006") and by its text among the dialog boxes.
        fakes_.Manager().SetMessage("E", "000013", "后台处理失败: %s");
        fakes_.Manager().SetMessage("I", "000004", "作业 %s 已登记");
        fakes_.Manager().SetMessage("E", "000006", "无法连接应用服务器");
        // The connector as an installation configures it: a service library named in automation.ini.
        const std::string config = installation_->Folder() + "/remote.ini";
        std::ofstream(config) << "ZnpRemote.Connector=" << KV_REMOTE_MODULE << "\n";
        LoadAutomationConfig(config);
        StartServer(0);
        UseRemoteServer(kUser, kSecret);
    }
    // The server is destroyed while the connector configuration it was started under is still
    // loaded, and only then is that configuration cleared.
    ~RemoteForm() override {
        server_.reset();
        ClearAutomationConfig();
    }

    void StartServer(int port) {
        // Only the report counter class is served. The first start asks for port 0. The port
        // actually bound is read back after Start, so a restart can ask for the same one.
        server_ = std::make_unique<remote::AppServer>(ServerSettings({"ReportCounterS.dmReportCounter"}, port));
        server_->Start();
        port_ = server_->Port();
    }
    // The client settings name the application server and the credentials to present.
    void UseRemoteServer(const std::string& user, const std::string& secret, const char* address = kServerAddress) {
        // The file is rewritten on every call, so a test can change the address or the credentials
        // before it creates its next form. The password is stored scrambled, not as plain text.
        std::ofstream(installation_->Folder() + "/TrovaneC.ini")
            << "[Server Information]\nComputerName=" << address << "\nServerPort=" << port_ << "\nUserName=" << user
            << "\nPassword=" << ScramblePassword(secret) << "\n";
    }

    // The dialogs and the call log are cleared after Setup, so a test's assertions see only what
    // its own clicks and calls caused.
    TfrmKvtr42* SetUpForm() {
        auto* form = CreateForm<TfrmKvtr42>();
        EXPECT_TRUE(form->Setup(HostParams())) << form->Messages.IdLog() << " " << form->Messages.TextLog();
        dialogs_->Clear();
        fakes_.Log().Clear();
        return form;
    }
    // The argument of the last Request the report server recorded, or an empty Variant when none
    // arrived; the tests tell that a package was sent by checking IsArray.
    Variant SentPackage() {
        const RecordedCall* sent = fakes_.Log().Last("ReportServer", "Request");
        return sent ? sent->Args[0] : Variant();
    }

    FixedClock clock_;
    std::unique_ptr<remote::AppServer> server_;
    int port_ = 0;
};

TEST_F(RemoteForm, SchemesAndABackgroundRequestGoThroughTheApplicationServer) {
    auto* form = SetUpForm();
    EXPECT_FALSE(form->Host.LocalServer);
    ASSERT_TRUE(form->Host.ServerObject.IsObject());
    EXPECT_TRUE(form->MainMidas->Connected());
    EXPECT_EQ(fakes_.ServerCreations, 1) << "created once, by the application server";
    EXPECT_EQ(server_->SessionCount(), 1u);

    // Save, list and open a scheme.
    form->lblCondition->SetCaption("before");
    // The caption is saved as "before" and changed to "after"; opening the scheme at the end must
    // bring "before" back.
    ASSERT_TRUE(form->SaveScheme("lblCondition.caption", "月报", false));
    const RecordedCall* saved = fakes_.Log().Last("ReportServer", "InsertConTable");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(protocol::SchemeInsert::FromVariant(saved->Args[0]).Record.Name, "月报");
    ASSERT_TRUE(form->LoadSchemeList());
    EXPECT_EQ(fakes_.Log().Last("ReportServer", "GetRecords")->Args[0], Variant("pvdConSave"))
        << "the scheme data set reads its provider through the proxy";
    TListItem* item = form->lstCondition->FindCaption(0, "月报");
    ASSERT_NE(item, nullptr);
    form->lstCondition->SetSelected(item);
    form->lblCondition->SetCaption("after");
    form->btnOpenClick(form);
    // The caption is back to "before", so the scheme saved above was reloaded through the
    // application server.
    EXPECT_EQ(form->lblCondition->Caption(), "before");

    // A background request: the job number comes back through the wire.
    form->btnOk->Click();
    ASSERT_TRUE(SentPackage().IsArray());
    EXPECT_NE(form->Messages.IdLog().find("I;000004"), std::string::npos) << form->Messages.IdLog();
    // Result code 1 goes with the registered-job message I;000004 checked on the line above.
    EXPECT_EQ(form->Outcome.ResultCode, 1);
}

// The package must serialize to the same bytes whether it was sent remotely or locally; the size
// check keeps two empty packages from passing as equal.
TEST_F(RemoteForm, ThePackageArrivesByteIdenticalThroughTheWire) {
    auto* remoteForm = SetUpForm();
    remoteForm->btnOk->Click();
    const std::string remote = WriteVariant(SentPackage());

    UseRemoteServer(kUser, kSecret, "127.0.0.1");
    auto* localForm = SetUpForm();
    EXPECT_TRUE(localForm->Host.LocalServer);
    localForm->btnOk->Click();
    const std::string local = WriteVariant(SentPackage());
    EXPECT_GT(local.size(), 100u);
    EXPECT_EQ(remote, local);
}

TEST_F(RemoteForm, WrongCredentialsLeaveNoServerAndSayWhy) {
    // Two refusals: the right user with a wrong secret, and an unknown user with the right secret.
    for (auto [user, secret] : {std::pair{kUser, "wrong"}, std::pair{"intruder", kSecret}}) {
        UseRemoteServer(user, secret);
        auto* form = CreateForm<TfrmKvtr42>();
        EXPECT_FALSE(form->Setup(HostParams()));
        EXPECT_FALSE(form->Host.ServerObject.IsObject());
        EXPECT_NE(form->Messages.IdLog().find("E;000006"), std::string::npos) << form->Messages.IdLog();
        EXPECT_NE(form->Messages.TextLog().find(remote::kRefusalText), std::string::npos) << form->Messages.TextLog();
    }
    // Neither refusal got as far as creating a server object.
    EXPECT_EQ(fakes_.ServerCreations, 0);
}

TEST_F(RemoteForm, NothingAnsweringGivesNoServer) {
    const int port = port_;
    // Once the server is destroyed, nothing listens on the port the client settings still name.
    server_.reset();
    (void)port;
    auto* form = CreateForm<TfrmKvtr42>();
    EXPECT_FALSE(form->Setup(HostParams()));
    EXPECT_FALSE(form->MainMidas->Connected());
    EXPECT_NE(form->Messages.IdLog().find("E;000006"), std::string::npos) << form->Messages.IdLog();
    EXPECT_NE(form->Messages.TextLog().find("does not answer"), std::string::npos) << form->Messages.TextLog();
}

// A server name no host can have fails the set-up like a server that does not answer, before any
// connection is tried; 20,000 characters used to crash the host in the HTTP client.
TEST_F(RemoteForm, AServerNameNoHostCanHaveGivesNoServer) {
    // The names tried are 20,000 characters long, 256 characters long, and a short name that
    // contains a space.
    for (const std::string& name : {std::string(20000, 'h'), std::string(256, 'h'), std::string("app server")}) {
        SCOPED_TRACE(name.size());
        UseRemoteServer(kUser, kSecret, name.c_str());
        auto* form = CreateForm<TfrmKvtr42>();
        EXPECT_FALSE(form->Setup(HostParams()));
        EXPECT_FALSE(form->Host.ServerObject.IsObject());
        // Exactly one box appears, the connect-failure text. The dialogs are cleared at the end of
        // each pass, so each name is checked on its own.
        EXPECT_EQ(Boxes(), std::vector<std::string>{"无法连接应用服务器"});
        EXPECT_NE(form->Messages.TextLog().find("is no host name"), std::string::npos) << form->Messages.TextLog();
        // The server never saw a session for any of these names.
        EXPECT_EQ(server_->SessionCount(), 0u);
        dialogs_->Clear();
    }
}

TEST_F(RemoteForm, AServerRestartedUnderAFormFailsItsNextCallAndANewFormReconnects) {
    auto* form = SetUpForm();
    const int port = port_;
    // The server is restarted on the same port, so the form's address is still correct, but the
    // new server has no record of the form's session.
    server_.reset();
    StartServer(port);
    form->btnOk->Click();
    // The Request never reached the report server, so no package was recorded.
    EXPECT_FALSE(SentPackage().IsArray());
    EXPECT_NE(form->Outcome.ResultCode, 1);
    const std::string said = form->Messages.TextLog() + " " + form->Messages.IdLog();
    EXPECT_NE(said.find("no longer knows this connection"), std::string::npos) << said;

    // A form set up after the restart opens a fresh session and can send again.
    auto* later = SetUpForm();
    ASSERT_TRUE(later->Host.ServerObject.IsObject());
    later->btnOk->Click();
    EXPECT_TRUE(SentPackage().IsArray());
    EXPECT_EQ(later->Outcome.ResultCode, 1);
}

}  // namespace
