// The data-module client: the socket connection and the client data set over a provider of the
// application server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/HostFakes.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/DBClient.h"

using namespace znp;
using namespace znp::test;

namespace {

// A TCP socket bound to a loopback address, listening or not.
class LoopbackSocket {
public:
    // The address is zero-initialised with port 0, so bind picks a free port, and getsockname
    // reads that port back. ok_ is true only when bind succeeds and, if listening was asked for,
    // listen succeeds too.
    LoopbackSocket(const char* address, bool listening, int backlog = 4) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address, &a.sin_addr);
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && (!listening || listen(fd_, backlog) == 0);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    // Closing on destruction frees the port at the end of the test's scope.
    ~LoopbackSocket() { close(fd_); }
    bool Ok() const { return ok_; }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    bool ok_ = false;
};

TEST(SocketConnection, ConnectsOverTcpToItsAddressAndPort) {
    // A listener on a loopback address other than the usual one, so that a later Open can show
    // that the address matters.
    LoopbackSocket listener("127.0.0.2", true);
    ASSERT_TRUE(listener.Ok());
    TSocketConnection connection(nullptr);
    connection.Address = "127.0.0.2";
    connection.Port = listener.Port();
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    // Connected only reports the TCP connection; no application-server object came back over it.
    EXPECT_FALSE(connection.AppServer().IsObject()) << "nothing answers as an application server yet";
    connection.Close();
    EXPECT_FALSE(connection.Connected());

    // The address decides, not just the port.
    connection.Address = "127.0.0.4";
    // Nothing listens on this address at that port; Open does not throw and leaves the connection
    // unconnected.
    connection.Open();
    EXPECT_FALSE(connection.Connected());

    // A broker that names servers hands out the first of them.
    TSimpleObjectBroker broker(nullptr);
    broker.Servers = {"127.0.0.2"};
    // With the broker set, its first server is used even though Address still names an address
    // where nothing listens.
    connection.ObjectBroker = &broker;
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    connection.Close();
    // broker is declared after connection and so is destroyed first; clearing the pointer keeps
    // the connection from holding it past its life.
    connection.ObjectBroker = nullptr;
}

TEST(SocketConnection, StaysUnconnectedWhenThePortRefuses) {
    // Bound but not listening, and held by the test: no other process can take the port.
    LoopbackSocket closed("127.0.0.2", false);
    // The port is bound but not listening, so a connect to it is refused.
    ASSERT_TRUE(closed.Ok());
    TSocketConnection connection(nullptr);
    connection.Address = "127.0.0.2";
    connection.Port = closed.Port();
    connection.Open();
    EXPECT_FALSE(connection.Connected());
}

