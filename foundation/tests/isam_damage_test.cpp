// Hostile and damaged files: the engine reports its codes and never crashes,
// never loops without end and never writes into a set it found damaged.

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/isamrebuild.h"
#include "foundation/tests/isamstations.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using isamtest::IsamTest;
using isamtest::Key1;
using isamtest::Key2;
using isamtest::KeyOf;
using isamtest::MakeRecord;
using isamtest::TestRecord;
using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

constexpr int64_t kRow = 3174;       // the test set's index row: 1680 + 1494
constexpr int64_t kKey2Area = 1680;  // key 2's area in each row

void Patch32(const std::string& path, int64_t offset, int32_t value) {
  std::string bytes = ReadFileBytes(path);
  std::memcpy(bytes.data() + offset, &value, 4);
  WriteFileBytes(path, bytes);
}
int32_t Read32(const std::string& path, int64_t offset) {
  int32_t v = 0;
  std::memcpy(&v, ReadFileBytes(path).data() + offset, 4);
  return v;
}

class IsamDamage : public IsamTest {
 protected:
  // A closed set of `count` records with both keys.
  void Build(int count) {
    IsamFileBlock* fb = CreateOpen(Set());
    isam::WriteLock(fb);
    for (int id = 1; id <= count; ++id) {
      TestRecord r = MakeRecord(id);
      const IsamRef ref = isam::AddRecord(fb, r);
      isam::AddKey(fb, 1, ref, KeyOf(r, 1));
      isam::AddKey(fb, 2, ref, KeyOf(r, 2));
    }
    isam::Unlock(fb);
    isam::CloseSet(fb);
    ASSERT_TRUE(IsamOK()) << IsamError();
  }
  std::string Dat() const { return Set() + ".DAT"; }
  std::string Ix() const { return Set() + ".IX"; }

  // Where the first leaf of key 2 with at least four items and the given
  // bits in its count stands in the index's bytes (0: none).
  static int64_t Key2Leaf(const std::string& bytes, uint16_t bits) {
    for (int64_t page = 1; (page + 1) * kRow <= static_cast<int64_t>(bytes.size()); ++page) {
      const int64_t at = page * kRow + kKey2Area;
      uint16_t count = 0;
      int32_t left = 0;
      std::memcpy(&count, bytes.data() + at, 2);
      std::memcpy(&left, bytes.data() + at + 2, 4);
      if (left == 0 && count >= 4 && (count & bits) == bits) return at;
    }
    return 0;
  }

  // Swaps the second and third item of a leaf of key 2 on disk.
  void SwapTwoItemsOfAKey2Leaf() {
    constexpr int64_t kStride = (kRow - kKey2Area - 6) / 62;
    std::string bytes = ReadFileBytes(Ix());
    const int64_t leaf = Key2Leaf(bytes, 0);
    ASSERT_NE(leaf, 0);
    std::swap_ranges(bytes.begin() + leaf + 6 + kStride, bytes.begin() + leaf + 6 + 2 * kStride,
                     bytes.begin() + leaf + 6 + 2 * kStride);
    WriteFileBytes(Ix(), bytes);
  }

  // Clears bit 1 of the item count of a key 2 leaf on disk (a count of 6
  // reads 4): the page stays in order, its last two items unseen.
  void LowerAKey2LeafCountByTwo() {
    std::string bytes = ReadFileBytes(Ix());
    const int64_t leaf = Key2Leaf(bytes, 2);
    ASSERT_NE(leaf, 0);
    bytes[static_cast<std::size_t>(leaf)] = static_cast<char>(bytes[static_cast<std::size_t>(leaf)] ^ 2);
    WriteFileBytes(Ix(), bytes);
  }

  // An entry a lowered count hides: its key and the record it names.
  struct Hidden {
    std::string key;
    IsamRef ref = 0;
  };

  // Clears the lowest bit set in the item count of key 1's page `fromLeaf`
  // levels above the leaves, on the way down the middle of the tree of
  // `levels` levels (one bit of the disk): the items behind the new count are
  // unseen. The entry returned is the first of them, or with `below` the
  // first key under its right child (an inner page's item hides a subtree).
  Hidden LowerAKey1Count(int levels, int fromLeaf, bool below) {
    constexpr int64_t kStride = isamtest::kKey1Length + 9;
    std::string bytes = ReadFileBytes(Ix());
    using isamtest::At;
    const auto count = [&](int32_t page) { return static_cast<int>(At<uint16_t>(bytes, page * kRow)); };
    const auto item = [&](int32_t page, int i) { return page * kRow + 6 + i * kStride; };
    const auto child = [&](int32_t page, int pointer) {
      return pointer == 0 ? At<int32_t>(bytes, page * kRow + 2)
                          : At<int32_t>(bytes, item(page, pointer - 1) + 4);
    };
    std::vector<int32_t> way;
    for (int32_t page = At<int32_t>(bytes, 16); page != 0; page = child(page, count(page) / 2))
      way.push_back(page);
    EXPECT_EQ(static_cast<int>(way.size()), levels);
    if (static_cast<int>(way.size()) != levels) return {};
    const int32_t page = way[way.size() - 1 - static_cast<std::size_t>(fromLeaf)];
    const int items = count(page);
    bytes[static_cast<std::size_t>(page * kRow)] ^= static_cast<char>(items & -items);
    int64_t at = item(page, items & (items - 1));
    if (below) {
      for (int32_t p = At<int32_t>(bytes, at + 4); p != 0; p = child(p, 0)) at = item(p, 0);
    }
    WriteFileBytes(Ix(), bytes);
    const auto length =
        static_cast<std::size_t>(static_cast<uint8_t>(bytes[static_cast<std::size_t>(at) + 8]));
    return {bytes.substr(static_cast<std::size_t>(at) + 9, length), At<int32_t>(bytes, at)};
  }

