#pragma once
// Damage done to the index or data file of a master set whose layout the
// program knows, as a disk or a careless copy leaves it: an entry of a key
// turned to another record, to a deleted slot or beyond the file.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/isam.h"
#include "masterdata/tests/knownkinds.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata::testing {

// An entry of a key and the slot it names.
struct Entry {
  int keyNr = 1;
  foundation::ShortStr key;
  IsamRef ref = 0;
};

// The first two entries of the first key that has two whose texts no other
// entry of the key holds (so a find of the text reaches that entry alone).
inline std::pair<Entry, Entry> TwoEntries(const foundation::ShortStr& name) {
  std::pair<Entry, Entry> entries;
  // As it stands: a set damaged on purpose before is not checked here.
  foundation::isamSettings().checkAfterUncleanEnd = false;
  IsamFileBlock* fb = foundation::isam::OpenSet(name);
  EXPECT_NE(fb, nullptr) << name;
  if (!fb) return entries;
  for (int k = 1; k <= foundation::isam::KeyCount(fb) && entries.second.ref == 0; ++k) {
    std::vector<Entry> all;
    std::map<foundation::ShortStr, int> counts;
    ForEachKey(fb, k, [&](IsamRef ref, const foundation::ShortStr& key) {
      all.push_back({k, key, ref});
      ++counts[key];
    });
    std::erase_if(all, [&](const Entry& e) { return counts[e.key] != 1; });
    if (all.size() >= 2) entries = {all[0], all[1]};
  }
  foundation::isam::CloseSet(fb);
  return entries;
}

// The slots handed out of the set that holds the records the keys name.
inline int32_t SlotsOf(const foundation::ShortStr& name) {
  IsamFileBlock* fb = foundation::isam::OpenSet(RecordsSetOf(name));
  const int32_t slots = fb ? foundation::isam::FileLength(fb) - 1 : 0;
  if (fb) foundation::isam::CloseSet(fb);
  return slots;
}

// Where the pages of key `keyNr` stand in the bytes of the index file: in
// every row of `row` bytes, from `from` to `to` after those of the keys
// before it (row 0 holds the key headers at the same places).
struct KeyArea {
  int64_t row = 0, from = 0, to = 0;
};
inline KeyArea KeyAreaOf(const foundation::ShortStr& name, const std::string& index, int keyNr) {
  const std::string data = plat::testkit::ReadFileBytes(foundation::IsamSetFileNames(name).data);
  int32_t keys = 0;
  std::memcpy(&keys, data.data() + offsetof(foundation::IsamDataHeader, keyCount), sizeof keys);
  KeyArea area;
  for (int k = 1; k <= keys; ++k) {
    int32_t pageSize = 0;
    std::memcpy(&pageSize, index.data() + area.row + offsetof(foundation::IsamKeyHeader, pageSize),
                sizeof pageSize);
    if (k == keyNr) area.from = area.row;
    area.row += pageSize;
    if (k == keyNr) area.to = area.row;
  }
  return area;
}

// Turns the reference of the entry `entry` to `to` in the bytes of the
// index file: the entry's item (reference, right page, key as a short
// string) within its key's pages.
inline void PointEntry(const foundation::ShortStr& name, const Entry& entry, IsamRef to) {
  const std::string path = foundation::IsamSetFileNames(name).index;
  std::string bytes = plat::testkit::ReadFileBytes(path);
  const auto [row, pagesFrom, pagesTo] = KeyAreaOf(name, bytes, entry.keyNr);
  ASSERT_GT(row, 0);
  const std::string text = std::string(1, static_cast<char>(entry.key.size())) + entry.key;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
    if (at < 8 || static_cast<int64_t>(at - 8) % row < pagesFrom ||
        static_cast<int64_t>(at - 8) % row >= pagesTo)
      continue;
    int32_t ref = 0;
    std::memcpy(&ref, bytes.data() + at - 8, sizeof ref);
    if (ref != entry.ref) continue;
    std::memcpy(bytes.data() + at - 8, &to, sizeof to);
    plat::testkit::WriteFileBytes(path, bytes);
    return;
  }
  FAIL() << name << ": no entry " << entry.key;
}

