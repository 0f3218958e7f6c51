// The DDE client unit against partners serving their sockets in the test
// (and once in a partner program of its own), and the fax hand-over.
#include "output/dde.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/ddeclient.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"

namespace output {
namespace {

using plat::testkit::DdePartner;

// A partner program: serves the service named first until the client ends
// its conversation (or ten seconds passed).
const plat::testkit::ChildRoleRegistration kPartnerRole(
    "dde-partner", [](const std::vector<std::string>& args) {
      // The service name comes in as the role's argument. The bookkeeping test below passes DEZA
      // through its stub script.
      DdePartner partner(args.at(0));
      partner.answer("Z1S1", "42,5");
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // Polling lets the child end as soon as the client disconnects, while the deadline keeps it
      // from lingering when no client ever closes. The exit code is 0 only for exactly one
      // disconnect, so running into the deadline counts as a failure.
      while (partner.disconnects() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return partner.disconnects() == 1 ? 0 : 1;
    });

// The conversation under test and the configuration are global to the process, so each test gets a
// fresh runtime and program directory and the destructor resets both globals. Partners are locals
// of the test bodies and are therefore already gone when that reset runs.
class DdeTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so the temporary directory exists when its path
  // is entered as the system directory. The test that starts a program puts its stub there.
  DdeTest() { foundation::config().pathTable[foundation::kSystemDirectory] = programDir.path(); }
  ~DdeTest() override {
    ResetDdeConversation();
    foundation::ResetConfig();
  }
  // The messages shown so far, as the user reads them.
  std::vector<std::string> Shown() const {
    // The list grows over the whole test unless clearMessages() is called, so an expected list
    // also proves that no other message appeared earlier.
    std::vector<std::string> texts;
    for (const auto& m : boxes.messages()) texts.push_back(m.text);
    return texts;
  }
  plat::testkit::PrivateRuntimeDirectory runtime;
  plat::testkit::TempDir programDir;
  // Messages that no test scripted are answered and recorded, so failing calls return instead of
  // waiting for a user.
  plat::ModalScript boxes{plat::ModalScript::OtherMessages::Answer};
};

TEST_F(DdeTest, CellsArePokedAndReadWithADecimalComma) {
  EXPECT_EQ(DdeCellName(1, 1), "Z1S1");
  EXPECT_EQ(DdeCellName(3, 12), "Z3S12");
  DdePartner partner("EXCEL");
  // The answers cover the forms a cell can take: blanks around the number, a thousands dot with a
  // decimal comma, an empty cell, an error text, and a lone dot. In "1.234,50" the dot is dropped,
  // giving 1234.5 with two decimals; in "12.5" it is the decimal point, giving one decimal.
  partner.answer("Z3S12", " 12,345 ");
  partner.answer("Z1S2", "1.234,50");
  partner.answer("Z1S3", "");
  partner.answer("Z1S4", "#WERT!");
  partner.answer("Z1S5", "12.5");
  ASSERT_TRUE(DdeConnectSpreadsheet("KELVO"));
  EXPECT_EQ(partner.topics(), std::vector<std::string>{"KELVO.XLS"});
  // Width 10 and two decimals turn 1234.5 into "1234,50", seven characters, padded with three
  // blanks on the left. No thousands dot is written.
  EXPECT_TRUE(DdePokeCellNumber(1, 1, 10, 1234.5L, 2));
  EXPECT_TRUE(DdePokeCellText(1, 3, "Fliesen \xE4"));
  EXPECT_EQ(partner.pokes(),
            (std::vector<DdePartner::Poke>{{"Z1S1", "   1234,50"}, {"Z1S3", "Fliesen \xE4"}}));

  struct Case {
    int column;
    bool ok;
    Extended value;
    int decimals;
  } const cases[] = {
      {12, true, 12.345L, 3}, {2, true, 1234.5L, 2}, {3, true, 0, 0}, {4, false, 7, 9}, {5, true, 12.5L, 1}};
  for (const Case& c : cases) {
    const int row = c.column == 12 ? 3 : 1;
    // 7 and 9 are marker values. The error text in column 4 must leave both untouched, while the
    // empty cell in column 3 succeeds and overwrites them with 0.
    Extended value = 7;
    int decimals = 9;
    EXPECT_EQ(DdeRequestCellText(row, c.column, value, decimals), c.ok) << c.column;
    EXPECT_NEAR(double(value), double(c.value), 1e-9) << c.column;
    EXPECT_EQ(decimals, c.decimals) << c.column;
    Extended number = 7;
    EXPECT_EQ(DdeRequestCellNumber(row, c.column, number), c.ok);
    EXPECT_NEAR(double(number), double(c.value), 1e-9) << c.column;
  }
  // The one unreadable cell is told twice because both the text and the number request fail on it
  // in the loop. The empty cell causes no message.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Keine Daten vom Server erhalten\rZelle: Z1S4",
                                               "Keine Daten vom Server erhalten\rZelle: Z1S4"}));
  EXPECT_TRUE(DdeCloseConversation());
  EXPECT_FALSE(IsDdeConnected());
  EXPECT_EQ(partner.disconnects(), 1);
}

