// A single-record change under a write lock, as a station makes it: our
// engine durable (the default), kill-safe only and with the journal switched
// off, beside SQLite's single-row transaction with its default rollback
// journal and synchronous=FULL, all in the same directory (TMPDIR, a real
// disk; not a RAM file system). Each variant runs several times; the table
// gives the median per change with the range of the runs, CPU beside wall.

#include "bench/isam_durability.h"

#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/isam.h"
#include "foundation/isamdurable.h"

namespace isambench {

namespace {

using namespace foundation;

constexpr int kRuns = 7;
constexpr int kSetRecords = 10000;
constexpr int kRecordLength = 172;

struct Figures {
  const char* what;
  std::vector<double> wall, cpu;  // per change, microseconds, one per run
};
std::vector<Figures>& results() {
  static std::vector<Figures> r;
  return r;
}

double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Fail(const char* what) {
  std::fprintf(stderr, "%s failed (engine code %d)\n", what, IsamError());
  std::exit(1);
}

std::string KeyOf(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "A%017d", i);
  return buf;
}

// Runs `changes` changes `kRuns` times, `change(i)` making change i.
template <typename Change>
Figures Time(const char* what, int changes, Change change) {
  Figures f{what, {}, {}};
  for (int run = 0; run < kRuns; ++run) {
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < changes; ++i) change((run * changes + i) % kSetRecords);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    f.wall.push_back(took.count() / changes);
    f.cpu.push_back((CpuSeconds() - cpu) * 1e6 / changes);
  }
  return f;
}

// Our set of kSetRecords records opened for several stations; each change
// rewrites one record under a write lock of its own.
Figures Ours(const std::string& dir, const char* what, bool journal, bool durable, int changes) {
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
  const Figures f = Time(what, changes, [&](int i) {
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
  return f;
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

// The same in SQLite: one UPDATE of one row by its key, its own transaction.
Figures Sqlite(const std::string& dir, int changes) {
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
  const Figures f = Time("SQLite, rollback journal, synchronous=FULL", changes, [&](int i) {
    std::snprintf(record.data() + 4, 40, "changed %d", i);
    const std::string key = KeyOf(i);
    sqlite3_bind_blob(update, 1, record.data(), kRecordLength, SQLITE_STATIC);
    sqlite3_bind_text(update, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(update) != SQLITE_DONE) Fail("sqlite update");
    sqlite3_reset(update);
  });
  sqlite3_finalize(update);
  sqlite3_close(db);
  return f;
}

struct Spread {
  double median, low, high;
};
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

void TimeDurability(const std::string& dir) {
  constexpr int kSyncedChanges = 200, kUnsyncedChanges = 5000;
  auto& r = results();
  r.push_back(Sqlite(dir, kSyncedChanges));
  r.push_back(Ours(dir, "ours, durable (default)", true, true, kSyncedChanges));
  r.push_back(Ours(dir, "ours, kill-safe only", true, false, kUnsyncedChanges));
  r.push_back(Ours(dir, "ours, journal switched off", false, false, kUnsyncedChanges));
}

void PrintDurability() {
  const auto& r = results();
  if (r.size() < 4) return;
  std::printf("\n%-44s %26s %12s\n", "one record changed under a write lock", "wall us: median (range)",
              "CPU us");
  for (const Figures& f : r) {
    const Spread wall = SpreadOf(f.wall), cpu = SpreadOf(f.cpu);
    std::printf("%-44s %9.1f (%6.1f-%7.1f) %12.1f\n", f.what, wall.median, wall.low, wall.high, cpu.median);
  }
  const double sqlite = SpreadOf(r[0].wall).median, durable = SpreadOf(r[1].wall).median;
  const double killSafe = SpreadOf(r[2].wall).median, off = SpreadOf(r[3].wall).median;
  std::printf(
      "durable / SQLite FULL: %.2f (bar 1.20); kill-safe / journal off: %.2f (bar 1.20); %d runs each\n",
      durable / sqlite, killSafe / off, kRuns);
}

}  // namespace isambench