// Clears the lowest bit set in the item count of the first leaf of key
// `keyNr` (one bit of the disk): the entry returned, the first behind the
// new count, is counted no more.
inline Entry HideAnEntryBehindALeafCount(const foundation::ShortStr& name, int keyNr) {
  const std::string path = foundation::IsamSetFileNames(name).index;
  std::string bytes = plat::testkit::ReadFileBytes(path);
  const KeyArea area = KeyAreaOf(name, bytes, keyNr);
  const auto at32 = [&](int64_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  };
  const int32_t pageSize = at32(area.from + offsetof(foundation::IsamKeyHeader, pageSize));
  uint16_t perPage = 0;
  std::memcpy(&perPage, bytes.data() + area.from + offsetof(foundation::IsamKeyHeader, itemsPerPage),
              sizeof perPage);
  const int64_t stride = (pageSize - 6) / (perPage == 0 ? foundation::kIsamItemsPerPage : perPage);
  int64_t page = area.row * at32(area.from + offsetof(foundation::IsamKeyHeader, root)) + area.from;
  for (int32_t left = at32(page + 2); left != 0; left = at32(page + 2)) page = area.row * left + area.from;
  const auto count = static_cast<uint8_t>(bytes[static_cast<std::size_t>(page)]);
  EXPECT_GT(count, 0) << name;
  bytes[static_cast<std::size_t>(page)] = static_cast<char>(count & (count - 1));
  plat::testkit::WriteFileBytes(path, bytes);
  const int64_t item = page + 6 + (count & (count - 1)) * stride;
  const auto length =
      static_cast<std::size_t>(static_cast<uint8_t>(bytes[static_cast<std::size_t>(item) + 8]));
  return {keyNr, bytes.substr(static_cast<std::size_t>(item) + 9, length), at32(item)};
}

// Deletes the record at `ref` (in the set that holds the records the keys
// name) and leaves every key that names it.
inline void DeleteRecordOnly(const foundation::ShortStr& name, IsamRef ref) {
  IsamFileBlock* fb = foundation::isam::OpenSet(RecordsSetOf(name));
  ASSERT_NE(fb, nullptr) << name;
  foundation::isam::WriteLock(fb);
  foundation::isam::DeleteRecord(fb, ref);
  EXPECT_TRUE(foundation::IsamOK()) << foundation::IsamError();
  foundation::isam::Unlock(fb);
  foundation::isam::CloseSet(fb);
}

inline std::string SlotBytes(const foundation::ShortStr& name, int recordLength, IsamRef ref) {
  const std::string bytes = plat::testkit::ReadFileBytes(RecordsFileOf(name));
  const std::size_t at = static_cast<std::size_t>(ref) * static_cast<std::size_t>(recordLength);
  return at < bytes.size() ? bytes.substr(at, static_cast<std::size_t>(recordLength)) : std::string();
}

// One damage of a set: the entry it leaves damaged and the slot it names.
struct Damage {
  const char* what;
  // Damages the set; returns the damaged entry and the slot it now names.
  std::pair<Entry, IsamRef> (*apply)(const foundation::ShortStr& name);
};
inline const Damage kDamages[] = {
    {"an entry naming another record",
     [](const foundation::ShortStr& name) {
       const auto [first, second] = TwoEntries(name);
       PointEntry(name, first, second.ref);
       return std::pair{first, second.ref};
     }},
    {"an entry naming a deleted slot",
     [](const foundation::ShortStr& name) {
       const auto [first, second] = TwoEntries(name);
       DeleteRecordOnly(name, second.ref);
       return std::pair{second, second.ref};
     }},
    {"an entry naming a slot beyond the file",
     [](const foundation::ShortStr& name) {
       const auto [first, second] = TwoEntries(name);
       const IsamRef beyond = SlotsOf(name) + 50;
       PointEntry(name, first, beyond);
       return std::pair{first, beyond};
     }},
};

}  // namespace masterdata::testing
