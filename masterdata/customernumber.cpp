#include "masterdata/customernumber.h"

#include <cmath>

#include "foundation/helpers.h"
#include "foundation/network.h"
#include "masterdata/masterseams.h"
#include "platform/io/file.h"

namespace masterdata {

namespace {

constexpr char kMissing[] = "Die Kundennummer fehlt in nummer.dat!";
constexpr char kNoNumber[] = "Die Kundennummer in nummer.dat ist keine Zahl!";
constexpr char kTooWide[] = "Die neue Kundennummer hat mehr als 6 Stellen!";

// The program's number file, when it is plugged in whole: a counter read
// without a way to write it back would hand the same number out twice.
bool NumberFileReachable() {
  const auto& seams = masterSeams();
  return seams.numberFileName && seams.readNumberRecord && seams.writeNumberRecord;
}

// The stored counter as a whole number; false after a notice.
bool ReadCounter(long double& value) {
  if (!NumberFileReachable()) {
    foundation::ShowNotice(kMissing);
    return false;
  }
  plat::File file;
  const ShortStr name = masterSeams().numberFileName();
  // Record 3 must be there: reading would otherwise extend the file.
  if (!file.open(name, plat::OpenMode::Read) ||
      file.size() < int64_t{kCustomerNumberRecord + 1} * kNumberRecordSize) {
    foundation::ShowNotice(kMissing);
    return false;
  }
  file.release();  // opened only to learn its size
  ShortStr stored;
  if (const int code = masterSeams().readNumberRecord(kCustomerNumberRecord, stored)) {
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
  if (const int code = masterSeams().writeNumberRecord(kCustomerNumberRecord, number)) {
    foundation::ShowIoError(code, masterSeams().numberFileName());
    return false;
  }
  return true;
}

bool AssignNewCustomerNumber(ShortStr& customerNumber) {
  foundation::LockRecordByKey(kNumberLockKey);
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
  foundation::UnlockRecordByKey(kNumberLockKey);
  return given;
}

}  // namespace masterdata
