#pragma once
// The master files as the reorganisation tests drive them: each filled with
// kRecords records, then opened by the program's own open, which repairs
// what it finds damaged, and read back record by record.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/isamretry.h"
#include "masterdata/bomfile.h"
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
  // Every record as the file's own reads list them, where key 1 does not.
  std::function<std::vector<std::string>()> list = nullptr;
};

inline IsamFileBlock* BlockOf(foundation::MasterFile file) {
  return foundation::masterDataGlobals()[file].fileBlock;
}

// Adds the record under key 1, as the file's own writers do.
template <typename Record>
void AddKeyed(IsamFileBlock* fb, Record& record, const ShortStr& key) {
  ASSERT_NE(fb, nullptr);
  foundation::IsamLockFile(fb);
  IsamRef ref = 0;
  foundation::IsamAddRecord(fb, ref, record);
  foundation::IsamAddKey(fb, 1, ref, key);
  ASSERT_TRUE(foundation::IsamOK()) << foundation::IsamError();
  foundation::IsamUnlockFile(fb);
}

inline std::vector<MasterKind> Kinds() {
  const auto closeAll = [] {
    CloseAllMasterFiles();
    CloseCustomerSerialFile();
  };
  using foundation::MasterFile;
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
       OpenContentsFile, [] { return BlockOf(MasterFile::Contents); },
       [](IsamRef ref, const ShortStr& key) { return key + "=" + FormatContentsListLine(ref); }, closeAll},
      {"long texts", LongTextSetName,
       [] {
         ASSERT_TRUE(openLongTextFile());
         for (int i = 0; i < kRecords; ++i) {
           LongTextRecord r;
           r.key = "T" + std::to_string(i);
           SetChars(r.line1, "Zeile " + std::to_string(i));
           AddKeyed(BlockOf(MasterFile::LongTexts), r, r.key.str());
         }
       },
       openLongTextFile, [] { return BlockOf(MasterFile::LongTexts); },
       [](IsamRef ref, const ShortStr& key) {
         std::string text = key + "=";
         for (const auto& line : ReadLongText(ref)) text += line + "|";
         return text;
       },
       closeAll},
      {"bills of materials", BomSetName,
       [] {
         ASSERT_TRUE(OpenBomFile());
         for (int i = 0; i < kRecords; ++i) {
           BomRecord r;
           r.type = kBomHead;
           r.number = "B" + std::to_string(i);
           r.text = "Liste " + std::to_string(i);
           AddKeyed(BlockOf(MasterFile::BillsOfMaterials), r, r.number.str());
         }
       },
       OpenBomFile, [] { return BlockOf(MasterFile::BillsOfMaterials); },
       [](IsamRef, const ShortStr& key) {
         Bom bom;
         return key + "=" + (FindBom(key, bom) ? bom.head.text.str() : std::string("?"));
       },
       closeAll},
      {"filed documents", StoreSetName,
       [] {
         for (int i = 0; i < kRecords; ++i) {  // each filing opens and closes the files
           InfoStoreRecord r;
           r.customerKey = "k" + std::to_string(i % 7);
           r.date = static_cast<uint16_t>(40000 + i);
           r.designation = "RECHNUNG";
           r.number = "R" + std::to_string(i);
           ASSERT_TRUE(SaveInfoStoreEntry(r));
         }
       },
       OpenStoreFiles, nullptr, nullptr,
       [closeAll] {
         CloseStoreFiles();
         closeAll();
       },
       [] {
         std::vector<std::string> out;
         for (int k = 0; k < 7; ++k) {
           for (const StoreHit& hit : CollectStoreHits("k" + std::to_string(k), ' ')) {
             InfoStoreRecord r;
             out.push_back(ReadStoreEntry(hit.ref, r) ? r.customerKey.str() + "=" + r.number.str() : "?");
           }
         }
         return out;
       }},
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
  if (kind.list) {
    out = kind.list();
  } else {
    ForEachKey(kind.block(), 1,
               [&](IsamRef ref, const ShortStr& key) { out.push_back(kind.describe(ref, key)); });
  }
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
