// The ISAM engine against SQLite and LMDB on an article catalogue: 200,000
// records of 172 bytes, key 1 (18 characters, unique) and key 2 (15
// characters, duplicates). Measures the insert of all records, a random
// lookup by key 1 with the record read, an in-order walk of 10,000 keys of
// key 2, and the lookup once more on a set opened for several stations (region
// locks, as on a shared directory: one read lock around the look-up and the
// read, as the program reads a record by key); our engine with the program's 30 page
// buffers and with 1,024. Ends with the ratios ours / SQLite and ours / LMDB,
// and with the cost of the before-image journal: the insert, and records
// added each under a write lock of their own, with the journal and without.
//
// Then the durable single-record change beside SQLite's (isam_durability.cpp);
// `isam_bench --durability` runs that alone.
//
// None of the three syncs to disk while inserting (our engine flushes only on
// request; SQLite runs with synchronous=OFF; LMDB with MDB_NOSYNC), and each
// inserts in one transaction (ours under one write lock).

#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/isam_durability.h"
#include "foundation/isam.h"

namespace {

using namespace foundation;

constexpr int kRecords = 200000;
constexpr int kWalk = 10000;
constexpr int kRecordLength = 172;
// Each insert and lookup runs this often; the ratios take the median.
constexpr int kRepetitions = 5;

#pragma pack(push, 1)
struct Article {
  int32_t chain = 0;
  uint8_t key1Length = 0;
  char key1[18] = {};
  uint8_t key2Length = 0;
  char key2[15] = {};
  char text[133] = {};
};
#pragma pack(pop)
static_assert(sizeof(Article) == kRecordLength);

struct Catalogue {
  std::vector<Article> articles;  // in insertion order (random)
  // The keys where the record holds them, as SQLite and LMDB are given them.
  std::string_view key1(int i) const { return {articles[i].key1, articles[i].key1Length}; }
  std::string_view key2(int i) const { return {articles[i].key2, articles[i].key2Length}; }
};

const Catalogue& Data() {
  static const Catalogue data = [] {
    Catalogue c;
    c.articles.resize(kRecords);
    std::vector<int> order(kRecords);
    for (int i = 0; i < kRecords; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    for (int i = 0; i < kRecords; ++i) {
      Article& a = c.articles[i];
      char buf[40];
      std::snprintf(buf, sizeof buf, "A%017d", order[i] * 7 + 13);
      a.key1Length = 18;
      std::memcpy(a.key1, buf, 18);
      std::snprintf(buf, sizeof buf, "WG%013d", order[i] % 5000);  // 40 articles per goods group
      a.key2Length = 15;
      std::memcpy(a.key2, buf, 15);
      std::snprintf(a.text, sizeof a.text, "Artikel %d Kupferrohr 15 mm", order[i]);
    }
    return c;
  }();
  return data;
}

std::string Directory() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "isam-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return dir;
}

std::string OursName() {
  return Directory() + "material";
}
std::string SqliteName() {
  return Directory() + "material.sqlite";
}
std::string LmdbName() {
  return Directory() + "material.lmdb";
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed (engine code %d)\n", what, IsamError());
    std::exit(1);
  }
}

// ---- our engine ----

struct OurEngine {
  explicit OurEngine(int buffers, bool stations = false) {
    if (isam::EngineStarted()) isam::StopEngine();
    isamSettings().stationNumber = stations ? 1 : 0;
    Check(isam::StartEngine(stations ? isam::kRegionLocks : isam::kNoLockMethod, buffers) == buffers,
          "start");
  }
  ~OurEngine() { isam::StopEngine(); }
};

IsamKeyTable ArticleKeys() {
  IsamKeyTable keys{};
  keys[0] = {18, 0};
  keys[1] = {15, 1};
  return keys;
}

void BuildOurs(int buffers) {
  const Catalogue& data = Data();
  OurEngine engine(buffers);
  isam::CreateSet(OursName(), kRecordLength, 2, ArticleKeys());
  IsamFileBlock* fb = isam::OpenSet(OursName(), false, false, false, false);
  Check(IsamOK(), "open");
  for (int i = 0; i < kRecords; ++i) {
    const IsamRef ref = isam::AddRecord(fb, data.articles[i]);
    isam::AddKey(fb, 1, ref, data.key1(i));
    isam::AddKey(fb, 2, ref, data.key2(i));
  }
  isam::CloseSet(fb);
  Check(IsamOK(), "insert");
}