// A socket that connects to Port without waiting for the answer.
int StartConnecting(const char* address, int port) {
    // The non-blocking connect returns at once; its result is ignored, and the descriptor is
    // returned so that the caller can close it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    (void)connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

TEST(SocketConnection, GivesUpWhenItsTimeOnThePlatformClockIsUp) {
    // A listener whose queue is full drops further attempts unanswered.
    LoopbackSocket full("127.0.0.5", true, 0);
    // With a backlog of 0, the two filler connections below occupy the queue, so the connection
    // under test gets no answer and can only time out.
    ASSERT_TRUE(full.Ok());
    const int fillers[] = {StartConnecting("127.0.0.5", full.Port()), StartConnecting("127.0.0.5", full.Port())};
    // Every reading of the clock is a minute later: a 30-second timeout is over at the first look,
    // so the test never waits for it.
    int readings = 0;
    // The clock is read in days: the first reading is 45000.0 and the second is 45000 + 1/1440,
    // one minute later. A deadline of 30 seconds after the first reading is therefore already past
    // at the second.
    SetClockSource([&readings] { return 45000.0 + (readings++) / 1440.0; });
    TSocketConnection connection(nullptr);
    connection.Address = "127.0.0.5";
    connection.Port = full.Port();
    connection.ConnectTimeout = 30;
    connection.Open();
    // The real clock is restored before the checks, so the fake one cannot outlive this test.
    SetClockSource({});
    EXPECT_FALSE(connection.Connected());
    // At least two readings are needed: one to set the deadline and one to find it passed.
    EXPECT_GE(readings, 2) << "the deadline is taken from the platform clock and checked against it";
    EXPECT_LE(readings, 4);
    for (int fd : fillers) close(fd);
}

TEST(SocketConnection, AServerObjectPutThereStaysAcrossClose) {
    ScopedHostFakes fakes;
    TSocketConnection connection(nullptr);
    // A server object set directly survives Close, unlike one obtained through the connector in
    // the next test.
    connection.SetAppServer(CreateOleObject("ReportCounterS.dmReportCounter"));
    connection.Close();
    EXPECT_TRUE(connection.AppServer().IsObject());
}

// A connector registered in code stands in for the installation's remote connector.
TEST(SocketConnection, ANamedServerIsObtainedThroughTheRemoteConnector) {
    std::vector<Variant> asked;
    std::string failure;
    ScopedFakeClass proxy("ZnpTest.Proxy", "Proxy");
    ScopedFakeClass connector(kRemoteConnectorClass, "Connector");
    // Connect takes five arguments and records them; while failure is non-empty it throws
    // EOleError with that text instead of returning a proxy.
    connector.Object().Method("Connect", 5, [&](std::vector<Variant>& args) -> Variant {
        asked = args;
        if (!failure.empty()) throw EOleError(failure);
        return CreateOleObject("ZnpTest.Proxy");
    });
    TSocketConnection connection(nullptr);
    connection.Address = "10.0.0.5";
    connection.Port = 212;
    connection.ConnectTimeout = 4;
    connection.CallTimeout = 9;
    connection.ServerName = "ReportCounterS.dmReportCounter";
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    ASSERT_TRUE(connection.AppServer().IsObject());
    // The arguments are, in order: address, port, server name, connect timeout and call timeout.
    EXPECT_EQ(asked, (std::vector<Variant>{Variant("10.0.0.5"), Variant(212), Variant("ReportCounterS.dmReportCounter"),
                                           Variant(4), Variant(9)}));
    // A remote server goes away with the connection.
    connection.Close();
    EXPECT_FALSE(connection.AppServer().IsObject());

    // The connector's reason reaches the caller; the connection stays closed.
    failure = "The application server at 10.0.0.5:212 does not answer";
    // failure is now set, so Open passes on the connector's EOleError and its message.
    try {
        connection.Open();
        ADD_FAILURE() << "no error";
    } catch (const EOleError& e) {
        EXPECT_EQ(std::string(e.what()), failure);
    }
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(connection.AppServer().IsObject());
}

// A name no host can have is refused before anything is tried: the connector is never asked (a
// very long name used to exhaust the stack of the HTTP client's address parser).
TEST(SocketConnection, ANameNoHostCanHaveIsRefusedBeforeAnyConnection) {
    int asked = 0;
    ScopedFakeClass proxy("ZnpTest.Proxy", "Proxy");
    ScopedFakeClass connector(kRemoteConnectorClass, "Connector");
    connector.Object().Method("Connect", 5, [&](std::vector<Variant>&) -> Variant {
        ++asked;
        return CreateOleObject("ZnpTest.Proxy");
    });
    struct Case {
        std::string name;
        bool possible;
    };
    // 255 letters pass and 256 do not, so the length limit lies between them. Bracketed and scoped
    // IPv6 forms pass. An empty name, spaces, a slash, an at sign and a trailing CR LF are
    // refused.
    const Case cases[] = {
        {"10.0.0.5", true},
        {"server-1.example.com", true},
        {"WIN_SERVER", true},
        {"[::1]", true},
        {"fe80::1%eth0", true},
        {std::string(255, 'a'), true},
        {"", false},
        {std::string(256, 'a'), false},
        {std::string(20000, 'a'), false},
        {"two words", false},
        {"host/path", false},
        {"user@host", false},
        {"10.0.0.5\r\n", false},
        {"\xd6\xd0\xce\xc4", false},  // a name in another script
    };
    for (const Case& c : cases) {
        // The trace is cut to 40 characters so that the 20000-character name does not flood the
        // output.
        SCOPED_TRACE(c.name.substr(0, 40));
        EXPECT_EQ(IsPossibleHostName(c.name), c.possible);
        asked = 0;
        TSocketConnection connection(nullptr);
        connection.Address = c.name;
        connection.Port = 212;
        connection.ServerName = "ReportCounterS.dmReportCounter";
        // A possible name reaches the connector exactly once; an impossible one throws before the
        // connector is asked.
        if (c.possible) {
            connection.Open();
            EXPECT_TRUE(connection.Connected());
            EXPECT_EQ(asked, 1);
            connection.Close();
        } else {
            EXPECT_THROW(connection.Open(), EOleError);
            EXPECT_FALSE(connection.Connected());
            EXPECT_EQ(asked, 0);
            // Without a server name the plain TCP connection is not tried either.
            connection.ServerName.clear();
            EXPECT_THROW(connection.Open(), EOleError);
            EXPECT_FALSE(connection.Connected());
        }
    }
}

class DataSet : public ::testing::Test {
protected:
    // LoadTable for U01 and KVTR42 keeps the three schemes of U01 and leaves out the one of U02,
    // so three records come back. The index orders them by NCONDITION first.
    DataSet() : connection_(nullptr), dataSet_(nullptr) {
        server_ = CreateOleObject("ReportCounterS.dmReportCounter");
        fakes_.ReportServer().Schemes = {
            {"月报", "U01", "KVTR42", "sp01.Value", "v1", "20240105"},
            {"A", "U01", "KVTR42", "keys", "va", "20240101"},
            {"B", "U01", "KVTR42", "keys", "vb", "20240102"},
            {"A", "U02", "KVTR42", "keys", "other user", "20240103"},
        };
        OleCall(server_, "LoadTable", {Variant::ArrayOf({Variant("U01"), Variant("KVTR42")})});
        // The server is handed to the connection directly, so no socket is opened.
        connection_.SetAppServer(server_);
        dataSet_.ProviderName = "pvdConSave";
        dataSet_.RemoteServer = &connection_;
        dataSet_.IndexFieldNames = "NCONDITION;CREATOR;PROGRAMME";
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        // Walking from First to Eof leaves the cursor on the last record.
        for (dataSet_.First(); !dataSet_.Eof(); dataSet_.Next()) names.push_back(dataSet_.FieldByName("NCONDITION").AsString());
        return names;
    }
    // Members are destroyed in reverse order, so fakes_ outlives server_, the connection and the
    // data set that use it.
    ScopedHostFakes fakes_;
    Variant server_;
    TSocketConnection connection_;
    TClientDataSet dataSet_;
};

TEST_F(DataSet, OpenReadsTheProvidersFieldsAndRecordsInIndexOrder) {
    dataSet_.Open();
    ASSERT_TRUE(dataSet_.Active());
    EXPECT_EQ(fakes_.Log().Last("ReportServer", "GetRecords")->Args[0], Variant("pvdConSave"));
    ASSERT_EQ(dataSet_.Fields().size(), 6u);
    // The sixth field is CREATE_DATE, and its DisplayLabel defaults to the field name.
    EXPECT_EQ(dataSet_.Fields()[5]->FieldName(), "CREATE_DATE");
    EXPECT_EQ(dataSet_.Fields()[5]->DisplayLabel, "CREATE_DATE");
    EXPECT_EQ(dataSet_.Fields()[0]->DataType(), TFieldType::ftString);
    EXPECT_EQ(dataSet_.RecordCount(), 3);
    // In index order the non-ASCII name sorts after "A" and "B"; at reopening, "0" sorts before
    // "A".
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "月报"}));
    EXPECT_EQ(&dataSet_.FieldByName("vcondition"), dataSet_.FindField("VCONDITION")) << "names without regard to case";
    EXPECT_EQ(dataSet_.FindField("NOPE"), nullptr);
    EXPECT_THROW(dataSet_.FieldByName("NOPE"), EDatabaseError);

    // Reopening reads the provider again.
    fakes_.ReportServer().Schemes.push_back({"0", "U01", "KVTR42", "k", "v", "20240109"});
    dataSet_.Open();
    EXPECT_EQ(dataSet_.RecordCount(), 3) << "an open data set stays as it is";
    dataSet_.Close();
    EXPECT_FALSE(dataSet_.Active());
    // Closing also drops the field list; the set is read again from the provider when it is next
    // made active.
    EXPECT_TRUE(dataSet_.Fields().empty());
    dataSet_.SetActive(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"0", "A", "B", "月报"}));
}

