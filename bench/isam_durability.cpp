// A single-record change under a write lock, as a station makes it: our
// engine durable (the default), kill-safe only and with the journal switched
// off, beside SQLite's single-row transaction with its default rollback
// journal and synchronous=FULL, all in the same directory (TMPDIR, a real
// disk; not a RAM file system). Each variant runs several times, recorded
// as the other benches record their steps; the table gives the median per
// change with the range of the runs, CPU beside wall and the system calls
// (ours counted by the platform's file layer, SQLite's by the bench's
// counting layer under it), and the ratios of the medians with their bars.

#include "bench/isam_durability.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Runs the step `kRuns` times, `change(i)` making change i.
template <typename Change>
void Time(const Step& step, Change change) {
  for (int run = 0; run < kRuns; ++run) {
    const bench::StepStart start;
    for (int i = 0; i < step.changes; ++i) change((run * step.changes + i) % kSetRecords);
    bench::Record(step.name, start);
  }
}

// Our set of kSetRecords records opened for several stations; each change
// rewrites one record under a write lock of its own.
void Ours(const std::string& dir, const Step& step, bool journal, bool durable) {
  isamSettings().journal = journal;
  isamDurable() = durable;
  isamSettings().stationNumber = 1;
  if (isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers) != kIsamDefaultPageBuffers)
    Fail("start");
  const std::string name = dir + "changes";
  IsamKeyTable keys{};
  keys[0] = {18, 0};
  isam::CreateSet(name, kRecordLength, 1, keys);
  IsamFileBlock* fb = isam::OpenSet(name);
  if (!fb) Fail("open");
  std::vector<char> record(kRecordLength, 0);
  isam::WriteLock(fb);
  for (int i = 0; i < kSetRecords; ++i) {
    const IsamRef ref = isam::AddRecord(fb, record.data(), record.size());
    isam::AddKey(fb, 1, ref, KeyOf(i));
  }
  isam::Unlock(fb);
  if (!IsamOK()) Fail("fill");
  Time(step, [&](int i) {
    std::snprintf(record.data() + 4, 40, "changed %d", i);
    isam::WriteLock(fb);
    isam::PutRecord(fb, i + 1, record.data(), record.size());
    isam::Unlock(fb);
    if (!IsamOK()) Fail("change");
  });
  isam::CloseSet(fb);
  isam::StopEngine();
  isamSettings().journal = true;
  isamDurable() = true;
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

// The same in SQLite: one UPDATE of one row by its key, its own transaction.
void Sqlite(const std::string& dir) {
  const std::string name = dir + "changes.sqlite";
  std::filesystem::remove(name);
  sqlite3* db = nullptr;
  if (sqlite3_open(name.c_str(), &db) != SQLITE_OK) Fail("sqlite open");
  Exec(db, "PRAGMA journal_mode=DELETE");
  Exec(db, "PRAGMA synchronous=FULL");
  Exec(db, "CREATE TABLE article(key1 TEXT PRIMARY KEY, rec BLOB)");
  std::vector<char> record(kRecordLength, 0);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO article(key1, rec) VALUES(?, ?)", -1, &insert, nullptr);
  Exec(db, "BEGIN");
  for (int i = 0; i < kSetRecords; ++i) {
    const std::string key = KeyOf(i);
    sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 2, record.data(), kRecordLength, SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) Fail("sqlite insert");
    sqlite3_reset(insert);
  }
  Exec(db, "COMMIT");
  sqlite3_finalize(insert);
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "UPDATE article SET rec = ? WHERE key1 = ?", -1, &update, nullptr);
  Time(kSqlite, [&](int i) {
    std::snprintf(record.data() + 4, 40, "changed %d", i);
    const std::string key = KeyOf(i);
    sqlite3_bind_blob(update, 1, record.data(), kRecordLength, SQLITE_STATIC);
    sqlite3_bind_text(update, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(update) != SQLITE_DONE) Fail("sqlite update");
    sqlite3_reset(update);
  });
  sqlite3_finalize(update);
  sqlite3_close(db);
}

// A step's median per change with its range, in microseconds (calls as counted).
void PrintStep(const Step& step) {
  const auto per = [&](double bench::Sample::*field, double scale) {
    bench::Spread s = bench::SpreadOf(step.name, field);
    for (double* v : {&s.median, &s.low, &s.high}) *v *= scale / step.changes;
    return s;
  };
  const bench::Spread wall = per(&bench::Sample::wall, 1e6), cpu = per(&bench::Sample::cpu, 1e6),
                      calls = per(&bench::Sample::calls, 1);
  std::printf("%-44s %9.1f (%6.1f-%7.1f) %9.1f (%6.1f-%7.1f) %7.1f\n", step.name, wall.median, wall.low,
              wall.high, cpu.median, cpu.low, cpu.high, calls.median);
}

}  // namespace

void TimeDurability(const std::string& dir) {
  Sqlite(dir);
  Ours(dir, kDurable, true, true);
  Ours(dir, kKillSafe, true, false);
  Ours(dir, kJournalOff, false, false);
}

void PrintDurability() {
  std::printf("\n%-44s %26s %26s %7s\n", "one record changed under a write lock", "wall us: median (range)",
              "CPU us: median (range)", "calls");
  for (const Step& step : {kSqlite, kDurable, kKillSafe, kJournalOff}) PrintStep(step);
  std::printf("\n");
  // The steps compared run the same number of changes, so the ratio of their runs is that of a change.
  bench::PrintRatio("durable single-record change / SQLite's durable single-row transaction", kDurable.name,
                    {kSqlite.name}, 1.2);
  bench::PrintRatio("kill-safe single-record change / journal off", kKillSafe.name, {kJournalOff.name}, 1.2);
}

}  // namespace isambench
