#pragma once
// The master files as the reorganisation tests drive them: each filled with
// kRecords records, then opened by the program's own open, which repairs
// what it finds damaged, and read back record by record.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"

namespace masterdata::testing {

using foundation::IsamFileBlock;
using foundation::IsamRef;
using foundation::ShortStr;

inline constexpr int kRecords = 40;

// One master file as the test drives it: filled with kRecords records, then
// opened by the program's own open, which repairs what it finds damaged.
struct MasterKind {
  const char* what;
  std::function<ShortStr()> setName;
  std::function<void()> fill;
  std::function<bool()> open;
  std::function<IsamFileBlock*()> block;
  std::function<std::string(IsamRef ref, const ShortStr& key)> describe;  // one record, by key 1
  std::function<void()> close;
};

inline std::vector<MasterKind> Kinds() {
  const auto closeAll = [] {
    CloseAllMasterFiles();
    CloseCustomerSerialFile();
  };
  return {
      {"articles", ArticleSetName,
       [] {
         OpenArticleFile();
         for (int i = 0; i < kRecords; ++i) {
           ClearArticleRecord();
           articleState().main.text1 = "Rohr " + std::to_string(i);
           ASSERT_TRUE(SaveArticle("A" + std::to_string(i)));
         }
       },
       [] {
         OpenArticleFile();
         return articleState().open;
       },
       ArticleFileBlock,
       [](IsamRef ref, const ShortStr& key) {
         ArticleRecord r;
         foundation::isam::GetRecord(ArticleFileBlock(), ref, r);
         return key + "=" + r.text1.str();
       },
       closeAll},
      {"addresses", [] { return foundation::MasterFileSetName(foundation::MasterFile::Addresses); },
       [] {
         ASSERT_TRUE(OpenAddressFile());
         for (int i = 0; i < kRecords; ++i) {
           ClearAddressRecord();
           addressState().lines[2] = "Kunde " + std::to_string(i);
           addressState().lines[7] = PackAddressTerms();
           ASSERT_TRUE(WriteAddress("kunde" + std::to_string(i)));  // keys as a repair stores them
         }
       },
       OpenAddressFile, AddressFileBlock,
       [](IsamRef, const ShortStr& key) {
         FindAddressByKey(key);
         return key + "=" + addressState().lines[2];
       },
       closeAll},
      {"services", ServiceSetName,
       [] {
         OpenServiceFile();
         for (int i = 0; i < kRecords; ++i) {
           ClearServiceRecord();
           serviceState().record.searchKey = "L" + std::to_string(i);
           ASSERT_TRUE(WriteServiceRecord("L" + std::to_string(i)));
         }
         ReleaseServiceFile();
       },
       [] {
         OpenServiceFile();
         return serviceState().open && ServiceFileBlock() != nullptr;
       },
       ServiceFileBlock,
       [](IsamRef ref, const ShortStr& key) { return key + "=" + FormatServiceNumberLine(ref); }, closeAll},
      {"contents", ContentsSetName,
       [] {
         ASSERT_TRUE(OpenContentsFile());
         for (int i = 0; i < kRecords; ++i) {
           ClearContentsRecord();
           ASSERT_TRUE(WriteContentsEntry("V" + std::to_string(i)));
         }
       },
       OpenContentsFile,
       [] { return foundation::masterDataGlobals()[foundation::MasterFile::Contents].fileBlock; },
       [](IsamRef ref, const ShortStr& key) { return key + "=" + FormatContentsListLine(ref); }, closeAll},
      {"serial lines", CustomerSerialSetName,
       [] {
         ASSERT_TRUE(OpenCustomerSerialFile());
         for (int i = 0; i < kRecords; ++i) {
           ASSERT_TRUE(BookPositionToCustomer("k" + std::to_string(i % 7), 'M', "S" + std::to_string(i),
                                              foundation::Real48(1.0L), foundation::Real48(2.0L)));
         }
       },
       OpenCustomerSerialFile, CustomerSerialFileBlock,
       [](IsamRef ref, const ShortStr& key) {
         CustomerSerialRecord r;
         foundation::isam::GetRecord(CustomerSerialFileBlock(), ref, r);
         return key + "=" + r.number.str();
       },
       closeAll},
  };
}

// Every record of the set by key 1, through the program's open; empty when
// the set does not open.
inline std::vector<std::string> Contents(const MasterKind& kind) {
  std::vector<std::string> out;
  if (!kind.open()) return out;
  ForEachKey(kind.block(), 1,
             [&](IsamRef ref, const ShortStr& key) { out.push_back(kind.describe(ref, key)); });
  kind.close();
  return out;
}

// Fills the set, closes it and returns what the program's open reads back.
inline std::vector<std::string> Filled(const MasterKind& kind) {
  kind.fill();
  kind.close();
  return Contents(kind);
}

// Writes `length` into the record length field of a data file's head.
inline void SetHeadRecordLength(std::string& bytes, uint32_t length) {
  std::memcpy(bytes.data() + offsetof(foundation::IsamDataHeader, recordLength), &length, sizeof length);
}

}  // namespace masterdata::testing
