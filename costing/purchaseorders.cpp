#include "costing/purchaseorders.h"

#include <map>
#include <set>

#include "costing/costingreorg.h"
#include "docprint/purchaseorder.h"
#include "documents/docsettings.h"
#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "masterdata/masterseams.h"

namespace costing {

namespace {

using foundation::IsamFileBlock;
using foundation::IsamRef;

ShortStr Trimmed(std::string_view text) {
  return foundation::TrimBlanks(ShortStr(text));
}

ShortStr DateKey(uint16_t date) {
  return foundation::WordToChars(date);
}

masterdata::ReorganisationPlan PurchaseOrderPlan() {
  masterdata::ReorganisationPlan plan;
  plan.setName = PurchaseOrderSetName();
  plan.fileCaption = "Bestellung";
  plan.recordLength = kPurchaseOrderRecordLength;
  plan.keyCount = 3;
  plan.keys = purchaseOrderState().keys;
  return plan;
}

ShortStr KeyOf(const PurchaseOrderRecord& r, int keyNr) {
  switch (keyNr) {
    case 1:
      return Trimmed(r.number.view());
    case 2:
      return Trimmed(r.entry.text.view());
    default:
      return DateKey(r.entry.date);
  }
}

// Adds a record with the keys it carries: key 1 for the head, keys 2 and 3
// for a line; its reference, or 0 after a failure.
IsamRef AddOrderRecord(IsamFileBlock* fb, const PurchaseOrderRecord& r, bool head) {
  IsamRef ref = 0;
  foundation::IsamAddRecord(fb, ref, &r, sizeof r);
  if (!foundation::IsamOK()) return 0;
  if (head) {
    foundation::IsamAddKey(fb, 1, ref, KeyOf(r, 1));
  } else if (r.entry.kind == 2) {
    foundation::IsamAddKey(fb, 2, ref, KeyOf(r, 2));
    if (foundation::IsamOK()) foundation::IsamAddKey(fb, 3, ref, KeyOf(r, 3));
  }
  return foundation::IsamOK() ? ref : 0;
}

// Writes one chain (head first in `chain`) from its end backwards, so that
// every record links to the one written before it.
bool WriteChain(IsamFileBlock* fb, std::vector<PurchaseOrderRecord>& chain) {
  IsamRef next = -1;
  for (std::size_t i = chain.size(); i-- > 0;) {
    chain[i].freeChain = 0;
    chain[i].link = next;
    next = AddOrderRecord(fb, chain[i], i == 0);
    if (next == 0) return false;
  }
  return true;
}

// The rebuild: heads are the live records no live record links to; each
// chain is written again as found from its head, whichever way its writer
// ordered the lines.
bool CopyOrders(masterdata::ReorganisationSource& source, IsamFileBlock* fb) {
  std::map<IsamRef, PurchaseOrderRecord> live;
  std::set<IsamRef> linked;
  for (int32_t i = 1; i <= source.count(); ++i) {
    masterdata::StepProgressInfo(i);
    PurchaseOrderRecord r;
    if (!source.read(i, &r)) return false;
    if (r.freeChain != 0) continue;
    live.emplace(i, r);
  }
  for (const auto& [ref, r] : live) {
    const IsamRef link = r.link;  // a packed field: copied, never bound
    if (link != -1 && live.count(link)) linked.insert(link);
  }
  // Real heads first; lines whose head is gone come after, and only when
  // their order number is not taken yet (key 1 is unique).
  for (const bool orphans : {false, true}) {
    for (const auto& [ref, head] : live) {
      if (linked.count(ref) || (head.entry.kind == 2) != orphans) continue;
      const ShortStr number = KeyOf(head, 1);
      if (number.empty()) continue;
      IsamRef existing = 0;
      foundation::IsamFindKey(fb, 1, existing, number);
      if (foundation::IsamOK()) continue;
      foundation::isamStatus().reset();
      std::vector<PurchaseOrderRecord> chain{head};
      std::set<IsamRef> seen{ref};
      for (IsamRef link = head.link; link != -1 && live.count(link) && seen.insert(link).second;) {
        chain.push_back(live.at(link));
        link = live.at(link).link;
      }
      if (!WriteChain(fb, chain)) return false;
    }
  }
  return true;
}

// The address file stays as the caller had it: opened here only when it was
// closed, and closed again then.
std::optional<std::vector<ShortStr>> AddressFileLines(const ShortStr& key) {
  const bool wasOpen = masterdata::AddressFileBlock() != nullptr;
  if (!wasOpen && !masterdata::OpenAddressFile()) return std::nullopt;
  masterdata::FindAddressByKey(key);
  std::optional<std::vector<ShortStr>> lines;
  if (masterdata::addressState().found) {
    const auto& a = masterdata::addressState().lines;
    lines.emplace(a.begin(), a.end());
  }
  if (!wasOpen) masterdata::CloseAddressFile();
  return lines;
}

}  // namespace

PurchaseOrderTable& purchaseOrderTable() {
  static PurchaseOrderTable table;
  return table;
}

PurchaseOrderState& purchaseOrderState() {
  static PurchaseOrderState state = [] {
    PurchaseOrderState s;
    s.keys[0] = {18, 0};
    s.keys[1] = {18, 1};
    s.keys[2] = {2, 1};
    s.keys[3] = {18, 1};  // held in the table, used by no file
    return s;
  }();
  return state;
}

void ResetPurchaseOrders() {
  purchaseOrderTable() = PurchaseOrderTable{};
  purchaseOrderState().supplierAddress = {};
  purchaseOrderState().addressDisplay = {};
  InitializeUnit_best_u();
}

void InitializeUnit_best_u() {
  auto& keys = purchaseOrderState().keys;
  keys = {};
  keys[0] = {18, 0};
  keys[1] = {18, 1};
  keys[2] = {2, 1};
  keys[3] = {18, 1};
}

ShortStr PurchaseOrderSetName() {
  return foundation::config().pathTable[foundation::kMasterDataDirectory] + "bestell";
}

foundation::IsamRecordKey PurchaseOrderRecordKey(const uint8_t* bytes, int keyNr) {
  const auto& r = *reinterpret_cast<const PurchaseOrderRecord*>(bytes);
  if (keyNr > 1 && r.entry.kind != 2) return foundation::IsamRecordKey::NoKey();
  return KeyOf(r, keyNr);
}

IsamFileBlock* OpenPurchaseOrderFile() {
  foundation::RegisterKnownLayout(PurchaseOrderSetName(),
                                  {kPurchaseOrderRecordLength, 3, PurchaseOrderRecordKey, false});
  IsamFileBlock* fb = nullptr;
  if (!OpenRepairableSet(fb, PurchaseOrderPlan(), ReorganizePurchaseOrderFile, false)) return nullptr;
  return fb;
}

void ClosePurchaseOrderFile(IsamFileBlock*& fb) {
  CloseRepairableSet(fb);
}

void ReorganizePurchaseOrderFile() {
  masterdata::ReorganisationPlan plan = PurchaseOrderPlan();
  plan.progressCaption = "Reorganisation Bestellungen!";
  RunSetReorganisation(plan, CopyOrders, "");
}

void DeletePurchaseOrderLocked(IsamFileBlock* fb, const ShortStr& number) {
  const ShortStr key = foundation::TrimBlanks(number).substr(0, 18);
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, key);
  if (!foundation::IsamOK()) {
    if (foundation::IsamError() == foundation::kIsamKeyNotFound) foundation::isamStatus().reset();
    return;
  }
  PurchaseOrderRecord r;
  foundation::IsamGetRecord(fb, ref, &r, sizeof r);
  if (!foundation::IsamOK()) return;
  foundation::IsamDeleteKey(fb, 1, ref, key);
  if (!foundation::IsamOK()) return;
  foundation::IsamDeleteRecord(fb, ref);
  std::set<IsamRef> seen{ref};
  for (IsamRef link = r.link; foundation::IsamOK() && link != -1 && seen.insert(link).second; link = r.link) {
    foundation::IsamGetRecord(fb, link, &r, sizeof r);
    if (!foundation::IsamOK()) return;
    foundation::IsamDeleteRecord(fb, link);
    if (foundation::IsamOK() && r.entry.kind == 2) {
      foundation::IsamDeleteKey(fb, 2, link, KeyOf(r, 2));
      if (foundation::IsamOK()) foundation::IsamDeleteKey(fb, 3, link, KeyOf(r, 3));
    }
  }
}

