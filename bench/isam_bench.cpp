// The ISAM engine against SQLite and LMDB on an article catalogue: 200,000
// records of 172 bytes, key 1 (18 characters, unique) and key 2 (15
// characters, duplicates). Measures the insert of all records, a random
// lookup by key 1 with the record read, an in-order walk of 10,000 keys of
// key 2; our engine with the program's 30 page buffers and with 1,024.
// Lookups are compared like with like: our plain lookup (no lock) with
// SQLite's and LMDB's inside one read transaction; our lookup on a set opened
// for several stations under a read lock of its own (region locks, as on a
// shared directory) with SQLite's lookup in a transaction of its own (which
// takes and drops its file lock each time); and our locked lookups in runs of
// 20 under one lock, as the program's look-ups take them, with the plain
// lookup. Every case takes its turn in each of 7 rounds. Ends with the
// ratios of the medians of the rounds, by wall and by the process's CPU
// time, with their ranges and the system calls per operation (ours counted
// by the platform's file layer; SQLite's by a counting layer under it; LMDB maps its
// file and reads without any), and with the cost of the
// before-image journal: the insert, and records added each under a write
// lock of their own, with the journal and without.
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
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/isam_durability.h"
#include "bench/referencetimes.h"
#include "foundation/isam.h"
#include "platform/io/filecalls.h"

namespace {

using namespace foundation;

constexpr int kRecords = 200000;
constexpr int kWalk = 10000;
constexpr int kRecordLength = 172;
// Each insert and lookup runs this often; the ratios take the median.
constexpr int kRepetitions = 7;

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

// System calls so far: ours as the platform's file layer counts them,
// SQLite's as its counting layer does.
uint64_t OurCalls() {
  return plat::FileCalls().total();
}
uint64_t OurReadsAndWrites() {
  return plat::FileCalls().readsAndWrites();
}
// SQLite's calls are the bench's own, counted where the durability table
// finds them beside ours.
uint64_t& SqliteCalls() {
  return bench::ReferenceCalls();
}

// Sets a benchmark's counter of system calls per operation from a count
// taken before its loop.
void CountCalls(benchmark::State& state, uint64_t before, uint64_t after, double perIteration,
                const char* counter = "calls_per_op") {
  const double operations = static_cast<double>(state.iterations()) * perIteration;
  state.counters[counter] = operations > 0 ? static_cast<double>(after - before) / operations : 0.0;
}

// Our calls, counted from before a benchmark's loop to its end.
struct OurCounts {
  uint64_t calls = OurCalls();
  void set(benchmark::State& state, double perIteration) const {
    CountCalls(state, calls, OurCalls(), perIteration);
  }
};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed (engine code %d)\n", what, IsamError());
    std::exit(1);
  }
}

// ---- our engine ----

// The catalogue's layout, entered as the program enters its article file's:
// a record read by a key is compared with that key, and the lookups pay for
// the comparison as the program's do.
void EnterArticleLayout() {
  RegisterKnownLayout(OursName(), {kRecordLength, 2, [](const uint8_t* record, int keyNr) {
                                     Article a;
                                     std::memcpy(&a, record, sizeof a);
                                     return IsamRecordKey(keyNr == 1 ? ShortStr(a.key1, a.key1Length)
                                                                     : ShortStr(a.key2, a.key2Length));
                                   }});
}

