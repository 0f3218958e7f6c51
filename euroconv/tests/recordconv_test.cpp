// The record converters: every listed field becomes DmToEuro of its value
// under its condition, record 0 (but its stamp, drawn anew) and every other
// byte stay as they were, and a file that does not fit its layout fails its
// area without a new file.
#include "euroconv/recordconv.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "euroconv/convutil.h"
#include "euroconv/staging.h"
#include "euroconv/tests/convfixture.h"
#include "foundation/isam.h"
#include "platform/io/paths.h"

namespace euroconv {
namespace {

using testing::ConversionTest;
using testing::EuroReal;
using testing::PutReal;
using testing::RealText;

// A file image of `count` records of the layout's size filled with noise; an
// ISAM header (record length at 12) when the layout keeps one.
std::vector<uint8_t> NoiseFile(const RecordFileLayout& layout, int count, uint32_t seed) {
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(layout.recordSize) * count);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  if (layout.headerKept) {
    // The header starts with the head of the chain of deleted slots and their number; -1 and 0
    // mean an empty chain. The count at 8 leaves out the header itself, so a file of 3 records
    // says 2.
    const int32_t length = layout.recordSize, noneDeleted[2] = {-1, 0}, used = count - 1;
    std::memcpy(bytes.data() + 12, &length, 4);
    std::memcpy(bytes.data(), noneDeleted, 8);
    std::memcpy(bytes.data() + 8, &used, 4);
    // The first four bytes of a record are its status word. Noise there would be taken for damage,
    // so they are set to 0.
    for (int i = 1; i < count; ++i) std::memset(bytes.data() + i * layout.recordSize, 0, 4);  // live records
  }
  return bytes;
}

// The bytes of a file set without its stamp (after the ISAM header in
// record 0), which the conversion draws anew: the converted set is a new set.
template <typename Bytes>
std::vector<uint8_t> StampLeftOut(const Bytes& bytes) {
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  // The bytes must reach past the stamp. Blanking it on both sides lets two sets be compared as a
  // whole although their stamps differ.
  std::fill_n(copy.begin() + foundation::kIsamStampOffset, sizeof(foundation::IsamSetStamp), uint8_t{0});
  return copy;
}
template <typename Bytes>
bool StampRenewed(const Bytes& converted, const std::vector<uint8_t>& old) {
  const auto at = static_cast<std::ptrdiff_t>(foundation::kIsamStampOffset);
  return !std::equal(converted.begin() + at, converted.begin() + at + sizeof(foundation::IsamSetStamp),
                     old.begin() + at);
}

// Makes the record satisfy the group's condition and nothing more than it must.
void Satisfy(uint8_t* r, const FieldGroup& g) {
  switch (g.when) {
    case When::Always:
      break;
    case When::KindWord27:
      // The kind is a word with its low byte at 27, so the value has to fit in one byte while the
      // high byte at 28 is cleared.
      r[27] = static_cast<uint8_t>(g.value);
      r[28] = 0;
      break;
    case When::BookingAmount:
      r[4] = 8;
      break;
    case When::BookingShare:
      r[4] = 6;
      // A share needs both the kind and the marker at 63; kind 6 alone is not enough.
      r[63] = 255;
      break;
    case When::Byte21Set:
      r[21] = 1;
      break;
    case When::IncomingStock:
      r[0] = 'i';
      break;
  }
}

TEST_F(ConversionTest, EveryTableConvertsItsFieldsUnderItsConditionAndKeepsEveryOtherByte) {
  for (const RecordFileLayout& layout : RecordFileSpecs()) {
    if (layout.special != Special::None) continue;  // their own tests below
    SCOPED_TRACE(layout.logArea);
    const int first = layout.headerKept ? 1 : 0;
    // One record for each field group, after the header if there is one, so that each condition is
    // met in a record of its own.
    const int count = first + static_cast<int>(layout.groups.size());
    std::vector<uint8_t> bytes = NoiseFile(layout, count, 7);
    if (layout.headerKept) {
      // A header that looks like data, with its empty chain of deleted slots.
      Satisfy(bytes.data(), layout.groups[0]);
      const int32_t noneDeleted[2] = {-1, 0};
      // Satisfy may have written into the first eight bytes, so the chain is put back after it.
      // The assertion then makes sure that the header still meets the condition: it has to be left
      // alone for being record 0, not for failing the test.
      std::memcpy(bytes.data(), noneDeleted, 8);
      ASSERT_TRUE(GroupApplies(layout.groups[0], bytes.data()));
    }
    // A set, because two groups that hold for one record may name the same place, which must be
    // converted and checked only once.
    std::set<std::pair<int, int>> converted;                         // (record, offset)
    for (std::size_t g = 0; g < layout.groups.size(); ++g) {
      const int rec = first + static_cast<int>(g);
      uint8_t* r = bytes.data() + rec * layout.recordSize;
      Satisfy(r, layout.groups[g]);
      for (std::size_t k = 0; k < layout.groups[g].offsets.size(); ++k)
        PutReal(bytes, rec * layout.recordSize + layout.groups[g].offsets[k],
                std::to_string(100 + k) + ".37");
      // Noise or an unconditional group can make further groups hold for this record. Their fields
      // are converted too and would otherwise be reported as bytes changed by mistake.
      for (const FieldGroup& other : layout.groups)
        if (GroupApplies(other, r))
          for (int offset : other.offsets) converted.insert({rec, offset});
    }
    // The fields of those further groups still hold noise, which may have no euro value. With
    // 55.55 in the fields the expected result is 28.40.
    for (const auto& [rec, offset] : converted) PutReal(bytes, rec * layout.recordSize + offset, "55.55");
    // The conversion works in place, so the input is kept for the comparison.
    std::vector<uint8_t> result = bytes;
    ConvertRecords(layout, result);
    ASSERT_EQ(result.size(), bytes.size());
    std::vector<bool> touched(bytes.size());
    for (const auto& [rec, offset] : converted) {
      const std::size_t at = static_cast<std::size_t>(rec) * layout.recordSize + offset;
      EXPECT_EQ(testing::RealOf(RealText(result, at)), EuroReal(RealText(bytes, at))) << "offset " << offset;
      for (int i = 0; i < 6; ++i) touched[at + i] = true;
    }
    if (layout.headerKept) {
      EXPECT_TRUE(StampRenewed(result, bytes));
      // The stamp was checked just above and is taken out of the byte comparison, where its
      // renewal would count as a difference.
      std::fill_n(touched.begin() + foundation::kIsamStampOffset, sizeof(foundation::IsamSetStamp), true);
    }
    // This covers the rest of the header too, so a conversion that touched record 0 would be
    // caught here.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (!touched[i]) {
        ASSERT_EQ(result[i], bytes[i]) << "byte " << i;
      }
  }
}

