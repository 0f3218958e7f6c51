// Random damage in the body of the demo installation's sets, as a disk or a
// careless copy leaves it: one to four bits or a run of bytes anywhere behind
// a data or index file's head. Each case takes a fresh copy of the sets, does
// one damage, opens the set as qov opens it (a repair offered is accepted),
// lists every record by every key and reads each, reads every record by the
// keys the whole set held, writes one record back, closes, and opens again.
// No record is shown under a key that does not name it, none but the one
// written changes, and every live record is back after the repair or its
// loss is told with a count. The sets are those the demo opened whose layout
// the program knows, so a kind entered later is damaged as well.
//
// Every case is drawn from its number alone: a failure names the number,
// and TRELMOSKAR_DAMAGE_CASE=<n> replays that case alone.
// TRELMOSKAR_DAMAGE_CASES=<n> runs n cases (a long campaign) instead of the
// few hundred of the test run, from case TRELMOSKAR_DAMAGE_FIRST (0).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "costing/purchaseorders.h"
#include "costing/sitefiles.h"
#include "foundation/helpers.h"
#include "foundation/isam.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "foundation/tests/networkfixture.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/contentsfile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/masterstates.h"
#include "masterdata/serialfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/storefile.h"
#include "masterdata/tests/headerdamage.h"
#include "masterdata/wordindex.h"
#include "platform/io/filetap.h"
#include "platform/io/system.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"
#include "program/tests/demofixture.h"

