/*
 * Checks how document numbers are counted up, from the edited text through the number file and its
 * lock to the header fields of the document. WriteNumbers lays down a file of fixed-size records,
 * Assign runs the command with a scripted dialog, and Stored, LineText and the recorded locks show
 * what it left behind. The number the dialog shows is the last one taken; its successor goes to
 * both the file and the document. The final test spawns two child processes that count in the same
 * file at once, in a role that a global object here registers by name.
 */
#include "documents/docnumber.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "documents/tests/doc_fixture.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/tests/networkfixture.h"
#include "foundation/text6bit.h"
#include "platform/io/testsupport/childprocess.h"

namespace documents {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

// Lays the text out as the file holds it: a length byte, the characters, then zero bytes. The text
// must fit behind the length byte, since a longer one would make the string grow past
// kNumberRecordSize and shift the records after it.
std::string Record(const std::string& text) {
  std::string r(kNumberRecordSize, '\0');
  r[0] = static_cast<char>(text.size());
  r.replace(1, text.size(), text);
  return r;
}

class DocumentNumberTest : public testing::DocumentTest {
 protected:
  // Each field is a line and a one-based column: {3, 40} is read back below as
  // LineText(3).substr(39, 6), and {4, 5} as LineText(4).substr(4, 3).
  void SetUp() override {
    DocumentTest::SetUp();
    headerFields()[kDocumentNumberField] = {3, 40};
    headerFields()[kTitleField] = {2, 10};
    headerFields()[kCommissionField] = {4, 5};
  }
  std::string FilePath() const { return NumberFileName(); }
  void WriteNumbers(const std::vector<std::string>& texts) {
    std::string bytes;
    for (const auto& t : texts) bytes += Record(t);
    WriteFileBytes(FilePath(), bytes);
  }
  // Runs the command with the dialog answering `typed` (nullopt: Abbruch);
  // the text the dialog showed.
  std::string Assign(char letter, std::optional<std::string> typed) {
    std::string shown;
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TFNUMMER", [&](plat::Form& f) {
      auto& field = dynamic_cast<forms::TWidPictureField&>(plat::ui::requireTag(f, 100));
      shown = foundation::TrimBlanks(field.Text());
      if (typed) {
        plat::ui::focusTag(f, 100);
        // Home, Shift+End and Delete empty the field first; otherwise the typed text would mix
        // with the number the dialog proposes.
        plat::ui::key(plat::VK_HOME);
        plat::ui::key(plat::VK_END, plat::kShift);
        plat::ui::key(plat::VK_DELETE);
        plat::ui::type(*typed);
        plat::ui::key(plat::VK_RETURN);
      } else {
        plat::ui::clickTag(f, 2);
      }
    });
    AssignDocumentNumber(letter);
    // After a run without a message lastBox_ still holds the text of an earlier one, so it says
    // something only about a run that must show a box.
    if (!script.messages().empty()) lastBox_ = script.lastMessage().text;
    return shown;
  }
  std::string lastBox_;
  std::string Stored(int record) {
    ShortStr number;
    EXPECT_EQ(ReadNumberRecord(record, number), 0);
    return number;
  }
};

TEST_F(DocumentNumberTest, NextNumberKeepsLeadingZerosGrowsAndRefusesBadInput) {
  struct Case {
    int record;
    std::string edited, next, error;
  };
  // An accepted number is padded to eight characters and keeps its leading zeros. 99999999 would
  // become 100000000, nine digits for eight places. Blanks around the digits are tolerated, a sign
  // is not, and refused input leaves the next number empty.
  const Case cases[] = {
      {0, "00041", "00042   ", ""},
      {0, "99", "100     ", ""},
      {0, " 7 ", "8       ", ""},
      {kCustomerNumberRecord, "10000", "10001   ", ""},
      {0, "99999999", "", "Die Nummer passt nicht in das Nummernfeld!"},
      {0, "12a", "", "Die Nummer ist keine Zahl!"},
      {0, "", "", "Die Nummer ist keine Zahl!"},
      {0, "-5", "", "Die Nummer ist keine Zahl!"},
  };
  for (const auto& c : cases) {
    ShortStr next, error;
    EXPECT_EQ(NextNumberText(c.record, c.edited, next, error), c.error.empty()) << c.edited;
    EXPECT_EQ(next, c.next) << c.edited;
    EXPECT_EQ(error, c.error) << c.edited;
  }
}

TEST_F(DocumentNumberTest, QuoteNumberGoesToFileAndDocumentWithItsTitle) {
  WriteNumbers({"00041   ", "7", "1", "10000", "", "", "", "", "", ""});
  EXPECT_EQ(Assign('a', "00041"), "00041");
  EXPECT_EQ(Stored(0), "00042   ");
  EXPECT_EQ(LineText(3).substr(39, 6), "00042 ");
  EXPECT_EQ(LineText(2).substr(9, 20), "ANGEBOT             ");
  EXPECT_EQ(locks_.calls, (std::vector<ShortStr>{"+nummer", "-nummer"}));
}

