#pragma once
// The null text device (unit Tpcrt): a program with windows has no console,
// so its standard input reads nothing and its standard output goes nowhere.

namespace output {

// Reopens standard input and output on /dev/null; true when both are.
// Called once at program start.
[[nodiscard]] bool OpenNullTextDevice();

}  // namespace output
