// The rebuild of variable-length records: chains of blocks, each ending in
// the number of the next block. Intact chains come through with their keys;
// broken ones are left out with 10216, and no intact chain is lost.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "foundation/isamrebuild.h"
#include "foundation/tests/isamtesting.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;
namespace fs = std::filesystem;

constexpr int kBlock = 32;  // block length of the test files

// A whole record as the test lays it out: the live word, an id, the text's
// length, key 1 (18 bytes) and the text, which begins in the second block.
std::string WholeRecord(int id, const std::string& text) {
  std::string r(28, '\0');
  std::memcpy(r.data() + 4, &id, 4);
  const auto length = static_cast<uint16_t>(text.size());
  std::memcpy(r.data() + 8, &length, 2);
  const std::string key = "V" + std::to_string(id);
  std::memcpy(r.data() + 10, key.data(), key.size());
  return r + text;
}

// Key 1 is the key field of the head block; key 2 the last 15 characters of
// the text, so it comes from the last block of a chain.
ShortStr ChainKey(const uint8_t* record, int keyNr) {
  if (keyNr == 1) {
    const auto* key = reinterpret_cast<const char*>(record + 10);
    return ShortStr(key, strnlen(key, 18));
  }
  uint16_t length = 0;
  std::memcpy(&length, record + 8, 2);
  const std::size_t take = std::min<std::size_t>(length, 15);
  return ShortStr(reinterpret_cast<const char*>(record + 28 + length - take), take);
}

IsamKeyTable ChainKeys() {
  IsamKeyTable t{};
  t[0] = {18, 0};
  t[1] = {15, 1};
  return t;
}

std::string Text(int length, char first) {
  std::string t(static_cast<std::size_t>(length), ' ');
  for (int i = 0; i < length; ++i) t[static_cast<std::size_t>(i)] = static_cast<char>(first + i % 23);
  return t;
}

// Blocks a record of `length` bytes needs.
int BlocksFor(std::size_t length) {
  return length <= kBlock - 4 ? 1 : 1 + static_cast<int>((length - (kBlock - 4) + kBlock - 9) / (kBlock - 8));
}

// A data file of chained blocks, laid out slot by slot.
class ChainFile {
 public:
  // Puts the record's blocks into the slots `at`, in chain order.
  void place(const std::string& record, const std::vector<IsamRef>& at) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
      std::string block(kBlock, '\0');
      const std::size_t skip = i == 0 ? 0 : 4, room = kBlock - 4 - skip;
      if (offset < record.size())
        block.replace(skip, std::min(room, record.size() - offset), record, offset, room);
      offset += room;
      slots_[at[i]] = block;
      link(at[i], i + 1 < at.size() ? at[i + 1] : 0);
    }
    if (offset < record.size()) ADD_FAILURE() << "the record needs more than " << at.size() << " blocks";
  }
  void link(IsamRef block, int32_t next) { std::memcpy(slots_[block].data() + kBlock - 4, &next, 4); }
  // The file: every slot not placed is a deleted one, on the free chain.
  std::string bytes(int keyCount = 2) const {
    const IsamRef last = slots_.empty() ? 0 : slots_.rbegin()->first;
    std::vector<IsamRef> deleted;
    for (IsamRef ref = 1; ref <= last; ++ref) {
      if (!slots_.count(ref)) deleted.push_back(ref);
    }
    IsamDataHeader header;
    header.firstFree = deleted.empty() ? -1 : deleted.front();
    header.freeCount = static_cast<int32_t>(deleted.size());
    header.slotsUsed = last;
    header.recordLength = kBlock;
    header.keyCount = keyCount;
    std::string file(static_cast<std::size_t>(last + 1) * kBlock, '\0');
    std::memcpy(file.data(), &header, sizeof header);
    for (const auto& [ref, block] : slots_)
      file.replace(static_cast<std::size_t>(ref) * kBlock, kBlock, block);
    for (std::size_t i = 0; i < deleted.size(); ++i) {
      const int32_t next = i + 1 < deleted.size() ? deleted[i + 1] : -1;
      std::string old(kBlock, 'x');  // a deleted slot keeps old bytes, its link among them
      std::memcpy(old.data(), &next, 4);
      file.replace(static_cast<std::size_t>(deleted[i]) * kBlock, kBlock, old);
    }
    return file;
  }

 private:
  std::map<IsamRef, std::string> slots_;
};

struct Chain {
  int id;
  std::string text;
  std::vector<IsamRef> at;
};