struct OurEngine {
  explicit OurEngine(int buffers, bool stations = false) {
    EnterArticleLayout();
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
  const OurCounts before;
  for (auto _ : state) BuildOurs(buffers);
  before.set(state, kRecords);
  isamSettings().journal = true;
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Records added one by one, each under its own write lock of a set opened
// for several stations, as the program adds them: rounds with the journal
// and without it take turns, and the medians are compared.
constexpr int kLockedInserts = 5000;
constexpr int kLockedRounds = 10;
// Per record, each round's: journal on, off.
std::vector<double> lockedInsertMicros[2], lockedInsertCpuMicros[2], lockedInsertCalls[2];

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

using bench::CpuSeconds;

void OursInsertLocked(benchmark::State& state) {
  const Catalogue& data = Data();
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
      const double cpuStart = CpuSeconds();
      const uint64_t callsBefore = OurReadsAndWrites();
      for (int i = 0; i < kLockedInserts; ++i) {
        isam::WriteLock(fb);
        const IsamRef ref = isam::AddRecord(fb, data.articles[i]);
        isam::AddKey(fb, 1, ref, data.key1(i));
        isam::AddKey(fb, 2, ref, data.key2(i));
        isam::Unlock(fb);
      }
      const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
      const double cpu = (CpuSeconds() - cpuStart) * 1e6;
      const uint64_t calls = OurReadsAndWrites() - callsBefore;
      Check(IsamOK(), "insert locked");
      isam::CloseSet(fb);
      const int side = journal ? 0 : 1;
      lockedInsertMicros[side].push_back(took.count() / kLockedInserts);
      lockedInsertCpuMicros[side].push_back(cpu / kLockedInserts);
      lockedInsertCalls[side].push_back(static_cast<double>(calls) / kLockedInserts);
    }
  }
  isamSettings().journal = true;
  state.counters["journal_on_us"] = MedianOf(lockedInsertMicros[0]);
  state.counters["journal_off_us"] = MedianOf(lockedInsertMicros[1]);
}

void EnsureOurs() {
  if (!std::filesystem::exists(OursName() + ".DAT")) BuildOurs(kIsamDefaultPageBuffers);
}

IsamFileBlock* OpenForReading(bool stations) {
  IsamFileBlock* fb = isam::OpenSet(OursName(), false, false, false, stations);
  Check(IsamOK(), "open");
  return fb;
}

// How our lookups are locked: not at all (a set for one station), one read
// lock each, or one read lock over a run of 20 as the program's look-ups of
// an address or a service hold it.
enum class Locking { None, Each, RunsOf20 };

void OursLookup(benchmark::State& state, int buffers, Locking locking) {
  const Catalogue& data = Data();
  EnsureOurs();
  const bool stations = locking != Locking::None;
  OurEngine engine(buffers, stations);
  IsamFileBlock* fb = OpenForReading(stations);
  std::mt19937 rng(2);
  Article a;
  const std::size_t heapBefore = mallinfo2().uordblks;
  const int run = locking == Locking::RunsOf20 ? 20 : 1;
  const OurCounts before;
  int inRun = 0;
  for (auto _ : state) {
    const int i = static_cast<int>(rng() % kRecords);
    if (stations && inRun == 0) isam::ReadLock(fb);
    const IsamRef ref = isam::FindKey(fb, 1, data.key1(i));
    isam::GetRecord(fb, ref, a);
    if (stations && ++inRun == run) {
      isam::Unlock(fb);
      inRun = 0;
    }
    benchmark::DoNotOptimize(a);
  }
  if (inRun > 0) isam::Unlock(fb);
  before.set(state, 1);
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
  const OurCounts before;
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
  before.set(state, kWalk);
  state.SetItemsProcessed(state.iterations() * kWalk);
  isam::CloseSet(fb);
}

// ---- SQLite, under a layer that counts the calls it makes to its files ----

// Each method of a file or of the file system below SQLite that makes a
// system call counts one.
struct CountedFile {
  sqlite3_file base;
  sqlite3_file* real;  // follows this struct in the same allocation
};

sqlite3_file* Real(sqlite3_file* f) {
  return reinterpret_cast<CountedFile*>(f)->real;
}

template <auto Method, typename... Args>
int Counted(sqlite3_file* f, Args... args) {
  ++SqliteCalls();
  return (Real(f)->pMethods->*Method)(Real(f), args...);
}