void OursInsert(benchmark::State& state, int buffers, bool journal) {
  isamSettings().journal = journal;
  for (auto _ : state) BuildOurs(buffers);
  isamSettings().journal = true;
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Records added one by one, each under its own write lock of a set opened
// for several stations, as the program adds them: rounds with the journal
// and without it take turns, and the medians are compared.
constexpr int kLockedInserts = 5000;
constexpr int kLockedRounds = 10;
double lockedInsertMicros[2] = {};  // per record: journal on, off

void OursInsertLocked(benchmark::State& state) {
  const Catalogue& data = Data();
  std::vector<double> micros[2];
  for (auto _ : state) {
    for (int round = 0; round < kLockedRounds; ++round) {
      const bool journal = round % 2 == 0;
      isamSettings().journal = journal;
      OurEngine engine(kIsamDefaultPageBuffers, true);
      const std::string name = Directory() + "locked";
      isam::CreateSet(name, kRecordLength, 2, ArticleKeys());
      IsamFileBlock* fb = isam::OpenSet(name);
      Check(IsamOK(), "open locked");
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kLockedInserts; ++i) {
        isam::WriteLock(fb);
        const IsamRef ref = isam::AddRecord(fb, data.articles[i]);
        isam::AddKey(fb, 1, ref, data.key1(i));
        isam::AddKey(fb, 2, ref, data.key2(i));
        isam::Unlock(fb);
      }
      const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
      Check(IsamOK(), "insert locked");
      isam::CloseSet(fb);
      micros[journal ? 0 : 1].push_back(took.count() / kLockedInserts);
    }
  }
  isamSettings().journal = true;
  for (int i = 0; i < 2; ++i) {
    std::sort(micros[i].begin(), micros[i].end());
    lockedInsertMicros[i] = micros[i][micros[i].size() / 2];
  }
  state.counters["journal_on_us"] = lockedInsertMicros[0];
  state.counters["journal_off_us"] = lockedInsertMicros[1];
}

void EnsureOurs() {
  if (!std::filesystem::exists(OursName() + ".DAT")) BuildOurs(kIsamDefaultPageBuffers);
}

IsamFileBlock* OpenForReading(bool stations) {
  IsamFileBlock* fb = isam::OpenSet(OursName(), false, false, false, stations);
  Check(IsamOK(), "open");
  return fb;
}

void OursLookup(benchmark::State& state, int buffers, bool stations) {
  const Catalogue& data = Data();
  EnsureOurs();
  OurEngine engine(buffers, stations);
  IsamFileBlock* fb = OpenForReading(stations);
  std::mt19937 rng(2);
  Article a;
  const std::size_t heapBefore = mallinfo2().uordblks;
  for (auto _ : state) {
    const int i = static_cast<int>(rng() % kRecords);
    // On a shared set a lookup reads under one read lock, as the program's
    // look-ups of an address or a service do.
    if (stations) isam::ReadLock(fb);
    const IsamRef ref = isam::FindKey(fb, 1, data.key1(i));
    isam::GetRecord(fb, ref, a);
    if (stations) isam::Unlock(fb);
    benchmark::DoNotOptimize(a);
  }
  Check(IsamOK() && std::memcmp(&a.key1, "A", 1) == 0, "lookup");
  state.counters["heap_growth_bytes"] = static_cast<double>(mallinfo2().uordblks - heapBefore);
  state.counters["page_cache_bytes"] = static_cast<double>(buffers) * (39 * 62 + 6);
  isam::CloseSet(fb);
}

void OursWalk(benchmark::State& state, int buffers) {
  EnsureOurs();
  OurEngine engine(buffers);
  IsamFileBlock* fb = OpenForReading(false);
  std::mt19937 rng(3);
  for (auto _ : state) {
    char start[16];
    std::snprintf(start, sizeof start, "WG%013d", static_cast<int>(rng() % 3500));
    ShortStr key = start;
    IsamRef ref = 0;
    isam::SearchKey(fb, 2, ref, key);
    for (int n = 1; n < kWalk; ++n) isam::NextKey(fb, 2, ref, key);
    Check(IsamOK(), "walk");
    benchmark::DoNotOptimize(ref);
  }
  state.SetItemsProcessed(state.iterations() * kWalk);
  isam::CloseSet(fb);
}

// ---- SQLite ----

struct Sqlite {
  sqlite3* db = nullptr;
  explicit Sqlite(bool fresh) {
    if (fresh) std::filesystem::remove(SqliteName());
    Check(sqlite3_open(SqliteName().c_str(), &db) == SQLITE_OK, "sqlite open");
    exec("PRAGMA synchronous=OFF");
  }
  ~Sqlite() { sqlite3_close(db); }
  void exec(const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK, sql);
    return s;
  }
};