TEST_F(DocumentNumberTest, EmptyFileIsExtendedByTenRecordsOfOne) {
  WriteNumbers({});
  EXPECT_EQ(Assign('a', "1"), "1");
  EXPECT_EQ(ReadFileBytes(FilePath()).size(), 10u * kNumberRecordSize);
  EXPECT_EQ(Stored(0), "2       ");
  EXPECT_EQ(Stored(1), "1       ");
  EXPECT_TRUE(Boxes().empty()) << "a new installation is no damage";
}

// A file of fewer than ten records that no run of the program leaves (some
// records, or none beside an invoice book with entries) lost counters: the
// user is told before the dialog shows a number, and with questions
// suppressed too; the file is then extended as always.
TEST_F(DocumentNumberTest, AShortFileIsToldBeforeANumberIsTaken) {
  const std::vector<std::string> full = {"00041", "5000", "7", "10050", "", "20", "3", "4", "", ""};
  for (const bool suppressed : {false, true}) {
    for (int records = 0; records < kNumberRecordCount; ++records) {
      const std::string what =
          std::to_string(records) + " records" + (suppressed ? ", questions suppressed" : "");
      WriteNumbers(std::vector<std::string>(full.begin(), full.begin() + records));
      // Any entry makes the book no new installation's.
      WriteFileBytes(foundation::config().pathTable[foundation::kClientDirectory] + "rabuch.dat",
                     std::string(53, ' '));
      settings().suppressQuestions = suppressed;
      std::size_t boxesBeforeDialog = 0;
      plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
      // Counts the messages at the moment the dialog opens, which proves that the notice came
      // first. The count is checked before the second call, whose dialog sets it again.
      const auto dialog = [&](plat::Form&) {
        boxesBeforeDialog = script.messages().size();
        plat::ui::key(plat::VK_RETURN);
      };
      // One handler for each of the two calls below; with questions suppressed no dialog opens.
      if (!suppressed) script.onForm("TFNUMMER", dialog).onForm("TFNUMMER", dialog);
      AssignDocumentNumber('a');
      ASSERT_FALSE(script.messages().empty()) << what;
      EXPECT_EQ(script.messages().front().text, Utf8(ShortNumberFileNotice(records))) << what;
      if (!suppressed) {
        EXPECT_EQ(boxesBeforeDialog, 1u) << what;
      }
      // Ten records are appended whatever was there, rather than filling the file up to ten: 4
      // records become 14.
      EXPECT_EQ(ReadFileBytes(FilePath()).size(), (records + 10u) * kNumberRecordSize) << what;
      // Told once: the extended file is whole again.
      script.clearMessages();
      AssignDocumentNumber('a');
      EXPECT_TRUE(script.messages().empty()) << what;
      EXPECT_TRUE(plat::RemoveFile(foundation::config().pathTable[foundation::kClientDirectory] + "rabuch.dat"));
    }
  }
  settings().suppressQuestions = false;
}

TEST_F(DocumentNumberTest, CustomerNumberAndCommissionTouchOnlyTheirPlaces) {
  WriteNumbers({"5", "5", "5", "10000", "", "20", "", "", "", ""});
  const ShortStr before = LineText(3);
  // Letter k counts in the file alone, while letter o below also writes its new number, 21 after
  // 20, at the commission field.
  Assign('k', "10000");
  EXPECT_EQ(Stored(kCustomerNumberRecord), "10001   ");
  EXPECT_EQ(LineText(3), before);
  Assign('o', "20");
  EXPECT_EQ(LineText(4).substr(4, 3), "21 ");
  EXPECT_EQ(LineText(3), before);
  EXPECT_EQ(LineText(2), ShortStr(80, ' ')) << "commission has no title word";
}

TEST_F(DocumentNumberTest, TenCharacterNumbersArePackedButCustomerNumberStaysPlain) {
  settings().numberLength = 10;
  WriteNumbers({});
  Assign('r', "2026000099");
  const std::string bytes = ReadFileBytes(FilePath());
  // Letter r counts in record 1, hence the offset of one record. Ten characters of six bits are 60
  // bits, which fit into the eight bytes of a packed number; ReadNumberRecord unpacks them again.
  EXPECT_EQ(bytes.substr(kNumberRecordSize, kNumberRecordSize),
            Record(foundation::PackText6Bit("2026000100", 8)));
  EXPECT_EQ(Stored(1), "2026000100");
  Assign('k', "42");
  EXPECT_EQ(bytes.size(), ReadFileBytes(FilePath()).size());
  EXPECT_EQ(ReadFileBytes(FilePath()).substr(3 * kNumberRecordSize, kNumberRecordSize), Record("43      "));
}

