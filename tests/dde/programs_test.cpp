// BASIC programs holding DDE conversations across processes: each test
// starts a session bus of its own and `corvane run --headless` programs on
// it, and checks what every program printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/dde/bus_harness.h"

namespace corvane::dde::testing {
namespace {

// Accepts the topic TOPIC and refuses any other, answers requests (for
// NEWS it first sends another item, which reaches the client while it
// waits), takes pokes, sends an update of an item when it is advised and
// ends when the conversation does.
const char kServer[] =
    "PRINT \"server\"\n"
    "_DDE:\n"
    "DDE \"INFO\", K%, W%, T$\n"
    "PRINT \"event\"; K%; \" \"; T$\n"
    "IF (K% = 0) AND (T$ = \"SRV|TOPIC\") THEN DDE \"ACK\", 1\n"
    "IF (K% = 0) AND (T$ <> \"SRV|TOPIC\") THEN DDE \"ACK\", 0\n"
    "IF (K% = 4) AND (T$ = \"NEWS\") THEN DDE \"DATA\", W%, \"HEADLINE\", \"breaking\"\n"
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
  // Runs a shell command on the bus; what it printed (stdout and stderr).
  std::string shell(const std::string& command) const {
    std::string out;
    FILE* p = popen(
        ("DBUS_SESSION_BUS_ADDRESS='" + bus.address() + "' " + command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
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
               "DDE \"REQ\", H%, \"NEWS\", R$\n"
               "PRINT \"req \"; R$; ERROR%()\n"
               "DDE \"DATA\", H%, \"POKE\", \"hello\"\n"
               "PRINT \"poke\"; ERROR%()\n"
               "DDE \"ADVISE\", H%, \"TICK\", 1\n"
               "PRINT \"advise\"; ERROR%()\n"
               "_DDE:\n"
               "DDE \"INFO\", K%, W%, T$\n"
               "PRINT \"event\"; K%; \" \"; T$; \" \"; W% = H%\n"
               "IF (K% = 5) AND (LEFT$(T$, 4) = \"TICK\") THEN\n"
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
            "event5 HEADLINE|breaking -1\n"
            "req S value of NEWS0\n"
            "poke0\n"
            "advise0\n"
            "event5 TICK|update of TICK -1\n"
            "term0\n");
  EXPECT_EQ(srv.out,
            "server\n"
            "event0 SRV|OTHER\n"
            "event0 SRV|TOPIC\n"
            "event4 PRICE\n"
            "event4 NEWS\n"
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
  ASSERT_TRUE(client.out == "A value of PRICE\n" || client.out == "B value of PRICE\n")
      << client.out;
  const Ended& kept = client.out[0] == 'A' ? ea : eb;
  const Ended& let = client.out[0] == 'A' ? eb : ea;
  EXPECT_EQ(kept.out, "server\nevent0 SRV|TOPIC\nevent4 PRICE\nevent3 \n");
  EXPECT_EQ(let.out, "server\nevent0 SRV|TOPIC\nevent3 \n");
  EXPECT_EQ(client.err + ea.err + eb.err, "");
}

// A partner that does not answer in time: REQ gives up after the timeout
// of win.ini with 50 and the data received before.
TEST_F(ProgramsTest, ARequestNotAnsweredInTimeGivesUpWith50) {
  folder.write("win.ini", "[dde]\ntimeout=1500\n");
  folder.write("slow.bas",
               "_DDE:\n"
               "DDE \"INFO\", K%, W%, T$\n"
               "IF K% = 3 THEN DONE% = 1 : PRINT \"ended\"\n"
               "IF K% = 0 THEN DDE \"ACK\", 1\n"
               "IF K% = 4 THEN\n"
               "  DONE% = 0\n"
               "  WHILE DONE% = 0\n"
               "  WEND\n"
               "  PRINT \"answered late\"\n"
               "  END\n"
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

// Another program's calls: they must name a conversation that exists, from
// its partner, with arguments of the right types; their texts are cut and
// taken to Windows-1252 as they arrive.
TEST_F(ProgramsTest, CallsFromOtherProgramsAreCheckedAndTheirTextsCut) {
  folder.write("server.bas",
               "_DDE:\n"
               "DDE \"INFO\", K%, W%, T$\n"
               "PRINT K%; \" \"; T$\n"
               "IF K% = 0 THEN DDE \"ACK\", 1\n"
               "IF K% = 4 THEN DDE \"DATA\", W%, T$, \"ok\"\n"
               "IF K% = 3 THEN END\n");
  Program s(folder.path(), "server.bas", onBus());
  ASSERT_TRUE(bus.waitForName(s.busName()));
  const std::string call = "gdbus call --session --dest " + s.busName() +
                           " --object-path /org/corvane/Dde --method org.corvane.Dde.";
  // A topic of 45 characters with two that Windows-1252 lacks.
  const std::string accepted =
      shell(call + "Initiate 0 APP '\u03a9mega" + std::string(38, 't') + "\u2192'");
  const size_t at = accepted.find("uint64 ");
  ASSERT_NE(at, std::string::npos) << accepted;
  const std::string id = accepted.substr(at + 7, accepted.find(',', at) - at - 7);
  EXPECT_EQ(shell(call + "Request " + id + " 0 PRICE"), "(true, 'ok')\n");
  EXPECT_EQ(shell(call + "Request 12345 0 PRICE"),
            "Error: GDBus.Error:org.corvane.Dde.Error.NoConversation: no such conversation\n");
  EXPECT_EQ(shell(call + "Request " + id + " 7 PRICE"),
            "Error: GDBus.Error:org.corvane.Dde.Error.NoConversation: no such conversation\n");
  EXPECT_EQ(shell("dbus-send --print-reply --dest=" + s.busName() +
                  " /org/corvane/Dde org.corvane.Dde.Request string:a string:b string:c"),
            "Error org.freedesktop.DBus.Error.InvalidArgs: Request takes (tts)\n");
  EXPECT_EQ(shell(call + "Data " + id + " 0 ITEM " + std::string(300, 'd') + " false false"),
            "(true,)\n");
  EXPECT_EQ(shell(call + "Terminate " + id + " 0"), "()\n");
  const Ended server = s.wait();
  EXPECT_EQ(server.out, "0 APP|?mega" + std::string(34, 't') +
                            "\n"
                            "4 PRICE\n"
                            "5 ITEM|" +
                            std::string(74, 'd') +
                            "\n"
                            "3 \n");
  EXPECT_EQ(server.err, "");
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
