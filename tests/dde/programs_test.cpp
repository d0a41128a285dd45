// BASIC programs holding DDE conversations across processes: each test
// starts a session bus of its own and `corvane run --headless` programs on
// it, and checks what every program printed.
#include <gtest/gtest.h>

#include <string>

#include "tests/dde/bus_harness.h"

namespace corvane::dde::testing {
namespace {

// Accepts the topic TOPIC and refuses any other, answers requests, takes
// pokes, sends an update of an item when it is advised and ends when the
// conversation does.
const char kServer[] =
    "PRINT \"server\"\n"
    "_DDE:\n"
    "DDE \"INFO\", K%, W%, T$\n"
    "PRINT \"event\"; K%; \" \"; T$\n"
    "IF (K% = 0) AND (T$ = \"SRV|TOPIC\") THEN DDE \"ACK\", 1\n"
    "IF (K% = 0) AND (T$ <> \"SRV|TOPIC\") THEN DDE \"ACK\", 0\n"
    "IF K% = 4 THEN DDE \"DATA\", W%, T$, NAME$ + \" value of \" + T$\n"
    "IF K% = 6 THEN DDE \"DATA\", W%, T$, \"update of \" + T$\n"
    "IF K% = 3 THEN END\n";

std::string server(const std::string& name) { return "NAME$ = \"" + name + "\"\n" + kServer; }

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start"; }
  std::vector<std::pair<std::string, std::string>> onBus() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"CORVANE_CONFIG", folder.path()}};
  }
  PrivateBus bus;
  TestFolder folder;
};

TEST_F(ProgramsTest, AClientInitiatesRequestsPokesAdvisesAndTerminates) {
  folder.write("server.bas", server("S"));
  folder.write("client.bas",
               "DDE \"INIT\", \"SRV|OTHER\", H%\n"
               "PRINT \"other\"; H%; ERROR%()\n"
               "DDE \"INIT\", \"SRV|TOPIC\", H%\n"
               "IF H% <> 0 THEN PRINT \"topic\"; ERROR%()\n"
               "DDE \"REQ\", H%, \"PRICE\", R$\n"
               "PRINT \"req \"; R$; ERROR%()\n"
               "DDE \"DATA\", H%, \"POKE\", \"hello\"\n"
               "PRINT \"poke\"; ERROR%()\n"
               "DDE \"ADVISE\", H%, \"TICK\", 1\n"
               "PRINT \"advise\"; ERROR%()\n"
               "_DDE:\n"
               "DDE \"INFO\", K%, W%, T$\n"
               "PRINT \"event\"; K%; \" \"; T$; \" \"; W% = H%\n"
               "IF K% = 5 THEN\n"
               "  DDE \"TERM\", W%\n"
               "  PRINT \"term\"; ERROR%()\n"
               "  END\n"
               "ENDIF\n");
  Program s(folder.path(), "server.bas", onBus());
  ASSERT_TRUE(bus.waitForName(s.busName()));
  Program c(folder.path(), "client.bas", onBus());
  const Ended client = c.wait();
  const Ended srv = s.wait();
  EXPECT_EQ(client.out,
            "other050\n"
            "topic0\n"
            "req S value of PRICE0\n"
            "poke0\n"
            "advise0\n"
            "event5 TICK|update of TICK -1\n"
            "term0\n");
  EXPECT_EQ(srv.out,
            "server\n"
            "event0 SRV|OTHER\n"
            "event0 SRV|TOPIC\n"
            "event4 PRICE\n"
            "event5 POKE|hello\n"
            "event6 TICK\n"
            "event3 \n");
  EXPECT_EQ(client.err, "");
  EXPECT_EQ(srv.err, "");
  EXPECT_EQ(client.status, 0);
  EXPECT_EQ(srv.status, 0);
}

