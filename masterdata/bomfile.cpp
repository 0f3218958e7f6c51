/*
 * Reads and repairs the bill-of-materials file, in which a head record leads by record links to
 * its component records. FindBom looks a head up by its trimmed number in key 1 and lets
 * CollectComponents follow the chain. ReorganiseBomFile passes CopyBills to the shared
 * reorganisation, which uses the same walk on the old records and writes new chains. The block
 * pointer lives in the shared master globals, so FindBom finds nothing until OpenBomFile has set
 * it.
 */
#include "masterdata/bomfile.h"

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "masterdata/masterreorg.h"
#include "masterdata/masterseams.h"

namespace masterdata {

using foundation::IsamFileBlock;
using foundation::MasterFile;

namespace {

IsamFileBlock*& BomBlock() {
  return foundation::masterDataGlobals()[MasterFile::BillsOfMaterials].fileBlock;
}

const foundation::MasterFileLayout& Layout() {
  return foundation::MasterFileLayoutOf(MasterFile::BillsOfMaterials);
}

// Reads the components of a chain; the walk ends at a link outside the file,
// at the head itself, after as many steps as the file has slots, or when
// `limit` components are taken. Foreign and deleted records are passed over.
template <typename Read>
void CollectComponents(int32_t slots, IsamRef headRef, IsamRef link, std::size_t limit,
                       std::vector<BomRecord>& out, Read read) {
  // The step count ends a chain that loops without meeting its head, such as 4 to 7 and back to 4.
  for (int32_t steps = 0; link >= 1 && link <= slots && link != headRef && steps < slots; ++steps) {
    BomRecord record;
    if (!read(link, record)) return;
    if (record.chain == 0 && record.type == kBomComponent) {
      out.push_back(record);
      if (out.size() >= limit) return;
    }
    link = record.link;
  }
}

// Looks for heads slot by slot and pulls in their components through the links, so a component
// that no head leads to is not copied.
bool CopyBills(ReorganisationSource& source, IsamFileBlock* fb) {
  const int32_t n = source.count();
  const auto read = [&source](IsamRef ref, BomRecord& record) { return source.read(ref, &record); };
  for (int32_t i = 1; i <= n; ++i) {
    StepProgressInfo(i);
    BomRecord head;
    if (!source.read(i, &head)) return false;
    if (head.chain != 0 || head.type != kBomHead) continue;
    std::vector<BomRecord> components;
    CollectComponents(n, i, head.link, kBomMaxComponents, components, read);
    IsamRef next = kNoLink;
    // Written from last to first, because a record's link must name a slot that is already known.
    // For components A and B, B is added first with no link, A then links to B's new slot, and the
    // head takes A's.
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
      if (it->number.empty()) continue;
      it->chain = 0;
      // Must come before the add, which overwrites `next` with the new record's slot.
      it->link = next;
      foundation::IsamAddRecord(fb, next, *it);
      if (!foundation::IsamOK()) return false;
    }
    head.link = next;
    ClampLength(head.number);
    ClampLength(head.text);
    IsamRef ref = 0;
    foundation::IsamAddRecord(fb, ref, head);
    if (!foundation::IsamOK()) return false;
    const ShortStr key = BomRecordKey(reinterpret_cast<const uint8_t*>(&head), 1);
    if (key.empty()) continue;
    foundation::IsamAddKey(fb, 1, ref, key);
    // A second head with the same number stays in the file without a key, so FindBom reaches the
    // first one.
    if (!foundation::IsamOK() && foundation::IsamError() != foundation::kIsamKeyExists) return false;
  }
  return true;
}

// Separates a record that rightly has no key (a component) from a key this program cannot compute
// (any number but 1).
foundation::IsamRecordKey CheckedKeyOf(const uint8_t* bytes, int keyNr) {
  if (keyNr != 1) return foundation::IsamRecordKey::Unknown();
  if (reinterpret_cast<const BomRecord*>(bytes)->type != kBomHead) return foundation::IsamRecordKey::NoKey();
  return BomRecordKey(bytes, keyNr);
}

}  // namespace

ShortStr BomRecordKey(const uint8_t* bytes, int keyNr) {
  const auto& r = *reinterpret_cast<const BomRecord*>(bytes);
  if (keyNr != 1 || r.type != kBomHead) return ShortStr();
  return TrimmedKey(r.number.view(), 18);
}

ShortStr BomSetName() {
  return foundation::MasterFileSetName(MasterFile::BillsOfMaterials);
}

ReorganisationPlan BomPlan() {
  return {BomSetName(), "Stuecklisten", kBomRecordLength, 2, Layout().keys};
}

void RegisterBomLayout() {
  foundation::RegisterKnownLayout(BomSetName(), {kBomRecordLength, BomPlan().keyCount, CheckedKeyOf, false});
}

bool OpenBomFile() {
  if (foundation::masterDataGlobals().masterFilesOff) return false;
  RegisterBomLayout();
  return OpenMasterSet(BomBlock(), BomPlan(), ReorganiseBomFile);
}

void CloseBomFile() {
  if (foundation::masterDataGlobals().masterFilesOff || !BomBlock()) return;
  foundation::IsamCloseFile(BomBlock());
  foundation::CheckIsamError();
}

bool FindBom(const ShortStr& number, Bom& bom) {
  IsamFileBlock* fb = BomBlock();
  if (!fb) return false;
  // An entry that names no bill of its number (a damaged index) is told,
  // never taken for a missing bill; the next open offers the repair.
  const auto toldWhenDamaged = [] {
    if (foundation::IsamError() == foundation::kIsamDamaged) foundation::CheckIsamError();
  };
  IsamRef ref = 0;
  foundation::IsamFindKey(fb, 1, ref, TrimmedKey(number, 18));
  toldWhenDamaged();
  if (!foundation::IsamOK()) return false;
  foundation::IsamGetRecord(fb, ref, bom.head);
  toldWhenDamaged();
  if (!foundation::IsamOK()) return false;
  bom.components.clear();
  const auto read = [fb](IsamRef at, BomRecord& record) {
    foundation::IsamGetRecord(fb, at, record);
    return foundation::IsamOK();
  };
  // The length less one is the highest slot a link may name. Unlike the repair, reading sets no
  // limit on the components.
  CollectComponents(foundation::isam::FileLength(fb) - 1, ref, bom.head.link, SIZE_MAX, bom.components, read);
  return true;
}

bool ReorganiseBomFile() {
  return RunReorganisation(BomPlan(), CopyBills);
}

}  // namespace masterdata