  // The test record's layout, as the program enters its own sets'.
  static void KnowTheLayout(const char* base = "art") {
    RegisterKnownLayout(base, {sizeof(TestRecord), 2, [](const uint8_t* record, int keyNr) {
                                 return IsamRecordKey(ShortStr(isamtest::RecordKey(record, keyNr)));
                               }});
  }

  // Walks key 2 until an error or `limit` steps; the keys returned.
  static int WalkKey2(IsamFileBlock* fb, bool forward, int limit) {
    IsamRef ref = 0;
    ShortStr key;
    int steps = 0;
    do {
      forward ? isam::NextKey(fb, 2, ref, key) : isam::PrevKey(fb, 2, ref, key);
    } while (IsamOK() && ++steps <= limit);
    return steps;
  }
};

TEST_F(IsamDamage, ACycleInTheFreeChainNeverOverwritesALiveRecord) {
  Build(10);
  IsamFileBlock* fb = isam::OpenSet(Set());
  isam::WriteLock(fb);
  isam::DeleteRecord(fb, 5);
  isam::DeleteRecord(fb, 9);
  isam::Unlock(fb);
  isam::CloseSet(fb);
  Patch32(Dat(), 5 * 64, 9);  // 9 -> 5 -> 9 -> ...

  fb = isam::OpenSet(Set());
  isam::WriteLock(fb);
  TestRecord a = MakeRecord(100), b = MakeRecord(200), c = MakeRecord(300);
  EXPECT_EQ(isam::AddRecord(fb, a), 9);
  EXPECT_EQ(isam::AddRecord(fb, b), 5);
  EXPECT_EQ(isam::AddRecord(fb, c), 0);  // the chain leads back to record 9, which is live
  EXPECT_EQ(IsamError(), kIsamFreeChainDamaged);
  TestRecord back;
  isam::GetRecord(fb, 9, back);
  EXPECT_EQ(static_cast<long long>(back.id), 100);
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

TEST_F(IsamDamage, BadFreeChainHeadsAndLinksAreRefused) {
  const struct {
    const char* what;
    int64_t offset;
    int32_t value;
  } cases[] = {
      {"head beyond the slots", 0, 11},
      {"head 0", 0, 0},
      {"a link to itself", 5 * 64, 5},
      {"a link beyond the slots", 5 * 64, 42},
  };
  for (const auto& c : cases) {
    Build(10);
    IsamFileBlock* fb = isam::OpenSet(Set());
    isam::WriteLock(fb);
    isam::DeleteRecord(fb, 5);
    isam::Unlock(fb);
    isam::CloseSet(fb);
    Patch32(Dat(), c.offset, c.value);
    const std::string before = ReadFileBytes(Dat());
    fb = isam::OpenSet(Set());
    isam::WriteLock(fb);
    TestRecord r = MakeRecord(99);
    EXPECT_EQ(isam::AddRecord(fb, r), 0) << c.what;
    EXPECT_EQ(IsamError(), kIsamFreeChainDamaged) << c.what;
    isam::Unlock(fb);
    isam::CloseSet(fb);
    std::string after = ReadFileBytes(Dat());
    after[20] = before[20];  // the update marker was set and cleared again
    EXPECT_EQ(after, before) << c.what;
  }
}

TEST_F(IsamDamage, ChildReferencesOutOfRangeAndCyclesGiveDamage) {
  Build(3000);  // key 1 has inner pages
  const int32_t root = Read32(Ix(), 16);
  ASSERT_GT(root, 0);
  const struct {
    const char* what;
    int32_t child;
  } cases[] = {{"beyond the pages", 99999}, {"negative", -4}, {"back to the root", root}};
  const std::string goodData = ReadFileBytes(Dat());  // without the mark the damage sets
  for (const auto& c : cases) {
    const std::string good = ReadFileBytes(Ix());
    WriteFileBytes(Dat(), goodData);
    Patch32(Ix(), root * kRow + 2, c.child);  // the root's left child
    IsamFileBlock* fb = isam::OpenSet(Set());
    ASSERT_TRUE(IsamOK());
    EXPECT_EQ(isam::FindKey(fb, 1, Key1(1)), 0) << c.what;
    EXPECT_EQ(IsamError(), kIsamDamaged) << c.what;
    IsamRef ref = 0;
    ShortStr key;
    isam::NextKey(fb, 1, ref, key);
    EXPECT_EQ(IsamError(), kIsamDamaged) << c.what;
    // A set found damaged takes no more writes.
    isam::WriteLock(fb);
    isam::AddKey(fb, 2, 1, "NEW");
    EXPECT_EQ(IsamError(), kIsamDamaged) << c.what;
    isam::Unlock(fb);
    isam::CloseSet(fb);
    WriteFileBytes(Ix(), good);
  }
}

TEST_F(IsamDamage, TruncatedPagesAndTooManyItemsAreReported) {
  Build(3000);
  const std::string good = ReadFileBytes(Ix());
  WriteFileBytes(Ix(), good.substr(0, good.size() / 2 + 100));
  IsamFileBlock* fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK());
  IsamRef ref = 0;
  ShortStr key;
  int steps = 0;
  for (isam::NextKey(fb, 2, ref, key); IsamOK() && steps < 10000; isam::NextKey(fb, 2, ref, key)) ++steps;
  EXPECT_EQ(IsamError(), kIsamShortRead);
  isam::CloseSet(fb);

  WriteFileBytes(Ix(), good);
  const int32_t root = Read32(Ix(), 16);
  std::string bytes = good;
  bytes[root * kRow] = 63;  // 63 items in a page of 62
  WriteFileBytes(Ix(), bytes);
  fb = isam::OpenSet(Set());
  isam::FindKey(fb, 1, Key1(5));
  EXPECT_EQ(IsamError(), kIsamDamaged);
  isam::CloseSet(fb);
}