// Two servers accept: the client keeps the last to answer and lets the
// other go, which learns it from the terminate it gets.
TEST_F(ProgramsTest, OfTwoServersOneIsKeptAndTheOtherLetGo) {
  folder.write("a.bas", server("A"));
  folder.write("b.bas", server("B"));
  folder.write("client.bas",
               "DDE \"INIT\", \"SRV|TOPIC\", H%\n"
               "DDE \"REQ\", H%, \"PRICE\", R$\n"
               "PRINT R$\n"
               "DDE \"TERM\", H%\n");
  Program a(folder.path(), "a.bas", onBus());
  Program b(folder.path(), "b.bas", onBus());
  ASSERT_TRUE(bus.waitForName(a.busName()));
  ASSERT_TRUE(bus.waitForName(b.busName()));
  Program c(folder.path(), "client.bas", onBus());
  const Ended client = c.wait();
  const Ended ea = a.wait(), eb = b.wait();
  ASSERT_TRUE(client.out == "A value of PRICE\n" || client.out == "B value of PRICE\n") << client.out;
  const Ended& kept = client.out[0] == 'A' ? ea : eb;
  const Ended& let = client.out[0] == 'A' ? eb : ea;
  EXPECT_EQ(kept.out, "server\nevent0 SRV|TOPIC\nevent4 PRICE\nevent3 \n");
  EXPECT_EQ(let.out, "server\nevent0 SRV|TOPIC\nevent3 \n");
  EXPECT_EQ(client.err + ea.err + eb.err, "");
}

// A partner that does not answer in time: REQ gives up after the timeout
// of win.ini with 50 and the data received before.
TEST_F(ProgramsTest, ARequestNotAnsweredInTimeGivesUpWith50) {
  folder.write("win.ini", "[dde]\ntimeout=300\n");
  folder.write("slow.bas",
               "_DDE:\n"
               "DDE \"INFO\", K%, W%, T$\n"
               "IF K% = 3 THEN DONE% = 1 : PRINT \"ended\" : END\n"
               "IF K% = 0 THEN DDE \"ACK\", 1\n"
               "IF K% = 4 THEN\n"
               "  DONE% = 0\n"
               "  WHILE DONE% = 0\n"
               "  WEND\n"
               "  PRINT \"answered late\"\n"
               "ENDIF\n");
  folder.write("client.bas",
               "DDE \"INIT\", \"SRV|TOPIC\", H%\n"
               "DDE \"REQ\", H%, \"PRICE\", R$\n"
               "PRINT \"[\"; R$; \"]\"; ERROR%()\n"
               "DDE \"TERM\", H%\n");
  Program s(folder.path(), "slow.bas", onBus());
  ASSERT_TRUE(bus.waitForName(s.busName()));
  Program c(folder.path(), "client.bas", onBus());
  const Ended client = c.wait();
  const Ended slow = s.wait();
  EXPECT_EQ(client.out, "[]50\n");
  EXPECT_EQ(slow.out, "ended\nanswered late\n");
  EXPECT_EQ(client.err + slow.err, "");
}

// A partner that leaves the bus ends its conversations.
TEST_F(ProgramsTest, APartnerThatLeavesEndsTheConversation) {
  folder.write("brief.bas",
               "_DDE:\n"
               "DDE \"INFO\", K%, W%, T$\n"
               "IF K% = 0 THEN DDE \"ACK\", 1 : END\n");
  folder.write("client.bas",
               "DDE \"INIT\", \"SRV|TOPIC\", H%\n"
               "PRINT H% <> 0\n"
               "_DDE:\n"
               "DDE \"INFO\", K%, W%, T$\n"
               "PRINT K%; W% = H%\n"
               "DDE \"TERM\", H% : PRINT ERROR%()\n"
               "END\n");
  Program s(folder.path(), "brief.bas", onBus());
  ASSERT_TRUE(bus.waitForName(s.busName()));
  Program c(folder.path(), "client.bas", onBus());
  const Ended client = c.wait();
  s.wait();
  EXPECT_EQ(client.out, "-1\n3-1\n50\n");
  EXPECT_EQ(client.err, "");
}

// Without a session bus INIT finds nobody, and one line says why.
TEST_F(ProgramsTest, WithoutABusInitFindsNoPartnerAndSaysWhyOnce) {
  folder.write("client.bas",
               "DDE \"INIT\", \"SRV|TOPIC\", H% : PRINT H%; ERROR%()\n"
               "DDE \"INIT\", \"SRV|TOPIC\", H% : PRINT H%; ERROR%()\n");
  Program c(folder.path(), "client.bas", {{"CORVANE_CONFIG", folder.path()}});
  const Ended client = c.wait();
  EXPECT_EQ(client.out, "050\n050\n");
  EXPECT_EQ(client.err,
            "corvane: DDE reaches no other program: there is no session bus "
            "(DBUS_SESSION_BUS_ADDRESS is not set)\n");
  EXPECT_EQ(client.status, 0);
}

}  // namespace
}  // namespace corvane::dde::testing
