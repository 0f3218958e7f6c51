#pragma once
// Stations for the multi-process ISAM tests: a forked child with an engine
// of its own (region locks, its own station number), and the retry layer's
// loops as the stations use them.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "foundation/isam.h"
#include "foundation/isamdurable.h"
#include "foundation/stationslots.h"
#include "platform/io/testsupport/childprocess.h"

namespace foundation::isamtest {

// A child process that runs `body` with its engine started and exits with
// its result (100 when the engine does not start).
inline pid_t StartStation(uint16_t station, const std::function<int()>& body,
                          int buffers = kIsamDefaultPageBuffers, int lockType = isam::kRegionLocks) {
  return plat::testkit::ForkChild([=] {
    if (isam::EngineStarted()) isam::StopEngine();
    isamSettings() = IsamEngineSettings{};
    isamSettings().stationNumber = station;
    isamSettings().timing = {1, 12, 48};
    int code = 100;
    if (isam::StartEngine(lockType, buffers) == buffers) code = body();
    isam::StopEngine();
    return code;
  });
}

// A station as the program starts one: a child process that takes its
// number from the station log `log`, runs `body` with its engine started
// (durable or kill-safe, DM or euro names) and frees the number on its way
// out; it exits with the result (100 when the engine does not start, 101
// when no number is free).
inline pid_t StartLoggedStation(const std::string& log, const std::function<int()>& body, bool durable = true,
                                bool euroNames = false) {
  return plat::testkit::ForkChild([=] {
    if (isam::EngineStarted()) isam::StopEngine();
    ResetStationState();
    isamSettings() = IsamEngineSettings{};
    isamSettings().euroNames = euroNames;
    isamSettings().timing = {1, 12, 48};
    TakeStationNumber(log);
    if (!IsamOK()) return 101;
    isamDurable() = durable;
    int code = 100;
    if (isam::StartEngine(isam::kRegionLocks, kIsamDefaultPageBuffers) == kIsamDefaultPageBuffers)
      code = body();
    isam::StopEngine();
    FreeStationNumber();
    return code;
  });
}

// Ends the process at the `n`th write into the files of a set (0: never).
inline void KillAtWrite(int n) {
  static int count = 0;
  count = 0;
  if (n == 0) return;
  isamWriteHook() = [n](const std::string&) {
    if (++count == n) ::kill(::getpid(), SIGKILL);
  };
}

// Repeats the call while it fails with the conflict code.
inline bool Retry(const std::function<void()>& call, IsamErrorCode conflict) {
  for (int attempt = 0; attempt < 2000; ++attempt) {
    call();
    if (IsamError() != conflict) return IsamOK();
  }
  return false;
}
inline bool LockForWrite(IsamFileBlock* fb) {
  return Retry([&] { isam::WriteLock(fb); }, kIsamWriteLockNotObtained);
}
inline IsamFileBlock* OpenRetried(const std::string& name) {
  IsamFileBlock* fb = nullptr;
  Retry([&] { fb = isam::OpenSet(name); }, kIsamLockedByOther);
  return fb;
}

}  // namespace foundation::isamtest