TEST_F(IsamDamage, ACycleInTheFreePagesOfAnIndexIsFound) {
  Build(3000);
  IsamFileBlock* fb = isam::OpenSet(Set());
  isam::WriteLock(fb);
  for (int id = 1; id <= 2500; ++id) isam::DeleteKey(fb, 1, id, Key1(id));  // pages merge and go free
  isam::Unlock(fb);
  isam::CloseSet(fb);
  const int32_t firstFree = Read32(Ix(), 0);
  ASSERT_GT(firstFree, 0);
  Patch32(Ix(), firstFree * kRow, firstFree);  // the chain's head links to itself
  fb = isam::OpenSet(Set());
  isam::WriteLock(fb);
  IsamErrorCode code = kIsamOk;
  for (int id = 1; id <= 2500 && code == kIsamOk; ++id) {
    isam::AddKey(fb, 1, id, Key1(id));
    code = IsamError();
  }
  EXPECT_EQ(code, kIsamDamaged);
  isam::Unlock(fb);
  isam::CloseSet(fb);
}

// Random bytes in the pages of the index: whatever the engine answers, it
// neither crashes nor walks without end.
TEST_F(IsamDamage, RandomlyDamagedIndexesNeverCrash) {
  Build(1500);
  const std::string good = ReadFileBytes(Ix());
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    std::string bytes = good;
    std::uniform_int_distribution<std::size_t> where(kRow, bytes.size() - 1);
    for (int i = 0; i < 1 + round % 40; ++i) bytes[where(rng)] = static_cast<char>(rng());
    WriteFileBytes(Ix(), bytes);
    IsamFileBlock* fb = isam::OpenSet(Set());
    ASSERT_TRUE(IsamOK());
    IsamRef ref = 0;
    ShortStr key;
    for (int k = 1; k <= 2; ++k) {
      int steps = 0;
      for (isam::NextKey(fb, k, ref, key); IsamOK(); isam::NextKey(fb, k, ref, key)) ASSERT_LT(++steps, 5000);
      for (isam::PrevKey(fb, k, ref, key); IsamOK(); isam::PrevKey(fb, k, ref, key))
        ASSERT_LT(++steps, 10000);
    }
    for (int id = 1; id <= 1500; id += 37) isam::FindKey(fb, 1, Key1(id));
    isam::WriteLock(fb);
    for (int id = 1; id <= 1500; id += 11) {
      isam::DeleteKey(fb, 2, id, Key2(id));
      isam::AddKey(fb, 2, id + 5000, Key2(id));
    }
    isam::Unlock(fb);
    isam::CloseSet(fb);
    // Re-create the marker a damaged write left, so the next round opens.
    if (!isam::OpenSet(Set())) {
      EXPECT_EQ(IsamError(), kIsamDamaged);
      isam::WriteUpdateMarker(Set(), false);
    } else {
      IsamFileBlock* again = isam::OpenSet(Set());
      isam::CloseSet(again);
    }
  }
}

// A run of zeroed bytes anywhere in the index: a walk either way ends, with
// the end of the index or the damaged-index error, before it has taken more
// steps than the set has slots.
TEST_F(IsamDamage, WalksOverAZeroedRunOfTheIndexEndWithinTheSlotCount) {
  constexpr int kCount = 303;
  Build(kCount);
  const std::string good = ReadFileBytes(Ix());
  const std::string goodData = ReadFileBytes(Dat());  // without the mark a damaged walk sets
  int damagedWalks = 0;
  for (std::size_t at = kRow; at + 157 <= good.size(); at += 89) {
    std::string bytes = good;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 157, '\0');
    WriteFileBytes(Ix(), bytes);
    WriteFileBytes(Dat(), goodData);
    IsamFileBlock* fb = isam::OpenSet(Set());
    ASSERT_TRUE(IsamOK()) << at;
    for (int k = 1; k <= 2; ++k) {
      for (const bool forward : {true, false}) {
        isam::ClearKey(fb, k);
        IsamRef ref = 0;
        ShortStr key;
        int steps = 0;
        do {
          forward ? isam::NextKey(fb, k, ref, key) : isam::PrevKey(fb, k, ref, key);
        } while (IsamOK() && ++steps <= 4 * kCount);
        ASSERT_LE(steps, kCount) << "zeroed at " << at << ", key " << k;
        const IsamErrorCode end = forward ? kIsamNoNextKey : kIsamNoPrevKey;
        EXPECT_TRUE(IsamError() == end || IsamError() == kIsamDamaged) << IsamError();
        damagedWalks += IsamError() == kIsamDamaged;
      }
    }
    isam::CloseSet(fb);
  }
  EXPECT_GT(damagedWalks, 0);
}