TEST_F(DataSet, NavigationStopsAtBothEnds) {
    dataSet_.Open();
    // RecNo counts from 1. Prior at the first record and Next at the last leave the position where
    // it is, and Last already reports Eof.
    EXPECT_EQ(dataSet_.RecNo(), 1);
    EXPECT_TRUE(dataSet_.Bof());
    EXPECT_FALSE(dataSet_.Eof());
    dataSet_.Prior();
    EXPECT_EQ(dataSet_.RecNo(), 1);
    EXPECT_TRUE(dataSet_.Bof());
    dataSet_.Last();
    EXPECT_EQ(dataSet_.RecNo(), 3);
    EXPECT_TRUE(dataSet_.Eof());
    dataSet_.Next();
    EXPECT_EQ(dataSet_.RecNo(), 3);
    // The last record in index order is the non-ASCII name, whose VCONDITION is "v1".
    EXPECT_EQ(dataSet_.FieldByName("VCONDITION").AsString(), "v1");
    dataSet_.Prior();
    EXPECT_EQ(dataSet_.RecNo(), 2);
    EXPECT_FALSE(dataSet_.Eof());
    EXPECT_FALSE(dataSet_.Bof());

    // No records: at both ends at once, and fields read as nothing.
    OleCall(server_, "LoadTable", {Variant::ArrayOf({Variant("U09"), Variant("KVTR42")})});
    // LoadTable for U09 matches no scheme, and Close then Open reads the empty result.
    dataSet_.Close();
    dataSet_.Open();
    EXPECT_EQ(dataSet_.RecordCount(), 0);
    EXPECT_TRUE(dataSet_.Eof());
    EXPECT_TRUE(dataSet_.Bof());
    // With no records RecNo is 0, a field reads as null and Edit throws.
    EXPECT_EQ(dataSet_.RecNo(), 0);
    EXPECT_TRUE(dataSet_.FieldByName("NCONDITION").IsNull());
    EXPECT_THROW(dataSet_.Edit(), EDatabaseError);
}