class IsamRebuildChainsTest : public isamtest::IsamRebuildTestBase {
 protected:
  std::string Data() const { return Set() + ".DAT"; }

  void Write(const ChainFile& file) {
    fs::remove(Set() + ".IX");
    WriteFileBytes(Data(), file.bytes());
  }
  void RebuildBothPasses() {
    RebuildDataFile(Set(), kBlock, 2, ChainKeys(), true);
    if (IsamOK()) RebuildIndex(Set(), 2, ChainKeys(), false, ChainKey, true);
  }

  // Follows the chain from `head` in the set; the whole record.
  static std::string ReadChain(IsamFileBlock* fb, IsamRef head, std::vector<IsamRef>& blocks) {
    std::string whole;
    blocks.clear();
    for (IsamRef ref = head; ref != 0 && blocks.size() < 5000;) {
      std::string block(kBlock, '\0');
      isam::GetRecord(fb, ref, block.data(), block.size());
      if (!IsamOK()) break;
      whole += block.substr(blocks.empty() ? 0 : 4, blocks.empty() ? kBlock - 4 : kBlock - 8);
      blocks.push_back(ref);
      std::memcpy(&ref, block.data() + kBlock - 4, 4);
    }
    return whole;
  }

  // Every chain is in the rebuilt set, found by both keys, whole, in
  // consecutive blocks; nothing else is.
  void ExpectChains(const std::vector<Chain>& chains) {
    IsamFileBlock* fb = isam::OpenSet(Set());
    ASSERT_TRUE(IsamOK()) << IsamError();
    int32_t blocksExpected = 0;
    for (const Chain& c : chains) {
      const std::string record = WholeRecord(c.id, c.text);
      const IsamRef head = isam::FindKey(fb, 1, "V" + std::to_string(c.id));
      ASSERT_TRUE(IsamOK()) << "chain " << c.id << ": " << IsamError();
      std::vector<IsamRef> blocks;
      const std::string whole = ReadChain(fb, head, blocks);
      EXPECT_EQ(whole.substr(0, record.size()), record) << "chain " << c.id;
      EXPECT_EQ(whole.find_first_not_of('\0', record.size()), std::string::npos) << "chain " << c.id;
      ASSERT_EQ(blocks.size(), static_cast<std::size_t>(BlocksFor(record.size()))) << "chain " << c.id;
      for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i], head + static_cast<IsamRef>(i));
      const ShortStr key2 = ChainKey(reinterpret_cast<const uint8_t*>(record.data()), 2);
      EXPECT_TRUE(isam::KeyExists(fb, 2, key2, head)) << "chain " << c.id << " key 2 " << key2;
      blocksExpected += static_cast<int32_t>(blocks.size());
    }
    EXPECT_EQ(isam::UsedKeys(fb, 1), static_cast<int32_t>(chains.size()));
    EXPECT_EQ(isam::UsedKeys(fb, 2), static_cast<int32_t>(chains.size()));
    EXPECT_EQ(isam::FileLength(fb), blocksExpected + 1);
    isam::CloseSet(fb);
  }
};

// Chains of one block to many, scattered, running backwards, between
// deleted slots; one whose record is as long as a record may be.
std::vector<Chain> IntactChains() {
  std::vector<Chain> chains = {
      {1, "", {7}},                // the head block alone
      {2, Text(24, 'a'), {3, 9}},  // two blocks, exactly full
      {3, Text(96, 'k'), {12, 2, 20, 5, 14}},
      {4, Text(1, 'z'), {8, 1}},
      {5, Text(700, 'A'), {}},
  };
  for (IsamRef ref = 61; ref > 30; --ref) chains[4].at.push_back(ref);  // 31 blocks, backwards
  return chains;
}

TEST_F(IsamRebuildChainsTest, EveryChainIsKeptWholeWithItsKeys) {
  std::vector<Chain> chains = IntactChains();
  Chain longest{6, Text(kIsamMaxVarRecordLength - 28, 'm'), {}};
  for (int i = 0; i < BlocksFor(kIsamMaxVarRecordLength); ++i) longest.at.push_back(100 + i);
  chains.push_back(longest);
  ChainFile file;
  for (const Chain& c : chains) file.place(WholeRecord(c.id, c.text), c.at);
  Write(file);

  RebuildBothPasses();
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(rebuildState().chains.brokenChains, 0);
  EXPECT_EQ(rebuildState().chains.lostBlocks, 0);
  EXPECT_FALSE(fs::exists(Set() + ".SAV"));
  EXPECT_FALSE(fs::exists(Set() + ".MSG"));
  // The chains follow each other in the order of their heads: 3, 7, 8.
  IsamFileBlock* fb = isam::OpenSet(Set());
  EXPECT_EQ(isam::FindKey(fb, 1, "V2"), 1);
  EXPECT_EQ(isam::FindKey(fb, 1, "V1"), 3);
  EXPECT_EQ(isam::FindKey(fb, 1, "V4"), 4);
  isam::CloseSet(fb);
  ExpectChains(chains);
}

