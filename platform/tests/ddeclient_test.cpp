// The DDE transport against a partner serving its socket in the test: the
// line protocol, the time-out, a partner that hangs up, a foreign directory
// and posted messages.
#include "platform/ddeclient.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/testsupport/ddepartner.h"

namespace plat {
namespace {

using testkit::DdePartner;

class DdeClientTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test before its body runs, so the directory exists
  // before the partners and clients made there.
  testkit::PrivateRuntimeDirectory runtime;
};

TEST(DdeField, EscapesBlanksControlsPercentAndDeleteOnly) {
  // The zero byte is appended as a counted string, because construction from a plain literal would
  // stop at it and lose what follows.
  const std::string bytes = std::string("a b%\x7F\x01\xE4;Z1S1") + std::string(1, '\0') + "\n";
  const std::string field = DdeEscapeField(bytes);
  // An escape is a percent sign and two upper-case hex digits, so blank becomes %20 and newline
  // %0A. The byte E4 and the semicolons pass through as they are.
  EXPECT_EQ(field, "a%20b%25%7F%01\xE4;Z1S1%00%0A");
  EXPECT_EQ(DdeUnescapeField(field), bytes);
  // A percent sign with no digits, with one digit, or with a letter that is no hex digit. One bad
  // escape voids the whole field, even after good text as in "ab%z1".
  for (const char* bad : {"%", "%4", "%G0", "ab%z1"}) EXPECT_EQ(DdeUnescapeField(bad), std::nullopt) << bad;
}

TEST_F(DdeClientTest, ConnectsPokesRequestsAndDisconnects) {
  DdePartner partner("Excel");
  ASSERT_TRUE(partner.listening());
  // The path takes the service name in capitals, which is why the partner "Excel" is found below
  // as "excel".
  EXPECT_EQ(DdeServicePath("Excel"), runtime.path() + "trelmoskar-dde/EXCEL");
  partner.answer("Z3S12", " 12,345 ");
  DdeClient client;
  ASSERT_TRUE(client.connect("excel", "KELVO.XLS"));
  EXPECT_TRUE(client.poke("Z1S1", "   1234,50"));
  EXPECT_TRUE(client.poke("Z1S3", ""));
  // The blanks round the number come back, so a caller that wants a number has to trim them
  // itself.
  EXPECT_EQ(client.request("Z3S12"), " 12,345 ");
  // Having no data is an ordinary answer: the request yields nothing, but the conversation stays
  // open for the next transaction.
  EXPECT_EQ(client.request("Z9S9"), std::nullopt);  // the partner has no data
  EXPECT_TRUE(client.connected());
  EXPECT_TRUE(client.disconnect());
  EXPECT_FALSE(client.connected());
  EXPECT_EQ(partner.topics(), std::vector<std::string>{"KELVO.XLS"});
  // Leading blanks survive the way to the partner, and an empty value arrives as an empty poke
  // instead of being left out.
  EXPECT_EQ(partner.pokes(), (std::vector<DdePartner::Poke>{{"Z1S1", "   1234,50"}, {"Z1S3", ""}}));
  EXPECT_EQ(partner.disconnects(), 1);
}

TEST_F(DdeClientTest, RefusedTopicsPokesAndDisconnectsFail) {
  DdePartner partner("MERV");
  DdeClient client;
  // The refusal is lifted again below, and the same client object then connects: a failed connect
  // leaves nothing behind that blocks the next.
  partner.refuseTopics(true);
  EXPECT_FALSE(client.connect("MERV", "TORVELIN"));
  EXPECT_FALSE(client.connected());
  partner.refuseTopics(false);
  partner.refusePokes(true);
  partner.refuseDisconnect(true);
  ASSERT_TRUE(client.connect("MERV", "TORVELIN"));
  // A refused poke is an answer like any other, so unlike a time-out it leaves the conversation
  // open.
  EXPECT_FALSE(client.poke("MERV", "1;1;P1"));
  EXPECT_TRUE(client.connected());
  EXPECT_FALSE(client.disconnect());
  EXPECT_FALSE(client.connected());  // the socket is closed anyway
}

TEST_F(DdeClientTest, NoPartnerNoConnection) {
  DdeClient client;
  // With no conversation, each call reports failure through its return value: false, or no value
  // for a request.
  EXPECT_FALSE(client.connect("DEZA", "x"));
  EXPECT_FALSE(client.poke("a", "b"));
  EXPECT_EQ(client.request("a"), std::nullopt);
  EXPECT_FALSE(client.disconnect());
}

TEST_F(DdeClientTest, ASilentPartnerTimesOutAndEndsTheConversation) {
  // The time-out is shared by all clients, so the old value is kept and put back for the tests
  // that follow.
  const int old = DdeClient::timeoutMs();
  DdeClient::setTimeoutMs(150);
  DdePartner partner("EXCEL");
  DdeClient client;
  ASSERT_TRUE(client.connect("EXCEL", "KELVO.XLS"));
  // Silence starts only after the connect, which needs its own answer.
  partner.silent(true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.poke("Z1S1", "x"));
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound, 10 ms under the 150 set, shows that the client did wait; the upper one shows
  // that it gave up because of the time-out, with room for a slow machine.
  EXPECT_GE(took, std::chrono::milliseconds(140));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  EXPECT_FALSE(client.connected());
  DdeClient::setTimeoutMs(old);
}

// A partner that answers a foreign line, or hangs up before it answers.
void ServeOnce(const std::string& service, const std::string& replyLine, int* listenFd) {
  // Only binds and listens; the caller's thread accepts and answers, and the caller closes the
  // socket and unlinks its path. The directory comes first because bind does not create it. The
  // fatal assertions need a void function, so the socket goes out through listenFd.
  CreateDdeServiceDirectory();
  const std::string path = DdeServicePath(service);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The extra byte is the terminating zero; path and zero together must fit into sun_path.
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  *listenFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(*listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Once this returns a client can connect even before the server thread reaches accept, as the
  // connection waits in the backlog. The tests need no further signal between the two threads.
  ASSERT_EQ(::listen(*listenFd, 1), 0);
}

TEST_F(DdeClientTest, AForeignReplyOrAHangUpFailsTheTransaction) {
  // A word outside the protocol, a line longer than the limit and without a newline, and nothing
  // at all. The empty reply sends no bytes, so what the client sees is the close.
  for (const std::string& reply :
       {std::string("HELLO\n"), std::string(kDdeMaxLine + 10, 'x'), std::string()}) {
    int listenFd = -1;
    ServeOnce("ODD", reply, &listenFd);
    // The recv waits for the client's CONNECT, so the reply cannot come before it. MSG_NOSIGNAL
    // keeps a send to a client that has already closed from ending the test process.
    std::thread server([&] {
      const int fd = ::accept(listenFd, nullptr, nullptr);
      char buffer[256];
      (void)!::recv(fd, buffer, sizeof buffer, 0);
      (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(fd);
    });
    DdeClient client;
    EXPECT_FALSE(client.connect("ODD", "x")) << reply.size();
    EXPECT_FALSE(client.connected());
    // The thread uses listenFd and reply by reference, so it must end before either goes. The path
    // is then unlinked because the next round binds it again, and bind fails on an existing file.
    server.join();
    ::close(listenFd);
    ::unlink(DdeServicePath("ODD").c_str());
  }
}

TEST_F(DdeClientTest, APartnerThatAnswersTwiceFailsTheTransactionAndEndsTheConversation) {
  DdePartner partner("MERV");
  partner.answer("MERV", "10,5", "REQUEST;1;2;");
  partner.answer("MERV", "99");
  DdeClient client;
  ASSERT_TRUE(client.connect("MERV", "TORVELIN"));
  // Switched on after the connect, so the conversation starts normally and the request is the
  // first to get two lines.
  partner.answerRequestsTwice(true);
  EXPECT_TRUE(client.poke("MERV", "REQUEST;1;2;"));
  // Taking the first line would leave the second lying there as the answer to the next request, so
  // the client gives up both.
  EXPECT_EQ(client.request("MERV"), std::nullopt);
  EXPECT_FALSE(client.connected());
  EXPECT_FALSE(client.poke("MERV", "REQUEST;1;3;"));
  EXPECT_EQ(client.request("MERV"), std::nullopt);
  // Only the first poke arrived; the one after the failed request was refused by the client
  // without reaching the partner.
  EXPECT_EQ(partner.pokes().size(), 1u);
}

TEST_F(DdeClientTest, ALineThatCameBeforeTheRequestIsNeverItsAnswer) {
  struct Case {
    const char* what;
    std::vector<std::string> replies;  // to CONNECT, to POKE, then on its own
  };
  const Case cases[] = {
      {"a line of its own after the poke's reply", {"OK\n", "OK\n", "DATA 99\n"}},
      {"a foreign reply to the poke", {"OK\n", "DATA 99\n", ""}},
  };
  for (const auto& c : cases) {
    int listenFd = -1;
    ServeOnce("ODD", "", &listenFd);
    std::thread server([&] {
      const int fd = ::accept(listenFd, nullptr, nullptr);
      char buffer[256];
      for (const auto& reply : c.replies) {
        // Comparing addresses finds the last entry, which is sent without waiting for a line. In
        // the first case "DATA 99" thus follows the poke's OK unasked; in the second the last
        // entry is empty and sends nothing.
        if (&reply != &c.replies.back()) (void)!::recv(fd, buffer, sizeof buffer, 0);
        (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
      (void)!::recv(fd, buffer, sizeof buffer, 0);
      (void)!::send(fd, "DATA 12,5\n", 10, MSG_NOSIGNAL);
      ::close(fd);
    });
    DdeClient client;
    ASSERT_TRUE(client.connect("ODD", "x")) << c.what;
    (void)client.poke("MERV", "REQUEST;1;2;");
    // Gives the unasked line time to arrive before the request goes out. Without the pause it
    // could come afterwards and look like the answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The server would answer this request with 12,5. Neither that nor the stray 99 may be
    // returned, since the client can no longer tell which line belongs to what.
    EXPECT_EQ(client.request("MERV"), std::nullopt) << c.what;
    EXPECT_FALSE(client.connected()) << c.what;
    EXPECT_FALSE(client.disconnect());
    server.join();
    ::close(listenFd);
    ::unlink(DdeServicePath("ODD").c_str());
  }
}

TEST_F(DdeClientTest, AnswersThatNameTheirItemMustNameTheRequestedOne) {
  DdePartner partner("EXCEL");
  partner.answer("Z1S2", "3,5");
  partner.answer("Z2S2", "");
  partner.nameItems(true);
  DdeClient client;
  ASSERT_TRUE(client.connect("EXCEL", "KELVO.XLS"));
  EXPECT_TRUE(client.poke("Z1S1", "x"));
  EXPECT_EQ(client.request("Z1S2"), "3,5");
  // An empty value leaves two blanks between DATA and the item. It must come back as an empty
  // string, distinct from the missing value of Z9S9.
  EXPECT_EQ(client.request("Z2S2"), "");  // "DATA  Z2S2"
  EXPECT_EQ(client.request("Z9S9"), std::nullopt);
  EXPECT_TRUE(client.connected());
  EXPECT_TRUE(client.disconnect());

  // Answers naming another item, or more fields than an item, end it.
  struct Case {
    const char* reply;
    bool poke;
  };
  // The pokes are for Z1S1 and the requests for Z1S2. "DATA 7 Z1S2 x" names the right item but has
  // a field too many, and %G1 is a broken escape, once as the item and once as the value. Even a
  // NO ends the conversation when it names another item.
  const Case cases[] = {{"OK Z1S3", true},      {"NO Z1S3", true},        {"OK Z1S1 x", true},
                        {"DATA 7 Z1S3", false}, {"DATA 7 Z1S2 x", false}, {"NO Z1S3", false},
                        {"DATA 7 %G1", false},  {"DATA %G1 Z1S2", false}};
  for (const auto& c : cases) {
    int listenFd = -1;
    ServeOnce("ODD", "", &listenFd);
    // CONNECT gets a bare OK, and the next line the reply under test. The last recv holds the
    // connection open until the client closes it or sends more, so a closed conversation is the
    // client's doing and not a hang-up by the server.
    std::thread server([&] {
      const int fd = ::accept(listenFd, nullptr, nullptr);
      char buffer[256];
      (void)!::recv(fd, buffer, sizeof buffer, 0);
      (void)!::send(fd, "OK\n", 3, MSG_NOSIGNAL);
      (void)!::recv(fd, buffer, sizeof buffer, 0);
      const std::string reply = std::string(c.reply) + "\n";
      (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      (void)!::recv(fd, buffer, sizeof buffer, 0);
      ::close(fd);
    });
    DdeClient odd;
    ASSERT_TRUE(odd.connect("ODD", "x")) << c.reply;
    if (c.poke) {
      EXPECT_FALSE(odd.poke("Z1S1", "1")) << c.reply;
    } else {
      EXPECT_EQ(odd.request("Z1S2"), std::nullopt) << c.reply;
    }
    EXPECT_FALSE(odd.connected()) << c.reply;
    EXPECT_FALSE(odd.disconnect()) << c.reply;
    server.join();
    ::close(listenFd);
    ::unlink(DdeServicePath("ODD").c_str());
  }
}

// The partner answers the first request again after the second went out, and
// slowly, so the copy is taken as the second answer and every later one
// shifts by one.
TEST_F(DdeClientTest, ALateSurplusAnswerNeverLetsTheConversationEndCleanly) {
  // With bare answers the second request would take the repeated 10,5 for Z2S2 and the third 20,5
  // for Z3S2. Their results are therefore not checked in that run, only the end.
  for (const bool named : {false, true}) {
    DdePartner partner("EXCEL");
    partner.answer("Z1S2", "10,5");
    partner.answer("Z2S2", "20,5");
    partner.answer("Z3S2", "30,5");
    partner.nameItems(named);
    partner.repeatFirstAnswerLate(true);
    DdeClient client;
    ASSERT_TRUE(client.connect("EXCEL", "KELVO.XLS"));
    EXPECT_EQ(client.request("Z1S2"), "10,5");
    if (named) {
      // The copy names the first cell: the second request fails at once.
      EXPECT_EQ(client.request("Z2S2"), std::nullopt);
      EXPECT_FALSE(client.connected());
    } else {
      // Nothing on the way tells; the end does.
      (void)client.request("Z2S2");
      (void)client.request("Z3S2");
    }
    // In the bare run one answer is still left over when the client asks to disconnect, so an
    // unclean end is the caller's sign to distrust the values it read. In the named run the
    // conversation is already gone.
    EXPECT_FALSE(client.disconnect()) << named;
  }
}

// The end waits for the partner to close: a line still on its way behind the
// agreement, or a partner that never closes, leaves the conversation unclean.
TEST_F(DdeClientTest, OnlyOneAgreementAndThenTheCloseEndTheConversationCleanly) {
  // A shorter time-out limits the wait for the partner that never closes.
  const int old = DdeClient::timeoutMs();
  DdeClient::setTimeoutMs(300);
  struct Case {
    const char* what;
    bool surplus, keepOpen, clean;
  };
  const Case cases[] = {
      {"a slow partner that answers in turn and closes", false, false, true},
      {"a surplus line behind the agreement", true, false, false},
      {"the connection left open", false, true, false},
  };
  for (const auto& c : cases) {
    DdePartner partner("MERV");
    partner.answer("MERV", "10,5");
    partner.paceAnswers(15, 40);
    partner.answerDisconnectAtOnce(true);
    partner.keepConnectionsOpen(c.keepOpen);
    // CONNECT, POKE and REQUEST make the request the third line, hence the 3.
    if (c.surplus) partner.addSurplus(3, {"DATA 99"});  // behind the request's answer
    DdeClient client;
    ASSERT_TRUE(client.connect("MERV", "TORVELIN")) << c.what;
    EXPECT_TRUE(client.poke("MERV", "REQUEST;1;2;")) << c.what;
    // The value is right in all three cases; whether the conversation was clean shows only in the
    // result of disconnect.
    EXPECT_EQ(client.request("MERV"), "10,5") << c.what;
    EXPECT_EQ(client.disconnect(), c.clean) << c.what;
    EXPECT_FALSE(client.connected()) << c.what;
  }
  DdeClient::setTimeoutMs(old);
}

TEST_F(DdeClientTest, AServiceDirectoryOthersCanEnterServesNothing) {
  DdePartner partner("EXCEL");
  const std::string dir = runtime.path() + "trelmoskar-dde";
  // The partner goes on listening, so the failures below come from the directory's mode alone.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  EXPECT_EQ(DdeServiceDirectory(), "");
  DdeClient client;
  EXPECT_FALSE(client.connect("EXCEL", "KELVO.XLS"));
  EXPECT_FALSE(DdePostMessage("EXCEL", 1027, 0, 0));
  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
  // The mode is looked at anew on each use: after the chmod back, the same client reaches the same
  // partner.
  EXPECT_TRUE(client.connect("EXCEL", "KELVO.XLS"));
  // A link in its place is refused too.
  ASSERT_EQ(::rename(dir.c_str(), (dir + ".real").c_str()), 0);
  // The link leads to the same directory with mode 0700, so it is refused for being a link and not
  // for what it points to.
  ASSERT_EQ(::symlink((dir + ".real").c_str(), dir.c_str()), 0);
  EXPECT_EQ(DdeServiceDirectory(), "");
  // Names that would leave the directory name no service.
  for (const char* bad : {"", "..", "a/b"}) EXPECT_EQ(DdeServicePath(bad), "") << bad;
}

TEST_F(DdeClientTest, MessagesArePostedToAListeningPartnerOnly) {
  EXPECT_FALSE(DdePostMessage("RECORDER", 1027, 5, 0));
  DdePartner partner("RECORDER");
  // Here too the case of the name does not matter, and a negative parameter arrives with its sign.
  EXPECT_TRUE(DdePostMessage("Recorder", 1027, 5, -1));
  EXPECT_EQ(partner.posts(), std::vector<std::string>{"1027 5 -1"});
}

}  // namespace
}  // namespace plat