template <auto Method, typename... Args>
int Passed(sqlite3_file* f, Args... args) {
  return (Real(f)->pMethods->*Method)(Real(f), args...);
}

int CountedClose(sqlite3_file* f) {
  ++SqliteCalls();
  return Real(f)->pMethods->xClose(Real(f));
}

int CountedFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** p) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, p);
}

const sqlite3_io_methods kCountedMethods = {
    3,
    CountedClose,
    Counted<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>,
    Counted<&sqlite3_io_methods::xWrite, const void*, int, sqlite3_int64>,
    Counted<&sqlite3_io_methods::xTruncate, sqlite3_int64>,
    Counted<&sqlite3_io_methods::xSync, int>,
    Counted<&sqlite3_io_methods::xFileSize, sqlite3_int64*>,
    Counted<&sqlite3_io_methods::xLock, int>,
    Counted<&sqlite3_io_methods::xUnlock, int>,
    Counted<&sqlite3_io_methods::xCheckReservedLock, int*>,
    Passed<&sqlite3_io_methods::xFileControl, int, void*>,
    [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
    [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
    Counted<&sqlite3_io_methods::xShmMap, int, int, int, void volatile**>,
    Counted<&sqlite3_io_methods::xShmLock, int, int, int>,
    [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
    Counted<&sqlite3_io_methods::xShmUnmap, int>,
    CountedFetch,
    Passed<&sqlite3_io_methods::xUnfetch, sqlite3_int64, void*>,
};

sqlite3_vfs* DefaultVfs() {
  static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
  return vfs;
}

int CountedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* counted = reinterpret_cast<CountedFile*>(f);
  counted->real = reinterpret_cast<sqlite3_file*>(counted + 1);
  ++SqliteCalls();
  const int rc = DefaultVfs()->xOpen(DefaultVfs(), name, counted->real, flags, outFlags);
  counted->base.pMethods = rc == SQLITE_OK && counted->real->pMethods ? &kCountedMethods : nullptr;
  return rc;
}

// Registered once as the default file system of SQLite.
void CountSqliteCalls() {
  static sqlite3_vfs vfs = [] {
    sqlite3_vfs v = *DefaultVfs();
    v.zName = "counted";
    v.szOsFile = static_cast<int>(sizeof(CountedFile)) + DefaultVfs()->szOsFile;
    v.xOpen = CountedOpen;
    v.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
      ++SqliteCalls();
      return DefaultVfs()->xDelete(DefaultVfs(), name, syncDir);
    };
    v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
      ++SqliteCalls();
      return DefaultVfs()->xAccess(DefaultVfs(), name, flags, out);
    };
    v.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
      return DefaultVfs()->xFullPathname(DefaultVfs(), name, n, out);
    };
    return v;
  }();
  static const bool registered = sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
  Check(registered, "sqlite counting layer");
}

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
  const uint64_t before = SqliteCalls();
  for (auto _ : state) BuildSqlite();
  CountCalls(state, before, SqliteCalls(), kRecords);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void EnsureSqlite() {
  if (!std::filesystem::exists(SqliteName())) BuildSqlite();
}

// Lookups inside one read transaction (`inOne`), or each in its own, which
// takes and drops SQLite's file lock and checks the file again.
void SqliteLookup(benchmark::State& state, bool inOne) {
  const Catalogue& data = Data();
  EnsureSqlite();
  Sqlite db(false);
  sqlite3_stmt* find = db.prepare("SELECT rec FROM article WHERE key1 = ?");
  std::mt19937 rng(2);
  Article a;
  if (inOne) db.exec("BEGIN");
  const uint64_t before = SqliteCalls();
  for (auto _ : state) {
    const int i = static_cast<int>(rng() % kRecords);
    sqlite3_bind_text(find, 1, data.articles[i].key1, 18, SQLITE_STATIC);
    Check(sqlite3_step(find) == SQLITE_ROW, "sqlite lookup");
    std::memcpy(&a, sqlite3_column_blob(find, 0), sizeof a);
    sqlite3_reset(find);
    benchmark::DoNotOptimize(a);
  }
  CountCalls(state, before, SqliteCalls(), 1);
  sqlite3_finalize(find);
  if (inOne) db.exec("COMMIT");
}