// The keep test judges the whole record; the copy routine sees every block
// without its link, and cannot break the chain.
TEST_F(IsamRebuildChainsTest, KeepTestSeesTheWholeRecordAndTheCopyRoutineEachBlock) {
  const std::vector<Chain> chains = IntactChains();
  ChainFile file;
  for (const Chain& c : chains) file.place(WholeRecord(c.id, c.text), c.at);
  Write(file);
  std::set<std::size_t> keptLengths;
  int copies = 0;
  RebuildDataFile(
      Set(), kBlock, 2, ChainKeys(), true,
      [&](const uint8_t* source, int sourceLength, uint8_t* target, int targetLength) {
        EXPECT_EQ(sourceLength, kBlock - 4);
        EXPECT_EQ(targetLength, kBlock - 4);
        for (int i = 0; i < targetLength; ++i) target[i] = static_cast<uint8_t>(std::toupper(source[i]));
        ++copies;
      },
      [&](const uint8_t* record, int length) {
        keptLengths.insert(static_cast<std::size_t>(length));
        int id = 0;
        std::memcpy(&id, record + 4, 4);
        return id != 3;
      });
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(keptLengths, (std::set<std::size_t>{28, 52, 124, 748}));
  std::vector<Chain> expected;
  for (Chain c : chains) {
    if (c.id == 3) continue;
    for (char& ch : c.text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    expected.push_back(c);
  }
  EXPECT_EQ(copies, 1 + 2 + 2 + 31);
  RebuildIndex(Set(), 2, ChainKeys(), false, ChainKey, true);
  ASSERT_TRUE(IsamOK()) << IsamError();
  ExpectChains(expected);
}

TEST_F(IsamRebuildChainsTest, BrokenChainsAreLeftOutAndTheBackupKeepsThem) {
  const struct {
    const char* damage;
    std::function<void(ChainFile&)> apply;
    int broken;
    int lost;  // live blocks not carried over
  } cases[] = {
      {"link beyond the file", [](ChainFile& f) { f.link(72, 500); }, 1, 3},
      {"negative link", [](ChainFile& f) { f.link(72, -3); }, 1, 3},
      {"link to a deleted block", [](ChainFile& f) { f.link(72, 30); }, 1, 3},
      {"loop back into the chain", [](ChainFile& f) { f.link(72, 71); }, 1, 3},
      {"loop without a head", [](ChainFile& f) { f.link(72, 70); }, 1, 3},
      {"block linked twice", [](ChainFile& f) { f.link(7, 71); }, 2, 4},
      {"longer than a record may be",
       [](ChainFile& f) {
         std::vector<IsamRef> at;
         for (int i = 0; i <= BlocksFor(kIsamMaxVarRecordLength); ++i) at.push_back(70 + i);
         f.place(WholeRecord(9, Text(kIsamMaxVarRecordLength, 'q')), at);
       },
       1, BlocksFor(kIsamMaxVarRecordLength) + 1},
  };
  for (const auto& c : cases) {
    ResetRebuildState();
    fs::remove(Set() + ".SAV");
    const std::vector<Chain> intact = IntactChains();
    ChainFile file;
    for (const Chain& chain : intact) file.place(WholeRecord(chain.id, chain.text), chain.at);
    file.place(WholeRecord(9, Text(40, 'q')), {70, 71, 72});
    c.apply(file);
    Write(file);
    const std::string original = ReadFileBytes(Data());

    RebuildDataFile(Set(), kBlock, 2, ChainKeys(), true);
    EXPECT_EQ(IsamError(), kIsamBrokenChains) << c.damage;
    EXPECT_EQ(ClassifyIsamError(), 4);
    EXPECT_EQ(rebuildState().chains.brokenChains, c.broken) << c.damage;
    EXPECT_EQ(rebuildState().chains.lostBlocks, c.lost) << c.damage;
    EXPECT_EQ(ReadFileBytes(Set() + ".SAV"), original) << c.damage;
    RebuildIndex(Set(), 2, ChainKeys(), false, ChainKey, true);
    ASSERT_TRUE(IsamOK()) << c.damage << ": " << IsamError();
    std::vector<Chain> expected = intact;
    if (std::string(c.damage) == "block linked twice")
      expected.erase(expected.begin());  // chain 1 ran into 71
    SCOPED_TRACE(c.damage);
    ExpectChains(expected);
  }
}

// The index pass on a data file in place indexes every intact chain, logs
// the broken ones and leaves the set for a data pass.
TEST_F(IsamRebuildChainsTest, IndexPassLogsBrokenChainsAndLeavesTheSetMarked) {
  const std::vector<Chain> intact = IntactChains();
  ChainFile file;
  for (const Chain& c : intact) file.place(WholeRecord(c.id, c.text), c.at);
  file.place(WholeRecord(9, Text(40, 'q')), {70, 71, 72});
  file.link(72, 71);
  file.place(WholeRecord(10, Text(24, 'r')), {80, 81});
  file.link(81, 80);  // a loop that no head reaches
  file.place(WholeRecord(11, ""), {90});
  file.link(90, 4711);
  Write(file);
  const std::string data = ReadFileBytes(Data());

  RebuildIndex(Set(), 2, ChainKeys(), false, ChainKey, true);
  EXPECT_EQ(IsamError(), kIsamBrokenChains);
  EXPECT_EQ(rebuildState().chains.brokenChains, 3);
  EXPECT_EQ(ReadFileBytes(Set() + ".MSG"),
            "Chain:<loop> Ref: 70 not added\r\n"
            "Chain:<link outside the file> Ref: 90 not added\r\n"
            "Chain:<loop> Ref: 80 not added\r\n");
  EXPECT_EQ(ReadFileBytes(Data()).substr(kBlock), data.substr(kBlock));  // no record touched
  EXPECT_EQ(isam::OpenSet(Set()), nullptr);
  EXPECT_EQ(IsamError(), kIsamDamaged);

  RebuildDataFile(Set(), kBlock, 2, ChainKeys(), true);
  EXPECT_EQ(IsamError(), kIsamBrokenChains);
  fs::remove(Set() + ".SAV");
  RebuildIndex(Set(), 2, ChainKeys(), false, ChainKey, true);
  ASSERT_TRUE(IsamOK()) << IsamError();
  ExpectChains(intact);
}

// A chain whose key cannot be added is logged with its whole record and,
// with the option, removed with every block.
TEST_F(IsamRebuildChainsTest, ChainWithADuplicateKeyIsRemovedWithEveryBlock) {
  IsamKeyTable unique = ChainKeys();
  unique[1].duplicates = 0;
  const std::string first = WholeRecord(1, Text(48, 'd')), second = WholeRecord(2, Text(48, 'd'));
  ChainFile file;
  file.place(first, {1, 2, 3});
  file.place(second, {4, 5, 6});
  Write(file);
  RebuildIndex(Set(), 2, unique, true, ChainKey, true);
  ASSERT_TRUE(IsamOK()) << IsamError();
  std::string gathered = second;
  gathered.resize(28 + 2 * 24, '\0');
  EXPECT_EQ(ReadFileBytes(Set() + ".MSG"), "Key:<" + Text(48, 'd').substr(33) +
                                               "> KeyNr: 2 Ref: 4 not added\r\n"
                                               "Data record deleted - Dump follows\r\n" +
                                               gathered + "\r\n");
  IsamFileBlock* fb = isam::OpenSet(Set());
  ASSERT_TRUE(IsamOK()) << IsamError();
  EXPECT_EQ(isam::UsedKeys(fb, 1), 1);
  for (IsamRef ref = 4; ref <= 6; ++ref) {
    std::string block(kBlock, '\0');
    isam::GetRecord(fb, ref, block.data(), block.size());
    EXPECT_NE(block.substr(0, 4), std::string(4, '\0')) << ref << " is still live";
  }
  isam::CloseSet(fb);
}

TEST_F(IsamRebuildChainsTest, BlocksLongerThanAVariableRecordMayBeAreRefused) {
  ChainFile file;
  file.place(WholeRecord(1, ""), {1});
  Write(file);
  const std::string data = ReadFileBytes(Data());
  RebuildDataFile(Set(), kIsamMaxVarRecordLength + 1, 2, ChainKeys(), true);
  EXPECT_EQ(IsamError(), kIsamRecordTooShort);
  EXPECT_EQ(ReadFileBytes(Data()), data);
  EXPECT_FALSE(fs::exists(Set() + ".SAV"));
}

}  // namespace
}  // namespace foundation