namespace documents {
namespace {

namespace fs = std::filesystem;
using foundation::IsamFileBlock;
using foundation::IsamRef;
using foundation::ShortStr;

constexpr uint64_t kTestCases = 300;
// Cases a long campaign found the program getting wrong, run with the
// test's own: 32205, a bit of an address chain record's type word (the
// address showed as if it ended there, and its save dropped the rest);
// 42489, a bit of a long text's link (it showed another text's lines).
constexpr uint64_t kFoundCases[] = {32205, 42489};

// How qov opens a kind and what its own reads show of a record.
struct Driver {
  ShortStr (*setName)();
  std::function<bool()> open;
  std::function<void()> close;
  // What the program's own read under key 1 shows; none where the kind has
  // no read of its own beside the engine's.
  std::function<std::string(IsamRef ref, const ShortStr& key)> show;
  // The program's save of the record key 1 names, read first and changed
  // as a mask changes it; none where the kind has no save of its own.
  std::function<void(const ShortStr& key)> save = nullptr;
};

void CloseMaster() {
  masterdata::CloseAllMasterFiles();
  masterdata::CloseCustomerSerialFile();
}

std::string Joined(const std::vector<ShortStr>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "|";
  return text;
}

// The word index of a kind: built outside the program, read by its
// searches.
template <masterdata::WordIndexKind kKind>
Driver WordIndexDriver() {
  return {[] { return masterdata::WordIndexSetName(kKind); }, [] { return masterdata::OpenWordIndex(kKind); },
          [] { masterdata::CloseWordIndex(); }, nullptr};
}

std::vector<Driver> Drivers() {
  std::vector<Driver> drivers = {
      {masterdata::ArticleSetName,
       [] {
         masterdata::OpenArticleFile();
         return masterdata::articleState().open;
       },
       CloseMaster,
       [](IsamRef, const ShortStr& key) {
         masterdata::FindArticleByNumber(key);
         const auto& a = masterdata::articleState();
         if (!a.found) return std::string("?");
         std::string text = a.main.text1.str() + "|" + a.extension.storagePlace.str() + "|";
         for (const auto& line : a.textLines) text += line + "|";
         return text;
       },
       [](const ShortStr& key) {
         masterdata::FindArticleByNumber(key);
         if (!masterdata::articleState().found) return;
         masterdata::articleState().main.text1 = "Kampagne";
         masterdata::articleState().extension.storagePlace = "K1";
         (void)masterdata::SaveArticle(key);
       }},
      {masterdata::ServiceSetName,
       [] {
         masterdata::OpenServiceFile();
         return masterdata::serviceState().open;
       },
       CloseMaster,
       [](IsamRef, const ShortStr& key) {
         masterdata::FindServiceByNumber(key, false);
         const auto& state = masterdata::serviceState();
         if (!state.found) return std::string("?");
         std::string text = std::string(state.record.shortText, sizeof state.record.shortText) + "|";
         for (const auto& entry : state.articleTable) text += entry.number + "|";
         return text;
       },
       [](const ShortStr& key) {
         masterdata::FindServiceByNumber(key, false);
         auto& state = masterdata::serviceState();
         if (!state.found) return;
         std::memcpy(state.record.shortText, "Kampagne", 8);
         (void)masterdata::WriteServiceRecord(key);
       }},
      {masterdata::AddressSetName, masterdata::OpenAddressFile, CloseMaster,
       [](IsamRef, const ShortStr& key) {
         masterdata::FindAddressByKey(key);
         std::string text;
         for (const auto& line : masterdata::addressState().lines) text += line + "|";
         return text;
       },
       [](const ShortStr& key) {
         masterdata::FindAddressByKey(key);
         if (!masterdata::addressState().found) return;
         masterdata::addressState().lines[1] = "Kampagne";
         (void)masterdata::WriteAddress(key);
       }},
      {masterdata::ContentsSetName, masterdata::OpenContentsFile, CloseMaster,
       [](IsamRef ref, const ShortStr&) { return masterdata::FormatContentsListLine(ref); }},
      {masterdata::LongTextSetName, masterdata::openLongTextFile, CloseMaster,
       [](IsamRef ref, const ShortStr&) { return Joined(masterdata::ReadLongText(ref)); }},
      {masterdata::BomSetName, masterdata::OpenBomFile, CloseMaster,
       [](IsamRef, const ShortStr& key) {
         masterdata::Bom bom;
         return masterdata::FindBom(key, bom) ? bom.head.text.str() : std::string("?");
       }},
      {masterdata::StoreSetName, masterdata::OpenStoreFiles, masterdata::CloseStoreFiles, nullptr},
      {masterdata::StoreIndexSetName, masterdata::OpenStoreFiles, masterdata::CloseStoreFiles, nullptr},
      {masterdata::CustomerSerialSetName, masterdata::OpenCustomerSerialFile, CloseMaster, nullptr},
      {costing::BookingSetName, costing::OpenBookingFile, costing::CloseBookingFile, nullptr},
      {costing::ProjectSetName, costing::OpenProjectFile, costing::CloseProjectFile, nullptr},
      {costing::PurchaseOrderSetName,
       [] {
         IsamFileBlock* fb = costing::OpenPurchaseOrderFile();
         const bool open = fb != nullptr;
         if (fb) costing::ClosePurchaseOrderFile(fb);
         return open;
       },
       [] {}, nullptr},
  };
  using masterdata::WordIndexKind;
  drivers.push_back(WordIndexDriver<WordIndexKind::Articles>());
  drivers.push_back(WordIndexDriver<WordIndexKind::Services>());
  drivers.push_back(WordIndexDriver<WordIndexKind::Addresses>());
  return drivers;
}

// One key entry of a set: the key's text and the slot it names.
struct Entry {
  int key = 0;
  ShortStr text;
  IsamRef ref = 0;
  bool operator<(const Entry& o) const { return std::tie(key, text, ref) < std::tie(o.key, o.text, o.ref); }
};

// A set of the demo whose layout the program knows, as it stood whole.
struct DemoSet {
  std::string name;                  // as the program opens it
  std::string data, index, records;  // records: the data file its keys name
  int recordLength = 0;
  int keys = 0;
  std::vector<int> keyLength;  // per key, [0] unused
  Driver driver;
  bool indexSet = false;  // its keys name another set's records
  // As it stood whole.
  std::set<Entry> entries;
  std::map<ShortStr, std::string> shown;  // the program's read, by key 1
  int32_t live = 0;                       // live records of its data file
};

std::string BaseName(const std::string& path) {
  std::string name = fs::path(path).stem().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

int32_t Load32Of(const std::vector<uint8_t>& record) {
  int32_t word = 0;
  std::memcpy(&word, record.data(), std::min(record.size(), sizeof word));
  return word;
}

foundation::IsamDataHeader HeadOf(const std::string& bytes) {
  foundation::IsamDataHeader head;
  std::memcpy(&head, bytes.data(), std::min(bytes.size(), sizeof head));
  return head;
}

// The live records of a data file as its head and slots tell: slots handed
// out less those on the chain of deleted slots.
int32_t LiveOf(const std::string& data) {
  const auto head = HeadOf(data);
  return head.slotsUsed - head.freeCount;
}

// The length of each key, from its page size: a page holds a count and a
// page number, then per item a reference, a page number and the key.
std::vector<int> KeyLengths(const std::string& index, int keys) {
  std::vector<int> lengths(static_cast<std::size_t>(keys) + 1, 0);
  std::size_t at = 0;
  for (int k = 1; k <= keys; ++k) {
    foundation::IsamKeyHeader h;
    if (at + sizeof h > index.size()) break;
    std::memcpy(&h, index.data() + at, sizeof h);
    const int ipp = h.itemsPerPage == 0 ? foundation::kIsamItemsPerPage : h.itemsPerPage;
    lengths[static_cast<std::size_t>(k)] = (h.pageSize - 6) / ipp - 9;
    at += static_cast<std::size_t>(h.pageSize);
  }
  return lengths;
}

std::size_t RowSize(const std::string& index, int keys) {
  std::size_t at = 0;
  for (int k = 1; k <= keys; ++k) {
    foundation::IsamKeyHeader h;
    if (at + sizeof h > index.size()) break;
    std::memcpy(&h, index.data() + at, sizeof h);
    at += static_cast<std::size_t>(h.pageSize);
  }
  return at;
}

// Every entry of every key, walked in order through the engine; the walk
// stops at the first failure, whose code it returns (kIsamNoNextKey: whole).
foundation::IsamErrorCode WalkKeys(IsamFileBlock* fb, int keys,
                                   const std::function<void(const Entry&)>& visit) {
  for (int k = 1; k <= keys; ++k) {
    foundation::IsamRewindKey(fb, k);
    for (int step = 0; step < 100000; ++step) {
      Entry e{k, "", 0};
      foundation::IsamNextKey(fb, k, e.ref, e.text);
      if (!foundation::IsamOK()) {
        const auto code = foundation::IsamError();
        if (code != foundation::kIsamNoNextKey) return code;
        break;
      }
      visit(e);
    }
  }
  foundation::isamStatus().reset();
  return foundation::kIsamNoNextKey;
}

// What the boxes said while a step ran, and whether it ended in EIsam.
struct Said {
  std::vector<std::string> messages;
  void add(const plat::ModalScript& boxes, std::size_t from) {
    for (std::size_t i = from; i < boxes.messages().size(); ++i) messages.push_back(boxes.messages()[i].text);
  }
  bool asksForRepair() const {
    return std::any_of(messages.begin(), messages.end(),
                       [](const std::string& m) { return m.find("Reorganis") != std::string::npos; });
  }
  // A count told: a notice with a number in it (not an error's code).
  bool toldCount() const {
    return std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
      return m.find_first_of("0123456789") != std::string::npos && m.find("(J/N)") == std::string::npos &&
             !m.starts_with(kDatabaseError);
    });
  }
  // The damage told as the database error that ends a command.
  // A notice (not a question), as the defect of a chain is told before
  // a save writes what could be read of it.
  bool toldNotice() const {
    return std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
      return m.find("(J/N)") == std::string::npos && m.find("Reorganis") == std::string::npos;
    });
  }
  bool toldDamage() const {
    return std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
      return m.starts_with(std::string(kDatabaseError) + "10010");
    });
  }
  static constexpr char kDatabaseError[] = "EIsam: Datenbankfehler: ";
};