// The conditions are tried with near misses. A high byte of 1 turns kind 3 into 259, a marker of
// 254 is not 255, and kind 9 lies next to kind 8.
TEST_F(ConversionTest, ConditionsDecideWhichRecordsCarryAmounts) {
  struct Case {
    When when;
    int value;
    std::vector<std::pair<int, uint8_t>> bytes;
    bool applies;
  };
  const std::vector<Case> cases = {
      {When::KindWord27, 3, {{27, 3}, {28, 0}}, true},
      {When::KindWord27, 3, {{27, 3}, {28, 1}}, false},
      {When::BookingAmount, 0, {{4, 8}}, true},
      {When::BookingAmount, 0, {{4, 9}}, false},
      {When::BookingShare, 0, {{4, 1}, {63, 255}}, true},
      {When::BookingShare, 0, {{4, 6}, {63, 254}}, false},
      {When::BookingShare, 0, {{4, 2}, {63, 255}}, false},
      {When::Byte21Set, 0, {{21, 0}}, false},
      {When::Byte21Set, 0, {{21, 7}}, true},
      {When::IncomingStock, 0, {{0, 'i'}}, true},
      {When::IncomingStock, 0, {{0, 'I'}}, false},
  };
  for (const Case& c : cases) {
    // 64 zero bytes are needed, as the highest position a condition reads here is 63.
    std::vector<uint8_t> r(64);
    for (const auto& [at, v] : c.bytes) r[at] = v;
    // The group has no offsets because only its condition is asked for.
    EXPECT_EQ(GroupApplies({c.when, c.value, {}}, r.data()), c.applies) << static_cast<int>(c.when);
  }
}

