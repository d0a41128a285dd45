// The DDE statement and the conversation windows at the level of window
// messages, inside one process: partner windows stand for the programs a
// BASIC program converses with.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dde.h"
#include "platform/system.h"
#include "platform/user.h"
#include "runtime/dde.h"
#include "tests/dde/dde_fixture.h"

namespace corvane::dde::testing {
namespace {

using namespace corvane::win;

// The _DDE handler every program of these tests has: it prints each event
// as <kind,window,text>, accepts the topic YES, refuses NO, leaves any other
// initiate unanswered and answers requests with data.
const std::string kHandler =
    "_DDE:\n"
    "DDE \"INFO\", K%, W%, T$\n"
    "PRINT \"<\"; K%; \",\"; W%; \",\"; T$; \">\"\n"
    "IF (K% = 0) AND (T$ = \"APP|YES\") THEN DDE \"ACK\", 1\n"
    "IF (K% = 0) AND (T$ = \"APP|NO\") THEN DDE \"ACK\", 0\n"
    "IF K% = 4 THEN DDE \"DATA\", W%, T$, \"served \" + T$\n";

// Must match the PRINT in kHandler, which puts no spaces around numbers: event(4, 7, "PRICE")
// gives "<4,7,PRICE>" and a newline.
std::string event(int kind, Hwnd window, const std::string& text) {
  return "<" + std::to_string(kind) + "," + std::to_string(window) + "," + text + ">\n";
}

using ServerTest = DdeWindowTest;

TEST_F(ServerTest, AcceptsOneTopicRefusesAnotherAndAnswersRequests) {
  // The watches are taken before the program runs, so their references are in place before it
  // touches these names.
  AtomWatch app("APP"), yes("YES"), item("PRICE");
  // This partner plays the client, so it does not acknowledge initiates itself.
  Partner& client = partner(false);
  run(kHandler);
  initiateFrom(client.hwnd, "APP", "YES");
  ASSERT_EQ(conversations().size(), 1u);
  const Hwnd server = conversations()[0];
  EXPECT_EQ(printed(), event(0, server, "APP|YES"));
  // Window word 0 of a conversation window holds the handle of its partner; the tests below read
  // it to see who was kept.
  EXPECT_EQ(getWindowWord(server, 0), client.hwnd);
  const Received* ack = client.last(WM_DDE_ACK);
  ASSERT_NE(ack, nullptr);
  EXPECT_TRUE(ack->sent);
  EXPECT_EQ(ack->from, server);
  EXPECT_EQ(ack->first + "|" + ack->second, "APP|YES");

  initiateFrom(client.hwnd, "APP", "NO");
  // A refusal sends nothing: the count is still the 1 from the accepted topic, and no second
  // conversation window stays.
  EXPECT_EQ(client.count(WM_DDE_ACK), 1);
  EXPECT_EQ(conversations(), std::vector<Hwnd>{server});
  // Drops the event of the refused initiate, so that the next comparison sees the request alone.
  printed();

  // The client's request is answered by data sent during the request.
  sendMessage(server, WM_DDE_REQUEST, client.hwnd, makeLong(CF_TEXT, globalAddAtom("PRICE")));
  EXPECT_EQ(printed(), event(4, server, "PRICE"));
  const Received* data = client.last(WM_DDE_DATA);
  ASSERT_NE(data, nullptr);
  // Sent, not posted: the answer was there before the request returned, without any pump().
  EXPECT_TRUE(data->sent);
  EXPECT_EQ(data->first + "|" + data->second, "PRICE|served PRICE");
  EXPECT_EQ(data->flags, 0);
  pump();
  // Each name went through several messages with added and deleted references; true here means
  // they balance.
  EXPECT_TRUE(app.released());
  EXPECT_TRUE(yes.released());
  EXPECT_TRUE(item.released());
}

TEST_F(ServerTest, AnInitiateNotAnsweredIsRefusedAndALaterAckDoesNothing) {
  Partner& client = partner(false);
  run(kHandler);
  initiateFrom(client.hwnd, "APP", "SILENT");
  const std::string shown = printed();
  EXPECT_EQ(shown.substr(0, 3), "<0,");
  // The window of the refused initiate is gone, so its handle cannot be asked for and only both
  // ends of the line are compared. The tail ",APP|SILENT>" with its newline is 13 characters.
  EXPECT_EQ(shown.substr(shown.size() - 13), ",APP|SILENT>\n");
  EXPECT_TRUE(conversations().empty());
  // No handler at all: the same.
  run("PRINT \"none\"\n");
  initiateFrom(client.hwnd, "APP", "YES");
  EXPECT_TRUE(conversations().empty());
  run("DDE \"ACK\", 1\nPRINT ERROR%()\n");
  // The ACK ran in a main program with no initiate pending. Its error value is left unchecked;
  // what counts is that the client got nothing in the whole test.
  EXPECT_EQ(client.count(WM_DDE_ACK), 0);
  EXPECT_TRUE(conversations().empty());
}

TEST_F(ServerTest, AnInitiateFromTheProgramsOwnConversationIsIgnored) {
  Partner& server = partner(true);
  run("DDE \"INIT\", \"APP|YES\", H%\nPRINT H%\n" + kHandler);
  ASSERT_EQ(conversations().size(), 1u);
  const Hwnd own = conversations()[0];
  EXPECT_EQ(printed(), std::to_string(own) + "\n");
  // The conversation's own window poses as the client: no event is raised and no second
  // conversation opens.
  initiateFrom(own, "APP", "YES");
  EXPECT_EQ(printed(), "");
  EXPECT_EQ(conversations().size(), 1u);
  // The one initiate is that of INIT itself.
  EXPECT_EQ(server.count(WM_DDE_INITIATE), 1);
}

TEST_F(ServerTest, TextsAreCutToTheirLimits) {
  const std::string application(40, 'a'), topic(50, 't'), item(60, 'i'), text(300, 'd');
  Partner& client = partner(false);
  // kHandler accepts only APP|YES, so the added line accepts the long names too.
  run(kHandler + "IF K% = 0 THEN DDE \"ACK\", 1\n");
  initiateFrom(client.hwnd, application, topic);
  // 40 characters of application become 29 and 50 of topic become 39, so the event's text is 29 +
  // 1 + 39 = 69 characters. The acknowledgement carries the cut names as well.
  EXPECT_EQ(printed(),
            event(0, conversations().at(0), std::string(29, 'a') + "|" + std::string(39, 't')));
  EXPECT_EQ(client.last(WM_DDE_ACK)->first, std::string(29, 'a'));
  EXPECT_EQ(client.last(WM_DDE_ACK)->second, std::string(39, 't'));
  const Hwnd server = conversations().at(0);
  sendMessage(server, WM_DDE_DATA, client.hwnd,
              makeLong(ddeMakeDataBlock(text, 0), globalAddAtom(item.c_str())));
  // The item is cut from 60 to 39 first, and the bar takes one more. That leaves 79 - 40 = 39 of
  // the 300 characters of data.
  const std::string shown = std::string(39, 'i') + "|" + std::string(39, 'd');  // 79 characters
  EXPECT_EQ(printed(), event(5, server, shown));
}

using ClientTest = DdeWindowTest;

TEST_F(ClientTest, InitFindsThePartnerThatAcknowledges) {
  AtomWatch app("APP"), topic("TOPIC");
  Partner& silent = partner(false);
  Partner& server = partner(true);
  run("DDE \"INIT\", \"APP|TOPIC\", H%\nPRINT H%; ERROR%()\n");
  ASSERT_EQ(conversations().size(), 1u);
  const Hwnd h = conversations()[0];
  // The handle and the error value are printed with nothing between them: handle 7 without an
  // error would show as "70".
  EXPECT_EQ(printed(), std::to_string(h) + "0\n");
  EXPECT_EQ(getWindowWord(h, 0), server.hwnd);
  const Received* asked = silent.last(WM_DDE_INITIATE);
  ASSERT_NE(asked, nullptr);
  // The initiate comes from the conversation window itself, so that window exists before any
  // partner has answered.
  EXPECT_EQ(asked->from, h);
  EXPECT_EQ(asked->first + "|" + asked->second, "APP|TOPIC");
  EXPECT_TRUE(app.released());
  EXPECT_TRUE(topic.released());
}

TEST_F(ClientTest, InitWithoutPartnerOrWithABadTextGivesZeroAnd50) {
  Partner& silent = partner(false);
  struct Case {
    const char* text;
    // Only the well-formed text reaches the partner. The others lack a bar or a name on one side
    // of it and fail before anything is sent.
    int initiates;  // how many initiates the partner saw
  } cases[] = {{"APP|TOPIC", 1}, {"NOBAR", 0}, {"|TOPIC", 0}, {"APP|", 0}, {"", 0}};
  for (const Case& c : cases) {
    // Cleared for each case, so the count below belongs to that case alone.
    silent.got.clear();
    run(std::string("DDE \"INIT\", \"") + c.text + "\", H%\nPRINT H%; ERROR%()\n");
    // H% is 0 and ERROR% is 50, printed together as "050".
    EXPECT_EQ(printed(), "050\n") << c.text;
    EXPECT_EQ(silent.count(WM_DDE_INITIATE), c.initiates) << c.text;
    EXPECT_TRUE(conversations().empty()) << c.text;
  }
}

TEST_F(ClientTest, OfSeveralServersTheLastIsKeptAndTheOthersAreLetGo) {
  Partner& first = partner(true);
  Partner& second = partner(true);
  run("DDE \"INIT\", \"APP|TOPIC\", H%\nPRINT H%\n" + kHandler);
  ASSERT_EQ(conversations().size(), 1u);
  const Hwnd h = conversations()[0];
  // Both partners acknowledge, and the one created later answers last, so it is the one kept.
  EXPECT_EQ(getWindowWord(h, 0), second.hwnd);
  pump();
  const Received* let = first.last(WM_DDE_TERMINATE);
  ASSERT_NE(let, nullptr);
  EXPECT_EQ(let->from, h);
  EXPECT_EQ(second.count(WM_DDE_TERMINATE), 0);
  printed();
  // The let-go server's answering terminate does not end the conversation.
  postMessage(h, WM_DDE_TERMINATE, first.hwnd, 0);
  pump();
  EXPECT_TRUE(isWindow(h));
  EXPECT_EQ(printed(), "");
}

TEST_F(ClientTest, ARequestIsAnsweredOnlyByItsItemOnItsConversation) {
  Partner& a = partner(true);
  run("DDE \"INIT\", \"APP|TOPIC\", H%\n" + kHandler);
  Partner& b = partner(true);
  run("DDE \"INIT\", \"APP|TOPIC\", G%\n" + kHandler);
  ASSERT_EQ(conversations().size(), 2u);
  const Hwnd h = conversations()[0], g = conversations()[1];
  // The first partner still accepts, so it acknowledges the second INIT as well. The steps below
  // need the new conversation to belong to b, whose answer came last.
  ASSERT_EQ(getWindowWord(g, 0), b.hwnd);
  // The handle is written into the source as a number because each run() compiles a new program.
  const std::string req = "H% = " + std::to_string(h) +
                          " : DDE \"REQ\", H%, \"ITEM\", R$\nPRINT \"[\"; R$; ERROR%(); \"]\"\n";

  a.answerRequests = Partner::Answer::Send;
  a.answerText = "first";
  run(req + kHandler);
  EXPECT_EQ(printed(), "[first0]\n");

  // Data for another item, or on another conversation, is no answer: it
  // raises its event, and the request gives the data received before it.
  a.answerItem = "OTHER";
  a.answerText = "other";
  run(req + kHandler);
  // The failed request prints "first", kept from the request before it, and "other" becomes the
  // kept text. The next failure prints "other", and the one after it "elsewhere", although that
  // came on the other conversation: the last text received is kept across runs and conversations.
  EXPECT_EQ(printed(), event(5, h, "OTHER|other") + "[first50]\n");
  a.answerItem.clear();
  a.answerTo = g;
  a.answerText = "elsewhere";
  run(req + kHandler);
  EXPECT_EQ(printed(), event(5, g, "ITEM|elsewhere") + "[other50]\n");

  // Posted data comes after the request has given up.
  a.answerTo = 0;
  a.answerRequests = Partner::Answer::Post;
  a.answerText = "late";
  run(req + kHandler);
  // The answer is still in the queue when the request gives up. Its event shows only after pump(),
  // and it is an ordinary event for the item.
  EXPECT_EQ(printed(), "[elsewhere50]\n");
  pump();
  EXPECT_EQ(printed(), event(5, h, "ITEM|late"));
}

TEST_F(ClientTest, DataAdviseAndUnadviseGoToThePartner) {
  AtomWatch item("ITEM");
  Partner& server = partner(true);
  run("DDE \"INIT\", \"APP|TOPIC\", H%\n"
      "DDE \"DATA\", H%, \"ITEM\", \"poked\" : PRINT ERROR%()\n"
      "DDE \"ADVISE\", H%, \"ITEM\", 1 : DDE \"UNADVISE\", H%, \"ITEM\", 1\n"
      "DDE \"ADVISE\", H%, \"ITEM\", 0 : PRINT ERROR%()\n");
  EXPECT_EQ(printed(), "0\n0\n");
  const Received* data = server.last(WM_DDE_DATA);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->sent);
  EXPECT_EQ(data->first + "|" + data->second, "ITEM|poked");
  EXPECT_EQ(data->flags, 0);
  // Lets messages still in the queue reach the partner before they are counted.
  pump();
  // The number decides, not the keyword.
  EXPECT_EQ(server.count(WM_DDE_ADVISE), 2);
  // ADVISE with 1 and UNADVISE with 1 both arrive as advises, and ADVISE with 0 as an unadvise:
  // two of the one and one of the other.
  EXPECT_EQ(server.last(WM_DDE_ADVISE)->flags, 0);
  EXPECT_EQ(server.count(WM_DDE_UNADVISE), 1);
  EXPECT_EQ(server.last(WM_DDE_UNADVISE)->first, "ITEM");