template <typename Step>
void Guarded(Said& said, Step step) {
  try {
    step();
  } catch (const std::exception& e) {
    said.messages.push_back(std::string("EIsam: ") + e.what());
  }
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The slots of a data file that the steps write while it is in place, seen
// through the file layer.
class SlotTap {
 public:
  SlotTap(const std::string& file, int recordLength)
      : name_(Lower(fs::path(file).filename().string())),
        dir_(Lower(fs::path(file).parent_path().filename().string())),
        recordLength_(recordLength) {
    plat::SetFileTap(&SlotTap::Seen, this);
  }
  ~SlotTap() { plat::SetFileTap(nullptr, nullptr); }
  SlotTap(const SlotTap&) = delete;
  SlotTap& operator=(const SlotTap&) = delete;
  const std::set<IsamRef>& slots() const { return slots_; }

 private:
  static int Seen(const plat::FileEvent& e, void* context) {
    auto& tap = *static_cast<SlotTap*>(context);
    const fs::path path(e.path);
    if (e.kind != plat::FileEvent::Kind::Write || e.size == 0 ||
        Lower(path.filename().string()) != tap.name_ ||
        Lower(path.parent_path().filename().string()) != tap.dir_)
      return 0;
    const int64_t length = tap.recordLength_;
    for (int64_t slot = e.offset / length; slot <= (e.offset + static_cast<int64_t>(e.size) - 1) / length;
         ++slot)
      if (slot > 0) tap.slots_.insert(static_cast<IsamRef>(slot));
    return 0;
  }
  std::string name_, dir_;
  int recordLength_;
  std::set<IsamRef> slots_;
};

// The parts of what a read shows, split at '|'.
std::vector<std::string> Parts(const std::string& shown) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t bar = shown.find('|'); bar != std::string::npos; bar = shown.find('|', from)) {
    parts.push_back(shown.substr(from, bar - from));
    from = bar + 1;
  }
  parts.push_back(shown.substr(from));
  return parts;
}

