// A long randomised kill run on one shared set (not a test: it runs for as
// many kills as asked). Eight stations, each a process with region locks,
// change the set in changes of random size under their write locks and
// check every call; every 0.05 to 0.6 seconds one of them, chosen at random,
// is killed with SIGKILL and started again beside the others. At the end
// every key is walked in full and every page of the index file checked,
// every record a station was told was written must be there, every change
// it was not told of wholly in or out, and no rebuild may be needed.
//
//   isam_killrun [kills [stations [min-gap-ms max-gap-ms [seed [page-buffers [quick [keys
//                [fresh-check-every [walkers [durable]]]]]]]]]]
//   (default 200 kills, 8 stations, 50-600 ms, seed 42, 12 page buffers;
//   quick 1: lock waits of a few milliseconds, which time out often; 2 keys,
//   up to 8, which make a station's row of the network file two bytes;
//   fresh-check-every n: after every n-th kill a fresh station opens the set
//   and checks it whole under one read lock while the others go on;
//   walkers: stations 1 to that number only walk every key against the
//   records, under one read lock after another; durable 0: the changes
//   only kill-safe)

#include <cstdio>
#include <cstdlib>

#include "foundation/tests/isamkillrun.h"

int main(int argc, char** argv) {
  foundation::isamtest::KillRunOptions options;
  if (argc > 1) options.kills = std::atoi(argv[1]);
  if (argc > 2) options.stations = std::atoi(argv[2]);
  if (argc > 4) {
    options.minGapMs = std::atoi(argv[3]);
    options.maxGapMs = std::atoi(argv[4]);
  }
  if (argc > 5) options.seed = static_cast<unsigned>(std::atoi(argv[5]));
  if (argc > 6) options.pageBuffers = std::atoi(argv[6]);
  if (argc > 7) options.quickLockTiming = std::atoi(argv[7]) != 0;
  if (argc > 8) options.keys = std::atoi(argv[8]);
  if (argc > 9) options.freshCheckEvery = std::atoi(argv[9]);
  if (argc > 10) options.walkers = std::atoi(argv[10]);
  if (argc > 11) options.durable = std::atoi(argv[11]) != 0;
  const foundation::isamtest::KillRunResult result = foundation::isamtest::RunKillRun(options);
  std::printf("%s\n", result.summary().c_str());
  return result.clean() ? 0 : 1;
}
