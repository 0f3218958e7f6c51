/*
 * Books the current document as a purchase order in an ISAM file, once the user has agreed to the
 * order number and delivery date derived from it. An order is one record per position, each linked
 * to the one before, and a head record written last that points to the final position. Records and
 * keys are noted as they are added, so that a failure can take them back while the file is still
 * locked. The file is opened, closed and cleared of an older order through hooks set from outside.
 */
#include "docprint/purchaseorder.h"

#include <cstring>
#include <vector>

#include "documents/headerreaders.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/isamundo.h"
#include "foundation/shortstr.h"
#include "foundation/shortstring.h"

namespace output {

namespace {

#pragma pack(push, 1)
// The record is written to the file byte for byte, so it is packed and the assertions below fix
// its size and offsets. Adding, moving or resizing a field would make it disagree with records
// already stored.
struct OrderRecord {
  int32_t zero = 0;
  foundation::ShortString<18> number;
  int32_t link = -1;
  uint16_t kind = 0;
  char text[19] = {};  // the subject runs on into the item fields
  uint16_t today = 0;
  uint16_t delivery = 0;
  foundation::Real48 quantity;
  foundation::Real48 reserved;
  foundation::Real48 unitPrice;
};
#pragma pack(pop)
static_assert(sizeof(OrderRecord) == 70);
static_assert(offsetof(OrderRecord, kind) == 27);
static_assert(offsetof(OrderRecord, today) == 48);
static_assert(offsetof(OrderRecord, unitPrice) == 64);

// A short string written from offset 29 with room for `room` characters.
void PutText(OrderRecord& r, const ShortStr& text, std::size_t room) {
  // A length byte at offset 29 is followed by the characters. With room 18 the text ends just
  // before today at 48. With room 40 it may run to the last byte, 29 + 1 + 40 = 70, so a record
  // filled that way cannot also hold dates, quantity or price.
  auto* bytes = reinterpret_cast<uint8_t*>(&r) + 29;
  const std::size_t len = std::min(text.size(), room);
  bytes[0] = static_cast<uint8_t>(len);
  std::memcpy(bytes + 1, text.data(), len);
}

}  // namespace

PurchaseOrderHooks& purchaseOrderHooks() {
  static PurchaseOrderHooks hooks;
  return hooks;
}

ShortStr PurchaseOrderNumber() {
  auto& store = documents::lineStore();
  ShortStr first;
  for (int i = 1; i <= store.LineCapacity; ++i) {
    if (!documents::IsPositionType(documents::LineTypeOf(i))) continue;
    documents::ReadPositionRecord(documents::PositionIndexOfLine(i));
    first = store.CurrentPositionRecord.number.str();
    break;
  }
  // Two characters of the first position's number and up to eight of the document's: "4711" and
  // "20240015" give "4720240015". Without a position the document number stands alone.
  const ShortStr number = first.substr(0, 2) + documents::GetDocumentNumber().substr(0, 8);
  return foundation::TrimBlanks(number.substr(0, 18));
}

foundation::DayNumber PurchaseOrderDeliveryDate() {
  // 0xFFFF stands for no date, both here and for each line.
  foundation::DayNumber date = 0xFFFF;
  auto& store = documents::lineStore();
  for (int i = 1; i <= store.LineCapacity; ++i) {
    if (documents::LineTypeOf(i) == 0) continue;
    const ShortStr line = documents::LineText(i);
    const std::size_t open = line.find('\xAF');
    if (open == ShortStr::npos) continue;
    foundation::DayNumber found = 0xFFFF;
    if (open + 9 < line.size() && line[open + 9] == '\xAE')
      found = foundation::MaskStrToDate("dd.mm.yy", line.substr(open + 1, 8));
    else if (open + 11 < line.size() && line[open + 11] == '\xAE')
      found = foundation::MaskStrToDate("dd.mm.yyyy", line.substr(open + 1, 10));
    // A later valid date replaces an earlier one, so the last in the document counts.
    if (found != 0xFFFF) date = found;  // an invalid date is passed over
  }
  // Without any valid date the delivery is set a week from today.
  return date != 0xFFFF ? date : static_cast<foundation::DayNumber>(foundation::GetToday() + 7);
}

void AskBookPurchaseOrder() {
  namespace isam = foundation::isam;
  const ShortStr number = PurchaseOrderNumber();
  const foundation::DayNumber delivery = PurchaseOrderDeliveryDate();
  if (!foundation::AskYesNo("Bestellung: " + number + "  Liefertermin: " +
                            foundation::DateToMaskStr("dd.mm.yyyy", delivery) + "  buchen?"))
    return;
  PurchaseOrderHooks& hooks = purchaseOrderHooks();
  if (!hooks.open) return;
  foundation::IsamFileBlock* fb = hooks.open();
  if (!fb) return;
  std::vector<foundation::IsamAdded> added;
  auto fail = [&] {
    // The additions are taken back before the unlock, so other stations do not see them. The
    // keeper spans unlock and close so that CheckIsamError still reports the status from before
    // them.
    foundation::TakeBackAdded(fb, added);
    {
      foundation::IsamStatusKeeper keep;
      isam::Unlock(fb);
      if (hooks.close) hooks.close(fb);
    }
    foundation::CheckIsamError();
  };
  // The lock comes first, so that no other station sees the order half replaced.
  isam::WriteLock(fb);
  if (!foundation::IsamOK()) return fail();
  isam::FindKey(fb, 1, number);
  const bool exists = foundation::IsamOK();
  // A number not found is the normal case for a new order, so its status is cleared before the
  // next IsamOK check.
  foundation::isamStatus().reset();
  if (exists && hooks.deleteOrder) {
    hooks.deleteOrder(fb, number);
    if (!foundation::IsamOK()) return fail();
  }
  auto& store = documents::lineStore();
  const foundation::DayNumber today = foundation::GetToday();
  foundation::IsamRef link = -1;
  int k = 0;
  for (int i = 1; i <= store.LineCapacity; ++i) {
    if (!documents::IsPositionType(documents::LineTypeOf(i))) continue;
    documents::ReadPositionRecord(++k);
    OrderRecord item;
    item.number.assign(number);
    // The first item gets -1, each later one the reference of the item before. Items at 10, 11 and
    // 12 hold -1, 10 and 11, and the head then holds 12.
    item.link = link;
    item.kind = 2;
    const ShortStr article = store.CurrentPositionRecord.number.str();
    PutText(item, article, 18);
    item.today = today;
    item.delivery = delivery;
    item.quantity = foundation::Real48(documents::GetLineQuantity(i));
    item.unitPrice = foundation::Real48(documents::LineUnitPriceValue(i).stored());
    const foundation::IsamRef ref = isam::AddRecord(fb, &item, sizeof item);
    if (!foundation::IsamOK()) return fail();
    // Noted at once, with key 0 for the record itself, so that a failure on one of its keys still
    // takes the record back.
    added.push_back({ref, 0, ""});
    for (const auto& [key, value] : {std::pair{2, foundation::TrimBlanks(article)},
                                     std::pair{3, ShortStr(foundation::WordToChars(delivery))}}) {
      isam::AddKey(fb, key, ref, value);
      if (!foundation::IsamOK()) return fail();
      added.push_back({ref, key, value});
    }
    link = ref;
  }
  OrderRecord head;
  head.number.assign(number);
  head.link = link;
  head.kind = 1;
  // The subject may cover the date and amount fields, so none of them is set on the head.
  PutText(head, documents::GetDocumentSubject().substr(0, 40), 40);
  const foundation::IsamRef ref = isam::AddRecord(fb, &head, sizeof head);
  if (!foundation::IsamOK()) return fail();
  added.push_back({ref, 0, ""});
  isam::AddKey(fb, 1, ref, number);
  if (!foundation::IsamOK()) return fail();
  added.push_back({ref, 1, number});
  // Flushing under the lock lets a write error still go through fail.
  isam::Flush(fb);
  if (!foundation::IsamOK()) return fail();
  isam::Unlock(fb);
  if (hooks.close) hooks.close(fb);
}

}  // namespace output
