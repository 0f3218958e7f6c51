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
  testkit::PrivateRuntimeDirectory runtime;
};

TEST(DdeField, EscapesBlanksControlsPercentAndDeleteOnly) {
  const std::string bytes = std::string("a b%\x7F\x01\xE4;Z1S1") + std::string(1, '\0') + "\n";
  const std::string field = DdeEscapeField(bytes);
  EXPECT_EQ(field, "a%20b%25%7F%01\xE4;Z1S1%00%0A");
  EXPECT_EQ(DdeUnescapeField(field), bytes);
  for (const char* bad : {"%", "%4", "%G0", "ab%z1"}) EXPECT_EQ(DdeUnescapeField(bad), std::nullopt) << bad;
}

TEST_F(DdeClientTest, ConnectsPokesRequestsAndDisconnects) {
  DdePartner partner("Excel");
  ASSERT_TRUE(partner.listening());
  EXPECT_EQ(DdeServicePath("Excel"), runtime.path() + "trelmoskar-dde/EXCEL");
  partner.answer("Z3S12", " 12,345 ");
  DdeClient client;
  ASSERT_TRUE(client.connect("excel", "KELVO.XLS"));
  EXPECT_TRUE(client.poke("Z1S1", "   1234,50"));
  EXPECT_TRUE(client.poke("Z1S3", ""));
  EXPECT_EQ(client.request("Z3S12"), " 12,345 ");
  EXPECT_EQ(client.request("Z9S9"), std::nullopt);  // the partner has no data
  EXPECT_TRUE(client.connected());
  EXPECT_TRUE(client.disconnect());
  EXPECT_FALSE(client.connected());
  EXPECT_EQ(partner.topics(), std::vector<std::string>{"KELVO.XLS"});
  EXPECT_EQ(partner.pokes(), (std::vector<DdePartner::Poke>{{"Z1S1", "   1234,50"}, {"Z1S3", ""}}));
  EXPECT_EQ(partner.disconnects(), 1);
}

TEST_F(DdeClientTest, RefusedTopicsPokesAndDisconnectsFail) {
  DdePartner partner("MERV");
  DdeClient client;
  partner.refuseTopics(true);
  EXPECT_FALSE(client.connect("MERV", "TORVELIN"));
  EXPECT_FALSE(client.connected());
  partner.refuseTopics(false);
  partner.refusePokes(true);
  partner.refuseDisconnect(true);
  ASSERT_TRUE(client.connect("MERV", "TORVELIN"));
  EXPECT_FALSE(client.poke("MERV", "1;1;P1"));
  EXPECT_TRUE(client.connected());
  EXPECT_FALSE(client.disconnect());
  EXPECT_FALSE(client.connected());  // the socket is closed anyway
}

TEST_F(DdeClientTest, NoPartnerNoConnection) {
  DdeClient client;
  EXPECT_FALSE(client.connect("DEZA", "x"));
  EXPECT_FALSE(client.poke("a", "b"));
  EXPECT_EQ(client.request("a"), std::nullopt);
  EXPECT_FALSE(client.disconnect());
}

TEST_F(DdeClientTest, ASilentPartnerTimesOutAndEndsTheConversation) {
  const int old = DdeClient::timeoutMs();
  DdeClient::setTimeoutMs(150);
  DdePartner partner("EXCEL");
  DdeClient client;
  ASSERT_TRUE(client.connect("EXCEL", "KELVO.XLS"));
  partner.silent(true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.poke("Z1S1", "x"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(140));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  EXPECT_FALSE(client.connected());
  DdeClient::setTimeoutMs(old);
}

// A partner that answers a foreign line, or hangs up before it answers.
void ServeOnce(const std::string& service, const std::string& replyLine, int* listenFd) {
  CreateDdeServiceDirectory();
  const std::string path = DdeServicePath(service);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  *listenFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(*listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(*listenFd, 1), 0);
}

TEST_F(DdeClientTest, AForeignReplyOrAHangUpFailsTheTransaction) {
  for (const std::string& reply :
       {std::string("HELLO\n"), std::string(kDdeMaxLine + 10, 'x'), std::string()}) {
    int listenFd = -1;
    ServeOnce("ODD", reply, &listenFd);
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
  partner.answerRequestsTwice(true);
  EXPECT_TRUE(client.poke("MERV", "REQUEST;1;2;"));
  EXPECT_EQ(client.request("MERV"), std::nullopt);
  EXPECT_FALSE(client.connected());
  EXPECT_FALSE(client.poke("MERV", "REQUEST;1;3;"));
  EXPECT_EQ(client.request("MERV"), std::nullopt);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(client.request("MERV"), std::nullopt) << c.what;
    EXPECT_FALSE(client.connected()) << c.what;
    client.disconnect();
    server.join();
    ::close(listenFd);
    ::unlink(DdeServicePath("ODD").c_str());
  }
}

TEST_F(DdeClientTest, AServiceDirectoryOthersCanEnterServesNothing) {
  DdePartner partner("EXCEL");
  const std::string dir = runtime.path() + "trelmoskar-dde";
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  EXPECT_EQ(DdeServiceDirectory(), "");
  DdeClient client;
  EXPECT_FALSE(client.connect("EXCEL", "KELVO.XLS"));
  EXPECT_FALSE(DdePostMessage("EXCEL", 1027, 0, 0));
  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
  EXPECT_TRUE(client.connect("EXCEL", "KELVO.XLS"));
  // A link in its place is refused too.
  ASSERT_EQ(::rename(dir.c_str(), (dir + ".real").c_str()), 0);
  ASSERT_EQ(::symlink((dir + ".real").c_str(), dir.c_str()), 0);
  EXPECT_EQ(DdeServiceDirectory(), "");
  // Names that would leave the directory name no service.
  for (const char* bad : {"", "..", "a/b"}) EXPECT_EQ(DdeServicePath(bad), "") << bad;
}

TEST_F(DdeClientTest, MessagesArePostedToAListeningPartnerOnly) {
  EXPECT_FALSE(DdePostMessage("RECORDER", 1027, 5, 0));
  DdePartner partner("RECORDER");
  EXPECT_TRUE(DdePostMessage("Recorder", 1027, 5, -1));
  EXPECT_EQ(partner.posts(), std::vector<std::string>{"1027 5 -1"});
}

}  // namespace
}  // namespace plat
