/*
 * Checks the loaders for two small startup files: "zeilen" with the line and position capacities,
 * and "ts" with the eight lines of the own company. Each test writes the raw bytes to the
 * configured path, calls the loader and looks at the settings. Files that cannot be used must end
 * the program, seen here as a Terminated exception together with a message box.
 */
#include "documents/startupfiles.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"
#include "foundation/pathslots.h"

namespace documents {
namespace {

using plat::testkit::Terminated;
using plat::testkit::WriteFileBytes;

// Writes each value as two bytes, low byte first: 30003 is 0x7533 and becomes 33 75. Negative
// values keep their two's complement bits, so 40000 - 65536 becomes 40 9C.
std::string Int16s(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  return bytes;
}

class StartupFilesTest : public testing::DocumentTest {
 protected:
  std::string ZeilenPath() const {
    return foundation::config().pathTable[foundation::kNetworkUserDirectory] + "zeilen";
  }
  std::string TsPath() const { return foundation::config().pathTable[foundation::kClientDirectory] + "ts"; }
};

TEST_F(StartupFilesTest, CapacitiesFromZeilen) {
  // A value that is too large is not cut to the largest one accepted: 30002 lines are kept, but
  // 30003 become 30000, and 10001 positions are kept, but 20000 become 9999. A file with the line
  // count alone gives 500 positions.
  const struct {
    std::string bytes;
    int lines;
    int positions;
  } cases[] = {
      {Int16s({40000 - 65536, 20000}), 0, 0},  // a negative line count is refused below
      {Int16s({30003, 20000}), 30000, 9999},
      {Int16s({30002, 10001}), 30002, 10001},
      {Int16s({30001, 10000}), 30001, 10000},
      {Int16s({2000}), 2000, 500},
      {Int16s({100, 1}), 100, 1},
  };
  for (const auto& c : cases) {
    WriteFileBytes(ZeilenPath(), c.bytes);
    // A line count of 0 in the table marks a file that must end the program.
    if (c.lines == 0) {
      EXPECT_THROW((void)LoadDocumentCapacities(), Terminated);
      continue;
    }
    ASSERT_TRUE(LoadDocumentCapacities());
    EXPECT_EQ(settings().lineCapacity, c.lines);
    EXPECT_EQ(settings().positionCapacity, c.positions);
  }
}

TEST_F(StartupFilesTest, BadZeilenEndsTheProgramNamingTheFile) {
  // No bytes at all means a missing file, while "" is a file that exists but is empty. The data
  // errors are 99 lines, one below the accepted 100, then 0 positions, and a stray third byte.
  const struct {
    std::optional<std::string> bytes;
    const char* error;
  } cases[] = {
      {std::nullopt, "Datei wurde nicht gefunden"},
      {"", "Fehler beim Lesen der Datei"},
      {Int16s({99, 10}), "Datenfehler"},
      {Int16s({1000, 0}), "Datenfehler"},
      {Int16s({1000}) + "x", "Datenfehler"},
  };
  for (const auto& c : cases) {
    ::unlink(ZeilenPath().c_str());
    if (c.bytes) WriteFileBytes(ZeilenPath(), *c.bytes);
    boxes_.clearMessages();
    EXPECT_THROW((void)LoadDocumentCapacities(), Terminated);
    ASSERT_EQ(boxes_.messages().size(), 1u);
    EXPECT_NE(boxes_.lastMessage().text.find(c.error), std::string::npos) << boxes_.lastMessage().text;
    EXPECT_NE(boxes_.lastMessage().text.find("ZEILEN"), std::string::npos) << boxes_.lastMessage().text;
  }
  EXPECT_EQ(settings().lineCapacity, 1000) << "nothing was taken over";
}

TEST_F(StartupFilesTest, OwnCompanyLinesFromTs) {
  std::string bytes;
  for (int k = 1; k <= 8; ++k) {
    // Characters are stored 12 below their code, so 'Z' (90) is written as 78. The carriage return
    // that ends a line is not shifted.
    for (char c : "Zeile " + std::to_string(k)) bytes.push_back(static_cast<char>(c - 12));
    bytes.push_back('\r');
  }
  WriteFileBytes(TsPath(), bytes);
  ASSERT_TRUE(LoadOwnCompanyLines());
  EXPECT_EQ(settings().ownCompanyLines[0], "Zeile 1");
  EXPECT_EQ(settings().ownCompanyLines[7], "Zeile 8");

  // The long line goes in front of the other eight, so this also shows that a file with more than
  // eight lines is accepted.
  WriteFileBytes(TsPath(), std::string(130, 'A' - 12) + "\r" + bytes);
  ASSERT_TRUE(LoadOwnCompanyLines());
  EXPECT_EQ(settings().ownCompanyLines[0], std::string(120, 'A')) << "at most 120 characters a line";
}

TEST_F(StartupFilesTest, TsWithFewerThanEightLinesEndsTheProgram) {
  WriteFileBytes(TsPath(), "abc\rdef\r");
  EXPECT_THROW((void)LoadOwnCompanyLines(), Terminated);
  EXPECT_NE(boxes_.lastMessage().text.find("Fehler beim Lesen der Datei"), std::string::npos);
  // The first line could be read, yet it must not reach the settings when the file turns out too
  // short.
  EXPECT_TRUE(settings().ownCompanyLines[0].empty());
}

}  // namespace
}  // namespace documents
