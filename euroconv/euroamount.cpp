/*
 * Turns DM amounts into euro at the configured rate, mostly in place as six-byte reals inside raw
 * records. Offsets pass through ConvertRealsAt to the one step that converts a field, while EuroOf
 * serves amounts already held as Decimal; both throw AreaFailure for a value that does not fit.
 * The converter is kept per thread and rebuilt when the configured rate changes.
 */
#include "euroconv/euroamount.h"

#include <array>
#include <cstring>
#include <string>

#include "euroconv/convstate.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace euroconv {

using foundation::Decimal;
using foundation::Real48;

namespace {

[[noreturn]] void Unrepresentable(const Decimal& dm) {
  throw AreaFailure("Betrag " + dm.text() + " ist in Euro nicht darstellbar");
}

}  // namespace

// The rate is taken apart once per rate (and thread: converters share the
// work of a large file).
const foundation::NationalToEuroConverter& CurrentConversion() {
  thread_local std::array<uint8_t, 6> bytes{};
  thread_local foundation::NationalToEuroConverter conversion{Decimal()};
  const Real48 current = foundation::config().currencyRate;
  // The raw bytes tell whether the rate changed. The test for 0 units covers the first call of a
  // thread, when the converter is still empty.
  if (current.bytes() != bytes || conversion.rate().units() == 0) {
    bytes = current.bytes();
    conversion = foundation::NationalToEuroConverter(Decimal::Of(current));
  }
  return conversion;
}

// At a rate of 1.95583, 100.00 DM divides to 51.129 and gives 51.13.
Decimal EuroOf(const Decimal& dm) {
  // DmToEuro's own conversion, without its fallback to 0 for an overflow.
  const Decimal euro = foundation::NationalToEuroCents(dm, CurrentConversion().rate());
  if (euro.overflow() || !Real48::tryFrom(euro.stored())) Unrepresentable(dm);
  return euro;
}

Real48 RealAt(const uint8_t* record, int offset) {
  std::array<uint8_t, 6> bytes;
  std::memcpy(bytes.data(), record + offset, 6);
  return Real48::fromBytes(bytes);
}

void PutRealAt(uint8_t* record, int offset, Real48 value) {
  std::memcpy(record + offset, value.bytes().data(), 6);
}

namespace {

void ConvertBy(const foundation::NationalToEuroConverter& conversion, uint8_t* record, int offset) {
  // The first byte of a six-byte real is its exponent; 0 there means the value zero, whatever the
  // other five hold.
  if (record[offset] == 0) return;  // zero: nothing to convert, bytes kept
  if (!conversion.convertAt(record + offset)) Unrepresentable(Decimal::Of(RealAt(record, offset)));
}

}  // namespace

void ConvertRealAt(uint8_t* record, int offset) {
  ConvertBy(CurrentConversion(), record, offset);
}

void ConvertRealsAt(uint8_t* record, const std::vector<int>& offsets) {
  ConvertRealsAt(CurrentConversion(), record, offsets);
}

// A failure at one offset leaves those before it already in euro, so the record must then be
// dropped. An offset given twice would be converted twice.
void ConvertRealsAt(const foundation::NationalToEuroConverter& conversion, uint8_t* record,
                    const std::vector<int>& offsets) {
  for (const int offset : offsets) ConvertBy(conversion, record, offset);
}

std::optional<Decimal> ParseTextAmount(std::string_view text) {
  const foundation::ShortStr trimmed = foundation::TrimBlanks(std::string(text));
  if (trimmed.empty()) return std::nullopt;
  // Exact decimal reading comes first; the runtime's conversion gets what it refuses.
  if (auto exact = Decimal::Parse(trimmed)) return exact;
  foundation::Extended value = 0;
  if (!foundation::StrToReal(trimmed, value)) return std::nullopt;
  const Decimal stored = Decimal::OfStored(value);
  if (stored.overflow()) return std::nullopt;
  return stored;
}

bool RateUsable() {
  return foundation::config().currencyRate.value() > 0;
}

}  // namespace euroconv
