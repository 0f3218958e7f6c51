/*
 * Checks how key presses become command numbers and how the tables behind that are extended, saved
 * and streamed. TranslateKey consults the tables marked Active, so a test that wants another key
 * set switches its table on first. A processor remembers a half-typed sequence between calls,
 * which makes the order of calls matter. A text file holds a table's entries in full, while the
 * stored form of a built-in table holds just its changes.
 */
#include "forms/widcmds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "forms/widexcpt.h"

namespace forms {
namespace {

constexpr uint8_t C = kShiftCtrl, S = kShiftShift, A = kShiftAlt;

TEST(WidCommands, BuiltInTablesHaveTheirSizesAndOnlyDefaultIsActive) {
  TWidCommandProcessor p;
  ASSERT_EQ(p.TableCount(), 3u);
  EXPECT_EQ(p.Table(0).TableName, "Default");
  EXPECT_EQ(p.Table(0).Count(), 64u);
  EXPECT_EQ(p.Table(1).Count(), 40u);
  EXPECT_EQ(p.Table(2).Count(), 38u);
  EXPECT_TRUE(p.Table(0).Active);
  EXPECT_FALSE(p.Table(1).Active);
  EXPECT_FALSE(p.Table(2).Active);
}

TEST(WidCommands, DefaultTranslations) {
  TWidCommandProcessor p;
  // The key codes are Windows virtual keys, for example 0x25 for Left and 0x71 for F2. Shift
  // states have to match exactly: Ctrl+Z is undo, while Shift+Ctrl+Z is an entry of its own, redo.
  struct Case {
    uint16_t key;
    uint8_t shift;
    uint16_t command;
  } cases[] = {
      {0x25, 0, ccLeft},           {0x27, C, ccWordRight},     {0x08, A, ccRestore},  {'Z', C, ccUndo},
      {'Z', S | C, ccRedo},        {0x2E, S, ccCut},           {0x2D, S, ccPaste},    {0x0D, C, ccNewLine},
      {'5', C, ccGotoMarker0 + 5}, {'9', S | C, ccSetMarker9}, {0x26, C, kNoCommand}, {0x71, 0, kNoCommand},
      {'A', 0, kNoCommand},        {0x10, 0, kNoCommand},
  };
  for (const auto& c : cases)
    EXPECT_EQ(p.TranslateKey(c.key, c.shift), c.command) << c.key << "/" << int(c.shift);
  // F2 gave no command in the cases above, so the answer below comes from this table. The lookup
  // ignores case: the widget declaration test asks for "Grid".
  p.FindCommandTable("grid")->Active = true;
  EXPECT_EQ(p.TranslateKey(0x71, 0), ccTableEdit);
}

TEST(WidCommands, WordStarSequences) {
  TWidCommandProcessor p;
  p.FindCommandTable("WordStar")->Active = true;
  EXPECT_EQ(p.TranslateKey('Q', C), kSequencePending);
  EXPECT_EQ(p.TranslateKey('S', 0), ccHome);
  EXPECT_EQ(p.TranslateKey('Q', C), kSequencePending);
  // The second key counts with or without Ctrl, but Alt breaks the sequence.
  EXPECT_EQ(p.TranslateKey('S', C), ccHome);
  EXPECT_EQ(p.TranslateKey('Q', C), kSequencePending);
  EXPECT_EQ(p.TranslateKey('S', A), kSequenceBroken);
  EXPECT_EQ(p.TranslateKey(0x25, 0), ccLeft);  // back to idle
  EXPECT_EQ(p.TranslateKey('K', C), kSequencePending);
  EXPECT_EQ(p.TranslateKey(0x10, 0), kSequencePending);  // Shift between keeps it pending
  EXPECT_EQ(p.TranslateKey('5', 0), ccSetMarker0 + 5);
  EXPECT_EQ(p.TranslateKey('P', C), ccCtrlChar);
  EXPECT_EQ(p.TranslateKey(0x25, 0), kNoCommand);  // taken literally once
  EXPECT_EQ(p.TranslateKey(0x25, 0), ccLeft);
  // Ctrl+X is Cut in "Default", which comes first.
  EXPECT_EQ(p.TranslateKey('X', C), ccCut);
  // Only the named tables are searched here, so "Default" can't claim Ctrl+X, and a name without a
  // table is passed over.
  EXPECT_EQ(p.TranslateKeyUsing('X', C, {"WordStar", "missing"}), ccDown);
}

TEST(WidCommands, AddingCommandsAndTables) {
  TWidCommandProcessor p;
  EXPECT_THROW(p.AddCommand("Nope", {0x41, 0, 0, 0, 300}), ETableNotFound);
  // Key and shift state decide what a duplicate is: plain Left is already taken by ccLeft, and the
  // different command number 300 doesn't help.
  EXPECT_THROW(p.AddCommand("Default", {0x25, 0, 0, 0, 300}), EDuplicateCommand);
  p.AddCommand("Default", {0x41, C | A, 0, 0, 300});
  EXPECT_EQ(p.TranslateKey(0x41, C | A), 300);
  size_t i = p.CreateCommandTable("Default", true);
  EXPECT_EQ(p.Table(i).TableName, "Default1");
  // "Default7" is free, yet the requested number isn't kept: numbering goes on from "Default1" to
  // "Default2".
  i = p.CreateCommandTable("Default7", true);
  EXPECT_EQ(p.Table(i).TableName, "Default2");
  i = p.CreateCommandTable("Mine", true);
  EXPECT_EQ(p.Table(i).TableName, "Mine");
  try {
    p.AddCommand("x", {});
  } catch (const EWidException& e) {
    EXPECT_STREQ(e.what(), "Command table not found or command table index out of range");
  }
}

TEST(WidCommands, TextFilesRoundTripAndDamagedFilesFail) {
  auto dir = std::filesystem::temp_directory_path() / "widcmds_test";
  std::filesystem::create_directories(dir);
  TWidCommandTable t("Mine", true);
  t.AddEntry({0x41, 4, 0x42, 0x80, 300});
  t.AddEntry({0x25, 0, 0, 0, ccLeft});
  t.SaveCommandTable((dir / "t.txt").string());
  std::ifstream in(dir / "t.txt");
  std::string name, line;
  std::getline(in, name);
  std::getline(in, line);
  // Four columns of width 4 and one of width 6, in decimal: 0x41 becomes 65 and 0x80 becomes 128.
  // Lines end in CR LF, and getline leaves the CR.
  EXPECT_EQ(line, "  65   4  66 128   300\r");
  TWidCommandTable u;
  u.LoadCommandTable((dir / "t.txt").string());
  EXPECT_EQ(u.TableName, "Mine");
  EXPECT_EQ(u.Entries(), t.Entries());
  std::ofstream((dir / "bad.txt").string()) << "Bad\n1 2 x 4 5\n";
  EXPECT_THROW(u.LoadCommandTable((dir / "bad.txt").string()), std::system_error);
  EXPECT_THROW(u.LoadCommandTable((dir / "missing.txt").string()), std::system_error);
  std::filesystem::remove_all(dir);
}

TEST(WidCommands, StreamingStoresOnlyDifferencesOfBuiltInTables) {
  TWidCommandProcessor p;
  auto stored = p.StoreTables();
  ASSERT_EQ(stored.size(), 3u);
  for (const auto& s : stored) EXPECT_TRUE(s.entries.empty()) << s.name;
  // A form streaming "Default" with no entries runs with all built-in entries.
  TWidCommandProcessor q;
  q.ReadTables({{"Default", true, {}}});
  EXPECT_EQ(q.Table(0).Count(), 64u);
  // Changes survive the round trip.
  p.Table(0).DeleteEntry(0);
  p.Table(0).ReplaceEntry(0, {0x27, 0, 0, 0, ccEnd});
  p.Table(0).AddEntry({0x41, C | A, 0, 0, 400});
  TWidCommandProcessor r;
  // A deletion has to be stored as well, because an entry merely left out would come back with the
  // built-in ones.
  r.ReadTables(p.StoreTables());
  EXPECT_EQ(r.Table(0).Entries(), p.Table(0).Entries());
  EXPECT_EQ(r.TranslateKey(0x25, 0), kNoCommand);
  EXPECT_EQ(r.TranslateKey(0x27, 0), ccEnd);
}

TEST(WidCommands, Names) {
  EXPECT_EQ(WidCommandName(0), "ccNone");
  EXPECT_EQ(WidCommandName(33), "ccGotoMarker1");
  EXPECT_EQ(WidCommandName(42), "ccHome");
  EXPECT_EQ(WidCommandName(58), "ccSetMarker0");
  EXPECT_EQ(WidCommandName(69), "ccTableEdit");
  EXPECT_EQ(WidCommandName(75), "ccWordRight");
  EXPECT_EQ(WidCommandName(76), "");
}

}  // namespace
}  // namespace forms