TEST_F(DdeTest, ItemsAreQueriedByAPokeThenARequest) {
  DdePartner partner("MERV");
  partner.answer("MERV", "  12,5 ", "REQUEST;3;12;");
  partner.answer("BUCH", "gebucht", "Beleg 7");
  ASSERT_TRUE(DdeOpenConversation("MERV", "TORVELIN"));
  std::string answer;
  // Row 3 and column 12 travel in the poke "REQUEST;3;12;" that the partner pairs with its reply.
  // The answer stays text with its comma, and only the surrounding blanks are removed.
  EXPECT_TRUE(DdeQueryItem("MERV", 3, 12, answer));
  EXPECT_EQ(answer, "12,5");
  EXPECT_TRUE(DdeRequestItem("BUCH", "Beleg 7", answer));
  EXPECT_EQ(answer, "gebucht");
  EXPECT_TRUE(DdePokeItem("MERV", "1;1;P1"));
  EXPECT_EQ(partner.pokes().back(), (DdePartner::Poke{"MERV", "1;1;P1"}));
  // Answers longer than a short string are cut.
  partner.answer("LANG", std::string(300, 'x'));
  EXPECT_TRUE(DdeRequestItem("LANG", "", answer));
  EXPECT_EQ(answer, std::string(255, 'x'));
  // A request the partner cannot answer.
  EXPECT_FALSE(DdeRequestItem("LEER", "x", answer));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Empfangs-Transaktion fehlgeschlagen\rZelle: LEER"});
  // A failed request leaves the caller's string as the previous request filled it.
  EXPECT_EQ(answer, std::string(255, 'x'));
}

