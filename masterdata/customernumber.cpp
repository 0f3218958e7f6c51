#include "masterdata/customernumber.h"

#include <cmath>

#include "documents/docnumber.h"
#include "foundation/helpers.h"
#include "foundation/network.h"
#include "platform/file.h"

namespace masterdata {

namespace {

constexpr char kMissing[] = "Die Kundennummer fehlt in nummer.dat!";
constexpr char kNoNumber[] = "Die Kundennummer in nummer.dat ist keine Zahl!";
constexpr char kTooWide[] = "Die neue Kundennummer hat mehr als 6 Stellen!";

// The stored counter as a whole number; false after a notice.
bool ReadCounter(long double& value) {
  plat::File file;
  const ShortStr name = documents::NumberFileName();
  // Record 3 must be there: reading would otherwise extend the file.
  if (!file.open(name, plat::OpenMode::Read) ||
      file.size() < int64_t{documents::kCustomerNumberRecord + 1} * documents::kNumberRecordSize) {
    foundation::ShowNotice(kMissing);
    return false;
  }
  file.close();
  ShortStr stored;
  if (const int code = documents::ReadNumberRecord(documents::kCustomerNumberRecord, stored)) {
    foundation::ShowIoError(code, name);
    return false;
  }
  const ShortStr text = foundation::TrimBlanks(stored);
  foundation::Extended r = 0;
  if (text.empty()) {
    value = 0;
    return true;
  }
  if (!foundation::StrToReal(text, r) || r < 0 || r >= 1e9L) {
    foundation::ShowNotice(kNoNumber);
    return false;
  }
  value = std::round(r);
  return true;
}

}  // namespace

bool ProposeCustomerNumber(ShortStr& proposal) {
  long double counter = 0;
  if (!ReadCounter(counter)) return false;
  const ShortStr next = foundation::TrimBlanks(foundation::RealToStr(counter + 1, 0, 0));
  if (static_cast<int>(next.size()) > kCustomerNumberWidth) {
    foundation::ShowNotice(kTooWide);
    return false;
  }
  proposal = next;
  return true;
}

bool StoreCustomerNumber(const ShortStr& number) {
  long double counter = 0;
  if (!ReadCounter(counter)) return false;
  foundation::Extended wanted = 0;
  if (!foundation::StrToReal(foundation::TrimBlanks(number), wanted)) return false;
  if (counter >= wanted) return true;  // never lowered
  if (const int code = documents::WriteNumberRecord(documents::kCustomerNumberRecord, number)) {
    foundation::ShowIoError(code, documents::NumberFileName());
    return false;
  }
  return true;
}

bool AssignNewCustomerNumber(ShortStr& customerNumber) {
  foundation::LockRecordByKey(documents::kNumberLockKey);
  if (foundation::NetworkLockRefused()) return false;
  bool given = false;
  ShortStr proposal;
  if (ProposeCustomerNumber(proposal)) {
    proposal = foundation::PadRightBlanks(proposal, kCustomerNumberWidth);
    if (foundation::AskYesNo("Neue Kunden-Nr.: " + proposal + " J/N ?") && StoreCustomerNumber(proposal)) {
      customerNumber = proposal;
      given = true;
    }
  }
  foundation::UnlockRecordByKey(documents::kNumberLockKey);
  return given;
}

}  // namespace masterdata
