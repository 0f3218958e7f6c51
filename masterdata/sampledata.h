#pragma once
// The master data of the demo installation, written through the file
// layers: articles with long and Datanorm texts, bills of materials,
// services, addresses with contacts and memos, the contents directory,
// store entries, serial lines and the word indexes.

#include <cstdint>
#include <string>

namespace masterdata {

// The demo customer whose article line carries a serial number.
inline constexpr char kSerialCustomer[] = "meier10";
// The wholesaler: its address key prefixes its article numbers.
inline constexpr char kSupplierKey[] = "gh-";
inline constexpr char kSerialNumber[] = "WP-0815-26";  // ten characters, as the line holds

// Into the directories of the configuration's path table, with the file
// manager started. With `catalogue` articles beyond the demo's own (the
// benchmarks' large catalogue). False with `error` naming what failed.
[[nodiscard]] bool WriteSampleMasterData(int32_t catalogue, std::string& error);

}  // namespace masterdata
