/*
 * Splits a job between the calling thread and helper threads that sleep between jobs. run()
 * publishes job, part count and a new round number under the mutex, does part 0 and waits for
 * pending_ to reach zero. serve() runs one helper's part per round until the destructor sets
 * stopping_.
 */
#include "euroconv/recordworkers.h"

namespace euroconv {

RecordWorkers::~RecordWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void RecordWorkers::run(int parts, const std::function<void(int)>& part) {
  if (parts <= 1) {
    part(0);
    return;
  }
  while (static_cast<int>(helpers_.size()) < parts - 1) {
    const int index = static_cast<int>(helpers_.size()) + 1;
    helpers_.emplace_back([this, index] { serve(index); });
  }
  {
    const std::lock_guard lock(mutex_);
    part_ = &part;
    parts_ = parts;
    pending_ = parts - 1;
    ++round_;
  }
  wake_.notify_all();
  part(0);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return pending_ == 0; });
  part_ = nullptr;
}

void RecordWorkers::serve(int part) {
  uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
    if (stopping_) return;
    seen = round_;
    // A new helper starts with seen at 0 and may wake for an earlier round; its number lies beyond
    // that round's parts_, so it never touches the cleared part_.
    if (part >= parts_) continue;
    const std::function<void(int)>& job = *part_;
    lock.unlock();
    job(part);
    lock.lock();
    if (--pending_ == 0) finished_.notify_one();
  }
}

}  // namespace euroconv
