#pragma once
// Stored purchase orders: the record set "bestell" in the master-data
// directory, one head record with key 1 (the order number) and a chain of
// line records with keys 2 (the line text) and 3 (the date word). The
// document printing books a printed order into it; the stock program takes
// the orders from there. Also the supplier choice over the order transfer
// file and the dialog that asks for the supplier of a new order.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/isam.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"

namespace plat {
class Component;
}

namespace costing {

using foundation::ShortStr;

inline constexpr int kPurchaseOrderRecordLength = 70;
inline constexpr int kOrderTableLines = 700;

#pragma pack(push, 1)
struct OrderEntry {
  uint16_t kind = 0;                 // 2 in every line record
  foundation::ShortString<18> text;  // key 2 of a line
  uint8_t data21[2] = {};
  uint16_t date = 0;  // key 3 of a line
  uint8_t data25[18] = {};
};
struct PurchaseOrderRecord {
  int32_t freeChain = 0;
  foundation::ShortString<18> number;
  int32_t link = -1;
  OrderEntry entry;
};
#pragma pack(pop)
static_assert(sizeof(OrderEntry) == 43);
static_assert(sizeof(PurchaseOrderRecord) == kPurchaseOrderRecordLength);
static_assert(offsetof(PurchaseOrderRecord, entry) == 27);

// Entry 0 the head, 1..700 the lines.
struct PurchaseOrderTable {
  std::array<OrderEntry, kOrderTableLines + 1> entries{};
  uint16_t count = 0;
};
PurchaseOrderTable& purchaseOrderTable();

struct PurchaseOrderState {
  foundation::IsamKeyTable keys{};
  // The supplier's address lines (40 characters, index 0..), answered by the
  // address file unless replaced (tests); none when the key names no address.
  std::function<std::optional<std::vector<ShortStr>>(const ShortStr& key)> supplierAddress;
  // Whether the supplier choice shows the address lines; empty: shown.
  std::function<bool()> addressDisplay;
};
PurchaseOrderState& purchaseOrderState();
void ResetPurchaseOrders();

void InitializeUnit_best_u();
ShortStr PurchaseOrderSetName();
// Opens the set (created when missing, reorganised when damaged); nullptr
// when it is not open.
foundation::IsamFileBlock* OpenPurchaseOrderFile();
// The keys of a purchase-order record from its bytes, as the program writes
// them: the order number (key 1, of the head; every record of the order
// carries it), the text and the date of a line (keys 2 and 3). The check of
// the set after an unclean end compares its keys with them once the program
// has opened the set.
foundation::IsamRecordKey PurchaseOrderRecordKey(const uint8_t* bytes, int keyNr);
void ClosePurchaseOrderFile(foundation::IsamFileBlock*& fb);
void ReorganizePurchaseOrderFile();

// Stores the order table under the number, replacing a stored order.
[[nodiscard]] bool WritePurchaseOrder(const ShortStr& number);
// Removes the order with all its records and keys.
[[nodiscard]] bool DeletePurchaseOrder(const ShortStr& number);
// The same on an open set whose write lock the caller holds.
void DeletePurchaseOrderLocked(foundation::IsamFileBlock* fb, const ShortStr& number);

// The supplier choice from "bestell.tmp"; true when one was chosen.
[[nodiscard]] bool ChooseSupplier(plat::Component* owner, ShortStr& result);
// "Bestellung erzeugen": true with the entered supplier.
[[nodiscard]] bool RunCreatePurchaseOrderDialog(ShortStr& result);

// Fills the printing's purchase-order hooks with this file.
void InstallPurchaseOrderHooks();

}  // namespace costing