// Every file of the sets' directories, as a snapshot per directory.
class Snapshot {
 public:
  explicit Snapshot(const std::set<std::string>& dirs) {
    for (const auto& dir : dirs) dirs_[dir] = masterdata::testing::headerdamage::Take(dir);
  }
  const std::string& at(const std::string& path) const {
    return dirs_.at(fs::path(path).parent_path().string()).at(path);
  }
  // The directories as the snapshot holds them, files made since removed.
  void putBack() const {
    for (const auto& [dir, files] : dirs_) masterdata::testing::headerdamage::PutBack(dir, files);
  }

 private:
  std::map<std::string, masterdata::testing::headerdamage::Snapshot> dirs_;
};

// One damage: bytes of one file xor'ed.
struct Damage {
  std::size_t set = 0;
  bool index = false;
  std::vector<std::pair<std::size_t, uint8_t>> changes;  // offset, xor mask
  std::string what;
};

Damage DrawDamage(uint64_t number, const std::vector<DemoSet>& sets, const Snapshot& files) {
  std::mt19937_64 rng(0x7e1a65ULL * 1000003ULL + number);
  Damage d;
  d.set = static_cast<std::size_t>(rng() % sets.size());
  const DemoSet& s = sets[d.set];
  // An index set's data file holds its head alone.
  d.index = rng() % 2 == 1 || s.indexSet;
  const std::string& bytes = files.at(d.index ? s.index : s.data);
  // Behind the head: the data file's slot 0, the index file's row 0.
  const std::size_t start = d.index ? RowSize(bytes, s.keys) : static_cast<std::size_t>(s.recordLength);
  if (bytes.size() <= start + 1) return Damage{d.set, d.index, {}, "nothing behind the head"};
  const std::size_t body = bytes.size() - start;
  d.what = s.name + (d.index ? " index" : " data");
  if (rng() % 2 == 0) {
    const int bits = 1 + static_cast<int>(rng() % 4);
    d.what += ", " + std::to_string(bits) + " bit(s) at";
    for (int i = 0; i < bits; ++i) {
      const std::size_t at = start + static_cast<std::size_t>(rng() % body);
      const int bit = static_cast<int>(rng() % 8);
      d.changes.emplace_back(at, static_cast<uint8_t>(1u << bit));
      d.what += " " + std::to_string(at) + "." + std::to_string(bit);
    }
  } else {
    const std::size_t length = 1 + static_cast<std::size_t>(rng() % 24);
    const std::size_t at = start + static_cast<std::size_t>(rng() % body);
    const int fill = static_cast<int>(rng() % 3);  // zeros, 0xFF, noise
    d.what += ", run of " + std::to_string(length) +
              (fill == 0   ? " zeros"
               : fill == 1 ? " 0xFF"
                           : " random") +
              " at " + std::to_string(at);
    for (std::size_t i = at; i < std::min(bytes.size(), at + length); ++i) {
      const auto old = static_cast<uint8_t>(bytes[i]);
      const uint8_t now = fill == 0 ? 0 : fill == 1 ? 0xFF : static_cast<uint8_t>(rng());
      if (old != now) d.changes.emplace_back(i, static_cast<uint8_t>(old ^ now));
    }
  }
  return d;
}

// The slots of the data file the damage hit (none for the index).
std::set<IsamRef> SlotsHit(const Damage& d, const DemoSet& s) {
  std::set<IsamRef> hit;
  if (d.index) return hit;
  for (const auto& [at, mask] : d.changes)
    hit.insert(static_cast<IsamRef>(at / static_cast<std::size_t>(s.recordLength)));
  return hit;
}

struct Tally {
  uint64_t cases = 0, repairs = 0, refusals = 0, silent = 0, writes = 0;
  std::map<std::string, uint64_t> perSet;
};