// Two neighbouring items of a leaf swapped on disk: a walk either way ends
// with the damage once it reaches that leaf, however it steps within leaves.
TEST_F(IsamDamage, WalksIntoALeafOutOfOrderEndWithTheDamage) {
  constexpr int kCount = 400;
  Build(kCount);
  SwapTwoItemsOfAKey2Leaf();
  IsamFileBlock* fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK());
  for (const bool forward : {true, false}) {
    isam::ClearKey(fb, 2);
    EXPECT_LT(WalkKey2(fb, forward, 2 * kCount), kCount) << forward;
    EXPECT_EQ(IsamError(), kIsamDamaged) << forward;
  }
  isam::CloseSet(fb);
}

// One bit of a leaf's item count that lowers it by two: the page is in
// order, so only the walk's count against the header's finds it. A walk from
// either end ends with the damage instead of losing two keys without a word.
TEST_F(IsamDamage, AWalkShortOfTheKeysTheHeaderCountsEndsWithTheDamage) {
  constexpr int kCount = 400;
  Build(kCount);
  LowerAKey2LeafCountByTwo();
  IsamFileBlock* fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK());
  for (const bool forward : {true, false}) {
    isam::ClearKey(fb, 2);
    EXPECT_EQ(WalkKey2(fb, forward, 2 * kCount), kCount - 2) << forward;
    EXPECT_EQ(IsamError(), kIsamDamaged) << forward;
  }
  isam::CloseSet(fb);
}

// A walk that finds the damage marks the set on disk: the next open, of this
// station or another, reports it damaged (which offers the repair), and the
// rebuild brings back every record under both keys.
TEST_F(IsamDamage, AWalkThatFindsTheDamageMarksTheSetForItsRepair) {
  constexpr int kCount = 400;
  for (const bool countLowered : {false, true}) {
    SCOPED_TRACE(countLowered ? "a leaf's count lowered by two" : "two items of a leaf swapped");
    Build(kCount);
    countLowered ? LowerAKey2LeafCountByTwo() : SwapTwoItemsOfAKey2Leaf();
    IsamFileBlock* fb = isam::OpenSet(Set());
    IsamFileBlock* other = isam::OpenSet(Set());
    ASSERT_TRUE(IsamOK());
    EXPECT_LT(WalkKey2(fb, true, 2 * kCount), kCount);
    EXPECT_EQ(IsamError(), kIsamDamaged);
    isam::CloseSet(fb);
    isam::CloseSet(other);  // a station that met no damage leaves the mark
    EXPECT_EQ(isam::OpenSet(Set()), nullptr);
    EXPECT_EQ(IsamError(), kIsamDamaged);

    RebuildFileSet(Set(), sizeof(TestRecord), 2, isamtest::TwoKeys(), isamtest::RecordKey, false);
    ASSERT_TRUE(IsamOK()) << IsamError();
    fb = isam::OpenSet(Set());
    ASSERT_TRUE(IsamOK()) << IsamError();
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(isam::UsedKeys(fb, k), kCount) << k;
    isam::ClearKey(fb, 2);
    EXPECT_EQ(WalkKey2(fb, true, 2 * kCount), kCount);
    isam::CloseSet(fb);
  }
}

// The look-ups by key, each asked for `key` of key `keyNr` (with `ref` where
// the key has duplicates): whether it found it.
struct LookUp {
  const char* name;
  std::function<bool(IsamFileBlock*, int keyNr, const std::string& key, IsamRef ref)> finds;
};
const std::vector<LookUp>& LookUps() {
  static const std::vector<LookUp> lookUps = {
      {"FindKey", [](IsamFileBlock* fb, int keyNr, const std::string& key,
                     IsamRef) { return isam::FindKey(fb, keyNr, key) != 0; }},
      {"SearchKey",
       [](IsamFileBlock* fb, int keyNr, const std::string& key, IsamRef) {
         IsamRef found = 0;
         ShortStr k = key;
         isam::SearchKey(fb, keyNr, found, k);
         return found != 0 && k == key;
       }},
      {"SearchKey from just below it",
       [](IsamFileBlock* fb, int keyNr, const std::string& key, IsamRef) {
         IsamRef ref = 0;
         ShortStr k = key;  // a key between it and the one before
         if (!k.empty()) {
           k.back() = static_cast<char>(k.back() - 1);
           k += '\xff';
         }
         isam::SearchKey(fb, keyNr, ref, k);
         return IsamOK() && k == key;
       }},
      {"FindKeyDirection",
       [](IsamFileBlock* fb, int keyNr, const std::string& key, IsamRef ref) {
         IsamRef found = ref;
         ShortStr k = key;
         isam::FindKeyDirection(fb, keyNr, found, k, 1);
         return IsamOK() && found != 0 && k == key;
       }},
      {"KeyExists", [](IsamFileBlock* fb, int keyNr, const std::string& key,
                       IsamRef ref) { return isam::KeyExists(fb, keyNr, key, ref); }},
  };
  return lookUps;
}

