#pragma once
// The cost of a durable change beside SQLite's (isam_durability.cpp).

#include <string>

namespace isambench {

// Times single-record changes in `dir` (ending in '/'), kept for the print.
void TimeDurability(const std::string& dir);
// The table of the figures timed, with the ratios to their bars.
void PrintDurability();

}  // namespace isambench