TEST_F(ConversionTest, NoTableHasOverlappingOrOutOfRecordFields) {
  for (const RecordFileLayout& layout : RecordFileSpecs()) {
    SCOPED_TRACE(layout.logArea);
    for (std::size_t a = 0; a < layout.groups.size(); ++a) {
      // Fields of groups that can hold for one record together.
      std::vector<int> offsets = layout.groups[a].offsets;
      // Two groups chosen by the kind word are not compared with each other, since a record has
      // just one kind and they may use the same bytes for different fields.
      for (std::size_t b = 0; b < layout.groups.size(); ++b)
        if (b != a &&
            !(layout.groups[a].when == When::KindWord27 && layout.groups[b].when == When::KindWord27))
          offsets.insert(offsets.end(), layout.groups[b].offsets.begin(), layout.groups[b].offsets.end());
      // The invoice amount and its kept DM value are handled outside the table, so their places
      // are added by hand to be checked against the listed ones.
      if (layout.special == Special::InvoiceAmount) offsets.insert(offsets.end(), {102, 556});
      std::sort(offsets.begin(), offsets.end());
      for (std::size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_GE(offsets[i], 0);
        // A field may end exactly at the end of the record, hence less or equal.
        EXPECT_LE(offsets[i] + 6, layout.recordSize);
        if (i > 0) {
          EXPECT_GE(offsets[i], offsets[i - 1] + 6) << offsets[i - 1] << " and " << offsets[i];
        }
      }
    }
  }
}

// The invoice book is converted in place before its marker (the text at 22,
// five bytes) tells which companion records hold amounts: no amount of the
// book may lie on it.
TEST_F(ConversionTest, NoBookAmountLiesOnTheCompanionMarker) {
  // A six-byte amount at 16 ends at 21 and is allowed. One at 17 would already cover the first
  // marker byte, and the next free place after the marker is 27.
  for (const FieldGroup& group : RecordLayout("RA-Buch").groups)
    for (const int offset : group.offsets) EXPECT_TRUE(offset + 6 <= 22 || offset >= 27) << offset;
}

