#pragma once
// The small list file the record-list tests page through: one key of 18
// characters, records holding keys "K01", "K02", ...

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/isam.h"

namespace masterdata::testing {

#pragma pack(push, 1)
struct KeyListRecord {
  int32_t chain = 0;
  char key[20] = {};
};
#pragma pack(pop)

inline std::string KeyListKey(int i) {
  std::string text = std::to_string(i);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return "K" + text;
}

// Creates the list file and opens it into `fb`.
inline void CreateKeyList(foundation::IsamFileBlock*& fb, const std::string& path) {
  foundation::IsamKeyTable keys{};
  keys[0] = {18, 0};
  foundation::IsamCreateAndOpen(fb, path, sizeof(KeyListRecord), 1, keys);
}

// Adds the records and keys K01 .. Kn under one lock.
inline void FillKeyList(foundation::IsamFileBlock* fb, int n) {
  foundation::IsamLockFile(fb);
  for (int i = 1; i <= n; ++i) {
    KeyListRecord r;
    std::memcpy(r.key, KeyListKey(i).data(), 3);
    foundation::IsamRef ref = 0;
    foundation::IsamAddRecord(fb, ref, r);
    foundation::IsamAddKey(fb, 1, ref, KeyListKey(i));
  }
  foundation::IsamUnlockFile(fb);
}

}  // namespace masterdata::testing