void SqliteWalk(benchmark::State& state) {
  EnsureSqlite();
  Sqlite db(false);
  sqlite3_stmt* walk =
      db.prepare("SELECT key2, ref FROM article WHERE key2 >= ? ORDER BY key2, ref LIMIT 10000");
  std::mt19937 rng(3);
  const uint64_t before = SqliteCalls();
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
  CountCalls(state, before, SqliteCalls(), kWalk);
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

// Per iteration, each repetition's wall and CPU time and calls per operation.
struct Repetitions {
  std::vector<double> wall, cpu, calls;
};

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        std::string name = run.benchmark_name();
        // The case's own name, without what the library appends to it.
        for (const char* suffix : {"/iterations:", "/repeats:", "/process_time"})
          name = name.substr(0, name.find(suffix));
        Repetitions& r = figures[name];
        const auto n = static_cast<double>(run.iterations);
        r.wall.push_back(run.real_accumulated_time / n);
        r.cpu.push_back(run.cpu_accumulated_time / n);
        const auto calls = run.counters.find("calls_per_op");
        if (calls != run.counters.end()) r.calls.push_back(calls->second.value);
      }
    }
  }
  std::map<std::string, Repetitions> figures;
};

// "12.345 [12.001-13.210]"
std::string WithRange(const std::vector<double>& values, double scale) {
  if (values.empty()) return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[80];
  std::snprintf(text, sizeof text, "%.3f [%.3f-%.3f]", MedianOf(values) * scale, *low * scale, *high * scale);
  return text;
}

class RatioTable {
 public:
  explicit RatioTable(const std::map<std::string, Repetitions>& figures) : figures_(figures) {}

  // One line: ours against a reference, per operation, by wall and by CPU
  // time, with the bar (0: none) that both must keep.
  void line(const char* what, const std::string& ours, const std::string& theirs, double per, double bar) {
    const Repetitions& o = of(ours);
    const Repetitions& t = of(theirs);
    const double wall = ratio(o.wall, t.wall), cpu = ratio(o.cpu, t.cpu);
    const auto runs = static_cast<std::size_t>(kRepetitions);
    const bool enough = o.wall.size() >= runs && t.wall.size() >= runs;
    std::printf("%-58s %6.2f %6.2f  %s\n", what, wall, cpu,
                bar <= 0                    ? ""
                : !enough                   ? "(fewer than 7 runs)"
                : wall <= bar && cpu <= bar ? "met"
                                            : "NOT met");
    if (bar > 0) std::printf("%-58s bar %.2f\n", "", bar);
    detail(ours, per);
    detail(theirs, per);
  }

 private:
  const Repetitions& of(const std::string& name) const {
    static const Repetitions none;
    const auto it = figures_.find(name);
    return it == figures_.end() ? none : it->second;
  }
  static double ratio(const std::vector<double>& a, const std::vector<double>& b) {
    const double below = MedianOf(b);
    return below > 0 ? MedianOf(a) / below : 0.0;
  }
  void detail(const std::string& name, double per) const {
    const Repetitions& r = of(name);
    std::printf("    %-28s wall us %s, CPU us %s, calls %s, %zu runs\n", name.c_str(),
                WithRange(r.wall, 1e6 / per).c_str(), WithRange(r.cpu, 1e6 / per).c_str(),
                r.calls.empty() ? "-" : WithRange(r.calls, 1).c_str(), r.wall.size());
  }
  const std::map<std::string, Repetitions>& figures_;
};