TEST_F(DataSet, FindKeySearchesTheActiveIndex) {
    dataSet_.Open();
    dataSet_.Last();
    EXPECT_TRUE(dataSet_.FindKey({Variant("B"), Variant("U01"), Variant("KVTR42")}));
    EXPECT_EQ(dataSet_.FieldByName("VCONDITION").AsString(), "vb");
    // A one-value key matches on NCONDITION alone and moves to the third record.
    EXPECT_TRUE(dataSet_.FindKey({Variant("月报")})) << "a shorter key matches the leading fields";
    EXPECT_EQ(dataSet_.RecNo(), 3);
    // Key values compare with case, unlike field names.
    EXPECT_FALSE(dataSet_.FindKey({Variant("a"), Variant("U01"), Variant("KVTR42")})) << "with case";
    EXPECT_FALSE(dataSet_.FindKey({Variant("A"), Variant("U02"), Variant("KVTR42")})) << "not loaded for this user";
    EXPECT_EQ(dataSet_.RecNo(), 3) << "a failed search leaves the position";
    // Four values exceed the three index fields and throw; a closed data set throws as well.
    EXPECT_THROW(dataSet_.FindKey({Variant("A"), Variant("U01"), Variant("KVTR42"), Variant("x")}), EDatabaseError);
    dataSet_.Close();
    EXPECT_THROW(dataSet_.FindKey({Variant("A")}), EDatabaseError);
}

