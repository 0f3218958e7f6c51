#pragma once
// Helper threads that share out the records of a file beside the thread that
// converts it. They are started when a stretch first needs them and kept for
// the whole file, so that a file read in many stretches starts its threads
// once: starting, ending and giving back a thread's stack cost the process
// as much time as converting thousands of records.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace euroconv {

class RecordWorkers {
 public:
  RecordWorkers() = default;
  ~RecordWorkers();
  RecordWorkers(const RecordWorkers&) = delete;
  RecordWorkers& operator=(const RecordWorkers&) = delete;

  // Runs part(0) .. part(parts - 1) at once, part 0 on the calling thread,
  // and returns when all are done. A part must not throw.
  void run(int parts, const std::function<void(int)>& part);

 private:
  void serve(int part);

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void(int)>* part_ = nullptr;
  uint64_t round_ = 0;
  int parts_ = 0, pending_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;  // helper k runs part k + 1
};

}  // namespace euroconv
