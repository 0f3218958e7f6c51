// A long randomised kill run on one shared set (not a test: it runs for as
// many rounds as asked). Two stations, each a process with region locks,
// add, change and delete records in changes of random size under their
// write locks; station 1 is killed with SIGKILL at a random moment of every
// round and started again, station 2 goes on throughout. At the end every
// key must agree with the data file, every record a station was told was
// written must be there, and no rebuild may have been needed.
//
//   isam_killrun [rounds]   (default 200)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/isam.h"

namespace {

using namespace foundation;

#pragma pack(push, 1)
struct Record {
  int32_t chain = 0;
  int32_t id = 0;
  int32_t version = 0;
  char key1[18] = {};
  char key2[15] = {};
  char filler[21] = {};
};
#pragma pack(pop)

std::string Key1(int id) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "K%09d", id);
  return buf;
}
std::string Key2(int id, int version) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "V%d-%d", version % 7, id % 31);
  return buf;
}

Record Make(int id, int version) {
  Record r;
  r.id = id;
  r.version = version;
  std::memcpy(r.key1, Key1(id).data(), Key1(id).size());
  std::memcpy(r.key2, Key2(id, version).data(), Key2(id, version).size());
  return r;
}

IsamKeyTable Keys() {
  IsamKeyTable keys{};
  keys[0] = {18, 0};
  keys[1] = {15, 1};
  return keys;
}

// A station: changes of 1 to 30 steps, each under one write lock. Before
// the unlock it writes the change to `log` ("B", then id and version (-1
// deleted) per record, "E"), after the unlock a "C": a change without its
// "C" was not acknowledged and must be wholly in the set or wholly out.
[[noreturn]] void Station(const std::string& set, int station, unsigned seed, const std::string& log) {
  isamSettings().stationNumber = static_cast<uint16_t>(station);
  isam::StartEngine(isam::kRegionLocks, 12);
  IsamFileBlock* fb = nullptr;
  while (!fb) {
    fb = isam::OpenSet(set);
    if (!fb && IsamError() != kIsamLockedByOther) ::_exit(2);
  }
  std::FILE* out = std::fopen(log.c_str(), "a");
  std::mt19937 rng(seed);
  std::map<int, std::pair<IsamRef, int>> mine;  // id -> (reference, version)
  for (int next = 0;;) {
    do isam::WriteLock(fb);
    while (IsamError() == kIsamWriteLockNotObtained);
    if (!IsamOK()) ::_exit(3);
    std::map<int, int> done;
    for (int step = 1 + static_cast<int>(rng() % 30); step > 0; --step) {
      const int action = mine.empty() ? 0 : static_cast<int>(rng() % 4);
      if (action <= 1) {
        const int id = station * 10000000 + static_cast<int>(seed % 1000) * 10000 + next++;
        const Record r = Make(id, 0);
        const IsamRef ref = isam::AddRecord(fb, &r, sizeof r);
        isam::AddKey(fb, 1, ref, Key1(id));
        isam::AddKey(fb, 2, ref, Key2(id, 0));
        mine[id] = {ref, 0};
        done[id] = 0;
      } else {
        auto it = std::next(mine.begin(), static_cast<long>(rng() % mine.size()));
        const int id = it->first;
        const auto [ref, version] = it->second;
        if (action == 2) {
          const Record r = Make(id, version + 1);
          isam::PutRecord(fb, ref, &r, sizeof r);
          isam::DeleteKey(fb, 2, ref, Key2(id, version));
          isam::AddKey(fb, 2, ref, Key2(id, version + 1));
          it->second.second = version + 1;
          done[id] = version + 1;
        } else {
          isam::DeleteKey(fb, 1, ref, Key1(id));
          isam::DeleteKey(fb, 2, ref, Key2(id, version));
          isam::DeleteRecord(fb, ref);
          mine.erase(it);
          done[id] = -1;
        }
      }
      if (!IsamOK()) ::_exit(4);
    }
    std::fprintf(out, "B\n");
    for (const auto& [id, version] : done) std::fprintf(out, "%d %d\n", id, version);
    std::fprintf(out, "E\n");
    std::fflush(out);
    isam::Unlock(fb);
    if (!IsamOK()) ::_exit(5);
    std::fprintf(out, "C\n");
    std::fflush(out);
  }
}