  // A partner that does not take the data: 50, and the block and atom are
  // given back.
  server.dataAnswer = 0;
  const Hwnd h = conversations().at(0);
  run("H% = " + std::to_string(h) +
      " : DDE \"DATA\", H%, \"ITEM\", \"refused\" : PRINT ERROR%()\n");
  EXPECT_EQ(printed(), "50\n");
  EXPECT_TRUE(item.released());
}

TEST_F(ClientTest, OnlyLiveConversationsAreHandles) {
  Partner& other = partner(false);
  // Two real windows that are not conversations, and an arbitrary number: being a window is not
  // enough to be a handle.
  const std::string handles[] = {std::to_string(mainWindow), std::to_string(other.hwnd), "12345"};
  for (const std::string& h : handles) {
    // CHDIR "." sets the error value 0 before each.
    run("H% = " + h +
        " : DDE \"TERM\", H% : PRINT ERROR%()\n"
        "CHDIR \".\" : DDE \"REQ\", H%, \"I\", R$ : PRINT ERROR%(); \"[\"; R$; \"]\"\n"
        "CHDIR \".\" : DDE \"DATA\", H%, \"I\", \"t\" : PRINT ERROR%()\n"
        "CHDIR \".\" : DDE \"ADVISE\", H%, \"I\", 1 : PRINT ERROR%()\n");
    // One 50 for each statement; R$ stays empty because the refused REQ brings no text.
    EXPECT_EQ(printed(), "50\n50[]\n50\n50\n") << h;
    pump();
    EXPECT_TRUE(isWindow(mainWindow));
    EXPECT_TRUE(isWindow(other.hwnd));
    // No DDE message may reach the window whose handle was misused.
    EXPECT_TRUE(other.got.empty()) << h;
  }
  // Handle 0 does nothing at all: the error value stays.
  run("DDE \"INIT\", \"x\", X%\nDDE \"TERM\", X% : DDE \"REQ\", X%, \"I\", R$ : DDE \"DATA\", X%, "
      "\"I\", \"t\"\n"
      "DDE \"ADVISE\", X%, \"I\", 1 : PRINT ERROR%(); \"[\"; R$; \"]\"\n");
  // The 50 is left by the INIT with the bad text, which also set X% to 0; the four statements
  // after it neither clear nor replace it.
  EXPECT_EQ(printed(), "50[]\n");
}

TEST_F(ClientTest, TermAndTheIncomingTerminate) {
  Partner& server = partner(true);
  run("DDE \"INIT\", \"APP|TOPIC\", H%\nDDE \"TERM\", H% : PRINT ERROR%()\n" + kHandler);
  EXPECT_EQ(printed(), "0\n");
  // TERM removes the window at once, before any message is pumped.
  EXPECT_TRUE(conversations().empty());
  pump();
  ASSERT_EQ(server.count(WM_DDE_TERMINATE), 1);

  run("DDE \"INIT\", \"APP|TOPIC\", H%\n" + kHandler);
  const Hwnd h = conversations().at(0);
  // From a window that is not the partner: nothing.
  Partner& stranger = partner(false);
  postMessage(h, WM_DDE_TERMINATE, stranger.hwnd, 0);
  pump();
  EXPECT_TRUE(isWindow(h));
  // From the partner: answered, the window goes, the event names it.
  postMessage(h, WM_DDE_TERMINATE, server.hwnd, 0);
  pump();
  EXPECT_FALSE(isWindow(h));
  EXPECT_EQ(printed(), event(3, h, ""));
  // One terminate came from TERM in the first program, the other answers the partner's own.
  EXPECT_EQ(server.count(WM_DDE_TERMINATE), 2);
  EXPECT_EQ(server.last(WM_DDE_TERMINATE)->from, h);
}

TEST_F(ClientTest, AdviseAndDataThatAskForAnAcknowledgementGetOne) {
  AtomWatch item("ITEM");
  Partner& server = partner(true);
  run("DDE \"INIT\", \"APP|TOPIC\", H%\n" + kHandler);
  const Hwnd h = conversations().at(0);
  // The block and the atom pass to the receiver with the post, so the test does not free them.
  postMessage(h, WM_DDE_ADVISE, server.hwnd,
              makeLong(ddeMakeAdviseBlock(kDdeAckRequested), globalAddAtom("ITEM")));
  pump();
  postMessage(
      h, WM_DDE_DATA, server.hwnd,
      makeLong(ddeMakeDataBlock("news", kDdeAckRequested | kDdeRelease), globalAddAtom("ITEM")));
  pump();
  postMessage(h, WM_DDE_UNADVISE, server.hwnd, makeLong(CF_TEXT, globalAddAtom("ITEM")));
  pump();
  EXPECT_EQ(printed(), event(6, h, "ITEM") + event(5, h, "ITEM|news") + event(7, h, "ITEM"));
  // The advise and the data asked for an acknowledgement and got one each. The unadvise carries a
  // format in place of a block, so it has no flags to ask with, and gets none.
  ASSERT_EQ(server.count(WM_DDE_ACK), 2);
  EXPECT_EQ(server.last(WM_DDE_ACK)->flags, kDdeAckPositive);
  EXPECT_EQ(server.last(WM_DDE_ACK)->first, "ITEM");
  // Covers both directions: the atoms posted to the program, and those that came back with the
  // acknowledgements, which partnerProc deletes.
  EXPECT_TRUE(item.released());
}

// Events that come while a handler runs start handlers of their own; each
// handler's INFO tells its own event.
TEST_F(ClientTest, EachHandlerSeesItsOwnEvent) {
  Partner& server = partner(true);
  run("DDE \"INIT\", \"APP|TOPIC\", H%\n" + kHandler);
  const Hwnd h = conversations().at(0);
  // All three are in the queue before the first is dispatched, so a later one can arrive while an
  // earlier handler is still running.
  for (const char* item : {"A", "B", "C"}) {
    postMessage(h, WM_DDE_DATA, server.hwnd,
                makeLong(ddeMakeDataBlock(item, kDdeRelease), globalAddAtom(item)));
  }
  pump();
  std::string shown = printed();
  std::vector<std::string> lines;
  for (size_t at = 0; at < shown.size();) {
    const size_t end = shown.find('\n', at);
    // The newline is kept, so that each piece can be compared with what event() returns.
    lines.push_back(shown.substr(at, end - at + 1));
    at = end + 1;
  }
  // Nested handlers may finish in another order than their events came. Sorting leaves the order
  // open but still requires each event exactly once, with its own text.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{event(5, h, "A|A"), event(5, h, "B|B"), event(5, h, "C|C")}));
}

}  // namespace
}  // namespace corvane::dde::testing