TEST_F(DdeTest, WithoutAConversationNothingHappens) {
  Extended value = 3;
  std::string answer = "alt";
  EXPECT_FALSE(IsDdeConnected());
  EXPECT_FALSE(DdePokeCellText(1, 1, "x"));
  EXPECT_FALSE(DdeRequestCellNumber(1, 1, value));
  EXPECT_FALSE(DdeQueryItem("MERV", 1, 1, answer));
  // Closing with nothing open returns false but shows no message, as the empty list below
  // confirms.
  EXPECT_FALSE(DdeCloseConversation());
  EXPECT_EQ(value, 3);
  EXPECT_EQ(answer, "alt");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(DdeTest, ASilentPartnerTimesOut) {
  const int old = plat::DdeClient::timeoutMs();
  plat::DdeClient::setTimeoutMs(100);
  DdePartner partner("MERV");
  // The partner falls silent only after the conversation stands, so the timeouts hit the poke and
  // the close, not the opening.
  ASSERT_TRUE(DdeOpenConversation("MERV", "TORVELIN"));
  partner.silent(true);
  EXPECT_FALSE(DdePokeItem("MERV", "1;1;P1"));
  // A close that gets no reply returns false without a message of its own; a refused close, in the
  // next test, does show one.
  EXPECT_FALSE(DdeCloseConversation());
  EXPECT_EQ(Shown(), std::vector<std::string>{"Sende-Transaktion fehlgeschlagen\rZelle: MERV"});
  plat::DdeClient::setTimeoutMs(old);
}

TEST_F(DdeTest, OpeningWhileOpenIsANoOpAndAFailedCloseStillEndsTheConversation) {
  DdePartner merv("MERV"), deza("DEZA");
  ASSERT_TRUE(DdeOpenConversation("MERV", "TORVELIN"));
  // The result is true although the open conversation is still the one with MERV; DEZA never sees
  // a topic.
  EXPECT_TRUE(DdeOpenConversation("DEZA", "x"));
  EXPECT_TRUE(deza.topics().empty());
  merv.refuseDisconnect(true);
  EXPECT_FALSE(DdeCloseConversation());
  // The literal is split because the "e" after \x9F would otherwise be read as another hex digit.
  EXPECT_EQ(Shown(), std::vector<std::string>{"Fehler beim Schlie\xC3\x9F"
                                              "en der DDE-Verbidung"});
  EXPECT_FALSE(IsDdeConnected());
  // The next partner gets its own conversation, and the old one no data.
  ASSERT_TRUE(DdeOpenConversation("DEZA", "x"));
  EXPECT_TRUE(DdePokeItem("A", "b"));
  EXPECT_EQ(deza.pokes().size(), 1u);
  EXPECT_TRUE(merv.pokes().empty());
}

TEST_F(DdeTest, AProgramNobodyServesIsReportedByItsName) {
  EXPECT_FALSE(DdeOpenConversation("WENKROT", "x"));
  EXPECT_FALSE(IsDdeConnected());
  EXPECT_EQ(Shown(), std::vector<std::string>{"DDE-Server nicht gefunden ...\rAnwendung: WENKROT"});
}

TEST_F(DdeTest, TheBookkeepingProgramIsStartedFromTheProgramDirectoryWithSlashM) {
  // A stub "deza" logs its arguments and runs a partner program serving DEZA.
  const std::string log = programDir / "args.log";
  char exe[4096] = {};
  // readlink() writes no terminator, so the zeroed buffer and the size less one keep the path a
  // proper C string.
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  {
    // The inner block closes the stream, so the script is complete on disk before it is started.
    std::ofstream stub(programDir / "deza");
    stub << "#!/bin/sh\necho \"$@\" > '" << log << "'\n"
         << "TEST_CHILD_ROLE=dde-partner TEST_CHILD_ARGS=DEZA exec '" << exe
         << "' --gtest_filter=ChildProcess.Run --gtest_brief=1\n";
  }
  ASSERT_EQ(::chmod((programDir / "deza").c_str(), 0755), 0);
  SetPartnerStartWait(30000);  // a test binary starting on a busy machine
  // The stub is named "deza" and the partner serves "DEZA", so neither the start nor the
  // connection may depend on the caller's spelling.
  ASSERT_TRUE(DdeOpenConversation("Deza", "Buchung"));
  EXPECT_EQ(plat::testkit::ReadFileBytes(log), "/m\n");
  Extended value = 0;
  EXPECT_TRUE(DdeRequestCellNumber(1, 1, value));
  EXPECT_EQ(value, 42.5L);
  // This disconnect also ends the child's polling loop before its ten seconds are up.
  EXPECT_TRUE(DdeCloseConversation());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(DdeTest, AFaxGetsItsReceiverAndTheDigitsAfterFax) {
  DdePartner fax("FAXMNG");
  struct Case {
    const char* key;
    const char* text;
    const char* shown;   // "" when the fax went out
    const char* number;  // what the fax program got
  } const cases[] = {
      {"MUELLER", "Tel. 0711 123 FAX: 0711/124-5", "", "0-07111245"},
      {"MUELLER", "tel 0711 123 fax: 0711 99", "", "0-071199"},
      {"MUELLER", "0711 / 555 66", "", "0-071155566"},
      {"MUELLER", "Tel. 0711 FAX: keine", "Faxnr gefunden aber nicht sinnvoll!", nullptr},
      {"MUELLER", "", "Faxnr gefunden aber nicht sinnvoll!", nullptr},
      {"   ", "FAX: 1", "Adressschluessel leer!", nullptr},
  };
  for (const Case& c : cases) {
    // Messages are cleared for each case, but the partner's pokes keep adding up, hence the count
    // taken before the call.
    boxes.clearMessages();
    const size_t before = fax.pokes().size();
    // With a "fax" mark in either case, only the digits behind it count: "FAX: 0711/124-5" gives
    // 07111245, and the prefix makes it "0-07111245". Without a mark all digits of the text are
    // taken.
    EXPECT_EQ(DdeSendFax(c.key, "0-", c.text), c.number != nullptr) << c.text;
    EXPECT_EQ(Shown(), c.shown[0] ? std::vector<std::string>{c.shown} : std::vector<std::string>{}) << c.text;
    if (c.number) {
      ASSERT_EQ(fax.pokes().size(), before + 2);
      EXPECT_EQ(fax.pokes()[before], (DdePartner::Poke{"receiver", c.key}));
      EXPECT_EQ(fax.pokes()[before + 1], (DdePartner::Poke{"fax number", c.number}));
    } else {
      EXPECT_EQ(fax.pokes().size(), before);
    }
  }
  // Only the three sendable cases opened a conversation; a blank key or a text without digits is
  // turned down before that. Three topics also show that each fax closes its conversation, since
  // opening while one is open does nothing.
  EXPECT_EQ(fax.topics().size(), 3u);
  EXPECT_EQ(fax.topics()[0], "Transmit");
}

TEST_F(DdeTest, AFaxWithoutTheFaxProgramSaysSo) {
  EXPECT_FALSE(DdeSendFax("MUELLER", "", "FAX: 0711"));
  EXPECT_EQ(Shown(), std::vector<std::string>{"DDE-Server nicht gefunden ...\rAnwendung: WINFAX"});
}

TEST_F(DdeTest, MessagesArePostedWithoutAConversation) {
  EXPECT_FALSE(PostToPartner("RECORDER", 1027, 1, 2));
  DdePartner recorder("RECORDER");
  EXPECT_TRUE(PostToPartner("RECORDER", 1027, 1, 2));
  // Only the second post is recorded, so the one sent before the partner existed was not kept for
  // later.
  EXPECT_EQ(recorder.posts(), std::vector<std::string>{"1027 1 2"});
  EXPECT_FALSE(IsDdeConnected());
}

}  // namespace
}  // namespace output
