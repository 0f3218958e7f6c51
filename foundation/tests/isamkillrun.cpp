#include "foundation/tests/isamkillrun.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "foundation/isam.h"
#include "foundation/isamdurable.h"

namespace foundation::isamtest {

namespace {

#pragma pack(push, 1)
struct Record {
  int32_t chain = 0;
  int64_t id = 0;
  int32_t version = 0;
  char key1[18] = {};
  char key2[15] = {};
  char filler[21] = {};
};
#pragma pack(pop)

// Ids tell the station and its incarnation apart: no two processes ever
// make the same record, and each touches only its own.
int64_t IdOf(int station, int incarnation, int next) {
  return int64_t{station} * 1'000'000'000'000 + int64_t{incarnation} * 10'000'000 + next;
}
std::string Key1(int64_t id) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "K%015" PRId64, id);
  return buf;
}
std::string Key2(int64_t id, int version) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "V%d-%d", version % 7, static_cast<int>(id % 31));
  return buf;
}

Record Make(int64_t id, int version) {
  Record r;
  r.id = id;
  r.version = version;
  std::memcpy(r.key1, Key1(id).data(), Key1(id).size());
  std::memcpy(r.key2, Key2(id, version).data(), Key2(id, version).size());
  return r;
}

// Key 1 is unique; keys 2 and on, with duplicates, follow the version.
IsamKeyTable Keys(int count) {
  IsamKeyTable keys{};
  keys[0] = {18, 0};
  for (int k = 1; k < count; ++k) keys[k] = {15, 1};
  return keys;
}

// A station's log: "B", then id and version (-1 deleted) per record, "E"
// before the unlock, "C" after it: a change without its "C" was not
// acknowledged and must be wholly in the set or wholly out. A call that
// fails ends the station with "F <call> <status>".
class StationLog {
 public:
  explicit StationLog(const std::string& path) : out_(std::fopen(path.c_str(), "a")) {
    if (!out_) ::_exit(2);
  }
  void line(const char* text) {
    std::fputs(text, out_);
    std::fflush(out_);
  }
  void change(const std::map<int64_t, int>& done) {
    std::fputs("B\n", out_);
    for (const auto& [id, version] : done) std::fprintf(out_, "%" PRId64 " %d\n", id, version);
    line("E\n");
  }
  // Ends the station when the last call failed.
  void check(const char* call) {
    if (!IsamOK()) fail(call, IsamError());
  }
  [[noreturn]] void fail(const char* call, int status) {
    std::fprintf(out_, "F %s %d\n", call, status);
    std::fflush(out_);
    ::_exit(3);
  }

 private:
  std::FILE* out_;
};

int IndexProblems(IsamFileBlock* fb, int keys, std::map<int64_t, std::pair<IsamRef, int>>& live);