pid_t Start(const std::string& set, int station, unsigned seed, const std::string& log) {
  const pid_t pid = ::fork();
  if (pid == 0) Station(set, station, seed, log);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  std::string dir = (std::filesystem::temp_directory_path() / "isam-killrun-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 1;
  const std::string set = dir + "/buch", log1 = dir + "/station1.log", log2 = dir + "/station2.log";
  isam::StartEngine(isam::kNoLockMethod, 30);
  isam::CreateSet(set, sizeof(Record), 2, Keys());
  isam::StopEngine();

  std::mt19937 rng(42);
  const pid_t other = Start(set, 2, 2, log2);
  for (int round = 0; round < rounds; ++round) {
    const pid_t victim = Start(set, 1, static_cast<unsigned>(round + 1), log1);
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 20000));
    ::kill(victim, SIGKILL);
    ::waitpid(victim, nullptr, 0);
  }
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);

  // What the stations were told was written, and the changes they were not.
  using Change = std::map<int, int>;
  std::map<int, int> expected;
  std::vector<std::pair<Change, Change>> open;  // a change and the state before it
  for (const std::string& log : {log1, log2}) {
    std::FILE* in = std::fopen(log.c_str(), "r");
    char word[32];
    Change change;
    while (in && std::fscanf(in, "%31s", word) == 1) {
      if (word[0] == 'B') {
        change.clear();
      } else if (word[0] == 'E') {
        Change before;
        for (const auto& [id, version] : change) before[id] = expected.count(id) ? expected[id] : -1;
        open.emplace_back(change, before);
      } else if (word[0] == 'C') {
        for (const auto& [id, version] : change) expected[id] = version;
        open.pop_back();
      } else {
        int version = 0;
        if (std::fscanf(in, "%d", &version) == 1) change[std::atoi(word)] = version;
      }
    }
    if (in) std::fclose(in);
  }

  isamSettings().stationNumber = 3;
  isam::StartEngine(isam::kRegionLocks, 30);
  IsamFileBlock* fb = isam::OpenSet(set);
  if (!fb) {
    std::printf("after %d kills the set is refused (%d): a rebuild would be needed\n", rounds, IsamError());
    return 1;
  }
  std::map<int, std::pair<IsamRef, int>> live;
  int problems = 0;
  for (IsamRef ref = 1; ref < isam::FileLength(fb); ++ref) {
    Record r;
    isam::GetRecord(fb, ref, &r, sizeof r);
    if (r.chain == 0 && !live.emplace(r.id, std::make_pair(ref, r.version)).second) ++problems;
  }
  for (int k = 1; k <= 2; ++k) {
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
      Record r;
      isam::GetRecord(fb, ref, &r, sizeof r);
      const std::string want = k == 1 ? Key1(r.id) : Key2(r.id, r.version);
      if (r.chain != 0 || key != want || !seen.insert(ref).second) ++problems;
    }
    if (seen.size() != live.size() || isam::UsedKeys(fb, k) != static_cast<int32_t>(live.size())) ++problems;
  }
  const auto holds = [&live](int id, int version) {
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
  std::set<int> known;
  for (const auto& [id, version] : expected) known.insert(id);
  for (const auto& [change, before] : open) {
    for (const auto& [id, version] : change) known.insert(id);
  }
  int missing = 0, halves = 0;
  for (const auto& [id, at] : live) missing += known.count(id) ? 0 : 1;
  for (const auto& [change, before] : open) {
    if (!wholly(change) && !wholly(before)) ++halves;
    for (const auto& [id, version] : change) expected.erase(id);
  }
  for (const auto& [id, version] : expected) missing += holds(id, version) ? 0 : 1;
  isam::CloseSet(fb);
  isam::StopEngine();
  std::filesystem::remove_all(dir);
  std::printf(
      "%d kills: %zu live records, %d index problems, %d records not as acknowledged, "
      "%d of %zu unacknowledged changes half in\n",
      rounds, live.size(), problems, missing, halves, open.size());
  return problems == 0 && missing == 0 && halves == 0 ? 0 : 1;
}