// Walks that pass where `key` of key `keyNr` stands, without starting at
// the end they run to (so the count of a whole walk does not judge them):
// whether they returned it.
const std::vector<LookUp>& Walks() {
  static const std::vector<LookUp> walks = {
      {"NextKey from the first key searched",
       [](IsamFileBlock* fb, int keyNr, const std::string& key, IsamRef) {
         IsamRef ref = 0;
         ShortStr k;
         isam::SearchKey(fb, keyNr, ref, k);
         while (IsamOK() && std::string(k) < key) isam::NextKey(fb, keyNr, ref, k);
         return IsamOK() && k == key;
       }},
      {"PrevKey from the last key",
       [](IsamFileBlock* fb, int keyNr, const std::string& key, IsamRef) {
         IsamRef ref = 0;
         ShortStr k;
         isam::ClearKey(fb, keyNr);
         do {
           isam::PrevKey(fb, keyNr, ref, k);
         } while (IsamOK() && std::string(k) > key);
         return IsamOK() && k == key;
       }},
  };
  return walks;
}

// A page's count lowered by one bit of the disk hides the entries behind
// it. A look-up of such a key, by any look-up function, or a walk over its
// place is told as the damage (10010), never as a key that does not exist
// or a list without it: the set is marked, the
// next open refuses it for its repair, and the rebuild brings the key back
// with its record.
TEST_F(IsamDamage, ALookUpOfAKeyALoweredCountHidesIsRefusedAsTheDamage) {
  KnowTheLayout();
  struct Shape {
    const char* what;
    int records, levels, fromLeaf;
    bool below;
  };
  const Shape shapes[] = {
      {"two levels, a leaf", 400, 2, 0, false},
      {"two levels, an item of the root", 400, 2, 1, false},
      {"two levels, a key under an item of the root", 400, 2, 1, true},
      {"three levels, a leaf", 5000, 3, 0, false},
      {"three levels, an item of an inner page", 5000, 3, 1, false},
      {"three levels, a key under an item of an inner page", 5000, 3, 1, true},
      {"three levels, a key under an item of the root", 5000, 3, 2, true},
  };
  for (const Shape& shape : shapes) {
    Build(shape.records);
    const std::string dat = ReadFileBytes(Dat()), ix = ReadFileBytes(Ix());
    std::vector<LookUp> lookUps = LookUps();
    lookUps.insert(lookUps.end(), Walks().begin(), Walks().end());
    for (const LookUp& lookUp : lookUps) {
      SCOPED_TRACE(std::string(shape.what) + ", " + lookUp.name);
      WriteFileBytes(Dat(), dat);
      WriteFileBytes(Ix(), ix);
      const Hidden hidden = LowerAKey1Count(shape.levels, shape.fromLeaf, shape.below);
      ASSERT_FALSE(hidden.key.empty());
      IsamFileBlock* fb = isam::OpenSet(Set());
      ASSERT_NE(fb, nullptr) << IsamError();
      EXPECT_FALSE(lookUp.finds(fb, 1, hidden.key, hidden.ref));
      EXPECT_EQ(IsamError(), kIsamDamaged);
      isam::CloseSet(fb);
      EXPECT_EQ(isam::OpenSet(Set()), nullptr);
      EXPECT_EQ(IsamError(), kIsamDamaged);

      RebuildFileSet(Set(), sizeof(TestRecord), 2, isamtest::TwoKeys(), isamtest::RecordKey, false);
      ASSERT_TRUE(IsamOK()) << IsamError();
      fb = isam::OpenSet(Set());
      ASSERT_NE(fb, nullptr) << IsamError();
      EXPECT_EQ(isam::UsedKeys(fb, 1), shape.records);
      const IsamRef ref = isam::FindKey(fb, 1, hidden.key);
      ASSERT_NE(ref, 0) << IsamError();
      TestRecord r;
      isam::GetRecord(fb, ref, r);
      EXPECT_EQ(KeyOf(r, 1), hidden.key);
      EXPECT_EQ(Key1(r.id), hidden.key);
      isam::CloseSet(fb);
    }
  }
}

