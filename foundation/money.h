#pragma once
// Exact money arithmetic. Amounts, quantities, prices, percentages and rates
// are stored as six-byte reals, whose binary error grows with the amount
// until a half cent is no longer told from a value just below it. Every money
// result is therefore computed here from the decimal values the operands
// stand for: each stored real is taken as the decimal it was entered as (the
// shortest decimal that converts to it), the operands are multiplied and
// divided in exact integer arithmetic, and the result is rounded half away
// from zero to the cent. Only the result is stored as a six-byte real again.
//
// Guarantees:
// - Decimal::Of gives the decimal with the fewest significant digits that
//   the text conversion (TextToReal, Real48) turns into exactly that stored
//   real (the nearest to it among several);
//   Decimal::OfStored(TextToReal(t)) == t for every decimal t of at most 11
//   significant digits (what the 40 bits of the six-byte real can hold).
// - The rounding functions give the cents of the exact result, halves away
//   from zero, independent of the binary error of the operands.
// - stored() of a cents result is the six-byte real whose shortest decimal is
//   those cents, for every amount below 10^9 currency units (beyond what a
//   line can show), so the result prints as its cents with Str(x:w:2).
// - Overflow: an operand or result of magnitude 2^60 (about 1.15 * 10^18) or
//   more, a stored value that is not finite, an exact intermediate beyond 127
//   bits, or a divisor of 0 makes the result an overflow. An overflow
//   propagates through every further operation, and stored() gives it as
//   kMoneyOverflow with the result's sign (positive when unknown): a value
//   every amount column shows as asterisks, that a six-byte real holds, and
//   that reads back as an overflow again. Nothing is undefined.
// - Magnitudes below 2^-60 count as 0: no money result can see them.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/real48.h"

namespace foundation {

// The value every overflowing money result is stored as (with its sign): 2^60.
inline constexpr Extended kMoneyOverflow = 1152921504606846976.0L;

// An exact decimal number: units * 10^-scale, or an overflow.
class Decimal {
 public:
  using Units = __int128;
  static constexpr int kMaxScale = 38;
  static constexpr int64_t kWholeLimit = int64_t{1} << 60;

  constexpr Decimal() = default;
  // A whole number; overflow from 2^60 on.
  // Integers only: a binary fraction is taken with Decimal::OfStored.
  template <std::integral T>
  constexpr Decimal(T whole)  // NOLINT(google-explicit-constructor): used like a number
      : units_(whole),
        overflow_(static_cast<Units>(whole) >= kWholeLimit || static_cast<Units>(whole) <= -kWholeLimit) {}
  // units * 10^-scale (scale 0..38); overflow when out of range.
  static Decimal FromUnits(Units units, int scale);
  // An overflow whose result would have had the given sign.
  static Decimal Overflow(bool negative = false) { return Decimal(negative ? -1 : 1, 0, true); }
  // The shortest decimal that converts to the stored real.
  static Decimal Of(Real48 stored);
  // The shortest decimal of x as the six-byte real stores it; overflow when
  // x does not fit it.
  static Decimal OfStored(Extended x);
  // A plain decimal text ("-661.50", "1.95583", "12"): exact, no rounding;
  // nullopt for anything else or more than 38 digits.
  static std::optional<Decimal> Parse(std::string_view text);

  [[nodiscard]] bool overflow() const { return overflow_; }
  Units units() const { return units_; }
  int scale() const { return scale_; }
  // -1, 0 or 1; an overflow keeps the sign its result would have had.
  [[nodiscard]] int sign() const { return units_ < 0 ? -1 : units_ > 0 ? 1 : 0; }
  // The value as the six-byte real stores it, or +-kMoneyOverflow.
  Extended stored() const;
  // The plain decimal text with all `scale` decimals ("145801.22", "-0.5");
  // "overflow" for an overflow.
  std::string text() const;

  Decimal operator-() const { return Decimal(-units_, scale_, overflow_); }
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b) { return a + -b; }
  // The exact product (scales add; beyond 38 decimals or 127 bits an overflow).
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
  // Equal values (2.5 == 2.50); an overflow equals only an overflow.
  friend bool operator==(const Decimal& a, const Decimal& b);

 private:
  constexpr Decimal(Units units, int scale, bool overflow)
      : units_(units), scale_(scale), overflow_(overflow) {}
  Units units_ = 0;
  int scale_ = 0;
  bool overflow_ = false;
};

// The exact product of the factors divided by the product of the divisors,
// rounded half away from zero to the cent (a Decimal of scale 2). Overflow
// as described above; a divisor of 0 is an overflow.
Decimal RoundedCents(std::initializer_list<Decimal> factors, std::initializer_list<Decimal> divisors = {});

// The money operations of the whole system, each rounded to the cent:
// x itself (RoundCents).
inline Decimal CentsOf(const Decimal& x) {
  return RoundedCents({x});
}
// a * b: quantity times unit price, a price times a factor.
inline Decimal ProductCents(const Decimal& a, const Decimal& b) {
  return RoundedCents({a, b});
}
// base * percent / 100: VAT, percent surcharges and discounts.
inline Decimal PercentCents(const Decimal& base, const Decimal& percent) {
  return RoundedCents({base, percent}, {100});
}
// base * perMille / 1000: the cash discount.
inline Decimal PerMilleCents(const Decimal& base, const Decimal& perMille) {
  return RoundedCents({base, perMille}, {1000});
}
// The net amount a gross amount holds at a VAT rate: gross * 100 / (100 + vatPercent).
inline Decimal NetOfGrossCents(const Decimal& gross, const Decimal& vatPercent) {
  return RoundedCents({gross, 100}, {Decimal(100) + vatPercent});
}
// A price before a discount of `percent`: price * 100 / (100 - percent).
inline Decimal BeforeDiscountCents(const Decimal& price, const Decimal& percent) {
  return RoundedCents({price, 100}, {Decimal(100) - percent});
}
// National currency to euro and back at a rate of national units per euro;
// the conversion to euro divides by the rate itself.
inline Decimal NationalToEuroCents(const Decimal& amount, const Decimal& rate) {
  return RoundedCents({amount}, {rate});
}
inline Decimal EuroToNationalCents(const Decimal& amount, const Decimal& rate) {
  return RoundedCents({amount, rate});
}

// Many stored amounts converted to euro at one rate, as a whole file is
// converted: the rate is taken apart once, and an amount of whole cents goes
// from its six bytes to the six bytes of its euro cents in 64-bit integers
// (any other as NationalToEuroCents computes it). The result is always that
// of NationalToEuroCents(Decimal::Of(amount), rate), stored.
class NationalToEuroConverter {
 public:
  explicit NationalToEuroConverter(const Decimal& rate);
  const Decimal& rate() const { return rate_; }
  // Converts the six-byte real at `stored` in place; false, with the bytes
  // unchanged, where the result is an overflow.
  [[nodiscard]] bool convertAt(uint8_t* stored) const;

 private:
  Decimal rate_;
  uint64_t rateUnits_ = 0;                // |rate| as units of 10^-scale; 0 where they leave 64 bits
  unsigned __int128 rateReciprocal_ = 0;  // floor((2^128 - 1) / rate units) + 1; 0 for 1 unit
  uint64_t centsFactor_ = 0;              // 10^scale of the rate
};

// The same for operands held as stored reals (each taken with Decimal::OfStored),
// the result as stored (Decimal::stored).
Extended MoneyProduct(Extended a, Extended b);
Extended MoneyPercent(Extended base, Extended percent);

// A value as the six-byte real stores it; beyond its range the overflow
// amount with its sign.
Real48 StoredValue(Extended x);

}  // namespace foundation
