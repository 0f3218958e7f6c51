#pragma once
// A randomised kill run on one shared set: several stations, each a process
// with region locks, add, change and delete records in changes of random
// size under their write locks, checking the status of every call; one
// station at a time is killed with SIGKILL at a random moment and started
// again beside the others. At the end every key is walked in full (every key
// reaches every live record exactly once, no index page is reached twice or
// lost) and every acknowledged change must be in, every other one wholly in
// or wholly out. The long run is bench/isam_killrun; a short one is a test.

#include <cstddef>
#include <string>

namespace foundation::isamtest {

struct KillRunOptions {
  int kills = 200;
  int stations = 8;
  int minGapMs = 50;  // between two kills
  int maxGapMs = 600;
  unsigned seed = 42;
  int keys = 2;                  // 2 to 8: with 8 a station row takes two bytes
  int pageBuffers = 12;          // of each station
  bool quickLockTiming = false;  // the tests' short lock waits instead of the stations' own
  // Every that many kills a fresh station opens the set and checks it whole
  // under one read lock while the others go on (0: none).
  int freshCheckEvery = 0;
  // Stations 1 to `walkers` change nothing: they walk every key against the
  // records under one read lock after another.
  int walkers = 0;
  bool durable = true;  // the changing stations' changes synced (else kill-safe only)
};

struct KillRunResult {
  int kills = 0;
  std::size_t liveRecords = 0;
  std::size_t acknowledged = 0;  // changes the stations were told were written
  std::size_t unacknowledged = 0;
  int indexProblems = 0;      // keys not reaching the records as they are
  int pageProblems = 0;       // index pages reached twice, lost or out of range
  int missing = 0;            // records not as acknowledged
  int halves = 0;             // unacknowledged changes half in
  int freshChecks = 0;        // fresh stations' checks made
  int freshInconsistent = 0;  // of them, those that found the keys and records disagreeing
  int freshFailed = 0;        // of them, those that got no read lock

  std::string failure;  // a station that stopped, a refused set
  bool clean() const {
    return failure.empty() && indexProblems == 0 && pageProblems == 0 && missing == 0 && halves == 0 &&
           freshInconsistent == 0;
  }
  std::string summary() const;
};

KillRunResult RunKillRun(const KillRunOptions& options);

}  // namespace foundation::isamtest