class DemoBodyDamageTest : public testing::DemoInstallationTest {
 protected:
  // The sets the demo opened whose layout the program knows; a set without
  // a driver fails the test, so a kind entered later is not left out.
  std::vector<DemoSet> Sets() {
    std::vector<DemoSet> sets;
    std::vector<Driver> drivers = Drivers();
    std::map<std::string, Driver> byData;
    for (auto& d : drivers) {
      byData[foundation::IsamSetFileNames(d.setName()).data] = d;
    }
    for (const std::string& data : opened_) {
      if (!data.starts_with(root_->path()) || !fs::exists(data)) continue;
      const std::string bytes = plat::testkit::ReadFileBytes(data);
      const auto head = HeadOf(bytes);
      const foundation::IsamKnownLayout* layout =
          foundation::KnownLayoutOf(data, head.recordLength, head.keyCount & 0xFF);
      if (!layout) continue;
      const auto it = byData.find(data);
      EXPECT_NE(it, byData.end()) << data << ": a kind the campaign does not open";
      if (it == byData.end()) continue;
      DemoSet s;
      s.data = data;
      s.name = (fs::path(data).parent_path() / fs::path(data).stem()).string();
      s.index = foundation::IsamSetFileNames(s.name).index;
      s.records = layout->recordsIn.empty() ? data : foundation::IsamSetFileNames(layout->recordsIn).data;
      s.indexSet = !layout->recordsIn.empty();
      s.recordLength = head.recordLength;
      s.keys = head.keyCount & 0xFF;
      s.keyLength = KeyLengths(plat::testkit::ReadFileBytes(s.index), s.keys);
      s.driver = it->second;
      sets.push_back(std::move(s));
    }
    return sets;
  }

  // What the set holds whole: its entries, what the program shows of each
  // record by key 1, its live records.
  static void Measure(DemoSet& s) {
    IsamFileBlock* fb = foundation::isam::OpenSet(s.name);
    ASSERT_NE(fb, nullptr) << s.name << ": " << foundation::IsamError();
    EXPECT_EQ(WalkKeys(fb, s.keys, [&](const Entry& e) { s.entries.insert(e); }), foundation::kIsamNoNextKey)
        << s.name;
    foundation::isam::CloseSet(fb);
    s.live = LiveOf(plat::testkit::ReadFileBytes(s.records));
    if (!s.driver.show) return;
    plat::ModalScript boxes(plat::ModalScript::OtherMessages::Fail);
    ASSERT_TRUE(s.driver.open()) << s.name;
    for (const Entry& e : s.entries) {
      if (e.key == 1) s.shown[e.text] = s.driver.show(e.ref, e.text);
    }
    s.driver.close();
  }

  // One case; its faults, each a line.
  std::vector<std::string> RunCase(uint64_t number, const std::vector<DemoSet>& sets, const Snapshot& files,
                                   Tally& tally);
};