TEST_F(DocumentNumberTest, RefusalsChangeNothingAndAlwaysReleaseTheLock) {
  WriteNumbers({"41", "", "", "", "", "", "", "", "", ""});
  const std::string before = ReadFileBytes(FilePath());
  Assign('a', std::nullopt);
  Assign('a', "4x");
  EXPECT_EQ(lastBox_, "Die Nummer ist keine Zahl!");
  Assign('a', "99999999");
  EXPECT_EQ(lastBox_, "Die Nummer passt nicht in das Nummernfeld!");
  EXPECT_EQ(ReadFileBytes(FilePath()), before);
  EXPECT_EQ(LineText(3), ShortStr(80, ' '));
  EXPECT_TRUE(locks_.held.empty());
  // Three runs, one cancelled and two refused, each took and released the lock: 3 x 2 = 6 calls.
  EXPECT_EQ(locks_.calls.size(), 6u);

  locks_.heldByOthers.insert("nummer");
  AssignDocumentNumber('a');
  EXPECT_EQ(Boxes().back(), "Fehler: " + Utf8(DocErrorText(kErrNetworkBarrier)));
}

TEST_F(DocumentNumberTest, DamagedOrMissingFileShowsDiskErrorAndStaysUntouched) {
  const std::string damaged[] = {std::string(10, '\0'), Record("1") + std::string("\x09") + "123456789"};
  for (const auto& bytes : damaged) {
    WriteFileBytes(FilePath(), bytes);
    // A damaged file is treated differently from one with too few records: it is not extended, and
    // the command stops before any dialog.
    AssignDocumentNumber('a');
    EXPECT_EQ(LastIoCode(), kNumberFileDamaged);
    EXPECT_EQ(ReadFileBytes(FilePath()), bytes);
  }
  EXPECT_TRUE(plat::RemoveFile(FilePath()));
  AssignDocumentNumber('a');
  // Code 2 is the system's "file not found". A missing file is not created, whereas an empty one
  // is extended.
  EXPECT_EQ(LastIoCode(), 2);
  EXPECT_FALSE(plat::FileExists(FilePath()));
  EXPECT_TRUE(locks_.held.empty());
}

// args: installation directory, count, gate, child index. Takes `count`
// quote numbers under the network lock and writes them to "numbers-<index>"
// (not by station: a child that finishes first frees its station number,
// which a slower child may then take).
const plat::testkit::ChildRoleRegistration takeNumbers(
    "take-numbers", [](const std::vector<std::string>& args) {
      auto& config = foundation::config();
      // The directory has to end with a separator, because the names are appended to it directly.
      config.pathTable[foundation::kSystemDirectory] = args[0];
      config.pathTable[foundation::kClientDirectory] = args[0] + "client/";
      foundation::StartNetwork();
      // The other process holds the lock for a short time, so the handler keeps trying until it
      // gets it instead of giving up the number.
      foundation::networkState().conflictHandler = [](const std::function<bool()>& retry) {
        while (!retry()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      };
      AllocateLineStore(200, 50);
      headerFields()[kDocumentNumberField] = {1, 1};
      // With questions suppressed the command takes the next number without a dialog, which nobody
      // in the child would answer.
      settings().suppressQuestions = true;
      // The set-up lies before the gate, so that both children count at the same time and really
      // compete for the lock.
      plat::testkit::WaitAtGate(args[2]);
      std::string taken;
      for (int i = 0; i < std::stoi(args[1]); ++i) {
        // Clears the line before each call. A call that took no number then leaves a blank at its
        // start, which the parent looks for; otherwise the previous number would be read again.
        StoreLineText(1, "");
        AssignDocumentNumber('a');
        taken += LineText(1).substr(0, 8) + "\n";
      }
      WriteFileBytes(args[0] + "numbers-" + args[3], taken);
      foundation::StopNetwork();
      return 0;
    });

TEST(DocumentNumberStations, TwoStationsNumberingAtOnceGetDistinctNumbers) {
  plat::testkit::TempDir dir;
  EXPECT_TRUE(plat::CreateDirectories(dir / "client"));
  WriteFileBytes(dir / "Tambik", "3\r\n\r\n");
  std::string counters = Record("100");
  for (int r = 1; r < kNumberRecordCount; ++r) counters += Record("1");
  WriteFileBytes(dir / "client/nummer.dat", counters);
  plat::testkit::Gate gate;
  const int count = 25;
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i)
    children.push_back(plat::testkit::SpawnChild(
        "take-numbers", {dir.path(), std::to_string(count), gate.token(), std::to_string(i)}));
  gate.open();
  for (pid_t child : children) EXPECT_EQ(plat::testkit::WaitChild(child), 0);
  std::set<std::string> numbers;
  for (int i = 0; i < 2; ++i) {
    const std::string path = dir / ("numbers-" + std::to_string(i));
    ASSERT_TRUE(plat::FileExists(path)) << path;
    std::istringstream in(ReadFileBytes(path));
    for (std::string line; std::getline(in, line);) {
      EXPECT_NE(line.substr(0, 1), " ") << "every call took a number";
      numbers.insert(line);
    }
  }
  // Record 0 starts at 100 and 2 x 25 calls follow, so the numbers must be 101 to 150. Fifty
  // distinct ones show that none was handed out twice, and 150 as the largest that none was
  // skipped. The set orders them as text, which agrees with their numeric order because all have
  // three digits.
  EXPECT_EQ(numbers.size(), 2u * count);
  EXPECT_EQ(*numbers.rbegin(), std::to_string(100 + 2 * count) + "     ");
}

}  // namespace
}  // namespace documents