namespace {

// Runs a change of the set under its write lock, flushed; closed afterwards.
template <typename Change>
bool ChangeOrders(Change change) {
  IsamFileBlock* fb = OpenPurchaseOrderFile();
  if (!fb) return false;
  return foundation::IsamChangeUnderWriteLock(
      fb,
      [&] {
        change(fb);
        return foundation::IsamOK();
      },
      [&] { foundation::IsamCloseFile(fb); });
}

}  // namespace

bool DeletePurchaseOrder(const ShortStr& number) {
  return ChangeOrders([&](IsamFileBlock* fb) { DeletePurchaseOrderLocked(fb, number); });
}

bool WritePurchaseOrder(const ShortStr& number) {
  const ShortStr key = foundation::TrimBlanks(number).substr(0, 18);
  const PurchaseOrderTable& t = purchaseOrderTable();
  return ChangeOrders([&](IsamFileBlock* fb) {
    // The old order goes under the same lock, so no station sees both or neither.
    DeletePurchaseOrderLocked(fb, key);
    if (!foundation::IsamOK()) return;
    int last = kOrderTableLines;
    while (last > 1 && Trimmed(t.entries[last].text.view()).empty()) --last;
    std::vector<PurchaseOrderRecord> chain(static_cast<std::size_t>(last) + 1);
    for (int i = 0; i <= last; ++i) {
      chain[i].number = key;
      chain[i].entry = t.entries[i];
      if (i > 0) chain[i].entry.kind = 2;
    }
    WriteChain(fb, chain);
  });
}

void InstallPurchaseOrderHooks() {
  auto& hooks = output::purchaseOrderHooks();
  hooks.open = [] { return OpenPurchaseOrderFile(); };
  hooks.close = [](IsamFileBlock*& fb) { ClosePurchaseOrderFile(fb); };
  hooks.deleteOrder = DeletePurchaseOrderLocked;
  purchaseOrderState().supplierAddress = AddressFileLines;
}

}  // namespace costing
