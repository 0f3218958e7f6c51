// A single-record change under a write lock, as a station makes it: our
// engine durable (call by call), kill-safe only and with the journal
// switched off, beside SQLite's single-row transaction at synchronous=FULL with its
// rollback journal (the mode our sets' journal answers to: a before-image
// beside the file, safe on a network file system) and with its write-ahead
// log (as durable, but its shared-memory index needs every station on one
// machine's memory, which a set on a file server does not have), and beside
// LMDB's single-put transaction, synced at its commit; then a record added
// with its key under a lock of its own, durable. All in the same directory (TMPDIR, a real disk; not a RAM file
// system). Each variant runs several times, recorded as the other benches
// record their steps; the table gives the median per change with the range
// of the runs, CPU beside wall and the system calls (ours counted by the
// platform's file layer, SQLite's by the bench's counting layer under it;
// LMDB's are not counted), and the ratios of the medians. The variants take
// turns, one run of each per round, in an order that moves on each round.

#include "bench/isam_durability.h"

#include <lmdb.h>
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
constexpr Step kSqliteWal{"SQLite, WAL, synchronous=FULL", kSyncedChanges};
constexpr Step kLmdb{"LMDB, synced at each commit", kSyncedChanges};
constexpr Step kDurable{"ours, durable (default: call by call)", kSyncedChanges};
constexpr Step kKillSafe{"ours, kill-safe only", kUnsyncedChanges};
constexpr Step kJournalOff{"ours, journal switched off", kUnsyncedChanges};
constexpr Step kAdd{"ours, durable add (call by call)", kSyncedChanges};

// What our side does per step: rewrite a record, or add one with its key.
enum class Work { Change, Add };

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
  Ours(const std::string& dir, bool journal, bool durable, Work work = Work::Change)
      : name_(dir + "changes"), record_(kRecordLength, 0), work_(work) {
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
    if (work_ == Work::Add) {
      const IsamRef ref = isam::AddRecord(fb_, record_.data(), record_.size());
      isam::AddKey(fb_, 1, ref, "N" + KeyOf(++added_).substr(1));
    } else {
      isam::PutRecord(fb_, i + 1, record_.data(), record_.size());
    }
    isam::Unlock(fb_);
    if (!IsamOK()) Fail("change");
  }

 private:
  std::string name_;
  std::vector<char> record_;
  Work work_;
  int added_ = 0;
  IsamFileBlock* fb_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