std::vector<std::string> DemoBodyDamageTest::RunCase(uint64_t number, const std::vector<DemoSet>& sets,
                                                     const Snapshot& files, Tally& tally) {
  std::vector<std::string> faults;
  files.putBack();
  const Damage damage = DrawDamage(number, sets, files);
  const DemoSet& s = sets[damage.set];
  // What the program's save of one record writes in the whole set: the
  // slots of that record's chain (and free ones it takes).
  ShortStr saveKey;
  std::set<IsamRef> soundSlots;
  if (s.driver.save && !s.indexSet) {
    std::vector<ShortStr> firsts;
    for (const Entry& e : s.entries)
      if (e.key == 1) firsts.push_back(e.text);
    std::mt19937_64 rng(number ^ 0x5a5a5a5aULL);
    if (!firsts.empty()) saveKey = firsts[static_cast<std::size_t>(rng() % firsts.size())];
    plat::ModalScript quiet(plat::ModalScript::OtherMessages::Answer);
    Said ignored;
    {
      SlotTap tap(s.records, s.recordLength);
      Guarded(ignored, [&] {
        if (s.driver.open()) s.driver.save(saveKey);
      });
      Guarded(ignored, [&] { s.driver.close(); });
      soundSlots = tap.slots();
    }
    files.putBack();
  }
  {
    const std::string& path = damage.index ? s.index : s.data;
    std::string bytes = files.at(path);
    for (const auto& [at, mask] : damage.changes) bytes[at] = static_cast<char>(bytes[at] ^ mask);
    plat::testkit::WriteFileBytes(path, bytes);
  }
  const std::set<IsamRef> hit = SlotsHit(damage, s);
  // A text the damage itself wrote into a record it hit (a digit turned
  // into another) is that record's, however like another's it reads.
  const auto MadeByDamage = [&](const std::string& text) {
    const std::string damaged = plat::testkit::ReadFileBytes(s.data);
    const std::string& whole = files.at(s.data);
    const auto length = static_cast<std::size_t>(s.recordLength);
    return std::any_of(hit.begin(), hit.end(), [&](IsamRef slot) {
      const std::size_t at = static_cast<std::size_t>(slot) * length;
      return at < damaged.size() && damaged.substr(at, length).find(text) != std::string::npos &&
             (at >= whole.size() || whole.substr(at, length).find(text) == std::string::npos);
    });
  };
  // The key entries the damaged index may lose or change: any, when it is
  // the index that was hit.
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  Said said;
  const auto fault = [&](const std::string& text) { faults.push_back(text); };

  // 1. Opened as qov opens it; a repair offered is accepted.
  Guarded(said, [&] { s.driver.open(); });
  Guarded(said, [&] { s.driver.close(); });
  said.add(boxes, 0);
  const bool repairedAtOpen = said.asksForRepair();
  std::size_t seen = boxes.messages().size();

  // 2. Every key walked and every record read; every entry the whole set
  // held found and read; one record written back. The set's records as
  // they stand now (after a repair, its copy).
  const std::string before = plat::testkit::ReadFileBytes(s.records);
  bool refused = false;
  IsamRef written = 0;
  std::vector<Entry> readable;  // key 1 entries whose record was handed out
  const auto check = [&](const Entry& e, const std::vector<uint8_t>& record, const char* how) {
    // The record must be the one the key names: an entry of the whole set
    // (unless a repair moved the records), or a record that gives the key.
    const foundation::IsamKnownLayout* layout = foundation::KnownLayoutOf(s.data, s.recordLength, s.keys);
    const std::size_t length = static_cast<std::size_t>(s.keyLength[static_cast<std::size_t>(e.key)]);
    const bool gives = Load32Of(record) == 0 && layout &&
                       layout->keyOf(record.data(), e.key).gives(e.text, length > 0 ? length : e.text.size());
    const bool sound = !repairedAtOpen && s.entries.count(e) > 0 && !hit.count(e.ref);
    if (!gives && !(sound && Load32Of(record) == 0))
      fault(std::string(how) + " key " + std::to_string(e.key) + " \"" + e.text + "\" showed slot " +
            std::to_string(e.ref) + ", which does not carry it");
  };
  IsamFileBlock* fb = nullptr;
  // An index set ("VOS2") names the records of another set ("vos"), which
  // its file layer reads there: its keys are not read here until those reads
  // are held against the records they name. Its damage is still opened,
  // repaired and counted below.
  if (!s.indexSet) {
    Guarded(said, [&] {
      fb = foundation::isam::OpenSet(s.name);
      if (!fb) {
        refused = true;
        return;
      }
      std::vector<uint8_t> record(static_cast<std::size_t>(s.recordLength));
      const auto read = [&](const Entry& e, const char* how) {
        foundation::IsamGetRecord(fb, e.ref, record.data(), record.size());
        if (foundation::IsamOK()) {
          check(e, record, how);
          if (e.key == 1 && how[0] == 'l') readable.push_back(e);
        } else if (foundation::IsamError() == foundation::kIsamDamaged) {
          refused = true;
        }
        foundation::isamStatus().reset();
      };
      const auto walked = WalkKeys(fb, s.keys, [&](const Entry& e) { read(e, "listed by"); });
      if (walked == foundation::kIsamDamaged) refused = true;
      for (const Entry& e : s.entries) {
        Entry found = e;
        foundation::IsamFindKey(fb, e.key, found.ref, e.text);
        if (foundation::IsamOK()) {
          read(found, "found by");
        } else if (foundation::IsamError() == foundation::kIsamDamaged) {
          refused = true;
        }
        foundation::isamStatus().reset();
      }
      // One record written back as a mask saves it: found by key 1, read,
      // changed where no key lies, written over its slot.
      std::mt19937_64 rng(number);
      std::vector<Entry> firsts;
      for (const Entry& e : s.entries)
        if (e.key == 1) firsts.push_back(e);
      if (!firsts.empty()) {
        const Entry& e = firsts[static_cast<std::size_t>(rng() % firsts.size())];
        IsamRef ref = 0;
        foundation::IsamFindKey(fb, 1, ref, e.text);
        if (foundation::IsamOK()) foundation::IsamGetRecord(fb, ref, record.data(), record.size());
        if (foundation::IsamOK()) {
          const foundation::IsamKnownLayout* layout =
              foundation::KnownLayoutOf(s.data, s.recordLength, s.keys);
          // The last byte whose change leaves every key of the record.
          for (std::size_t at = record.size(); at-- > 4;) {
            std::vector<uint8_t> changed = record;
            changed[at] ^= 0x20;
            bool keysKept = true;
            for (const Entry& other : s.entries) {
              if (other.ref != ref || repairedAtOpen) continue;
              const std::size_t length =
                  static_cast<std::size_t>(std::max(1, s.keyLength[static_cast<std::size_t>(other.key)]));
              if (!layout->keyOf(changed.data(), other.key).gives(other.text, length)) keysKept = false;
            }
            if (!keysKept) continue;
            foundation::IsamLockFile(fb);
            foundation::IsamPutRecord(fb, ref, changed.data(), changed.size());
            if (foundation::IsamOK()) written = ref;
            foundation::IsamUnlockFile(fb);
            break;
          }
        } else if (foundation::IsamError() == foundation::kIsamDamaged) {
          refused = true;
        }
        foundation::isamStatus().reset();
        if (written != 0 && !repairedAtOpen && !s.entries.count(Entry{1, e.text, written}))
          fault("the save of \"" + e.text + "\" wrote slot " + std::to_string(written) +
                ", another record's");
      }
      foundation::isam::CloseSet(fb);
    });
    // No record but the one written changed.
    const std::string after = plat::testkit::ReadFileBytes(s.records);
    const auto length = static_cast<std::size_t>(s.recordLength);
    for (std::size_t slot = 1; slot * length < std::min(before.size(), after.size()); ++slot) {
      if (static_cast<IsamRef>(slot) == written) continue;
      if (before.compare(slot * length, length, after, slot * length, length) != 0)
        fault("slot " + std::to_string(slot) + " changed, which nobody wrote");
    }
  }
  said.add(boxes, seen);
  seen = boxes.messages().size();

  // 2b. What the program's own reads show of each record key 1 listed: never
  // a part of another record in place of its own (a link followed into
  // another record's chain).
  if (s.driver.show && !refused && !repairedAtOpen) {
    Guarded(said, [&] {
      if (!s.driver.open()) return;
      for (const Entry& e : readable) {
        const auto own = s.shown.find(e.text);
        if (own == s.shown.end()) continue;
        std::string now;
        Guarded(said, [&] { now = s.driver.show(e.ref, e.text); });
        if (now == own->second) continue;
        const auto parts = Parts(now), mine = Parts(own->second);
        for (const auto& [text, other] : s.shown) {
          if (text == e.text) continue;
          const auto theirs = Parts(other);
          for (std::size_t i = 0; i < parts.size() && i < theirs.size(); ++i) {
            if (!parts[i].empty() && parts[i] == theirs[i] && (i >= mine.size() || mine[i] != parts[i]) &&
                !MadeByDamage(parts[i]))
              fault("\"" + e.text + "\" shows \"" + parts[i] + "\" of \"" + text + "\"");
          }
        }
      }
    });
    Guarded(said, [&] { s.driver.close(); });
    said.add(boxes, seen);
    seen = boxes.messages().size();
  }

  // 2c. The program's save of one record writes no slot of another live
  // record: it never follows a damaged link into another record's chain.
  if (s.driver.save && !saveKey.empty() && !refused && !said.asksForRepair()) {
    const std::string base = plat::testkit::ReadFileBytes(s.records);
    std::set<IsamRef> slots;
    {
      SlotTap tap(s.records, s.recordLength);
      Guarded(said, [&] {
        if (s.driver.open()) s.driver.save(saveKey);
      });
      Guarded(said, [&] { s.driver.close(); });
      slots = tap.slots();
    }
    said.add(boxes, seen);
    seen = boxes.messages().size();
    const auto length = static_cast<std::size_t>(s.recordLength);
    const int32_t used = HeadOf(base).slotsUsed;
    for (const IsamRef slot : slots) {
      if (soundSlots.count(slot) || slot > used ||
          (static_cast<std::size_t>(slot) + 1) * length > base.size())
        continue;
      int32_t word = 0;
      std::memcpy(&word, base.data() + static_cast<std::size_t>(slot) * length, sizeof word);
      if (word == 0 && !said.asksForRepair())
        fault("the save of \"" + saveKey + "\" wrote slot " + std::to_string(slot) + ", a record of another");
    }
  }

  // 3. Opened again as qov opens it: a set found damaged offers the repair
  // now, which is accepted.
  Guarded(said, [&] { s.driver.open(); });
  Guarded(said, [&] { s.driver.close(); });
  said.add(boxes, seen);
  // 4. What the set holds now: every live record back, or the loss told by
  // a count.
  int32_t live = 0;
  foundation::IsamErrorCode refusedAtEnd = foundation::kIsamOk;
  std::set<ShortStr> firstKeys;
  {
    IsamFileBlock* now = foundation::isam::OpenSet(s.name);
    if (now) {
      WalkKeys(now, s.keys, [&](const Entry& e) {
        if (e.key == 1) firstKeys.insert(e.text);
      });
      foundation::isam::CloseSet(now);
      live = LiveOf(plat::testkit::ReadFileBytes(s.records));
    } else {
      refusedAtEnd = foundation::IsamError();
    }
    foundation::isamStatus().reset();
  }
  int lostKeys = 0;
  for (const Entry& e : s.entries) {
    if (e.key == 1 && !hit.count(e.ref) && !firstKeys.count(e.text)) ++lostKeys;
  }
  const int lostLive = std::max(0, s.live - live);
  if ((lostKeys > 0 || lostLive > 0) && std::getenv("TRELMOSKAR_DAMAGE_SAY")) {
    std::cout << "[ campaign ] case " << number << ": " << damage.what << ": lost " << lostKeys
              << " by key 1, live " << s.live << " -> " << live << "\n";
    for (const auto& m : said.messages) std::cout << "[ campaign ]   said: " << m << "\n";
  }
  // A set the program cannot repair (one built outside it) tells its
  // damage whenever it is opened.
  // A repair tells what came back by a count; without one, records lost
  // through a save of what could be read were told when it was read.
  const bool told = said.asksForRepair() ? said.toldCount()
                                         : said.toldNotice() || (refusedAtEnd == foundation::kIsamDamaged &&
                                                                 said.toldDamage());
  if ((lostKeys > 0 || lostLive > 0) && !told) {
    fault(std::to_string(std::max(lostKeys, lostLive)) + " record(s) lost (" + std::to_string(lostKeys) +
          " by key 1, live " + std::to_string(s.live) + " -> " + std::to_string(live) +
          ") without a count told");
  }
  ++tally.cases;
  ++tally.perSet[BaseName(s.data) + (damage.index ? " index" : " data")];
  if (said.asksForRepair()) ++tally.repairs;
  if (refused) ++tally.refusals;
  if (said.messages.empty()) ++tally.silent;
  if (written) ++tally.writes;
  if (!faults.empty()) {
    faults.insert(faults.begin(), "case " + std::to_string(number) + ": " + damage.what);
    for (const auto& m : said.messages) faults.push_back("  said: " + m);
  }
  return faults;
}