// Kind 5 article records by their text-format character at 47.
TEST_F(ConversionTest, ArticleTextAmountsFollowTheirFormat) {
  // Amounts stored as text keep their width and their filling. The format character selects which
  // columns hold amounts and whether they are read as cents or as whole marks.
  const RecordFileLayout& layout = RecordLayout("Artikel");
  struct Field {
    int offset;
    std::string before, after;
  };
  struct Case {
    uint16_t kind;
    char format;
    std::vector<Field> fields;
  };
  // 12.50 DM = 6.39 EUR; 100 DM = 51.13 EUR (whole: 51); 7 DM = 3.58 (whole: 4);
  // the picture formatter fills "@" places with zeros.
  const std::vector<Case> cases = {
      {3, ' ', {{52, "  7", "004"}, {78, "100", "051"}}},
      {5, '1', {{79, "    1250", "     639"}, {87, "     100", "      51"}, {95, "       7", "       4"}}},
      {5, '2', {{79, "   10000", "    5113"}}},
      {5, '3', {{51, "    1250", "     639"}, {59, "   100", "    51"}, {65, "     7", "     4"}}},
      {5, '4', {{50, "   100", "    51"}}},
      {5, '5', {{89, "    1250", "     639"}}},
      {5, '6', {{52, "    1250", "     639"}, {60, "   100", "    51"}, {66, "     7", "     4"}}},
      {5, '7', {{52, "    1250", "    1250"}}},
      {5, '1', {{79, "        ", "        "}, {87, "   abc  ", "   abc  "}}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = NoiseFile(layout, 2, 3);
    uint8_t* r = bytes.data() + layout.recordSize;
    r[27] = static_cast<uint8_t>(c.kind);
    r[28] = 0;
    // For kind 3 the byte at 47 stays noise, so its fields must be converted whatever stands
    // there.
    if (c.kind == 5) r[47] = static_cast<uint8_t>(c.format);
    for (const Field& f : c.fields) std::memcpy(r + f.offset, f.before.data(), f.before.size());
    // Taken after the fields are filled in, so the expected image differs from the input only
    // where an amount is replaced below.
    std::vector<uint8_t> expected = bytes;
    for (const Field& f : c.fields)
      std::memcpy(expected.data() + layout.recordSize + f.offset, f.after.data(), f.after.size());
    // The first byte of such a real is its exponent, and 0 there means the value zero. Zero
    // converts to zero, so the noise in the other five bytes has to come through unchanged.
    if (c.kind == 3)  // kind 3 carries reals at 129..165 as well
      for (int k = 0; k < 7; ++k) r[129 + 6 * k] = expected[layout.recordSize + 129 + 6 * k] = 0;
    ConvertRecords(layout, bytes);
    for (const Field& f : c.fields)
      EXPECT_EQ(std::string(bytes.begin() + layout.recordSize + f.offset,
                            bytes.begin() + layout.recordSize + f.offset + f.after.size()),
                f.after);
    // Comparing the whole image also shows that columns belonging to other formats were not
    // touched.
    EXPECT_EQ(StampLeftOut(bytes), StampLeftOut(expected)) << "kind " << c.kind << " format " << c.format;
  }
  // Text that is no number is reported, not failed: the last case leaves the column as it was and
  // the conversion goes on.
  EXPECT_TRUE(LogHas("\"   abc  \" ist kein Betrag und bleibt unveraendert"));
}

// A text that recurs from record to record is converted by the format of
// each field it stands in: in cents 0.44 DM are 0.22 EUR, as whole DM 44
// are 22.50 EUR, 23 whole; a text that is no amount is told of in every
// record.
TEST_F(ConversionTest, ARecurringAmountTextIsConvertedByTheFormatOfEachField) {
  const RecordFileLayout& layout = RecordLayout("Artikel");
  constexpr int kCount = 6;
  std::vector<uint8_t> bytes = NoiseFile(layout, kCount + 1, 4);
  for (int i = 1; i <= kCount; ++i) {
    uint8_t* r = bytes.data() + i * layout.recordSize;
    r[27] = 5;
    r[28] = 0;
    r[47] = '1';
    std::memcpy(r + 79, "      44", 8);
    // Records 3 and 6 carry a number here, the other four a text that is no amount.
    std::memcpy(r + 87, i % 3 == 0 ? "      44" : "   abc  ", 8);
    std::memcpy(r + 95, "      44", 8);
  }
  ConvertRecords(layout, bytes);
  const auto text = [&](int i, int offset) {
    const auto at = bytes.begin() + i * layout.recordSize + offset;
    return std::string(at, at + 8);
  };
  for (int i = 1; i <= kCount; ++i) {
    // The same text gives 022 here and 23 at 95. A result remembered by the text alone would put
    // one column's form into the other.
    EXPECT_EQ(text(i, 79), "     022") << i;
    EXPECT_EQ(text(i, 87), i % 3 == 0 ? "      23" : "   abc  ") << i;
    EXPECT_EQ(text(i, 95), "      23") << i;
  }
  // The four lines come from records 1, 2, 4 and 5. The message is repeated for each record, not
  // given once for the text.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const ShortStr& line) {
                            return line.find("\"   abc  \" ist kein Betrag") != ShortStr::npos;
                          }),
            4);
}

