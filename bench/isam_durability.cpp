// A single-record change under a write lock, as a station makes it: our
// engine durable (the default), kill-safe only and with the journal switched
// off, beside SQLite's single-row transaction with its default rollback
// journal and synchronous=FULL, all in the same directory (TMPDIR, a real
// disk; not a RAM file system). Each variant runs several times, recorded
// as the other benches record their steps; the table gives the median per
// change with the range of the runs, CPU beside wall and the system calls
// (ours counted by the platform's file layer, SQLite's by the bench's
// counting layer under it), and the ratios of the medians with their bars.
// The variants take turns, one run of each per round.

#include "bench/isam_durability.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/referencetimes.h"
#include "foundation/isam.h"
#include "foundation/isamdurable.h"

namespace isambench {

namespace {

using namespace foundation;

constexpr int kRuns = 7;
constexpr int kSetRecords = 10000;
constexpr int kRecordLength = 172;
constexpr int kSyncedChanges = 200, kUnsyncedChanges = 5000;

// The steps timed, each run of which makes this many changes.
struct Step {
  const char* name;
  int changes;
};
constexpr Step kSqlite{"SQLite, rollback journal, synchronous=FULL", kSyncedChanges};
constexpr Step kDurable{"ours, durable (default)", kSyncedChanges};
constexpr Step kKillSafe{"ours, kill-safe only", kUnsyncedChanges};
constexpr Step kJournalOff{"ours, journal switched off", kUnsyncedChanges};

void Fail(const char* what) {
  std::fprintf(stderr, "%s failed (engine code %d)\n", what, IsamError());
  std::exit(1);
}

std::string KeyOf(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "A%017d", i);
  return buf;
}

// One side of the table: a set ready to be changed, and the change.
class Changes {
 public:
  virtual ~Changes() = default;
  virtual void change(int i) = 0;
};

// Our set of kSetRecords records opened for several stations; each change
// rewrites one record under a write lock of its own. The engine is started
// for each run (the journal's mode is taken when a set is opened), untimed.
class Ours : public Changes {
 public:
  Ours(const std::string& dir, bool journal, bool durable)
      : name_(dir + "changes"), record_(kRecordLength, 0) {
    isamSettings().journal = journal;
    isamDurable() = durable;
    isamSettings().stationNumber = 1;
    if (isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers) != kIsamDefaultPageBuffers)
      Fail("start");
    IsamKeyTable keys{};
    keys[0] = {18, 0};
    isam::CreateSet(name_, kRecordLength, 1, keys);
    fb_ = isam::OpenSet(name_);
    if (!fb_) Fail("open");
    isam::WriteLock(fb_);
    for (int i = 0; i < kSetRecords; ++i) {
      const IsamRef ref = isam::AddRecord(fb_, record_.data(), record_.size());
      isam::AddKey(fb_, 1, ref, KeyOf(i));
    }
    isam::Unlock(fb_);
    if (!IsamOK()) Fail("fill");
  }
  ~Ours() override {
    isam::CloseSet(fb_);
    isam::StopEngine();
    isamSettings().journal = true;
    isamDurable() = true;
  }
  void change(int i) override {
    std::snprintf(record_.data() + 4, 40, "changed %d", i);
    isam::WriteLock(fb_);
    isam::PutRecord(fb_, i + 1, record_.data(), record_.size());
    isam::Unlock(fb_);
    if (!IsamOK()) Fail("change");
  }