uint64_t FromEnvironment(const char* name, uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : otherwise;
}

TEST_F(DemoBodyDamageTest, NoDamageShowsAnotherRecordWritesOverOneOrLosesOneWithoutAWord) {
  std::vector<DemoSet> sets = Sets();
  ASSERT_FALSE(sets.empty());
  std::set<std::string> dirs;
  for (auto& s : sets) {
    Measure(s);
    dirs.insert(fs::path(s.data).parent_path().string());
    if (std::getenv("TRELMOSKAR_DAMAGE_CASES"))
      std::cout << "[ campaign ] " << s.name << ": " << s.entries.size() << " entries, " << s.live
                << " live\n";
  }
  const Snapshot files(dirs);
  Tally tally;
  const char* single = std::getenv("TRELMOSKAR_DAMAGE_CASE");
  const uint64_t first =
      single && *single ? std::strtoull(single, nullptr, 10) : FromEnvironment("TRELMOSKAR_DAMAGE_FIRST", 0);
  const uint64_t count = single && *single ? 1 : FromEnvironment("TRELMOSKAR_DAMAGE_CASES", kTestCases);
  uint64_t failed = 0;
  std::vector<uint64_t> numbers;
  if (!(single && *single) && !std::getenv("TRELMOSKAR_DAMAGE_CASES"))
    numbers.assign(std::begin(kFoundCases), std::end(kFoundCases));
  for (uint64_t n = first; n < first + count; ++n) numbers.push_back(n);
  for (const uint64_t n : numbers) {
    const auto faults = RunCase(n, sets, files, tally);
    if (faults.empty()) continue;
    ++failed;
    std::string text;
    for (const auto& line : faults) text += line + "\n";
    ADD_FAILURE() << text << "replay: TRELMOSKAR_DAMAGE_CASE=" << n;
  }
  files.putBack();
  std::cout << "[ campaign ] " << tally.cases << " cases, " << failed << " failed; " << tally.repairs
            << " repairs offered, " << tally.refusals << " reads refused, " << tally.writes
            << " records written, " << tally.silent << " without a word\n";
  for (const auto& [what, n] : tally.perSet) std::cout << "[ campaign ]   " << what << ": " << n << "\n";
}

}  // namespace
}  // namespace documents