TEST_F(ConversionTest, ALargeFileIsConvertedWholeWithItsLogLinesInRecordOrder) {
  const RecordFileLayout& layout = RecordLayout("Artikel");
  constexpr int kCount = 60000;
  // Filling with zeros makes the status words 0, so the records count as live without further
  // work.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(kCount) * layout.recordSize, 0);
  const int32_t length = layout.recordSize;
  std::memcpy(bytes.data() + 12, &length, 4);
  for (int i = 1; i < kCount; ++i) {
    uint8_t* r = bytes.data() + i * layout.recordSize;
    r[27] = 5;
    r[47] = '4';
    // The two texts that cannot be converted lie far apart, so log lines out of record order would
    // show up.
    std::memcpy(r + 50, i == 50001 || i == 7 ? "  x100" : "   100", 6);
  }
  ConvertRecords(layout, bytes);
  for (int i = 1; i < kCount; ++i)
    ASSERT_EQ(
        std::string(bytes.begin() + i * layout.recordSize + 50, bytes.begin() + i * layout.recordSize + 56),
        i == 50001 || i == 7 ? "  x100" : "    51")
        << i;
  // ConvertRecords logs nothing of its own here, so exactly the two complaints are expected.
  ASSERT_EQ(log.size(), 2u);
  // rfind from position 0 only tests whether the line begins with the text.
  EXPECT_EQ(log[0].rfind("    Satz 7,", 0), 0u);
  EXPECT_EQ(log[1].rfind("    Satz 50001,", 0), 0u);
  std::memcpy(bytes.data() + 40000 * layout.recordSize + 50, "999999", 6);
  // Kind 1 makes the real at 127 an amount. One bad value in the middle of the file has to fail
  // the whole conversion.
  bytes[40000 * layout.recordSize + 27] = 1;
  // The exponent byte 250 with an empty mantissa stands for 2^(250 - 129) = 2^121.
  const uint8_t huge[6] = {250, 0, 0, 0, 0, 0};
  std::memcpy(bytes.data() + 40000 * layout.recordSize + 127, huge, 6);
  EXPECT_THROW(ConvertRecords(layout, bytes), AreaFailure);
}

// A file read, converted and written in stretches (1 MiB each) comes out
// whole with its log lines in record order; an amount that fails in a later
// stretch fails the area, and the part already written is not left behind.
TEST_F(ConversionTest, AFileOfSeveralStretchesIsConvertedWholeOrStagesNothing) {
  const RecordFileLayout& layout = RecordLayout("Artikel");
  constexpr int kCount = 100100;  // 17.2 MB
  const auto at = [&](int record) { return static_cast<std::size_t>(record) * layout.recordSize; };
  std::vector<uint8_t> bytes(at(kCount), 0);
  const int32_t length = layout.recordSize;
  std::memcpy(bytes.data() + 12, &length, 4);
  for (int i = 1; i < kCount; ++i) {
    uint8_t* r = bytes.data() + at(i);
    r[27] = 5;
    r[47] = '4';
    std::memcpy(r + 50, i == 100001 || i == 7 ? "  x100" : "   100", 6);
  }
  // The same data runs first as it is and then with one bad amount, so that amount alone explains
  // the different outcome.
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    SetUp();
    log.clear();
    std::vector<uint8_t> old = bytes;
    if (failing) {
      // Only 49 records follow this one, so earlier stretches are already written when the amount
      // fails.
      old[at(100050) + 27] = 1;
      const uint8_t huge[6] = {250, 0, 0, 0, 0, 0};  // 2^121: no euro value
      std::memcpy(old.data() + at(100050) + 127, huge, 6);
    }
    Write("material.dat", old);
    answers = {true};
    ConvertRecordArea(layout, Path("material.dat"));
    // The source file is read only, whether the conversion succeeds or fails.
    EXPECT_EQ(Read("material.dat"), old);
    if (failing) {
      EXPECT_TRUE(conversionState().conversionErrorFlag);
      EXPECT_TRUE(conversionState().staged.empty());
      // The new name could be staged in either spelling, so both are looked for.
      for (const char* name : {"material.eat", "material.EAT"})
        EXPECT_FALSE(plat::FileExists(StagingPathFor(Path(name))));
      // Nothing was staged, so the checks on the new file below do not apply.
      continue;
    }
    ASSERT_EQ(conversionState().staged.size(), 1u);
    const std::string staged = plat::testkit::ReadFileBytes(conversionState().staged[0].staging);
    ASSERT_EQ(staged.size(), old.size());
    const std::vector<uint8_t> header(old.begin(), old.begin() + layout.recordSize),
        stagedHeader(staged.begin(), staged.begin() + layout.recordSize);
    EXPECT_EQ(StampLeftOut(stagedHeader), StampLeftOut(header));
    EXPECT_TRUE(StampRenewed(stagedHeader, header));
    for (int i = 1; i < kCount; ++i)
      ASSERT_EQ(staged.substr(at(i) + 50, 6), i == 100001 || i == 7 ? "  x100" : "    51") << i;
    // The first two lines are the complaints. More may follow, as the area reports its own result
    // as well.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("    Satz 7,", 0), 0u);
    EXPECT_EQ(log[1].rfind("    Satz 100001,", 0), 0u);
  }
}