[[noreturn]] void Station(const KillRunOptions& options, const std::string& set, int station, int incarnation,
                          unsigned seed, const std::string& logPath) {
  if (isam::EngineStarted()) isam::StopEngine();
  isamSettings() = IsamEngineSettings{};
  isamSettings().stationNumber = static_cast<uint16_t>(station);
  if (options.quickLockTiming) isamSettings().timing = {1, 12, 48};
  isamDurable() = options.durable;
  StationLog log(logPath);
  if (isam::StartEngine(isam::kRegionLocks, options.pageBuffers) != options.pageBuffers)
    log.fail("StartEngine", IsamError());
  IsamFileBlock* fb = nullptr;
  const auto open = [&] {
    while (!fb) {
      fb = isam::OpenSet(set);
      if (!fb && IsamError() != kIsamLockedByOther) log.fail("OpenSet", IsamError());
    }
  };
  open();
  // A walking station checks the whole set under one read lock after another.
  while (station <= options.walkers) {
    do isam::ReadLock(fb);
    while (IsamError() == kIsamReadLockNotObtained);
    log.check("ReadLock");
    std::map<int64_t, std::pair<IsamRef, int>> live;
    if (const int problems = IndexProblems(fb, options.keys, live)) log.fail("walk", problems);
    isam::Unlock(fb);
    log.check("Unlock");
  }
  std::mt19937 rng(seed);
  std::map<int64_t, std::pair<IsamRef, int>> mine;  // id -> (reference, version)
  // The own record as this station left it, through its key. A call that
  // takes a read lock of its own is repeated while writers keep it from one,
  // as the retry layer does.
  const auto expectOwn = [&](int64_t id, IsamRef ref, int version) {
    IsamRef found = 0;
    do found = isam::FindKey(fb, 1, Key1(id));
    while (IsamError() == kIsamReadLockNotObtained);
    log.check("FindKey 1");
    if (found != ref) log.fail("FindKey 1 (another slot)", found);
    Record r;
    do isam::GetRecord(fb, ref, &r, sizeof r);
    while (IsamError() == kIsamReadLockNotObtained);
    log.check("GetRecord");
    if (r.chain != 0 || r.id != id || r.version != version) log.fail("GetRecord (another record)", 0);
  };
  for (int next = 0;;) {
    // Now and then a station closes the set and opens it again beside the
    // others, as a program does that opens a set for one task.
    if (rng() % 20 == 0) {
      isam::CloseSet(fb);
      log.check("CloseSet");
      open();
    }
    // Now and then a station reads: under a read lock of its own or with
    // each call taking one for itself.
    if (!mine.empty() && rng() % 3 == 0) {
      const bool locked = rng() % 2 == 0;
      if (locked) {
        do isam::ReadLock(fb);
        while (IsamError() == kIsamReadLockNotObtained);
        log.check("ReadLock");
      }
      for (int step = 1 + static_cast<int>(rng() % 10); step > 0; --step) {
        const auto it = std::next(mine.begin(), static_cast<long>(rng() % mine.size()));
        expectOwn(it->first, it->second.first, it->second.second);
      }
      if (locked) {
        isam::Unlock(fb);
        log.check("Unlock (read)");
      }
      continue;
    }
    do isam::WriteLock(fb);
    while (IsamError() == kIsamWriteLockNotObtained);
    log.check("WriteLock");
    std::map<int64_t, int> done;
    for (int step = 1 + static_cast<int>(rng() % 30); step > 0; --step) {
      const int action = mine.empty() ? 0 : static_cast<int>(rng() % 5);
      if (action <= 1) {
        const int64_t id = IdOf(station, incarnation, next++);
        const Record r = Make(id, 0);
        const IsamRef ref = isam::AddRecord(fb, &r, sizeof r);
        log.check("AddRecord");
        isam::AddKey(fb, 1, ref, Key1(id));
        log.check("AddKey 1");
        for (int k = 2; k <= options.keys; ++k) {
          isam::AddKey(fb, k, ref, Key2(id, 0));
          log.check("AddKey 2+");
        }
        mine[id] = {ref, 0};
        done[id] = 0;
        continue;
      }
      auto it = std::next(mine.begin(), static_cast<long>(rng() % mine.size()));
      const int64_t id = it->first;
      const auto [ref, version] = it->second;
      if (action == 2) {
        const Record r = Make(id, version + 1);
        isam::PutRecord(fb, ref, &r, sizeof r);
        log.check("PutRecord");
        for (int k = 2; k <= options.keys; ++k) {
          isam::DeleteKey(fb, k, ref, Key2(id, version));
          log.check("DeleteKey 2+");
          isam::AddKey(fb, k, ref, Key2(id, version + 1));
          log.check("AddKey 2+");
        }
        it->second.second = version + 1;
        done[id] = version + 1;
      } else if (action == 3) {
        isam::DeleteKey(fb, 1, ref, Key1(id));
        log.check("DeleteKey 1");
        for (int k = 2; k <= options.keys; ++k) {
          isam::DeleteKey(fb, k, ref, Key2(id, version));
          log.check("DeleteKey 2+");
        }
        isam::DeleteRecord(fb, ref);
        log.check("DeleteRecord");
        mine.erase(it);
        done[id] = -1;
      } else {
        expectOwn(id, ref, version);
      }
    }
    log.change(done);
    isam::Unlock(fb);
    log.check("Unlock");
    log.line("C\n");
  }
}

pid_t Start(const KillRunOptions& options, const std::string& set, int station, int incarnation,
            unsigned seed, const std::string& log) {
  const pid_t pid = ::fork();
  if (pid == 0) Station(options, set, station, incarnation, seed, log);
  return pid;
}

using Change = std::map<int64_t, int>;