void BuildSqlite() {
  const Catalogue& data = Data();
  {
    Sqlite db(true);
    db.exec(
        "CREATE TABLE article(ref INTEGER PRIMARY KEY, key1 TEXT NOT NULL, key2 TEXT NOT NULL, rec BLOB)");
    db.exec("CREATE UNIQUE INDEX article_key1 ON article(key1)");
    db.exec("CREATE INDEX article_key2 ON article(key2)");
    db.exec("BEGIN");
    sqlite3_stmt* insert = db.prepare("INSERT INTO article(key1, key2, rec) VALUES(?, ?, ?)");
    for (int i = 0; i < kRecords; ++i) {
      const Article& a = data.articles[i];
      sqlite3_bind_text(insert, 1, a.key1, a.key1Length, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, a.key2, a.key2Length, SQLITE_STATIC);
      sqlite3_bind_blob(insert, 3, &a, sizeof a, SQLITE_STATIC);
      Check(sqlite3_step(insert) == SQLITE_DONE, "sqlite insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.exec("COMMIT");
  }
}

void SqliteInsert(benchmark::State& state) {
  for (auto _ : state) BuildSqlite();
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void EnsureSqlite() {
  if (!std::filesystem::exists(SqliteName())) BuildSqlite();
}

void SqliteLookup(benchmark::State& state) {
  const Catalogue& data = Data();
  EnsureSqlite();
  Sqlite db(false);
  sqlite3_stmt* find = db.prepare("SELECT rec FROM article WHERE key1 = ?");
  std::mt19937 rng(2);
  Article a;
  for (auto _ : state) {
    const int i = static_cast<int>(rng() % kRecords);
    sqlite3_bind_text(find, 1, data.articles[i].key1, 18, SQLITE_STATIC);
    Check(sqlite3_step(find) == SQLITE_ROW, "sqlite lookup");
    std::memcpy(&a, sqlite3_column_blob(find, 0), sizeof a);
    sqlite3_reset(find);
    benchmark::DoNotOptimize(a);
  }
  sqlite3_finalize(find);
}

void SqliteWalk(benchmark::State& state) {
  EnsureSqlite();
  Sqlite db(false);
  sqlite3_stmt* walk =
      db.prepare("SELECT key2, ref FROM article WHERE key2 >= ? ORDER BY key2, ref LIMIT 10000");
  std::mt19937 rng(3);
  for (auto _ : state) {
    char start[16];
    std::snprintf(start, sizeof start, "WG%013d", static_cast<int>(rng() % 3500));
    sqlite3_bind_text(walk, 1, start, 15, SQLITE_TRANSIENT);
    int n = 0;
    while (sqlite3_step(walk) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(walk, 0));
      benchmark::DoNotOptimize(sqlite3_column_int(walk, 1));
      ++n;
    }
    Check(n == kWalk, "sqlite walk");
    sqlite3_reset(walk);
  }
  state.SetItemsProcessed(state.iterations() * kWalk);
  sqlite3_finalize(walk);
}

// ---- LMDB: records by reference, key 1 to reference, key 2 (duplicates) to reference ----

struct Lmdb {
  MDB_env* env = nullptr;
  MDB_dbi records = 0, key1 = 0, key2 = 0;
  explicit Lmdb(bool fresh) {
    if (fresh) std::filesystem::remove_all(LmdbName());
    std::filesystem::create_directories(LmdbName());
    Check(mdb_env_create(&env) == 0, "lmdb env");
    mdb_env_set_mapsize(env, size_t{1} << 30);
    mdb_env_set_maxdbs(env, 4);
    Check(mdb_env_open(env, LmdbName().c_str(), MDB_NOSYNC, 0644) == 0, "lmdb open");
    MDB_txn* txn = nullptr;
    mdb_txn_begin(env, nullptr, 0, &txn);
    Check(mdb_dbi_open(txn, "records", MDB_CREATE | MDB_INTEGERKEY, &records) == 0, "lmdb records");
    Check(mdb_dbi_open(txn, "key1", MDB_CREATE, &key1) == 0, "lmdb key1");
    Check(mdb_dbi_open(txn, "key2", MDB_CREATE | MDB_DUPSORT | MDB_DUPFIXED | MDB_INTEGERDUP, &key2) == 0,
          "lmdb key2");
    mdb_txn_commit(txn);
  }
  ~Lmdb() { mdb_env_close(env); }
};

MDB_val Val(const void* p, std::size_t n) {
  return MDB_val{n, const_cast<void*>(p)};
}

void BuildLmdb() {
  const Catalogue& data = Data();
  {
    Lmdb db(true);
    MDB_txn* txn = nullptr;
    mdb_txn_begin(db.env, nullptr, 0, &txn);
    for (int i = 0; i < kRecords; ++i) {
      const Article& a = data.articles[i];
      const uint32_t ref = static_cast<uint32_t>(i + 1);
      MDB_val r = Val(&ref, sizeof ref), rec = Val(&a, sizeof a);
      MDB_val k1 = Val(a.key1, a.key1Length), k2 = Val(a.key2, a.key2Length), refVal = Val(&ref, sizeof ref);
      Check(mdb_put(txn, db.records, &r, &rec, MDB_APPEND) == 0, "lmdb put");
      Check(mdb_put(txn, db.key1, &k1, &refVal, MDB_NOOVERWRITE) == 0, "lmdb key1 put");
      Check(mdb_put(txn, db.key2, &k2, &refVal, 0) == 0, "lmdb key2 put");
    }
    Check(mdb_txn_commit(txn) == 0, "lmdb commit");
  }
}

void LmdbInsert(benchmark::State& state) {
  for (auto _ : state) BuildLmdb();
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void EnsureLmdb() {
  if (!std::filesystem::exists(LmdbName() + "/data.mdb")) BuildLmdb();
}

void LmdbLookup(benchmark::State& state) {
  const Catalogue& data = Data();
  EnsureLmdb();
  Lmdb db(false);
  MDB_txn* txn = nullptr;
  mdb_txn_begin(db.env, nullptr, MDB_RDONLY, &txn);
  std::mt19937 rng(2);
  Article a;
  for (auto _ : state) {
    const int i = static_cast<int>(rng() % kRecords);
    MDB_val k1 = Val(data.articles[i].key1, 18), ref, rec;
    Check(mdb_get(txn, db.key1, &k1, &ref) == 0, "lmdb key1 get");
    Check(mdb_get(txn, db.records, &ref, &rec) == 0, "lmdb get");
    std::memcpy(&a, rec.mv_data, sizeof a);
    benchmark::DoNotOptimize(a);
  }
  mdb_txn_abort(txn);
}

void LmdbWalk(benchmark::State& state) {
  EnsureLmdb();
  Lmdb db(false);
  MDB_txn* txn = nullptr;
  mdb_txn_begin(db.env, nullptr, MDB_RDONLY, &txn);
  MDB_cursor* cursor = nullptr;
  mdb_cursor_open(txn, db.key2, &cursor);
  std::mt19937 rng(3);
  for (auto _ : state) {
    char start[16];
    std::snprintf(start, sizeof start, "WG%013d", static_cast<int>(rng() % 3500));
    MDB_val key = Val(start, 15), ref;
    int rc = mdb_cursor_get(cursor, &key, &ref, MDB_SET_RANGE);
    for (int n = 1; n < kWalk && rc == 0; ++n) rc = mdb_cursor_get(cursor, &key, &ref, MDB_NEXT);
    Check(rc == 0, "lmdb walk");
    benchmark::DoNotOptimize(ref);
  }
  state.SetItemsProcessed(state.iterations() * kWalk);
  mdb_cursor_close(cursor);
  mdb_txn_abort(txn);
}

// ---- the table of ratios ----

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        std::string name = run.benchmark_name();
        name = name.substr(0, std::min(name.find("/iterations:"), name.find("/repeats:")));
        repetitions[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
      }
    }
  }
  // Per iteration, the median of the repetitions.
  std::map<std::string, double> seconds() const {
    std::map<std::string, double> median;
    for (auto [name, times] : repetitions) {
      std::sort(times.begin(), times.end());
      median[name] = times[times.size() / 2];
    }
    return median;
  }
  std::map<std::string, std::vector<double>> repetitions;
};

