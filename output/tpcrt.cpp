/*
 * Points the standard streams at the null device, trying both before it reports.
 */
#include "output/tpcrt.h"

#include <cstdio>

namespace output {

bool OpenNullTextDevice() {
  const bool input = std::freopen("/dev/null", "r", stdin) != nullptr;
  const bool output = std::freopen("/dev/null", "w", stdout) != nullptr;
  return input && output;
}

}  // namespace output