TEST_F(ConversionTest, InvoicesKeepTheirDmAmountForAFurtherRun) {
  // The byte at 555 tells which way an invoice goes. At 0 the DM amount is kept at 556 and the one
  // at 102 converted; at 1 the kept amount is put back.
  const RecordFileLayout& layout = RecordLayout("Zahlungsverkehr-Rechnungen");
  std::vector<uint8_t> bytes = NoiseFile(layout, 3, 5);
  const std::size_t a = layout.recordSize, b = 2 * layout.recordSize;
  for (std::size_t base : {a, b}) {
    PutReal(bytes, base + 102, "100");
    PutReal(bytes, base + 114, "200");
    PutReal(bytes, base + 120, "0.01");
  }
  bytes[a + 555] = 0;
  bytes[b + 555] = 1;
  PutReal(bytes, b + 556, "300");
  ConvertRecords(layout, bytes);
  EXPECT_EQ(bytes[a + 555], 1);
  EXPECT_EQ(RealText(bytes, a + 556), "100");
  EXPECT_EQ(RealText(bytes, a + 102), "51.13");
  // The mark is cleared when the DM amount goes back, so a further run would treat this record
  // like the first one: 300 is kept and converted.
  EXPECT_EQ(bytes[b + 555], 0);
  EXPECT_EQ(RealText(bytes, b + 102), "300");  // taken back unconverted
  for (std::size_t base : {a, b}) {
    EXPECT_EQ(RealText(bytes, base + 114), "102.26");
    // 0.01 DM is 0.0051 EUR and rounds up to 0.01, so the smallest amount does not vanish.
    EXPECT_EQ(RealText(bytes, base + 120), "0.01");
  }
}

