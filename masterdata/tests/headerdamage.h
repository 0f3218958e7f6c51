#pragma once
// One bit of a data or index file's header flipped, or the data file cut
// short, for a master set that is in place: the next open lists every record
// as it was, or asks for the repair and the repair brings back every whole
// record. Nothing is read at the wrong place, and the open after that lists
// the same without a word: the kind is not locked out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"
#include "masterdata/tests/masterkinds.h"
#include "platform/testsupport/harness.h"

namespace masterdata::testing::headerdamage {

namespace fs = std::filesystem;
using foundation::IsamRef;

inline constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

// Every file in the directory, by path.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot Take(const std::string& dir) {
  Snapshot files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file())
      files[entry.path().string()] = plat::testkit::ReadFileBytes(entry.path().string());
  }
  return files;
}

// The directory as the snapshot holds it, files made since removed.
inline void PutBack(const std::string& dir, const Snapshot& files) {
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && !files.count(entry.path().string())) made.push_back(entry.path().string());
  }
  for (const auto& path : made) fs::remove(path);
  for (const auto& [path, bytes] : files) {
    std::error_code error;
    if (fs::file_size(path, error) != bytes.size() || plat::testkit::ReadFileBytes(path) != bytes)
      plat::testkit::WriteFileBytes(path, bytes);
  }
}

// One damage to the files of a set: which file, and what is done to its
// bytes; `recordLength` is the data file's.
struct Damage {
  std::string what;
  bool index;
  std::function<void(std::string& bytes, std::size_t recordLength)> apply;
};

inline constexpr char kSound[] = "data file whole";

inline std::vector<Damage> Damages() {
  std::vector<Damage> damages;
  const auto flip = [&damages](bool index, int at, int bit) {
    damages.push_back({std::string(index ? "index" : "data") + " header byte " + std::to_string(at) +
                           " bit " + std::to_string(bit),
                       index,
                       [at, bit](std::string& b, std::size_t) { b[at] ^= static_cast<char>(1 << bit); }});
  };
  for (int at = 0; at < static_cast<int>(sizeof(foundation::IsamDataHeader)); ++at) flip(false, at, 0);
  for (int at = 0; at < static_cast<int>(sizeof(foundation::IsamKeyHeader)); ++at) flip(true, at, 0);
  // 54 items per page: a page size that gives a whole key length, another one.
  flip(true, offsetof(foundation::IsamKeyHeader, itemsPerPage), 3);
  damages.push_back({kSound, false, [](std::string&, std::size_t) {}});
  damages.push_back(
      {"data file cut to 80 %", false, [](std::string& b, std::size_t) { b.resize(b.size() * 4 / 5); }});
  damages.push_back({"data file one byte short", false, [](std::string& b, std::size_t) { b.pop_back(); }});
  return damages;
}

// What the kind's open lists, with the slot of each record where the kind
// lists by key 1 (0 where it lists otherwise).
inline std::vector<std::pair<IsamRef, std::string>> Listed(const MasterKind& kind) {
  std::vector<std::pair<IsamRef, std::string>> out;
  if (!kind.open()) return out;
  if (kind.list) {
    for (auto& record : kind.list()) out.emplace_back(0, std::move(record));
  } else {
    ForEachKey(kind.block(), 1, [&](IsamRef ref, const foundation::ShortStr& key) {
      out.emplace_back(ref, kind.describe(ref, key));
    });
  }
  kind.close();
  return out;
}

inline std::vector<std::string> Texts(const std::vector<std::pair<IsamRef, std::string>>& listed) {
  std::vector<std::string> out;
  for (const auto& entry : listed) out.push_back(entry.second);
  return out;
}

// What the program's open lists, and what it said meanwhile, last "EIsam:
// ..." when it ended in a database error.
struct Opened {
  std::vector<std::string> records;
  std::vector<std::string> messages;
};

inline Opened OpenAndList(const MasterKind& kind) {
  Opened opened;
  plat::ModalScript boxes(kAnswerEveryBox);
  std::string error;
  try {
    opened.records = Texts(Listed(kind));
  } catch (const std::exception& e) {
    error = std::string("EIsam: ") + e.what();
  }
  for (const auto& m : boxes.messages()) opened.messages.push_back(m.text);
  if (!error.empty()) opened.messages.push_back(error);
  kind.close();
  return opened;
}

inline bool AsksForRepair(const std::string& message) {
  return message.find("Reorganis") != std::string::npos;
}

// Runs every damage on the kind's set, the directory of its data file put
// back after each.
inline void ExpectListedOrRepaired(const MasterKind& kind) {
  const auto sound = Listed(kind);
  ASSERT_FALSE(sound.empty());
  const std::vector<std::string> before = Texts(sound);
  const auto names = foundation::IsamSetFileNames(kind.setName());
  const std::string dir = fs::path(names.data).parent_path().string();
  const Snapshot files = Take(dir);
  foundation::IsamDataHeader header;
  ASSERT_TRUE(files.count(names.data)) << names.data;
  std::memcpy(&header, files.at(names.data).data(), sizeof header);
  const auto recordLength = static_cast<std::size_t>(header.recordLength);

  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.what);
    PutBack(dir, files);
    const std::string& path = damage.index ? names.index : names.data;
    std::string bytes = files.at(path);
    damage.apply(bytes, recordLength);
    plat::testkit::WriteFileBytes(path, bytes);
    // The slots the data file still holds whole.
    const std::size_t whole = damage.index ? SIZE_MAX : bytes.size() / recordLength - 1;
    std::vector<std::string> kept;
    for (const auto& [ref, text] : sound) {
      if (ref == 0 ? kept.size() < whole : static_cast<std::size_t>(ref) <= whole) kept.push_back(text);
    }

    const Opened first = OpenAndList(kind);
    // A sound set opens without a word.
    if (damage.what == kSound) {
      EXPECT_TRUE(first.messages.empty()) << first.messages.front();
    }
    if (first.messages.empty()) {
      EXPECT_EQ(first.records, before) << "read as if whole";
    } else {
      EXPECT_TRUE(AsksForRepair(first.messages.front())) << first.messages.front();
      if (kind.list) {
        EXPECT_EQ(first.records.size(), kept.size());
        for (const auto& record : first.records)
          EXPECT_NE(std::find(before.begin(), before.end(), record), before.end()) << record;
      } else {
        EXPECT_EQ(first.records, kept);
      }
    }
    const Opened second = OpenAndList(kind);
    EXPECT_TRUE(second.messages.empty()) << second.messages.front();
    EXPECT_EQ(second.records, first.records);
  }
  PutBack(dir, files);
}

}  // namespace masterdata::testing::headerdamage