// Healthy histories leave stale copies of keys behind the counts of their
// pages (deletes, splits, merges, moves between neighbours, keys changed,
// deleted and added again under another slot, duplicates): none of them is
// taken for a lost key. Every look-up of a key deleted, changed away or
// never there answers "not found", every live key is found, nothing is
// marked.
TEST_F(IsamDamage, StaleCopiesBehindTheCountsOfAHealthyIndexAreNoDamage) {
  struct History {
    const char* what;
    const char* set;
    unsigned seed;
    int records, changes;
  };
  const History histories[] = {
      {"two levels", "art2", 1, 500, 4000},
      {"three levels", "art3", 2, 4000, 12000},
  };
  for (const History& history : histories) {
    SCOPED_TRACE(history.what);
    KnowTheLayout(history.set);
    std::mt19937 random(history.seed);
    IsamFileBlock* fb = CreateOpen(Set(history.set));
    ASSERT_NE(fb, nullptr);
    std::map<IsamRef, TestRecord> live;
    std::set<std::string> keys1, keys2;                  // every key either key was ever given
    std::vector<std::pair<std::string, IsamRef>> gone2;  // key 2 entries taken away
    int nextId = 1;
    const auto text2 = [&]() { return "H" + std::to_string(random() % 300); };
    const auto add = [&](TestRecord r) {
      const IsamRef ref = isam::AddRecord(fb, r);
      isam::AddKey(fb, 1, ref, KeyOf(r, 1));
      isam::AddKey(fb, 2, ref, KeyOf(r, 2));
      live[ref] = r;
      keys1.insert(KeyOf(r, 1));
      keys2.insert(KeyOf(r, 2));
    };
    const auto setKey = [](TestRecord& r, int keyNr, const std::string& k) {
      char* text = keyNr == 1 ? r.key1 : r.key2;
      std::memset(text, 0, 20);
      std::memcpy(text, k.data(), k.size());
    };
    isam::WriteLock(fb);
    for (int i = 0; i < history.records; ++i) add(MakeRecord(nextId++));
    for (int step = 0; step < history.changes; ++step) {
      if (step % 50 == 0) {
        isam::Unlock(fb);
        isam::WriteLock(fb);
      }
      const auto at = std::next(live.begin(), static_cast<std::ptrdiff_t>(random() % live.size()));
      const IsamRef ref = at->first;
      TestRecord& r = at->second;
      switch (random() % 6) {
        case 0:
        case 1:  // deleted
          isam::DeleteKey(fb, 1, ref, KeyOf(r, 1));
          isam::DeleteKey(fb, 2, ref, KeyOf(r, 2));
          gone2.emplace_back(KeyOf(r, 2), ref);
          isam::DeleteRecord(fb, ref);
          live.erase(at);
          break;
        case 2: {  // key 1 changed
          const std::string before = KeyOf(r, 1), after = Key1(nextId++);
          setKey(r, 1, after);
          isam::PutRecord(fb, ref, r);
          isam::DeleteKey(fb, 1, ref, before);
          isam::AddKey(fb, 1, ref, after);
          keys1.insert(after);
          break;
        }
        case 3: {  // key 2 changed
          const std::string before = KeyOf(r, 2), after = text2();
          setKey(r, 2, after);
          isam::PutRecord(fb, ref, r);
          isam::DeleteKey(fb, 2, ref, before);
          isam::AddKey(fb, 2, ref, after);
          gone2.emplace_back(before, ref);
          keys2.insert(after);
          break;
        }
        case 4: {  // deleted and added again: another slot, or the same one taken from the chain
          TestRecord again = r;
          again.version += 1;
          isam::DeleteKey(fb, 1, ref, KeyOf(r, 1));
          isam::DeleteKey(fb, 2, ref, KeyOf(r, 2));
          gone2.emplace_back(KeyOf(r, 2), ref);
          isam::DeleteRecord(fb, ref);
          live.erase(at);
          if (random() % 2 == 0) add(MakeRecord(nextId++));
          add(again);
          break;
        }
        default: {  // added, with a key 2 many others share
          TestRecord fresh = MakeRecord(nextId++);
          setKey(fresh, 2, text2());
          add(fresh);
        }
      }
      ASSERT_TRUE(IsamOK()) << step << ": " << IsamError();
    }
    isam::Unlock(fb);
    const auto lookAll = [&] {
      std::set<std::string> live1;
      std::set<std::pair<std::string, IsamRef>> entries2;
      std::map<std::string, IsamRef> live2;  // a record of each key 2 text
      for (const auto& [ref, r] : live) {
        live1.insert(KeyOf(r, 1));
        live2.emplace(KeyOf(r, 2), ref);
        entries2.emplace(KeyOf(r, 2), ref);
      }
      for (const LookUp& lookUp : LookUps()) {
        SCOPED_TRACE(lookUp.name);
        for (const std::string& k : keys1) {
          EXPECT_EQ(lookUp.finds(fb, 1, k, 0), live1.contains(k)) << k;
          EXPECT_NE(IsamError(), kIsamDamaged) << k;
        }
        for (int id = 0; id < 50; ++id) {  // never there
          EXPECT_FALSE(lookUp.finds(fb, 1, Key1(nextId + id) + "x", 0));
          EXPECT_NE(IsamError(), kIsamDamaged);
        }
        for (const std::string& k : keys2) {
          const auto named = live2.find(k);
          EXPECT_EQ(lookUp.finds(fb, 2, k, named == live2.end() ? 0 : named->second), named != live2.end())
              << k;
          EXPECT_NE(IsamError(), kIsamDamaged) << k;
        }
        for (const auto& [k, ref] : gone2) {  // a key 2 text its record no longer has
          if (lookUp.name == std::string("KeyExists")) {
            EXPECT_EQ(lookUp.finds(fb, 2, k, ref), entries2.contains({k, ref})) << k << " " << ref;
          } else {
            (void)lookUp.finds(fb, 2, k, ref);
          }
          EXPECT_NE(IsamError(), kIsamDamaged) << k << " " << ref;
        }
      }
    };
    // Walks over every page boundary of both keys, each way.
    const auto walkAll = [&] {
      for (int keyNr = 1; keyNr <= 2; ++keyNr) {
        for (const LookUp& walk : Walks()) {
          SCOPED_TRACE(walk.name);
          EXPECT_FALSE(walk.finds(fb, keyNr, keyNr == 1 ? "\xff" : "", 0));
          EXPECT_NE(IsamError(), kIsamDamaged) << keyNr;
        }
      }
    };
    lookAll();
    walkAll();
    isam::CloseSet(fb);
    fb = isam::OpenSet(Set(history.set));
    ASSERT_NE(fb, nullptr) << IsamError();
    lookAll();
    walkAll();
    EXPECT_EQ(isamtest::VerifySet(fb).size(), live.size());
    isam::CloseSet(fb);
    EXPECT_NE(fb = isam::OpenSet(Set(history.set)), nullptr) << IsamError();
    if (fb) isam::CloseSet(fb);
  }
}