 private:
  std::string name_;
  std::vector<char> record_;
  IsamFileBlock* fb_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

// The same in SQLite: one UPDATE of one row by its key, its own transaction.
class Sqlite : public Changes {
 public:
  explicit Sqlite(const std::string& dir) : record_(kRecordLength, 0) {
    const std::string name = dir + "changes.sqlite";
    std::filesystem::remove(name);
    if (sqlite3_open(name.c_str(), &db_) != SQLITE_OK) Fail("sqlite open");
    Exec(db_, "PRAGMA journal_mode=DELETE");
    Exec(db_, "PRAGMA synchronous=FULL");
    Exec(db_, "CREATE TABLE article(key1 TEXT PRIMARY KEY, rec BLOB)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO article(key1, rec) VALUES(?, ?)", -1, &insert, nullptr);
    Exec(db_, "BEGIN");
    for (int i = 0; i < kSetRecords; ++i) {
      const std::string key = KeyOf(i);
      sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(insert, 2, record_.data(), kRecordLength, SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) Fail("sqlite insert");
      sqlite3_reset(insert);
    }
    Exec(db_, "COMMIT");
    sqlite3_finalize(insert);
    sqlite3_prepare_v2(db_, "UPDATE article SET rec = ? WHERE key1 = ?", -1, &update_, nullptr);
  }
  ~Sqlite() override {
    sqlite3_finalize(update_);
    sqlite3_close(db_);
  }
  void change(int i) override {
    std::snprintf(record_.data() + 4, 40, "changed %d", i);
    const std::string key = KeyOf(i);
    sqlite3_bind_blob(update_, 1, record_.data(), kRecordLength, SQLITE_STATIC);
    sqlite3_bind_text(update_, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(update_) != SQLITE_DONE) Fail("sqlite update");
    sqlite3_reset(update_);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  std::vector<char> record_;
};

// A side of the comparison: the step's changes on a set made ready before
// each run (untimed) and put away after it.
bench::Side SideOf(const Step& step, std::function<std::unique_ptr<Changes>()> make) {
  auto changes = std::make_shared<std::unique_ptr<Changes>>();
  auto round = std::make_shared<int>(0);
  return {step.name,
          [=] {
            for (int i = 0; i < step.changes; ++i)
              (*changes)->change((*round * step.changes + i) % kSetRecords);
          },
          [=] { *changes = make(); },
          [=] {
            changes->reset();
            ++*round;
          },
          static_cast<double>(step.changes)};
}

// A step's median per change with its range, in microseconds; the system
// calls as counted, and the writes, syncs and reads handed to the kernel's
// queue besides.
void PrintStep(const Step& step) {
  const auto per = [&](double bench::Sample::*field, double scale) {
    bench::Spread s = bench::SpreadOf(step.name, field);
    for (double* v : {&s.median, &s.low, &s.high}) *v *= scale;
    return s;
  };
  const bench::Spread wall = per(&bench::Sample::wall, 1e6), cpu = per(&bench::Sample::cpu, 1e6),
                      calls = per(&bench::Sample::calls, 1), writes = per(&bench::Sample::queuedWrites, 1),
                      syncs = per(&bench::Sample::queuedSyncs, 1),
                      reads = per(&bench::Sample::queuedReads, 1);
  std::printf("%-44s %9.1f (%6.1f-%7.1f) %9.1f (%6.1f-%7.1f) %7.1f %5.1f/%4.1f/%4.1f\n", step.name,
              wall.median, wall.low, wall.high, cpu.median, cpu.low, cpu.high, calls.median, writes.median,
              syncs.median, reads.median);
}

}  // namespace

void TimeDurability(const std::string& dir) {
  // The four take turns, one run of each per round: a ratio compares runs
  // taken seconds apart, the kill-safe change beside the journal switched
  // off (its floor: the same change without any journal) and the durable
  // one beside SQLite's.
  bench::InTurns(kRuns, {SideOf(kSqlite, [dir] { return std::make_unique<Sqlite>(dir); }),
                         SideOf(kDurable, [dir] { return std::make_unique<Ours>(dir, true, true); }),
                         SideOf(kKillSafe, [dir] { return std::make_unique<Ours>(dir, true, false); }),
                         SideOf(kJournalOff, [dir] { return std::make_unique<Ours>(dir, false, false); })});
}

void PrintDurability() {
  std::printf("\n%-44s %26s %26s %7s %16s\n", "one record changed under a write lock",
              "wall us: median (range)", "CPU us: median (range)", "calls", "queue w/sync/r");
  for (const Step& step : {kSqlite, kDurable, kKillSafe, kJournalOff}) PrintStep(step);
  std::printf("\n");
  // Every figure is per change.
  bench::PrintRatio("durable single-record change / SQLite's durable single-row transaction", kDurable.name,
                    {kSqlite.name}, 1.2);
  bench::PrintRatio("kill-safe single-record change / journal off", kKillSafe.name, {kJournalOff.name}, 1.2);
}

}  // namespace isambench
