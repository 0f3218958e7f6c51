#pragma once
// The open document in the customer's history (the customer-information
// store): the entry made after a real print or by menu 1641, and the list
// of menu 1642.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"

namespace costing {

#pragma pack(push, 1)
// The store's record as the history entry fills it.
struct CustomerHistoryRecord {
  int32_t zero = 0;
  int32_t fresh = -1;
  uint8_t kind = 2;
  foundation::ShortString<18> customerName;
  foundation::ShortString<10> customerNumber;
  uint16_t date = 0;
  foundation::ShortString<12> title;
  foundation::ShortString<10> number;
  foundation::Real48 gross;
  foundation::ShortString<80> subject;
  foundation::ShortString<8> fileKey;
  foundation::ShortString<2> twoCharField;
  uint8_t zero164 = 0;
  uint16_t dateAgain = 0;
  char projectNumber[10] = {};
  char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};
#pragma pack(pop)
static_assert(sizeof(CustomerHistoryRecord) == 185);
static_assert(offsetof(CustomerHistoryRecord, gross) == 65);
static_assert(offsetof(CustomerHistoryRecord, subject) == 71);
static_assert(offsetof(CustomerHistoryRecord, fileKey) == 152);
static_assert(offsetof(CustomerHistoryRecord, dateAgain) == 165);
static_assert(offsetof(CustomerHistoryRecord, projectNumber) == 167);

// The store, reached through the master data; tests answer.
struct CustomerHistorySeams {
  std::function<bool(const CustomerHistoryRecord&)> saveEntry;  // SaveInfoStoreEntry
  std::function<void()> browse;                                 // the list of the current customer
};
CustomerHistorySeams& customerHistorySeams();

// The entry of the open document.
CustomerHistoryRecord BuildHistoryEntry();
void MakeHistoryEntry();
// 'e' enter the open document, 'a' show the customer's history.
void RunCustomerHistoryCommand(char letter);

}  // namespace costing
