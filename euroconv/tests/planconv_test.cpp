// The planning constants and calculations, the object files and the check
// of the converted site bookings.
#include "euroconv/planconv.h"

#include <cstring>
#include <random>

#include "euroconv/convutil.h"
#include "euroconv/staging.h"
#include "euroconv/tests/convfixture.h"
#include "foundation/isam.h"
#include "platform/io/paths.h"

namespace euroconv {
namespace {

using testing::ConversionTest;
using testing::PutReal;
using testing::RealText;

// Runs the planning and site booking conversions on files built byte by byte in a temporary
// directory, with amounts placed as six-byte reals. The conversions of constants, calculations and
// object files leave their sources alone and put the result under a staging path, which the tests
// read back along with the log and the conversion state. The bookings check differs: it rewrites
// Buch.eat in place and returns a count, or -1 for a file that does not fit.
TEST_F(ConversionTest, PlanningConstantsFromTheOldFileAreStagedInTheNewLayoutAndTheOldFileGoesWithTheCommit) {
  std::vector<uint8_t> old(kOldPlanningConstantsSize, 0);
  // from[i] is the old offset of the value that ends up as real i of the new file. For i = 2 the
  // value 300 is read at 48 and lands at 12; for i = 4 the value 500 moves from 0 to 24.
  const int from[] = {30, 42, 48, 54, 0, 6, 12, 18, 60};
  for (int i = 0; i < 9; ++i) PutReal(old, from[i], std::to_string(i + 1) + "00");
  Write("STUNDEN.DAT", old);
  ConvertPlanningConstants(dir.path());
  EXPECT_TRUE(LogHas("Unternehmensplanungs-Konstanten umgestellt!"));
  const auto current = Staged("STUNDEN2.DAT");
  ASSERT_EQ(current.size(), 10000u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(RealText(current, 6 * i), std::to_string(i + 1) + "00") << i;
  // The 60 bytes from 24 are repeated at 84, so the new layout starts with two equal blocks.
  EXPECT_EQ(std::vector<uint8_t>(current.begin() + 84, current.begin() + 144),
            std::vector<uint8_t>(current.begin() + 24, current.begin() + 84));
  const auto euro = Staged("STUNDEN2.eat");
  EXPECT_EQ(RealText(euro, 12), "153.39");  // 300 DM
  // The real at 6 is no money amount and keeps its 200, while its neighbour at 12 is converted.
  EXPECT_EQ(RealText(euro, 6), "200");
  // Nothing is deleted during the run.
  EXPECT_EQ(Read("STUNDEN.DAT"), old);
  // The old file is only noted here; removing it is left to the commit.
  EXPECT_EQ(conversionState().obsolete, std::vector<std::string>{Path("STUNDEN.DAT")});
}

TEST_F(ConversionTest, PlanningConstantsCases) {
  struct Case {
    int oldSize, currentSize;  // 0: no file
    bool converted, failed;
  };
  // One byte short, 559 or 9999, is enough to fail. Where both files exist the conversion succeeds
  // without marking the old one obsolete.
  for (const Case c : {Case{0, 0, false, false}, Case{560, 10000, true, false}, Case{0, 10000, true, false},
                       Case{559, 0, false, true}, Case{0, 9999, false, true}}) {
    // The cases share one directory, so state, log and files are put back before each. Otherwise
    // the 10000 bytes written for the third case would still be there when the fourth wants an old
    // file alone.
    SetUp();
    log.clear();
    ::remove(Path("STUNDEN.DAT").c_str());
    ::remove(Path("STUNDEN2.DAT").c_str());
    ::remove(StagingPathFor(Path("STUNDEN2.eat")).c_str());
    if (c.oldSize) Write("STUNDEN.DAT", std::vector<uint8_t>(c.oldSize));
    if (c.currentSize) Write("STUNDEN2.DAT", std::vector<uint8_t>(c.currentSize));
    ConvertPlanningConstants(dir.path());
    EXPECT_EQ(conversionState().conversionErrorFlag, c.failed) << c.oldSize << " " << c.currentSize;
    EXPECT_EQ(plat::FileExists(StagingPathFor(Path("STUNDEN2.eat"))), c.converted);
    // With neither file there is nothing to convert, and that is passed over without a log line.
    if (!c.oldSize && !c.currentSize) {
      EXPECT_TRUE(log.empty());
    }
    if (c.currentSize) {
      EXPECT_TRUE(conversionState().obsolete.empty());  // STUNDEN.DAT stays
    }
  }
}

std::vector<uint8_t> PlanningRecord(uint8_t layout) {
  std::vector<uint8_t> r(kPlanningCalculationSize, 0);
  // The byte at 1016 names the layout, which decides the steps the record still has to go through.
  r[1016] = layout;
  for (int k = 0; k < 4; ++k) PutReal(r, 6 * k, std::to_string(10 + k));
  PutReal(r, 1017, "99");
  for (int k = 0; k < 10; ++k) {
    // Ten entries of 37 bytes start at 168. Their factors at +19 and +25 are multiplied into the
    // value at +31 when an older layout is brought up.
    PutReal(r, 168 + 37 * k + 19, "2.5");
    PutReal(r, 168 + 37 * k + 25, std::to_string(k) + ".1");
  }
  // Items are 26 bytes long from 652. Item 0 is marked by its real at +14 and item 3 by the one at
  // +20, so either field counts as use.
  PutReal(r, 652 + 14, "1");  // item 0 used
  PutReal(r, 652 + 26 * 3 + 20, "1");
  PutReal(r, 48, "100");
  return r;
}

TEST_F(ConversionTest, PlanningCalculationsPassEveryLayoutStepBeforeTheyAreConverted) {
  for (uint8_t layout : {0, 1, 2}) {
    SCOPED_TRACE(layout);
    std::vector<uint8_t> r = PlanningRecord(layout);
    ConvertPlanningCalculationRecord(r);
    EXPECT_EQ(r[1016], 2);
    EXPECT_EQ(RealText(r, 48), "51.13");
    // The zero at 1155 is replaced by 12 before the products are formed. With the zero still
    // there, 2.5 * 3.1 * 0 would give 0 instead of 93.
    EXPECT_EQ(r[1155], 12);
    if (layout == 0) {
      // The use marks stand two bytes apart from 996: items 0 and 3 are set, item 1 at 998 is not.
      EXPECT_EQ(r[996], 1);
      EXPECT_EQ(r[996 + 2], 0);
      EXPECT_EQ(r[996 + 6], 1);
    }
    if (layout < 2) {
      // The four reals from the start of the record are copied to 1023 and again from 1083 on, and
      // the 99 at 1017 moves to 1047. None of them is converted to euro.
      EXPECT_EQ(RealText(r, 1023), "10");
      EXPECT_EQ(RealText(r, 1041), "13");
      EXPECT_EQ(RealText(r, 1047), "99");
      EXPECT_EQ(RealText(r, 1083), "10");
      // 2.5 * 3.1 * 12 = 93; 2.5 * 1.1 * 12 = 33; the item values at 193 and 199
      // are converted afterwards, the yearly value at 199 + ... is item + 31.
      EXPECT_EQ(RealText(r, 168 + 37 * 3 + 31), "47.55");  // 93 DM in euro
      EXPECT_EQ(RealText(r, 168 + 37 * 1 + 31), "16.87");  // 33 DM
    } else {
      // A record already in layout 2 skips the copying step, so its zero at 1023 stays.
      EXPECT_EQ(RealText(r, 1023), "0");
    }
  }
  std::vector<uint8_t> kept = PlanningRecord(2);
  // A value other than zero at 1155 is kept; 12 is only the filling for zero.
  kept[1155] = 7;
  ConvertPlanningCalculationRecord(kept);
  EXPECT_EQ(kept[1155], 7);
  std::vector<uint8_t> unknown = PlanningRecord(3);
  EXPECT_THROW(ConvertPlanningCalculationRecord(unknown), AreaFailure);
}

TEST_F(ConversionTest, PlanningCalculationFilesAreEachTheirOwnArea) {
  Write("a.svs", PlanningRecord(2));
  Write("B.SVS", std::vector<uint8_t>(100));
  // One failure is expected, so one yes is enough to go on past B.SVS.
  answers = {true};
  ConvertPlanningCalculations(dir.path());
  EXPECT_TRUE(LogHas("Unternehmensplanungs-Kalkulation \"a.svs\" umgestellt!"));
  EXPECT_TRUE(LogHas("!!! Konnte Unternehmensplanungs-Kalkulation \"B.SVS\" nicht umstellen!"));
  EXPECT_EQ(RealText(Staged("a.evs"), 48), "51.13");
  EXPECT_FALSE(plat::FileExists(StagingPathFor(Path("B.evs"))));
}

TEST_F(ConversionTest, ObjectFilesConvertTheirFieldsAndKeepEveryOtherByte) {
  const std::pair<ObjectFile, std::string> kinds[] = {
      {ObjectFile::Building, "o.bau"}, {ObjectFile::Buyers, "o.kae"}, {ObjectFile::Craftsmen, "o.han"}};
  for (const auto& [kind, name] : kinds) {
    const ObjectFileLayout& layout = ObjectLayout(kind);
    SCOPED_TRACE(layout.logArea);
    std::vector<int> sorted = layout.offsets;
    std::sort(sorted.begin(), sorted.end());
    // A real takes six bytes. Offsets closer than that would overlap, and writing one test amount
    // would spoil another.
    for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i], sorted[i - 1] + 6);
    ASSERT_LE(sorted.back() + 6, layout.recordSize);
    std::mt19937 random(11);
    std::vector<uint8_t> record(layout.recordSize);
    for (auto& b : record) b = static_cast<uint8_t>(random());
    // The amounts go in after the noise, which may hold bit patterns that have no euro value.
    for (int offset : layout.offsets) PutReal(record, offset, "100");
    Write(name, record);
    ConvertObjectFiles(kind, dir.path());
    const auto converted = Staged(NewFileName(name));
    ASSERT_EQ(converted.size(), record.size());
    std::vector<bool> field(record.size());
    for (int offset : layout.offsets) {
      EXPECT_EQ(RealText(converted, offset), "51.13") << offset;
      // Marks the six bytes of the field, so the loop below compares only what has to stay the
      // same.
      for (int i = 0; i < 6; ++i) field[offset + i] = true;
    }
    for (std::size_t i = 0; i < record.size(); ++i)
      if (!field[i]) {
        ASSERT_EQ(converted[i], record[i]) << i;
      }
  }
  EXPECT_TRUE(LogHas("Bautraeger-Handwerker \"o.han\" umgestellt!"));
}

TEST_F(ConversionTest, TheBookingsCheckConvertsSharesAbove29PercentOnce) {
  std::vector<uint8_t> bookings(64 * 5, 0);
  auto booking = [&](int i, uint8_t kind, const std::string& amount, const std::string& share) {
    uint8_t* r = bookings.data() + 64 * i;
    r[4] = kind;
    // The share fills bytes 57 to 62, right before this marker, which has to be 255 for a share to
    // count.
    r[63] = 255;
    PutReal(bookings, 64 * i + 22, amount);
    PutReal(bookings, 64 * i + 57, share);
  };
  booking(1, 1, "100", "29.49");  // 29 %: stays
  // The limit applies to the rounded share: 29.49 gives 29 and stays, 29.5 gives 30 and becomes
  // 29.5 / 1.95583 = 15.08.
  booking(2, 6, "100", "29.5");   // 30 %: converted
  booking(3, 2, "100", "50");     // another kind
  booking(4, 1, "100", "0.001");  // no change of the amount: not counted
  PutReal(bookings, 64 * 4 + 57, "0.001");
  Write("Buch.eat", bookings);
  EXPECT_EQ(CheckSiteBookings(dir.path()), 1);
  const auto after = Read("Buch.eat");
  EXPECT_EQ(RealText(after, 64 + 57), "29.49");
  EXPECT_EQ(RealText(after, 128 + 57), "15.08");
  EXPECT_EQ(RealText(after, 192 + 57), "50");
  // Rewritten in its place, the set is a new one: it carries a stamp of its own.
  EXPECT_NE(
      std::vector<uint8_t>(after.begin() + foundation::kIsamStampOffset,
                           after.begin() + foundation::kIsamStampOffset + sizeof(foundation::IsamSetStamp)),
      std::vector<uint8_t>(sizeof(foundation::IsamSetStamp), 0));
  EXPECT_EQ(CheckSiteBookings(dir.path()), 0);  // 15.08 % now
  // 65 bytes are not a multiple of the 64-byte record, which gives -1 instead of a count.
  Write("Buch.eat", std::vector<uint8_t>(65));
  EXPECT_EQ(CheckSiteBookings(dir.path()), -1);
}

}  // namespace
}  // namespace euroconv
