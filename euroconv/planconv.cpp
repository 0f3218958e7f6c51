/*
 * Converts files that are one fixed-size record each, and rechecks converted site bookings. A
 * converter insists on the exact file size, converts six-byte reals at fixed offsets in memory and
 * hands the result to staging. RunArea wraps each such file and turns a failure into log lines;
 * EachFile adds the search and the progress window. Old planning layouts are upgraded before their
 * amounts are converted. CheckSiteBookings stands apart: it replaces Buch.eat itself through an
 * atomic writer.
 */
#include "euroconv/planconv.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "euroconv/convutil.h"
#include "euroconv/euroamount.h"
#include "euroconv/recordconv.h"
#include "euroconv/staging.h"
#include "foundation/isam.h"
#include "foundation/shortstr.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/safefile.h"

namespace euroconv {

using foundation::Decimal;
using foundation::Real48;

namespace {

std::vector<int> Every(int first, int step, int count) {
  std::vector<int> offsets;
  for (int k = 0; k < count; ++k) offsets.push_back(first + step * k);
  return offsets;
}

void Append(std::vector<int>& to, const std::vector<int>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

void CopyReal(std::vector<uint8_t>& to, int at, const std::vector<uint8_t>& from, int from_at) {
  std::memcpy(to.data() + at, from.data() + from_at, 6);
}

std::vector<uint8_t> ReadSingleRecord(const std::string& path, int size) {
  std::vector<uint8_t> bytes = ReadOldFile(path);
  // The offset tables rely on this exact size; with a shorter file the conversions would reach
  // past the end of the vector.
  if (bytes.size() != static_cast<std::size_t>(size))
    throw AreaFailure("Dateigroesse " + std::to_string(bytes.size()) + " statt " + std::to_string(size));
  return bytes;
}

std::string InDirectory(const std::string& directory, const std::string& name) {
  return plat::WithTrailingSlash(plat::ResolvePath(directory)) + name;
}

std::string NewPath(const std::string& directory, const std::string& name) {
  return InDirectory(directory, NewFileName(name));
}

bool Exists(const std::string& path) {
  return plat::FileExists(plat::ResolvePath(path));
}

// The files of a search, each converted as its own area under the progress
// window's caption.
template <typename F>
void EachFile(const std::string& directory, const std::string& pattern, const ShortStr& caption,
              const ShortStr& logArea, const ShortStr& reportArea, F convert) {
  const std::vector<std::string> names = FindFiles(directory, pattern);
  WindowOpen(caption);
  try {
    for (const std::string& name : names) {
      ShowProgressLine(name);
      const ShortStr suffix = " \"" + name + "\"";
      // RunArea logs a failed file and returns, so the next one still gets its turn. When the run
      // is to stop it throws ConversionStopped, and the catch below closes the window first.
      RunArea(logArea + suffix, reportArea + suffix, [&] {
        convert(name);
        return true;
      });
    }
  } catch (...) {
    WindowClose();
    throw;
  }
  WindowClose();
}

}  // namespace

std::vector<uint8_t> PlanningConstantsFromOldLayout(const std::vector<uint8_t>& old) {
  std::vector<uint8_t> record(kPlanningConstantsSize, 0);
  // Pairs are {to, from}: the real at old offset 30 lands at 0, the one at old 0 lands at 24. The
  // bytes at old 24 to 29 and 36 to 41 are not taken over.
  static constexpr std::pair<int, int> kMoves[] = {{0, 30}, {6, 42},  {12, 48}, {18, 54}, {24, 0},
                                                   {30, 6}, {36, 12}, {42, 18}, {48, 60}};
  for (const auto& [to, from] : kMoves) CopyReal(record, to, old, from);
  // Needs the moves done first: bytes 24 to 83 are doubled to 84 to 143, directly behind them, so
  // the ranges do not overlap.
  std::memcpy(record.data() + 84, record.data() + 24, 60);
  return record;
}

void ConvertPlanningConstants(const std::string& directory) {
  const std::string old = InDirectory(directory, "STUNDEN.DAT");
  const std::string current = InDirectory(directory, "STUNDEN2.DAT");
  if (!Exists(old) && !Exists(current)) return;
  const ShortStr area = "Unternehmensplanungs-Konstanten";
  RunArea(area, area, [&] {
    std::vector<uint8_t> record;
    // STUNDEN2.DAT wins when both exist; STUNDEN.DAT is then neither read nor marked obsolete.
    if (Exists(current)) {
      record = ReadSingleRecord(current, kPlanningConstantsSize);
    } else {
      // Taken over into the new layout in memory; STUNDEN2.DAT is staged
      // and STUNDEN.DAT goes only with the commit.
      record = PlanningConstantsFromOldLayout(ReadSingleRecord(old, kOldPlanningConstantsSize));
      StageNewFile(current, record);
      conversionState().obsolete.push_back(plat::ResolvePath(old));
    }
    // Comes after the staging of STUNDEN2.DAT, which is to hold the unconverted value. In a record
    // made from STUNDEN.DAT this real came from old offset 48.
    ConvertRealAt(record.data(), 12);
    StageNewFile(InDirectory(directory, "STUNDEN2.eat"), record);
    return true;
  });
}

void UpgradePlanningCalculation(std::vector<uint8_t>& r) {
  constexpr int kLayout = 1016;
  if (r[kLayout] > 2) throw AreaFailure("unbekanntes Layout " + std::to_string(r[kLayout]));
  // A record of layout 0 passes through both steps, since this one ends by setting the number the
  // next one tests.
  if (r[kLayout] == 0) {
    for (int k = 0; k < 10; ++k) {
      const int item = 652 + 26 * k;
      if (!RealAt(r.data(), item + 14).isZero() || !RealAt(r.data(), item + 20).isZero()) {
        r[996 + 2 * k] = 1;
        r[997 + 2 * k] = 0;
      }
    }
    r[kLayout] = 1;
  }
  if (r[kLayout] == 1) {
    const std::vector<uint8_t> before = r;
    for (int k = 0; k < 4; ++k) CopyReal(r, 1023 + 6 * k, before, 6 * k);
    CopyReal(r, 1047, before, 1017);
    // Runs after the five copies above so that they are doubled too: 1023 to 1082 goes to 1083 to
    // 1142.
    std::memcpy(r.data() + 1083, r.data() + 1023, 60);
    for (int k = 0; k < 10; ++k) {
      const int item = 168 + 37 * k;
      // An item with 2 at +19 and 3000 at +25 gets 2 * 3000 * 12 = 72000 at +31, replacing what
      // stood there.
      const Decimal yearly =
          Decimal::Of(RealAt(r.data(), item + 19)) * Decimal::Of(RealAt(r.data(), item + 25)) * Decimal(12);
      const Decimal whole = RoundWhole(yearly);
      // Leaves the layout byte at 1 with earlier items already rewritten, so the record must be
      // dropped; ConvertPlanningCalculations does so by not reaching StageNewFile.
      if (whole.overflow()) throw AreaFailure("Jahreswert nicht darstellbar");
      PutRealAt(r.data(), item + 31, Real48(whole.stored()));
    }
    r[kLayout] = 2;
  }
}

namespace {

const std::vector<int>& PlanningCalculationFields() {
  static const std::vector<int> fields = [] {
    // The braces make one element, the offset 48, not 48 elements. No offset may appear twice in
    // the list, or its amount would be converted twice.
    std::vector<int> f{48};
    for (int k = 0; k < 10; ++k) Append(f, {193 + 37 * k, 199 + 37 * k});
    Append(f, Every(544, 6, 16));
    f.push_back(646);
    for (int k = 0; k < 10; ++k) Append(f, {666 + 26 * k, 672 + 26 * k});
    Append(f, Every(912, 6, 13));
    return f;
  }();
  return fields;
}

}  // namespace

void ConvertPlanningCalculationRecord(std::vector<uint8_t>& r) {
  // Must come first: the upgrade works out the yearly amounts in DM from the reals at 193 + 37 * k
  // and stores them at 199 + 37 * k, and both are converted below.
  UpgradePlanningCalculation(r);
  // Both bytes must be zero: 0, 0 becomes 12, 0, while 0, 1 stays as it is.
  if (r[1155] == 0 && r[1156] == 0) r[1155] = 12;
  for (int offset : PlanningCalculationFields()) ConvertRealAt(r.data(), offset);
}

void ConvertPlanningCalculations(const std::string& directory) {
  EachFile(directory, "*.svs", "Unternehmensplanung", "Unternehmensplanungs-Kalkulation",
           "Unternehmensplanungs-Kalkulation", [&](const std::string& name) {
             std::vector<uint8_t> record =
                 ReadSingleRecord(InDirectory(directory, name), kPlanningCalculationSize);
             ConvertPlanningCalculationRecord(record);
             StageNewFile(NewPath(directory, name), record);
           });
}

const ObjectFileLayout& ObjectLayout(ObjectFile kind) {
  // Rows stand in the order of ObjectFile, whose value is the index below, so a new kind needs its
  // row at the matching place. The offsets are worked out once, on the first call.
  static const ObjectFileLayout layouts[] = {
      {"*.bau", "Bautraeger-Objektdaten", "Bautr\x84ger-Objektdaten", "Bautr\x84ger-Objekte", 10462,
       [] {
         std::vector<int> f{372,  378,  1026, 757,  763,  769,  781,  1032,
                            1038, 2436, 2442, 2454, 2460, 2466, 2642, 3758};
         for (int k = 0; k < 30; ++k) Append(f, {1101 + 45 * k, 1107 + 45 * k});
         for (int k = 0; k < 5; ++k) Append(f, {2494 + 34 * k, 2500 + 34 * k});
         for (int k = 0; k < 25; ++k) Append(f, {3796 + 50 * k, 3802 + 50 * k});
         for (int k = 0; k < 51; ++k) Append(f, {5032 + 36 * k, 5044 + 36 * k});
         for (int k = 0; k < 25; ++k) Append(f, {7518 + 50 * k, 7524 + 50 * k});
         return f;
       }()},
      {"*.kae", "Bautraeger-Kaeufer", "Bautr\x84ger-K\x84ufer", "Bautr\x84ger-K\x84ufer", 5036,
       [] {
         std::vector<int> f{152, 158, 164, 170, 176};
         for (int k = 0; k < 15; ++k) Append(f, {1210 + 58 * k, 1218 + 58 * k});
         return f;
       }()},
      {"*.han", "Bautraeger-Handwerker", "Bautr\x84ger-Handwerker", "Bautr\x84ger-Handwerker", 5595,
       [] {
         std::vector<int> f{616, 622, 628};
         Append(f, Every(671, 43, 15));
         Append(f, {1279, 1285, 1291, 1735, 1741, 1747});
         Append(f, Every(1774, 27, 10));
         Append(f, Every(2029, 14, 10));
         Append(f, {2163, 2169});
         for (int k = 0; k < 10; ++k) Append(f, {2177 + 8 * k, 2257 + 8 * k});
         Append(f, {2335, 2341});
         return f;
       }()},
  };
  return layouts[static_cast<int>(kind)];
}

void ConvertObjectFiles(ObjectFile kind, const std::string& directory) {
  const ObjectFileLayout& layout = ObjectLayout(kind);
  EachFile(directory, layout.pattern, layout.caption, layout.logArea, layout.reportArea,
           [&](const std::string& name) {
             std::vector<uint8_t> record = ReadSingleRecord(InDirectory(directory, name), layout.recordSize);
             ConvertRealsAt(record.data(), layout.offsets);
             StageNewFile(NewPath(directory, name), record);
           });
}

int CheckSiteBookings(const std::string& siteDirectory) {
  constexpr int kSize = 64;
  const std::string path = InDirectory(siteDirectory, "Buch.eat");
  if (!Exists(path)) return 0;
  plat::WholeFile file = plat::ReadWholeFile(plat::ResolvePath(path), INT64_MAX);
  if (!file.ok() || file.bytes.size() % kSize != 0) return -1;
  std::vector<uint8_t>& bytes = file.bytes;
  const std::size_t count = bytes.size() / kSize;
  // Split because \x takes in all hex digits that follow: joined, the f and e of the word would be
  // read as part of the escape.
  MeterOpen(
      "pr\x81"
      "fe....");
  MeterTotal(static_cast<int32_t>(count));
  int corrected = 0;
  try {
    for (std::size_t i = 1; i < count; ++i) {
      uint8_t* r = bytes.data() + i * kSize;
      MeterPosition(static_cast<int32_t>(i));
      if (!((r[4] == 1 || r[4] == 6) && r[63] == 255)) continue;
      const Real48 share = RealAt(r, 57), amount = RealAt(r, 22);
      if (share.isZero() || amount.isZero()) continue;
      // The share in whole percent of the amount: share / amount to the cent.
      const Decimal percent =
          foundation::RoundedCents({Decimal::Of(share)}, {Decimal::Of(amount)}) * Decimal(100);
      // Exactly 29 is left alone. Take 1000 DM with a share of 160: the amount became 511.29 but
      // the share stayed, and 160 / 511.29 rounds to 0.31, so 31 is over the limit. Converted to
      // 81.81 it gives 16, and a later run skips it.
      if (percent.overflow() || (percent - Decimal(29)).sign() <= 0) continue;
      const std::array<uint8_t, 6> before = share.bytes();
      ConvertRealAt(r, 57);
      if (std::memcmp(before.data(), r + 57, 6) != 0) ++corrected;
    }
  } catch (const std::exception&) {
    MeterClose();
    // The corrections so far were made in memory, so Buch.eat is still as it was.
    return -1;
  }
  MeterClose();
  if (corrected == 0) return 0;
  // Put in place of the set, the corrected file is a new set: no journal
  // written for the set before fits it.
  foundation::IsamStampNewSet(bytes.data(), kSize);
  plat::AtomicFileWriter writer(plat::ResolvePath(path));
  if (!writer.Open() || !writer.Append(bytes.data(), bytes.size()) || !writer.Commit()) return -1;
  return corrected;
}

}  // namespace euroconv