// Two stations: the second has the set open when the first walks into the
// damage and marks it. The second's write into the marked set is refused
// with the damage, the mark stays on disk, and the next open offers the
// repair.
TEST_F(IsamDamage, AWriteOfAnotherStationIntoASetMarkedDamagedIsRefusedAndTheMarkStays) {
  constexpr int kCount = 303;
  Build(kCount);
  SwapTwoItemsOfAKey2Leaf();
  const std::string set = Set(), opened = Set("opened");
  plat::testkit::Gate marked;
  const pid_t writer = isamtest::StartStation(2, [&] {
    IsamFileBlock* fb = isam::OpenSet(set);
    if (!fb) return 1;
    plat::testkit::WriteFileBytes(opened, "1");
    marked.wait();
    int refused = 0;
    TestRecord read;
    isam::GetRecord(fb, 1, read);  // the header read again, the own row cleared
    isam::WriteLock(fb);
    if (IsamError() == kIsamDamaged) ++refused;
    isam::PutRecord(fb, 1, MakeRecord(1, 7));
    if (IsamError() == kIsamDamaged) ++refused;
    isam::Unlock(fb);
    isam::CloseSet(fb);
    return refused > 0 ? 0 : 2;
  });
  ASSERT_TRUE(plat::testkit::WaitForChildTo(writer, [&] { return std::filesystem::exists(opened); }));
  const pid_t walker = isamtest::StartStation(3, [&] {
    IsamFileBlock* fb = isam::OpenSet(set);
    if (!fb) return 1;
    const int steps = WalkKey2(fb, true, 2 * kCount);
    const bool damaged = steps < kCount && IsamError() == kIsamDamaged;
    isam::CloseSet(fb);
    return damaged ? 0 : 2;
  });
  EXPECT_EQ(plat::testkit::WaitChild(walker), 0);
  marked.open();
  EXPECT_EQ(plat::testkit::WaitChild(writer), 0);
  EXPECT_EQ(ReadFileBytes(Dat())[offsetof(IsamDataHeader, updateMarker)], kIsamMarkerChanging);
  EXPECT_EQ(isam::OpenSet(Set()), nullptr);
  EXPECT_EQ(IsamError(), kIsamDamaged);
}

// A page found in order is not checked again when it comes back into the
// cache, unless another station has changed the index meanwhile: then it is.
TEST_F(IsamDamage, ALeafFoundInOrderIsCheckedAgainAfterAnotherStationsChange) {
  constexpr int kCount = 3000;  // more leaves than page buffers
  Build(kCount);
  IsamFileBlock* fb = isam::OpenSet(Set());
  EXPECT_EQ(WalkKey2(fb, true, 2 * kCount), kCount);  // every leaf found in order, the first ones gone again
  SwapTwoItemsOfAKey2Leaf();
  IsamFileBlock* other = isam::OpenSet(Set());
  isam::WriteLock(other);
  isam::AddKey(other, 2, kCount + 1, "~");  // behind every key: the damaged leaf stays unread
  isam::Unlock(other);
  ASSERT_TRUE(IsamOK()) << IsamError();
  isam::ClearKey(fb, 2);
  EXPECT_LT(WalkKey2(fb, true, 2 * kCount), kCount);
  EXPECT_EQ(IsamError(), kIsamDamaged);
  isam::CloseSet(other);
  isam::CloseSet(fb);
}

TEST_F(IsamDamage, RandomHeadersNeverCrashTheOpen) {
  Build(50);
  const std::string dat = ReadFileBytes(Dat()), ix = ReadFileBytes(Ix());
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::string d = dat, i = ix;
    for (int n = 0; n < 3; ++n) {
      if (rng() % 2) {
        d[rng() % 21] = static_cast<char>(rng());
      } else {
        i[(rng() % 2 ? 0 : kKey2Area) + rng() % 28] = static_cast<char>(rng());
      }
    }
    WriteFileBytes(Dat(), d);
    WriteFileBytes(Ix(), i);
    IsamFileBlock* fb = isam::OpenSet(Set());
    if (!fb) continue;
    TestRecord r;
    isam::GetRecord(fb, 3, r);
    IsamRef ref = 0;
    ShortStr key;
    int steps = 0;
    for (isam::NextKey(fb, 1, ref, key); IsamOK(); isam::NextKey(fb, 1, ref, key)) ASSERT_LT(++steps, 5000);
    isam::WriteLock(fb);
    TestRecord n = MakeRecord(9999);
    isam::AddRecord(fb, n);
    isam::AddKey(fb, 1, 51, Key1(9999));
    isam::Unlock(fb);
    isam::CloseSet(fb);
    if (fb) isam::StopEngine(), Restart(isam::kRegionLocks);
  }
}