TEST_F(DataSet, EditingChangesOnlyTheClientsCopy) {
    dataSet_.Open();
    ASSERT_TRUE(dataSet_.FindKey({Variant("A"), Variant("U01"), Variant("KVTR42")}));
    // Setting a value outside edit mode throws, and the record keeps "A".
    EXPECT_THROW(dataSet_.FieldByName("NCONDITION").SetAsString("Z"), EDatabaseError) << "not in edit mode";

    dataSet_.Edit();
    EXPECT_EQ(dataSet_.State(), TDataSetState::dsEdit);
    dataSet_.FieldByName("NCONDITION").SetAsString("Z");
    EXPECT_EQ(dataSet_.FieldByName("NCONDITION").AsString(), "Z") << "the record being edited";
    dataSet_.Cancel();
    EXPECT_EQ(dataSet_.FieldByName("NCONDITION").AsString(), "A");

    dataSet_.Edit();
    dataSet_.FieldByName("NCONDITION").SetAsString("Z");
    dataSet_.Post();
    EXPECT_EQ(dataSet_.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(dataSet_.FieldByName("NCONDITION").AsString(), "Z") << "the cursor follows the posted record";
    EXPECT_EQ(dataSet_.FieldByName("VCONDITION").AsString(), "va");
    // Posting "Z" re-sorts the records to B, Z and the non-ASCII name, while the server's copy
    // keeps "A".
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "Z", "月报"}));
    EXPECT_TRUE(dataSet_.FindKey({Variant("Z"), Variant("U01"), Variant("KVTR42")}));
    EXPECT_EQ(fakes_.ReportServer().Schemes[1].Name, "A") << "the server keeps its name";

    // Moving on posts a pending edit.
    dataSet_.First();
    dataSet_.Edit();
    dataSet_.FieldByName("VCONDITION").SetText("changed");
    // Next while in edit mode first posts the change and returns the state to browse.
    dataSet_.Next();
    EXPECT_EQ(dataSet_.State(), TDataSetState::dsBrowse);
    dataSet_.First();
    EXPECT_EQ(dataSet_.FieldByName("VCONDITION").AsString(), "changed");
}

TEST_F(DataSet, TextHandlersSitBetweenTheStoredAndTheShownText) {
    dataSet_.Open();
    TField& name = dataSet_.FieldByName("NCONDITION");
    // The getter wraps the stored value, so the first record, "A", shows as "<A>"; the setter
    // stores "N" as "N!".
    name.OnGetText = [](TField& f, std::string& text, bool) { text = "<" + f.AsString() + ">"; };
    name.OnSetText = [](TField& f, const std::string& text) { f.SetAsString(text + "!"); };
    EXPECT_EQ(name.Text(), "<A>");
    dataSet_.Edit();
    name.SetText("N");
    EXPECT_EQ(name.AsString(), "N!");
}

TEST_F(DataSet, OpenFailsAndStaysClosedWithoutAServerOrATable) {
    // With no RemoteServer Open throws; with a server that holds no object it throws too, and the
    // data set stays inactive.
    TClientDataSet orphan(nullptr);
    orphan.ProviderName = "pvdConSave";
    EXPECT_THROW(orphan.Open(), EDatabaseError);
    orphan.RemoteServer = &connection_;
    connection_.SetAppServer(Variant());
    EXPECT_THROW(orphan.Open(), EDatabaseError);
    EXPECT_FALSE(orphan.Active());

    connection_.SetAppServer(server_);
    // None of these answers (empty, a plain string, a one-dimensional array of names) is taken as
    // a table; each makes Open throw.
    const Variant answers[] = {Variant(), Variant("table"), Variant::ArrayOf({Variant("NCONDITION")})};
    for (const Variant& answer : answers) {
        fakes_.ReportServer().Method("GetRecords", 1, [answer](std::vector<Variant>&) { return answer; });
        EXPECT_THROW(dataSet_.Open(), EDatabaseError);
        EXPECT_FALSE(dataSet_.Active());
    }
    // An index over a field the provider does not have.
    fakes_.ReportServer().Method("GetRecords", 1, [](std::vector<Variant>&) {
        // Bounds {0,1} by {0,0} give a single column. Index 0 holds the field name "X" and index 1
        // its value "1", so the table has one field and one record.
        Variant table = Variant::Array({{0, 1}, {0, 0}});
        table.At(0, 0) = "X";
        table.At(1, 0) = "1";
        return table;
    });
    EXPECT_THROW(dataSet_.Open(), EDatabaseError);
    EXPECT_FALSE(dataSet_.Active());
    // The index names fields that X does not provide; with the index cleared, the same answer
    // opens.
    dataSet_.IndexFieldNames.clear();
    dataSet_.Open();
    EXPECT_EQ(dataSet_.FieldByName("X").AsString(), "1");
}

}  // namespace