// What the stations were told was written, and the changes they were not
// (each with the state before it).
struct Expected {
  std::map<int64_t, int> acknowledged;
  std::vector<std::pair<Change, Change>> open;
  std::size_t changes = 0;
  std::string failure;
};

void ReadLog(const std::string& path, int station, Expected& e) {
  std::ifstream in(path);
  std::string word;
  Change change;
  bool inChange = false;
  while (in >> word) {
    if (word == "B") {
      change.clear();
      inChange = true;
    } else if (word == "E") {
      Change before;
      for (const auto& [id, version] : change) {
        const auto it = e.acknowledged.find(id);
        before[id] = it == e.acknowledged.end() ? -1 : it->second;
      }
      e.open.emplace_back(change, before);
      inChange = false;
    } else if (word == "C") {
      for (const auto& [id, version] : change) e.acknowledged[id] = version;
      e.open.pop_back();
      ++e.changes;
    } else if (word == "F") {
      std::string rest;
      std::getline(in, rest);
      if (e.failure.empty()) e.failure = "station " + std::to_string(station) + " stopped:" + rest;
    } else if (inChange) {
      int version = 0;
      if (in >> version) change[std::stoll(word)] = version;
    }
  }
}

// The index file read directly: every page of every key reached once from
// its root or on its free chain, none twice, none lost, none out of range,
// and the items as many as the header says. Returns the problems found.
int WalkPages(const std::string& indexPath, int keys) {
  std::ifstream in(indexPath, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto load32 = [&bytes](int64_t at) {
    int32_t v = 0;
    if (at >= 0 && at + 4 <= static_cast<int64_t>(bytes.size())) std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  std::vector<IsamKeyHeader> headers(static_cast<std::size_t>(keys));
  std::vector<int64_t> areas(static_cast<std::size_t>(keys));
  int64_t rowSize = 0;
  for (int k = 0; k < keys; ++k) {
    if (rowSize + static_cast<int64_t>(sizeof(IsamKeyHeader)) > static_cast<int64_t>(bytes.size())) return 1;
    std::memcpy(&headers[k], bytes.data() + rowSize, sizeof(IsamKeyHeader));
    areas[k] = rowSize;
    rowSize += headers[k].pageSize;
  }
  int problems = 0;
  for (int k = 0; k < keys; ++k) {
    const IsamKeyHeader& h = headers[k];
    const int ipp = h.itemsPerPage == 0 ? kIsamItemsPerPage : h.itemsPerPage;
    const int stride = (h.pageSize - 6) / ipp;
    std::vector<bool> reached(static_cast<std::size_t>(h.pagesUsed) + 1, false);
    const auto reach = [&](int32_t page) {
      if (page < 1 || page > h.pagesUsed || reached[page]) return false;
      reached[page] = true;
      return true;
    };
    int64_t items = 0;
    std::vector<int32_t> todo;
    if (h.root != 0) todo.push_back(h.root);
    while (!todo.empty()) {
      const int32_t page = todo.back();
      todo.pop_back();
      if (!reach(page)) {
        ++problems;
        continue;
      }
      const int64_t at = int64_t{page} * rowSize + areas[k];
      if (at + h.pageSize > static_cast<int64_t>(bytes.size())) {
        ++problems;
        continue;
      }
      const int count = bytes[at] | bytes[at + 1] << 8;
      items += count;
      if (load32(at + 2) == 0) continue;  // a leaf
      todo.push_back(load32(at + 2));
      for (int i = 0; i < count && i < ipp; ++i) todo.push_back(load32(at + 6 + int64_t{i} * stride + 4));
    }
    int32_t free = 0;
    for (int32_t page = h.firstFree; page != -1 && free <= h.pagesUsed; ++free) {
      if (!reach(page)) {
        ++problems;
        break;
      }
      page = load32(int64_t{page} * rowSize + areas[k]);
    }
    if (free != h.freeCount || items != h.keyCount) ++problems;
    for (int32_t page = 1; page <= h.pagesUsed; ++page) problems += reached[page] ? 0 : 1;
  }
  return problems;
}

// Opens the set as one more station and checks it against what the
// stations logged.
// Every key walked against the records: each names a live record once,
// under that record's key, and each key counts every live record. The
// problems found; `live` gets the live records.
int IndexProblems(IsamFileBlock* fb, int keys, std::map<int64_t, std::pair<IsamRef, int>>& live) {
  int problems = 0;
  std::set<IsamRef> liveRefs;
  for (IsamRef ref = 1; ref < isam::FileLength(fb); ++ref) {
    Record r;
    isam::GetRecord(fb, ref, &r, sizeof r);
    if (!IsamOK()) ++problems;
    if (IsamOK() && r.chain == 0) {
      liveRefs.insert(ref);
      // Copies: the record is packed, its fields may not be bound by reference.
      const int64_t id = r.id;
      const int version = r.version;
      if (!live.emplace(id, std::make_pair(ref, version)).second) ++problems;
    }
  }
  for (int k = 1; k <= keys; ++k) {
    std::set<IsamRef> seen;
    isam::ClearKey(fb, k);
    for (;;) {
      IsamRef ref = 0;
      ShortStr key;
      isam::NextKey(fb, k, ref, key);
      if (!IsamOK()) {
        if (IsamError() != kIsamNoNextKey) ++problems;
        break;
      }
      if (!liveRefs.count(ref) || !seen.insert(ref).second) {
        ++problems;
        continue;
      }
      Record r;
      isam::GetRecord(fb, ref, &r, sizeof r);
      if (key != (k == 1 ? Key1(r.id) : Key2(r.id, r.version))) ++problems;
    }
    if (seen.size() != live.size() || isam::UsedKeys(fb, k) != static_cast<int32_t>(live.size())) ++problems;
  }
  return problems;
}

// A station that starts while the others work: it opens the set, takes one
// read lock and checks the whole set under it. 0 when it is consistent, 1
// when not, 2 when it got no read lock.
[[noreturn]] void FreshCheck(const std::string& set, int station, int keys) {
  isamSettings() = IsamEngineSettings{};
  isamSettings().stationNumber = static_cast<uint16_t>(station);
  int code = 2;
  if (isam::StartEngine(isam::kRegionLocks, 30) == 30) {
    IsamFileBlock* fb = nullptr;
    do fb = isam::OpenSet(set);
    while (!fb && IsamError() == kIsamLockedByOther);
    if (fb) {
      do isam::ReadLock(fb);
      while (IsamError() == kIsamReadLockNotObtained);
      if (IsamOK()) {
        std::map<int64_t, std::pair<IsamRef, int>> live;
        code = IndexProblems(fb, keys, live) == 0 ? 0 : 1;
        isam::Unlock(fb);
      }
      isam::CloseSet(fb);
    }
  }
  ::_exit(code);
}

void CheckSet(const std::string& set, int station, int keys, Expected& expected, KillRunResult& result) {
  isamSettings() = IsamEngineSettings{};
  isamSettings().stationNumber = static_cast<uint16_t>(station);
  isam::StartEngine(isam::kRegionLocks, 30);
  IsamFileBlock* fb = isam::OpenSet(set);
  if (!fb) {
    result.failure = "the set is refused (" + std::to_string(IsamError()) + "): a rebuild would be needed";
    isam::StopEngine();
    return;
  }
  std::map<int64_t, std::pair<IsamRef, int>> live;
  result.indexProblems += IndexProblems(fb, keys, live);
  isam::CloseSet(fb);
  isam::StopEngine();
  result.pageProblems = WalkPages(IsamSetFileNames(set).index, keys);
  result.liveRecords = live.size();

  const auto holds = [&live](int64_t id, int version) {
    const auto it = live.find(id);
    return version < 0 ? it == live.end() : it != live.end() && it->second.second == version;
  };
  const auto wholly = [&holds](const Change& c) {
    for (const auto& [id, version] : c) {
      if (!holds(id, version)) return false;
    }
    return true;
  };
  // A record of a change killed before it was logged must not be there.
  std::set<int64_t> known;
  for (const auto& [id, version] : expected.acknowledged) known.insert(id);
  for (const auto& [change, before] : expected.open) {
    for (const auto& [id, version] : change) known.insert(id);
  }
  for (const auto& [id, at] : live) result.missing += known.count(id) ? 0 : 1;
  for (const auto& [change, before] : expected.open) {
    if (!wholly(change) && !wholly(before)) ++result.halves;
    for (const auto& [id, version] : change) expected.acknowledged.erase(id);
  }
  for (const auto& [id, version] : expected.acknowledged) result.missing += holds(id, version) ? 0 : 1;
}

// How a station ended; empty when by the run's own kill.
std::string EndOf(int station, int status) {
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return {};
  return "station " + std::to_string(station) + " ended by itself (" +
         (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                            : "signal " + std::to_string(WTERMSIG(status))) +
         ")";
}

}  // namespace

std::string KillRunResult::summary() const {
  char buf[500];
  std::snprintf(buf, sizeof buf,
                "%d kills: %zu live records, %zu changes acknowledged, %d index problems, %d page problems, "
                "%d records not as acknowledged, %d of %zu unacknowledged changes half in; %d fresh checks, "
                "%d inconsistent, %d without a read lock",
                kills, liveRecords, acknowledged, indexProblems, pageProblems, missing, halves,
                unacknowledged, freshChecks, freshInconsistent, freshFailed);
  return failure.empty() ? buf : std::string(buf) + "; " + failure;
}

KillRunResult RunKillRun(const KillRunOptions& options) {
  KillRunResult result;
  std::string dir = (std::filesystem::temp_directory_path() / "isam-killrun-XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    result.failure = "no scratch directory";
    return result;
  }
  const std::string set = dir + "/buch";
  const auto logOf = [&dir](int station) { return dir + "/station" + std::to_string(station) + ".log"; };
  if (isam::EngineStarted()) isam::StopEngine();
  const IsamEngineSettings settings = isamSettings();
  isam::StartEngine(isam::kNoLockMethod, 30);
  isam::CreateSet(set, sizeof(Record), options.keys, Keys(options.keys));
  isam::StopEngine();

  std::mt19937 rng(options.seed);
  std::vector<pid_t> pids(static_cast<std::size_t>(options.stations) + 1, 0);
  std::vector<int> incarnations(pids.size(), 0);
  const auto start = [&](int s) {
    pids[s] = Start(options, set, s, incarnations[s],
                    options.seed * 7919u + static_cast<unsigned>(s * 1000 + incarnations[s]), logOf(s));
  };
  for (int s = 1; s <= options.stations; ++s) start(s);
  const int gapRange = std::max(1, options.maxGapMs - options.minGapMs);
  for (; result.kills < options.kills && result.failure.empty(); ++result.kills) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(options.minGapMs + static_cast<int>(rng() % gapRange)));
    int status = 0;
    for (int s = 1; s <= options.stations; ++s) {
      if (::waitpid(pids[s], &status, WNOHANG) == pids[s]) {
        result.failure = EndOf(s, status);
        pids[s] = 0;
        break;
      }
    }
    if (!result.failure.empty()) break;
    const int victim = 1 + static_cast<int>(rng() % options.stations);
    ::kill(pids[victim], SIGKILL);
    ::waitpid(pids[victim], &status, 0);
    result.failure = EndOf(victim, status);
    ++incarnations[victim];
    start(victim);
    if (options.freshCheckEvery > 0 && result.kills % options.freshCheckEvery == 0) {
      // Right after the kill and the victim's start, as the others go on.
      const pid_t checker = ::fork();
      if (checker == 0) FreshCheck(set, options.stations + 1, options.keys);
      ::waitpid(checker, &status, 0);
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
      ++result.freshChecks;
      if (code == 1) ++result.freshInconsistent;
      if (code > 1) ++result.freshFailed;
    }
  }
  for (int s = 1; s <= options.stations; ++s) {
    if (pids[s] == 0) continue;
    ::kill(pids[s], SIGKILL);
    int status = 0;
    ::waitpid(pids[s], &status, 0);
    if (result.failure.empty()) result.failure = EndOf(s, status);
  }

  Expected expected;
  for (int s = 1; s <= options.stations; ++s) ReadLog(logOf(s), s, expected);
  if (!expected.failure.empty()) result.failure += (result.failure.empty() ? "" : "; ") + expected.failure;
  result.acknowledged = expected.changes;
  result.unacknowledged = expected.open.size();
  CheckSet(set, options.stations + 1, options.keys, expected, result);
  isamSettings() = settings;
  if (result.clean())
    std::filesystem::remove_all(dir);
  else
    result.failure += (result.failure.empty() ? "" : "; ") + std::string("files kept in ") + dir;
  return result;
}

}  // namespace foundation::isamtest