// The same in SQLite: one UPDATE of one row by its key, its own transaction.
class Sqlite : public Changes {
 public:
  // `wal`: the write-ahead log instead of the rollback journal.
  Sqlite(const std::string& dir, bool wal) : record_(kRecordLength, 0) {
    const std::string name = dir + "changes.sqlite";
    for (const char* end : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(name + end);
    if (sqlite3_open(name.c_str(), &db_) != SQLITE_OK) Fail("sqlite open");
    Exec(db_, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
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

void CheckLmdb(int rc, const char* what) {
  if (rc != 0) {
    std::fprintf(stderr, "%s failed: %s\n", what, mdb_strerror(rc));
    std::exit(1);
  }
}

// The same in LMDB: one put of the record under its key, a transaction of
// its own, synced at its commit (LMDB's default).
class Lmdb : public Changes {
 public:
  explicit Lmdb(const std::string& dir) : name_(dir + "changes.lmdb"), record_(kRecordLength, 0) {
    std::filesystem::remove(name_);
    std::filesystem::remove(name_ + "-lock");
    CheckLmdb(mdb_env_create(&env_), "lmdb env");
    mdb_env_set_mapsize(env_, std::size_t{1} << 28);
    CheckLmdb(mdb_env_open(env_, name_.c_str(), MDB_NOSUBDIR, 0644), "lmdb open");
    MDB_txn* txn = nullptr;
    CheckLmdb(mdb_txn_begin(env_, nullptr, 0, &txn), "lmdb begin");
    CheckLmdb(mdb_dbi_open(txn, nullptr, 0, &dbi_), "lmdb dbi");
    for (int i = 0; i < kSetRecords; ++i) put(txn, i);
    CheckLmdb(mdb_txn_commit(txn), "lmdb commit");
  }
  ~Lmdb() override {
    mdb_env_close(env_);
    std::filesystem::remove(name_);
    std::filesystem::remove(name_ + "-lock");
  }
  void change(int i) override {
    std::snprintf(record_.data() + 4, 40, "changed %d", i);
    MDB_txn* txn = nullptr;
    CheckLmdb(mdb_txn_begin(env_, nullptr, 0, &txn), "lmdb begin");
    put(txn, i);
    CheckLmdb(mdb_txn_commit(txn), "lmdb commit");
  }

 private:
  void put(MDB_txn* txn, int i) {
    std::string key = KeyOf(i);
    MDB_val k{key.size(), key.data()}, v{record_.size(), record_.data()};
    CheckLmdb(mdb_put(txn, dbi_, &k, &v, 0), "lmdb put");
  }
  std::string name_;
  std::vector<char> record_;
  MDB_env* env_ = nullptr;
  MDB_dbi dbi_ = 0;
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

// A step's median per change with its range, in microseconds, and the
// system calls as counted.
void PrintStep(const Step& step) {
  const auto per = [&](double bench::Sample::*field, double scale) {
    bench::Spread s = bench::SpreadOf(step.name, field);
    for (double* v : {&s.median, &s.low, &s.high}) *v *= scale;
    return s;
  };
  const bench::Spread wall = per(&bench::Sample::wall, 1e6), cpu = per(&bench::Sample::cpu, 1e6),
                      calls = per(&bench::Sample::calls, 1);
  std::printf("%-44s %9.1f (%6.1f-%7.1f) %9.1f (%6.1f-%7.1f) %7.1f\n", step.name, wall.median, wall.low,
              wall.high, cpu.median, cpu.low, cpu.high, calls.median);
}

}  // namespace

void TimeDurability(const std::string& dir) {
  // The variants take turns, one run of each per round: a ratio compares
  // runs taken seconds apart, the kill-safe change beside the journal
  // switched off (its floor: the same change without any journal), the
  // durable one beside SQLite's and LMDB's.
  const auto ours = [dir](bool journal, bool durable, Work work) {
    return [=] { return std::make_unique<Ours>(dir, journal, durable, work); };
  };
  bench::InTurns(kRuns, {SideOf(kSqlite, [dir] { return std::make_unique<Sqlite>(dir, false); }),
                         SideOf(kSqliteWal, [dir] { return std::make_unique<Sqlite>(dir, true); }),
                         SideOf(kLmdb, [dir] { return std::make_unique<Lmdb>(dir); }),
                         SideOf(kDurable, ours(true, true, Work::Change)),
                         SideOf(kKillSafe, ours(true, false, Work::Change)),
                         SideOf(kJournalOff, ours(false, false, Work::Change)),
                         SideOf(kAdd, ours(true, true, Work::Add))});
}

void PrintDurability() {
  std::printf("\n%-44s %26s %26s %7s\n", "one record changed under a write lock", "wall us: median (range)",
              "CPU us: median (range)", "calls");
  for (const Step& step : {kSqlite, kSqliteWal, kLmdb, kDurable, kKillSafe, kJournalOff, kAdd}) PrintStep(step);
  std::printf("\n");
  // Every figure is per change.
  bench::PrintRatio("durable single-record change / SQLite's durable single-row transaction", kDurable.name,
                    {kSqlite.name}, 1.2);
  bench::PrintRatio(
      "durable single-record change / SQLite's in WAL mode (no bar: WAL's shared-memory index "
      "does not work on a network file system)",
      kDurable.name, {kSqliteWal.name}, 0);
  bench::PrintRatio("durable single-record change / LMDB's synced single-put transaction", kDurable.name,
                    {kLmdb.name}, 0);
  bench::PrintRatio("kill-safe single-record change / journal off", kKillSafe.name, {kJournalOff.name}, 1.2);
}

}  // namespace isambench