void PrintRatios(const std::map<std::string, Repetitions>& figures) {
  RatioTable table(figures);
  std::printf("\n%-58s %6s %6s  (per operation; below 1: ours is faster)\n", "", "wall", "CPU");
  for (const char* buffers : {"30", "1024"}) {
    const std::string n = buffers;
    const bool bars = n == "1024";
    std::printf("-- %s page buffers\n", buffers);
    table.line("insert / SQLite's (same durability)", "insert/ours/" + n, "insert/sqlite", kRecords,
               bars ? 0.67 : 0);
    table.line("insert / LMDB's", "insert/ours/" + n, "insert/lmdb", kRecords, 0);
    table.line("plain lookup / SQLite's in one read transaction", "lookup/ours/" + n, "lookup/sqlite-in-one",
               1, bars ? 0.5 : 0);
    table.line("plain lookup / LMDB's in one read transaction", "lookup/ours/" + n, "lookup/lmdb", 1,
               bars ? 1.5 : 0);
    table.line("locked lookup / SQLite's in a transaction of its own", "lookup-locked/ours/" + n,
               "lookup/sqlite-each", 1, bars ? 0.5 : 0);
    table.line("locked lookups in runs of 20 / plain lookup", "lookup-locked20/ours/" + n, "lookup/ours/" + n,
               1, bars ? 1.3 : 0);
    table.line("locked lookup / plain lookup", "lookup-locked/ours/" + n, "lookup/ours/" + n, 1, 0);
    table.line("walk of 10,000 keys / SQLite's", "walk/ours/" + n, "walk/sqlite", kWalk, bars ? 0.5 : 0);
    table.line("walk of 10,000 keys / LMDB's", "walk/ours/" + n, "walk/lmdb", kWalk, bars ? 4 : 0);
  }
  std::printf(
      "(calls: system calls per operation; ours counted by the platform's file layer, SQLite's by\n"
      " a counting layer under it; LMDB maps its file and reads without calls. Every case took its\n"
      " turn in each of %d rounds.)\n",
      kRepetitions);

  // The before-image journal's cost: the same work with it and without it.
  std::printf("\n%-40s %28s %28s %8s\n", "journal", "on us [range]", "off us [range]", "on/off");
  const auto journalLine = [](const char* what, const std::vector<double>& on,
                              const std::vector<double>& off) {
    const double a = MedianOf(on), b = MedianOf(off);
    std::printf("%-40s %28s %28s %8.2f\n", what, WithRange(on, 1).c_str(), WithRange(off, 1).c_str(),
                b > 0 ? a / b : 0.0);
  };
  const auto perRecord = [&](const char* name) {
    std::vector<double> v;
    const auto it = figures.find(name);
    if (it != figures.end())
      for (double w : it->second.wall) v.push_back(w / kRecords * 1e6);
    return v;
  };
  journalLine("insert, per record (30 buffers), wall", perRecord("insert/ours/30"),
              perRecord("insert-nojournal/ours/30"));
  journalLine("insert under a write lock each, wall", lockedInsertMicros[0], lockedInsertMicros[1]);
  journalLine("insert under a write lock each, CPU", lockedInsertCpuMicros[0], lockedInsertCpuMicros[1]);
  const double calls = (MedianOf(lockedInsertCalls[0]) + MedianOf(lockedInsertCalls[1])) / 2;
  std::printf(
      "reads and writes per record added under its own write lock (30 buffers): on %s calls,\n"
      "  off %s calls, average %.2f (bar 7: %s)\n",
      WithRange(lockedInsertCalls[0], 1).c_str(), WithRange(lockedInsertCalls[1], 1).c_str(), calls,
      calls <= 7 ? "met" : "NOT met");
  const auto walk = figures.find("walk/ours/30");
  if (walk != figures.end())
    std::printf("system calls per walked key (30 buffers): %s (bar 0.005: %s)\n",
                WithRange(walk->second.calls, 1).c_str(),
                MedianOf(walk->second.calls) <= 0.005 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--durability") {
    CountSqliteCalls();
    isambench::TimeDurability(Directory());
    isambench::PrintDurability();
    std::filesystem::remove_all(Directory());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  Data();
  CountSqliteCalls();
  // Records added each under a write lock of its own, with the journal and
  // without it, the two alternating round by round within the case.
  benchmark::RegisterBenchmark("insert-locked/ours/30", OursInsertLocked)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  // Every case takes turns, one run of each per round, so that a ratio of two
  // of them compares runs taken seconds apart, not minutes: the machine's load
  // moves both alike. The process's CPU time: the kernel's workers that write
  // or read for our engine's queued calls count with it.
  const auto turn = [](benchmark::internal::Benchmark* b) { return b->MeasureProcessCPUTime(); };
  const auto once = [&](benchmark::internal::Benchmark* b) {
    turn(b)->Iterations(1)->Unit(benchmark::kMillisecond);
  };
  // Each round registers the cases beginning one further on, so that no case
  // always runs first or always follows the same one.
  std::vector<std::function<void()>> cases;
  for (const int buffers : {30, 1024}) {
    const std::string n = std::to_string(buffers);
    cases.push_back(
        [=] { once(benchmark::RegisterBenchmark(("insert/ours/" + n).c_str(), OursInsert, buffers, true)); });
  }
  // The journal switched off: insert in one change.
  cases.push_back(
      [=] { once(benchmark::RegisterBenchmark("insert-nojournal/ours/30", OursInsert, 30, false)); });
  cases.push_back([=] { once(benchmark::RegisterBenchmark("insert/sqlite", SqliteInsert)); });
  cases.push_back([=] { once(benchmark::RegisterBenchmark("insert/lmdb", LmdbInsert)); });
  for (const int buffers : {30, 1024}) {
    const std::string n = std::to_string(buffers);
    cases.push_back([=] {
      turn(benchmark::RegisterBenchmark(("lookup/ours/" + n).c_str(), OursLookup, buffers, Locking::None));
    });
    cases.push_back([=] {
      turn(benchmark::RegisterBenchmark(("lookup-locked/ours/" + n).c_str(), OursLookup, buffers,
                                        Locking::Each));
    });
    cases.push_back([=] {
      turn(benchmark::RegisterBenchmark(("lookup-locked20/ours/" + n).c_str(), OursLookup, buffers,
                                        Locking::RunsOf20));
    });
  }
  cases.push_back([=] { turn(benchmark::RegisterBenchmark("lookup/sqlite-in-one", SqliteLookup, true)); });
  cases.push_back([=] { turn(benchmark::RegisterBenchmark("lookup/sqlite-each", SqliteLookup, false)); });
  cases.push_back([=] { turn(benchmark::RegisterBenchmark("lookup/lmdb", LmdbLookup)); });
  for (const int buffers : {30, 1024}) {
    const std::string n = std::to_string(buffers);
    cases.push_back([=] {
      turn(benchmark::RegisterBenchmark(("walk/ours/" + n).c_str(), OursWalk, buffers))
          ->Unit(benchmark::kMillisecond);
    });
  }
  cases.push_back(
      [=] { turn(benchmark::RegisterBenchmark("walk/sqlite", SqliteWalk))->Unit(benchmark::kMillisecond); });
  cases.push_back(
      [=] { turn(benchmark::RegisterBenchmark("walk/lmdb", LmdbWalk))->Unit(benchmark::kMillisecond); });
  for (int round = 0; round < kRepetitions; ++round)
    for (std::size_t k = 0; k < cases.size(); ++k)
      cases[(static_cast<std::size_t>(round) + k) % cases.size()]();
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter.figures);
  isambench::TimeDurability(Directory());
  isambench::PrintDurability();
  std::filesystem::remove_all(Directory());
  benchmark::Shutdown();
  return 0;
}