TEST_F(ConversionTest, AFileThatDoesNotFitItsLayoutFailsItsAreaAndStagesNothing) {
  const RecordFileLayout& layout = RecordLayout("Kassenbuch");
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  std::vector<uint8_t> torn = NoiseFile(layout, 3, 1);
  // Three records of 126 bytes make 378; with 373 left the size is no multiple of the record
  // length.
  torn.resize(torn.size() - 5);
  std::vector<uint8_t> otherLength = NoiseFile(layout, 3, 1);
  // Changes the low byte of the length from 126 to 125. The file size still fits, so only the
  // check of the header can notice it.
  otherLength[12] = 125;
  const std::vector<Case> cases = {{"torn", torn, "kein Vielfaches der Satzlaenge 126"},
                                   {"header", otherLength, "Kopfsatz nennt Satzlaenge 125 statt 126"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases use the same file name and run in one test, so state, log and questions start
    // afresh.
    SetUp();
    log.clear();
    questions.clear();
    Write("einausbu.dat", c.bytes);
    answers = {true};  // go on with the other areas
    ConvertRecordArea(layout, Path("einausbu.dat"));
    EXPECT_TRUE(conversionState().conversionErrorFlag);
    EXPECT_TRUE(LogHas("!!! Konnte Kassenbuch nicht umstellen!"));
    EXPECT_TRUE(LogHas(c.reason));
    // A failed area asks exactly once whether to go on, and names itself in the question.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("\"Kassenbuch\""), std::string::npos);
    EXPECT_TRUE(conversionState().staged.empty());
    EXPECT_FALSE(plat::FileExists(StagingPathFor(Path("einausbu.eat"))));
    EXPECT_EQ(Read("einausbu.dat"), c.bytes);
  }
}

TEST_F(ConversionTest, ANoAfterAFailureStopsTheConversion) {
  std::vector<uint8_t> bytes(100);
  Write("lohn.dat", bytes);
  answers = {false};
  // Answering no leaves by an exception, so the areas that would follow are not reached.
  EXPECT_THROW(ConvertFixedCount("Parameter-Lohnfaktoren", Path("lohn.dat"), 2), ConversionStopped);
  // The error flag is set before the exception leaves, so whoever catches it can still see that an
  // area failed.
  EXPECT_TRUE(conversionState().conversionErrorFlag);
}

TEST_F(ConversionTest, AMissingFileLogsOnlyAnEmptyLine) {
  ConvertRecordArea(RecordLayout("Geraete"), Path("geraet.dat"));
  // A file that does not exist is no failure: no question, no flag, just the empty line.
  EXPECT_EQ(log, std::vector<ShortStr>{""});
  EXPECT_FALSE(conversionState().conversionErrorFlag);
}

TEST_F(ConversionTest, AHeaderOnlyFileGivesTheSameHeaderUnderTheNewNameInAnyExistingSpelling) {
  const RecordFileLayout& layout = RecordLayout("Geraete");
  const std::vector<uint8_t> header = NoiseFile(layout, 1, 9);
  // The file is stored in capitals but asked for in small letters, so it has to be found
  // regardless of case.
  Write("GERAET.DAT", header);
  Write("Geraet.EAT", {1, 2, 3});  // an existing new file of another spelling
  ConvertRecordArea(layout, Path("geraet.dat"));
  EXPECT_TRUE(LogHas("Geraete umgestellt!"));
  ASSERT_EQ(conversionState().staged.size(), 1u);
  // The target takes the spelling already on disk. A second spelling would leave two files side by
  // side where case matters.
  EXPECT_EQ(conversionState().staged[0].target, Path("Geraet.EAT"));
  EXPECT_EQ(StampLeftOut(Staged("Geraet.EAT")), StampLeftOut(header));
  EXPECT_TRUE(StampRenewed(Staged("Geraet.EAT"), header));
}

// Deletes record `slot` of a file image as the engine does: its status
// word links it into the chain of deleted slots of the header.
void DeleteSlot(std::vector<uint8_t>& bytes, int recordSize, int32_t slot) {
  // head[0] is the first deleted slot, head[1] their number.
  int32_t head[2];
  std::memcpy(head, bytes.data(), 8);
  // The slot takes over the old head and becomes the new one. Deleting 1 and then 3 gives slot 1
  // the status -1, slot 3 the status 1, and the header 3 and 2.
  std::memcpy(bytes.data() + static_cast<std::size_t>(slot) * recordSize, &head[0], 4);
  head[0] = slot;
  head[1] += 1;
  std::memcpy(bytes.data(), head, 8);
}

TEST_F(ConversionTest, DeletedRecordsOfAFileSetAreCopiedAsTheyAre) {
  const RecordFileLayout& layout = RecordLayout("Geraete");
  std::vector<uint8_t> bytes = NoiseFile(layout, 4, 4);
  // The deleted records get a convertible amount too, so converting one by mistake would change
  // its bytes.
  for (int i = 1; i < 4; ++i) PutReal(bytes, static_cast<std::size_t>(i) * layout.recordSize + 94, "10");
  DeleteSlot(bytes, layout.recordSize, 1);
  DeleteSlot(bytes, layout.recordSize, 3);
  std::vector<uint8_t> before = bytes;
  ConvertRecords(layout, bytes);
  const auto at = static_cast<std::size_t>(layout.recordSize);
  EXPECT_TRUE(std::equal(bytes.begin() + at, bytes.begin() + 2 * at, before.begin() + at));
  // Slot 3 runs to the end of the file, and slot 2 between the two deleted ones is the only live
  // record.
  EXPECT_TRUE(std::equal(bytes.begin() + 3 * at, bytes.end(), before.begin() + 3 * at));
  EXPECT_EQ(RealText(bytes, 2 * at + 94), "5.11");  // the live one converted
}

// A status word that is neither 0 (live) nor a slot of the chain of deleted
// slots is damage: the record may be reached by the index, so it is never
// passed over as deleted; nor is a chain that cannot be right. The area
// fails naming the file and the record, and stages nothing.
TEST_F(ConversionTest, AStatusWordNeitherLiveNorOnTheChainOfDeletedSlotsFailsItsArea) {
  const RecordFileLayout& layout = RecordLayout("Geraete");
  const int size = layout.recordSize;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* logged;
  };
  auto put = [](std::vector<uint8_t>& b, std::size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
  // The stray bit sits in the second byte of the status word, so it reads 256. Among the chain
  // cases, slot 2 links to live record 3, the header counts 2 slots for a chain of one, or it
  // starts at 9 in a file of 5 records. In the last case slot 1 carries the end mark -1 while the
  // chain holds only slot 2.
  const std::vector<Case> cases = {
      {"one bit in a live record", [&](auto& b) { b[3 * size + 1] ^= 1; },
       "geraet.dat, Satz 3: Statuswort 256"},
      {"a deleted one's link into a live one", [&](auto& b) { DeleteSlot(b, size, 2), put(b, 2 * size, 3); },
       "Kette"},
      {"a chain longer than its slots", [&](auto& b) { DeleteSlot(b, size, 2), put(b, 4, 2); }, "Kette"},
      {"a chain head outside the file", [&](auto& b) { put(b, 0, 9), put(b, 4, 1); }, "Kette"},
      {"a deleted one beside a chain that misses it",
       [&](auto& b) { DeleteSlot(b, size, 2), put(b, size, -1); }, "Satz 1: Statuswort -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    ResetConversionState();
    // The reset also drops the hooks, so the log and the answer are connected again before the
    // conversion runs.
    conversionState().hooks.printLine = [this](const ShortStr& line) { log.push_back(line); };
    conversionState().hooks.askYesNo = [](const ShortStr&) { return true; };
    std::vector<uint8_t> bytes = NoiseFile(layout, 5, 7);
    // Valid amounts everywhere, so only the damage done next can make the area fail.
    for (int i = 1; i < 5; ++i) PutReal(bytes, static_cast<std::size_t>(i) * size + 94, "10");
    c.damage(bytes);
    Write("geraet.dat", bytes);
    ConvertRecordArea(layout, Path("geraet.dat"));
    EXPECT_TRUE(LogHas("!!! Konnte Geraete nicht umstellen!"));
    EXPECT_TRUE(LogHas(c.logged));
    EXPECT_TRUE(conversionState().conversionErrorFlag);
    EXPECT_TRUE(conversionState().staged.empty());
    EXPECT_FALSE(plat::FileExists(StagingPathFor(Path("geraet.eat"))));
  }
}

TEST_F(ConversionTest, AnAmountWithoutAEuroValueFailsItsArea) {
  const RecordFileLayout& layout = RecordLayout("Geraete");
  std::vector<uint8_t> bytes = NoiseFile(layout, 2, 4);
  const uint8_t huge[6] = {250, 0, 0, 0, 0, 0};  // 2^121
  std::memcpy(bytes.data() + layout.recordSize + 94, huge, 6);
  // ConvertRecords itself just throws. The log line, the question and the error flag belong to
  // ConvertRecordArea, which is not used here.
  EXPECT_THROW(ConvertRecords(layout, bytes), AreaFailure);
}

}  // namespace
}  // namespace euroconv
