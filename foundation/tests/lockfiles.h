#pragma once
// The lock file semaphor.log as the tests arrange and check it.

#include <fstream>
#include <string>
#include <vector>

#include "foundation/network.h"

namespace foundation::testing {

inline std::vector<SemaphoreRecord> ReadLockFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<SemaphoreRecord> records;
  SemaphoreRecord r;
  while (in.read(reinterpret_cast<char*>(&r), sizeof r)) records.push_back(r);
  return records;
}

inline void WriteLockFile(const std::string& path, const std::vector<SemaphoreRecord>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(records.data()),
            static_cast<std::streamsize>(records.size() * sizeof(SemaphoreRecord)));
}

// A lock of `key` held by `station` (a free record with station 0).
inline SemaphoreRecord Lock(const std::string& key, int station) {
  SemaphoreRecord r;
  r.key = key;
  r.station = static_cast<int16_t>(station);
  return r;
}

}  // namespace foundation::testing