void PrintRatios(const std::map<std::string, double>& t) {
  const auto figure = [&](const std::string& name) {
    const auto it = t.find(name);
    return it == t.end() ? 0.0 : it->second;
  };
  struct Line {
    const char* what;
    const char* ours;
    const char* theirs;  // SQLite and LMDB figures of the same work
    double per;          // operations per iteration
  };
  const Line lines[] = {
      {"insert, per record (30 buffers)", "insert/ours/30", "insert/", kRecords},
      {"insert, per record (1024 buffers)", "insert/ours/1024", "insert/", kRecords},
      {"lookup by key 1 + read (30)", "lookup/ours/30", "lookup/", 1},
      {"lookup by key 1 + read (1024)", "lookup/ours/1024", "lookup/", 1},
      {"walk of 10,000 keys of key 2 (30)", "walk/ours/30", "walk/", 1},
      {"walk of 10,000 keys of key 2 (1024)", "walk/ours/1024", "walk/", 1},
      {"lookup, region locks (30)", "lookup-locked/ours/30", "lookup/", 1},
      {"lookup, region locks (1024)", "lookup-locked/ours/1024", "lookup/", 1},
  };
  std::printf("\n%-38s %12s %12s %12s %10s %10s\n", "", "ours us", "SQLite us", "LMDB us", "ours/SQL",
              "ours/LMDB");
  for (const Line& l : lines) {
    const double ours = figure(l.ours) / l.per * 1e6;
    const double sqlite = figure(std::string(l.theirs) + "sqlite") / l.per * 1e6;
    const double lmdb = figure(std::string(l.theirs) + "lmdb") / l.per * 1e6;
    std::printf("%-38s %12.3f %12.3f %12.3f %10.2f %10.2f\n", l.what, ours, sqlite, lmdb,
                sqlite > 0 ? ours / sqlite : 0.0, lmdb > 0 ? ours / lmdb : 0.0);
  }
  std::printf("(times per operation; a ratio below 1 means ours is faster)\n");
  for (const char* buffers : {"30", "1024"}) {
    const double plain = figure(std::string("lookup/ours/") + buffers);
    std::printf("lookup under region locks / plain lookup (%s buffers): %.2f\n", buffers,
                plain > 0 ? figure(std::string("lookup-locked/ours/") + buffers) / plain : 0.0);
  }

  // The before-image journal's cost: the same work with it and without it.
  std::printf("\n%-38s %12s %12s %10s\n", "journal", "on us", "off us", "on/off");
  const auto journalLine = [](const char* what, double on, double off) {
    std::printf("%-38s %12.3f %12.3f %10.2f\n", what, on, off, off > 0 ? on / off : 0.0);
  };
  journalLine("insert, per record (30 buffers)", figure("insert/ours/30") / kRecords * 1e6,
              figure("insert-nojournal/ours/30") / kRecords * 1e6);
  journalLine("insert under a write lock each (median)", lockedInsertMicros[0], lockedInsertMicros[1]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--durability") {
    isambench::TimeDurability(Directory());
    isambench::PrintDurability();
    std::filesystem::remove_all(Directory());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  Data();
  for (const int buffers : {30, 1024}) {
    const std::string n = std::to_string(buffers);
    benchmark::RegisterBenchmark(("insert/ours/" + n).c_str(), OursInsert, buffers, true)
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond);
  }
  // The journal switched off: insert in one change, and one change per record.
  benchmark::RegisterBenchmark("insert-nojournal/ours/30", OursInsert, 30, false)
      ->Iterations(1)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("insert-locked/ours/30", OursInsertLocked)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("insert/sqlite", SqliteInsert)
      ->Iterations(1)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("insert/lmdb", LmdbInsert)
      ->Iterations(1)
      ->Repetitions(kRepetitions)
      ->Unit(benchmark::kMillisecond);
  for (const int buffers : {30, 1024}) {
    const std::string n = std::to_string(buffers);
    benchmark::RegisterBenchmark(("lookup/ours/" + n).c_str(), OursLookup, buffers, false)
        ->Repetitions(kRepetitions);
  }
  benchmark::RegisterBenchmark("lookup/sqlite", SqliteLookup)->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("lookup/lmdb", LmdbLookup)->Repetitions(kRepetitions);
  for (const int buffers : {30, 1024}) {
    const std::string n = std::to_string(buffers);
    benchmark::RegisterBenchmark(("walk/ours/" + n).c_str(), OursWalk, buffers)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("walk/sqlite", SqliteWalk)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("walk/lmdb", LmdbWalk)->Unit(benchmark::kMillisecond);
  for (const int buffers : {30, 1024}) {
    const std::string n = std::to_string(buffers);
    benchmark::RegisterBenchmark(("lookup-locked/ours/" + n).c_str(), OursLookup, buffers, true)
        ->Repetitions(kRepetitions);
  }
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter.seconds());
  isambench::TimeDurability(Directory());
  isambench::PrintDurability();
  std::filesystem::remove_all(Directory());
  benchmark::Shutdown();
  return 0;
}