TEST_F(IsamDamage, ARandomNetworkFileIsRenewed) {
  Build(20);
  std::mt19937 rng(3);
  for (int round = 0; round < 50; ++round) {
    std::string dia(rng() % 600, '\0');
    for (char& c : dia) c = static_cast<char>(rng());
    WriteFileBytes(Set() + ".DIA", dia);
    IsamFileBlock* fb = isam::OpenSet(Set());
    ASSERT_TRUE(IsamOK()) << IsamError();
    EXPECT_EQ(isam::FindKey(fb, 1, Key1(7)), 7);
    isam::CloseSet(fb);
  }
}

// An open that knows the set's layout refuses what contradicts it or the
// files themselves as damage (10010), and opens what the engine itself may
// leave: a data file longer than its slots by room taken ahead for appends.
TEST_F(IsamDamage, AnOpenThatKnowsTheLayoutRefusesWhatContradictsIt) {
  Build(100);  // key 1 in more than one page: its root is an inner page
  const std::string dat = ReadFileBytes(Dat()), ix = ReadFileBytes(Ix());
  const IsamLayout layout{sizeof(TestRecord), isamtest::TwoKeys()};
  IsamLayout otherKeyLength = layout;
  otherKeyLength.keys[1].length = 14;
  IsamLayout otherDuplicates = layout;
  otherDuplicates.keys[0].duplicates = 1;
  IsamLayout oneKey = layout;
  oneKey.keys[1] = {};
  struct Case {
    const char* what;
    std::function<void(std::string& dat, std::string& ix)> damage;
    const IsamLayout* layout;
    bool opens;
  };
  const auto set32 = [](std::string& b, int64_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
  const std::vector<Case> cases = {
      {"sound", [](std::string&, std::string&) {}, &layout, true},
      {"room of zeros behind the slots", [](std::string& d, std::string&) { d.append(64 * 1024, '\0'); },
       &layout, true},
      {"more zeros than such room", [](std::string& d, std::string&) { d.append(64 * 1024 + 1, '\0'); },
       &layout, false},
      {"a record's worth of bytes behind the slots",
       [](std::string& d, std::string&) { d.append(sizeof(TestRecord), 'x'); }, &layout, false},
      {"cut inside the last slot", [](std::string& d, std::string&) { d.pop_back(); }, &layout, false},
      {"head names another record length",
       [&](std::string& d, std::string&) {
         set32(d, offsetof(IsamDataHeader, recordLength), sizeof(TestRecord) + 1);
       },
       &layout, false},
      {"head counts a slot more", [&](std::string& d, std::string&) { set32(d, 8, 101); }, &layout, false},
      {"head names a deleted slot past the end", [&](std::string& d, std::string&) { set32(d, 0, 101); },
       &layout, false},
      {"deleted slots counted, none chained", [&](std::string& d, std::string&) { set32(d, 4, 1); }, &layout,
       false},
      {"head names a key more than the layout", [](std::string&, std::string&) {}, &oneKey, false},
      {"another key length", [](std::string&, std::string&) {}, &otherKeyLength, false},
      {"another duplicates flag", [](std::string&, std::string&) {}, &otherDuplicates, false},
      {"page size gives no whole key length", [&](std::string&, std::string& i) { set32(i, 12, 1681); },
       &layout, false},
      {"more than 62 items per page", [](std::string&, std::string& i) { i[26] = 63; }, &layout, false},
      {"54 items per page, another key length", [](std::string&, std::string& i) { i[26] = 54; }, &layout,
       false},
      {"root on a leaf", [&](std::string&, std::string& i) { set32(i, 16, 1); }, &layout, false},
      {"keys counted, no root", [&](std::string&, std::string& i) { set32(i, 16, 0); }, &layout, false},
      {"a key more counted than the root and its leaves hold",
       [&](std::string&, std::string& i) { set32(i, 24, 101); }, &layout, false},
      {"a key fewer counted than the root and its leaves hold",
       [&](std::string&, std::string& i) { set32(i, 24, 99); }, &layout, false},
      {"pages counted beyond the file",
       [&](std::string&, std::string& i) { set32(i, 8, static_cast<int32_t>(i.size() / kRow) + 1); }, &layout,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string d = dat, i = ix;
    c.damage(d, i);
    WriteFileBytes(Dat(), d);
    WriteFileBytes(Ix(), i);
    IsamFileBlock* fb = isam::OpenSet(Set(), {.layout = c.layout});
    if (c.opens) {
      ASSERT_NE(fb, nullptr) << IsamError();
      EXPECT_EQ(isamtest::VerifySet(fb).size(), 100u);
      isam::CloseSet(fb);
    } else {
      EXPECT_EQ(fb, nullptr);
      EXPECT_EQ(IsamError(), kIsamDamaged);
    }
    // Sound files that only another layout refuses open without one.
    if (c.layout != &layout) {
      fb = isam::OpenSet(Set());
      EXPECT_NE(fb, nullptr) << IsamError();
      if (fb) isam::CloseSet(fb);
    }
  }
}

}  // namespace
}  // namespace foundation
