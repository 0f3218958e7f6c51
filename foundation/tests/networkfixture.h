#pragma once
// Tests of the network start: everything it touches (station number, lock
// file, engine, configuration) back to the state of a program start, before
// and after each test.

#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"

namespace foundation::testing {

inline void ResetNetworkStart() {
  ResetNetworkState();
  ResetStationState();
  ResetMasterDataGlobals();
  ResetConfig();
  if (isam::EngineStarted()) isam::StopEngine();
  isamSettings() = IsamEngineSettings{};
  isamRetryState() = IsamRetryState{};
  isamStatus().reset();
}

}  // namespace foundation::testing
