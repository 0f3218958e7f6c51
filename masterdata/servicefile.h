#pragma once
// The service file: a service is a chain of a main record (number, search
// key, short text, the first text lines, costing breakdown, price, the first
// article lines) and continuation records of further text lines and article
// lines. The current service lives in program-wide tables that the service
// mask, documents and costing read and fill.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"
#include "masterdata/browserstate.h"
#include "masterdata/masterrecord.h"

namespace plat {
class Component;
}

namespace masterdata {

inline constexpr int kServiceRecordLength = 505;
inline constexpr int kServiceTextLines = 150;
inline constexpr int kServiceArticleLines = 213;
inline constexpr int kServiceLineWidth = 43;
inline constexpr int kServiceLinesPerTextRecord = 7;
inline constexpr int kServiceLinesPerArticleRecord = 16;

inline constexpr uint16_t kServiceMain = 1;
inline constexpr uint16_t kServiceText = 2;
inline constexpr uint16_t kServiceArticles = 3;
inline constexpr uint16_t kServiceMainOld = 11;  // indexed as a main record by the repair

#pragma pack(push, 1)
struct ServiceArticleLine {
  ShortString<18> number;
  foundation::Real48 quantity;
};

struct ServiceRecord {
  MasterRecordHeader header;  // key: service number
  ShortString<15> searchKey;
  char text[5][kServiceLineWidth];  // extended layout: lines 1-4 and the additional text
  char shortText[50];
  foundation::Real48 time;  // minutes
  foundation::Real48 labourCost, labourSale, materialCost, materialSale, equipmentCost, equipmentSale,
      subcontractCost, subcontractSale, price;
  char reserved370[5];
  char reserved375[3];
  char layoutFlag;  // '1': written with four main text lines
  char phraseFlag;
  ServiceArticleLine articles[5];
};

struct ServiceTextRecord {
  MasterRecordHeader header;
  char lines[kServiceLinesPerTextRecord][kServiceLineWidth];
  uint8_t unused330[175];
};

struct ServiceArticleRecord {
  MasterRecordHeader header;
  ServiceArticleLine lines[kServiceLinesPerArticleRecord];
  uint8_t unused429[76];
};
#pragma pack(pop)
static_assert(sizeof(ServiceArticleLine) == 25);
static_assert(sizeof(ServiceRecord) == kServiceRecordLength);
static_assert(offsetof(ServiceRecord, text) == 45);
static_assert(offsetof(ServiceRecord, shortText) == 260);
static_assert(offsetof(ServiceRecord, time) == 310);
static_assert(offsetof(ServiceRecord, price) == 364);
static_assert(offsetof(ServiceRecord, layoutFlag) == 378);
static_assert(offsetof(ServiceRecord, articles) == 380);
static_assert(sizeof(ServiceTextRecord) == kServiceRecordLength);
static_assert(sizeof(ServiceArticleRecord) == kServiceRecordLength);

struct ServiceArticleEntry {
  foundation::ShortStr number;  // at most 18
  foundation::ShortStr text;    // at most 80
  foundation::Real48 quantity;
  foundation::Real48 price;
};

struct ServiceDerivedValues {
  foundation::Extended labourCostRate = 0, labourSaleRate = 0, labourFactor = 0, timeShown = 0;
  foundation::Extended materialMarkup = 0, equipmentMarkup = 0, subcontractMarkup = 0;
};

// The current service.
struct ServiceState {
  ServiceRecord record{};
  std::array<foundation::ShortStr, kServiceTextLines> textTable;  // ServiceTextTable
  std::vector<ServiceArticleEntry> articleTable =
      std::vector<ServiceArticleEntry>(kServiceArticleLines);  // ServiceArticleTable
  ServiceDerivedValues derived;
  bool found = false;
  bool open = false;
};
ServiceState& serviceState();
void ResetServiceState();

foundation::ShortStr ServiceSetName();
foundation::IsamFileBlock* ServiceFileBlock();
// The main text lines of a record: four when it was written in the extended
// layout, else five.
int ServiceMainLines(const ServiceRecord& record);

// The keys of a service record as the file holds them: the number (key 1)
// and the search key (key 2) of a main record; none for the records of its
// chain.
foundation::ShortStr ServiceRecordKey(const uint8_t* bytes, int keyNr);
// Makes the layout known to the check of a set after an unclean end, under
// the configured name of the service file.
void RegisterServiceLayout();
// Registers the layout, then opens the file once for the run.
void OpenServiceFile();
void ReleaseServiceFile();
void ClearServiceRecord();
void FindServiceByNumber(const foundation::ShortStr& number, bool withArticleDetails);
// A service as a look-up reads it, the current service left alone: its main
// record and the article lines of its chain with a number (at most 213, in
// chain order); its text lines are not taken out.
struct ServiceRecords {
  ServiceRecord record{};
  std::vector<ServiceArticleLine> articleLines;
};
// Reads the service keyed under the number into `out`, under the read lock
// as FindServiceByNumber does; false when the key does not hold the number,
// its main record cannot be read or the master files are off.
[[nodiscard]] bool ReadServiceByNumber(const foundation::ShortStr& number, ServiceRecords& out);
void LoadServiceChain(IsamRef ref, bool withArticleDetails);
void FillServiceArticleDetails();
// One entry's text and price from the article file (open): the article's
// short label, its purchase price (a labour article "l-": its sales price).
void FillServiceArticleEntry(ServiceArticleEntry& entry);
void ComputeServiceDerivedValues();
// Stores the current service under the number: the new chain is written
// before the old one goes, so a failed write keeps the old service. True
// when stored.
[[nodiscard]] bool WriteServiceRecord(const foundation::ShortStr& number);
// Removes the service at the reference with its keys and its continuation
// records; false when there is no live main record.
[[nodiscard]] bool DeleteServiceChain(IsamRef ref);

// A service's text as the lists show it with the second-line toggle off.
foundation::ShortStr ServiceTextOnlyLine(const ServiceRecord& record);
foundation::ShortStr FormatServiceNumberLine(IsamRef ref);
foundation::ShortStr FormatServiceSearchKeyLine(IsamRef ref);

// ---- lists (servicelists.cpp) ----
// The service list of the kind (1 by number, 2 by search key, 3 text
// search); the chosen number, empty when none.
void ShowServiceList(plat::Component* owner, int kind, ShortStr& number);
// The word-index search over the services (asks for the text when empty).
void SearchServiceText(plat::Component* owner, bool keepKind, const ShortStr& text, ShortStr& number);
foundation::ShortStr FormatServiceTextHitLine(IsamRef ref);
// The browser's text callback: the text table of the entry's service.
void LoadServiceTextForEntry(std::vector<ShortStr>& lines, IsamRef ref, const BrowserEntry& entry);

[[nodiscard]] bool ReorganiseServiceFile();

}  // namespace masterdata
