#include "foundation/money.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace foundation {

namespace {

using Units = Decimal::Units;
using Magnitude = unsigned __int128;

constexpr int kLimitBits = 60;                       // the exact range: magnitudes below 2^60
constexpr int kSmallestExponent = 129 - kLimitBits;  // six-byte exponents below it are below 2^-60
constexpr int kOverflowExponent = 129 + kLimitBits;  // and from it on 2^60 or more
constexpr uint64_t kHidden = uint64_t{1} << 39;
constexpr int kMaxDecimals = 36;                         // 2^40 * 5^36 * 4 stays below 2^127
constexpr int kFastDecimals = 9;                         // 2^40 * 5^9 * 4 stays below 2^63
constexpr Magnitude kMagnitudeMax = ~Magnitude{0} >> 1;  // the largest Units value

constexpr std::array<Magnitude, 39> MakePowers(Magnitude base) {
  std::array<Magnitude, 39> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * base;  // 5^38 and 10^38 fit 127 bits
  return p;
}
constexpr auto kTen = MakePowers(10);
constexpr auto kFive = MakePowers(5);

// 2^60 * 10^scale, the first magnitude of units beyond the exact range;
// beyond 127 bits no units value reaches it.
constexpr std::array<Magnitude, 39> MakeLimits() {
  std::array<Magnitude, 39> l{};
  for (std::size_t s = 0; s < l.size(); ++s)
    l[s] = kTen[s] <= (kMagnitudeMax >> kLimitBits) ? kTen[s] << kLimitBits : kMagnitudeMax;
  return l;
}
constexpr auto kLimit = MakeLimits();

Magnitude Abs(Units u) {
  return u < 0 ? Magnitude(0) - Magnitude(u) : Magnitude(u);
}

bool MultiplyChecked(Magnitude a, Magnitude b, Magnitude& out) {
  return !__builtin_mul_overflow(a, b, &out) && out <= kMagnitudeMax;
}

// Quotient and remainder, in 64 bits where both fit (the common case).
void DivMod(Magnitude a, Magnitude b, Magnitude& q, Magnitude& r) {
  if ((a >> 64) == 0 && (b >> 64) == 0) {
    const uint64_t a64 = static_cast<uint64_t>(a), b64 = static_cast<uint64_t>(b);
    q = a64 / b64;
    r = a64 % b64;
    return;
  }
  q = a / b;
  r = a % b;
}

// Whether a candidate decimal rounds to the stored real: with both scaled to
// integers, d = candidate - real must lie in [-low, high), as Real48 rounds
// halves away from zero: a decimal half-way to the next real above goes to
// that one, a decimal half-way to the real below comes to this one.
bool Inside(Units d, Units low, Units high) {
  return d >= -low && d < high;
}

// Cents first, the most frequent case: the number of cents the real m / 2^s
// is when it has at most two decimals, for 2^7 <= 2^s <= 2^62. The interval
// of decimals that round to it is then narrower than a cent, so it holds at
// most one number of cents, the one nearest to the real; and a decimal with
// fewer decimals is that number without its trailing zeros, as it times 10
// or 100 would be a second one.
constexpr int kCentsFirstFrom = 7, kCentsFirstTo = 62;

std::optional<uint64_t> CentsOfReal(uint64_t m, int s) {
  if (s < kCentsFirstFrom || s > kCentsFirstTo) return std::nullopt;
  const bool powerOfTwo = m == kHidden;  // the real below is half as far away
  // With the cents scaled by 2^(s-2+2) the interval is [4x - low, 4x + high),
  // x = m * 25 / 2^(s-2): all below 2^64.
  const int shift = s - 2;
  const uint64_t scaled = m * 25, value4 = scaled << 2;
  const uint64_t high = 50, low = powerOfTwo ? 25 : 50;
  const uint64_t n = (scaled + (uint64_t{1} << (shift - 1))) >> shift;
  const uint64_t at = n << (shift + 2);
  if (at + low >= value4 && at < value4 + high) return n;
  return std::nullopt;
}

// The shortest decimal of m * 2^q (m the 40-bit mantissa with its hidden
// bit, -100 <= q <= 20) among those that round to it.
Decimal ShortestOf(uint64_t m, int q) {
  const bool powerOfTwo = m == kHidden;  // the real below is half as far away
  if (q == 0) return Decimal::FromUnits(static_cast<Units>(m), 0);
  if (q > 0) {
    // A whole number: the one with the most trailing zeros in the interval.
    const Units value4 = static_cast<Units>(m) << (q + 2);
    const Units high = Units{1} << (q + 1), low = powerOfTwo ? Units{1} << q : high;
    const Units value = static_cast<Units>(m) << q;
    for (int p = 18; p >= 1; --p) {
      const Units step = static_cast<Units>(kTen[p]);
      const Units below = value / step * step, above = below + step;
      const bool aboveNearer = above - value < value - below;
      for (const Units n : {aboveNearer ? above : below, aboveNearer ? below : above})
        if (Inside((n << 2) - value4, low, high)) return Decimal::FromUnits(n, 0);
    }
    return Decimal::FromUnits(value, 0);
  }
  // m / 2^s: try 0, 1, 2, ... decimals. With k decimals the candidates are
  // the integers next to x = m * 10^k / 2^s = m * 5^k / 2^(s-k); scaled by
  // 2^(s-k+2) the interval is [4m*5^k - low, 4m*5^k + high).
  const int s = -q;
  int fromDecimals = 0;
  if (const auto cents = CentsOfReal(m, s)) {
    uint64_t n = *cents;
    int k = 2;
    for (; k > 0 && n % 10 == 0; --k) n /= 10;
    return Decimal::FromUnits(static_cast<Units>(n), k);
  }
  if (s >= kCentsFirstFrom && s <= kCentsFirstTo)
    fromDecimals = 3;  // none with 2 decimals, so none with fewer
  for (int k = fromDecimals; k <= s && k <= kMaxDecimals; ++k) {
    if (k <= kFastDecimals && s - k >= 1 && s - k <= 60) {
      // The same test in 64 bits, the common case: m * 5^k < 2^61, and the
      // candidates scaled by 2^(s-k+2) stay below 2^64.
      const int shift = s - k;
      const uint64_t five = static_cast<uint64_t>(kFive[k]);
      const uint64_t scaled = m * five;
      const uint64_t floorX = scaled >> shift, value4 = scaled << 2;
      const uint64_t high = five << 1, low = powerOfTwo ? five : high;
      const bool upperNearer = ((scaled >> (shift - 1)) & 1) != 0;
      const uint64_t first = upperNearer ? floorX + 1 : floorX, second = upperNearer ? floorX : floorX + 1;
      for (const uint64_t n : {first, second}) {
        const uint64_t at = n << (shift + 2);
        if (at + low >= value4 && at < value4 + high) return Decimal::FromUnits(static_cast<Units>(n), k);
      }
      continue;
    }
    const Units scaled = static_cast<Units>(m) * static_cast<Units>(kFive[k]);  // below 2^124
    const int shift = s - k;
    const Units floorX = scaled >> shift;
    const Units value4 = scaled << 2;
    const Units high = static_cast<Units>(kFive[k]) << 1, low = powerOfTwo ? high >> 1 : high;
    const bool upperNearer = shift > 0 && ((scaled >> (shift - 1)) & 1) != 0;
    const Units first = upperNearer ? floorX + 1 : floorX, second = upperNearer ? floorX : floorX + 1;
    for (const Units n : {first, second})
      if (Inside((n << (shift + 2)) - value4, low, high)) return Decimal::FromUnits(n, k);
  }
  return Decimal::Overflow();  // not reached: 14 significant digits always suffice
}

// A six-byte real taken apart: the 40-bit mantissa with its hidden bit and
// the exponent byte (0 for zero).
struct Parts48 {
  uint64_t mantissa = 0;
  int exponent = 0;
  bool negative = false;
};

Parts48 PartsOf(const Real48& r) {
  const auto& b = r.bytes();
  uint64_t field = 0;
  for (int i = 0; i < 5; ++i) field |= uint64_t{b[1 + i]} << (8 * i);
  return {(field & (kHidden - 1)) | kHidden, b[0], (field & kHidden) != 0};
}

// The extended type is the x87 80-bit format here: the six-byte real of a
// value is cut from its bits directly, with the rounding of Real48 (to
// nearest, halves away from zero), which the money helper does three times
// per result. Elsewhere it goes through Real48.
constexpr bool kX87 = std::numeric_limits<Extended>::digits == 64 &&
                      std::numeric_limits<Extended>::max_exponent == 16384 &&
                      std::endian::native == std::endian::little;
constexpr int kX87Bias = 16383;

std::optional<Parts48> SplitStored(Extended x) {
  if constexpr (kX87) {
    uint64_t mantissa;
    uint16_t signAndExponent;
    std::memcpy(&mantissa, &x, sizeof mantissa);
    std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + sizeof mantissa,
                sizeof signAndExponent);
    const int exponent = signAndExponent & 0x7FFF;
    const bool negative = (signAndExponent & 0x8000) != 0;
    if (exponent == 0x7FFF) return std::nullopt;           // infinite or not a number
    if (mantissa == 0 || exponent == 0) return Parts48{};  // zero, or far below the six-byte range
    // value = mantissa * 2^(exponent - bias - 63); keep 40 of the 64 bits.
    uint64_t rounded = (mantissa >> 24) + ((mantissa >> 23) & 1);
    int exponent48 = exponent - kX87Bias + 129;
    if (rounded == (kHidden << 1)) {
      rounded = kHidden;
      ++exponent48;
    }
    if (exponent48 < 1) return Parts48{};
    if (exponent48 > 255) return std::nullopt;
    return Parts48{rounded, exponent48, negative};
  } else {
    const auto r = Real48::tryFrom(x);
    if (!r) return std::nullopt;
    if (r->isZero()) return Parts48{};
    return PartsOf(*r);
  }
}

Extended JoinStored(const Parts48& p) {
  if (p.exponent == 0) return 0;
  if constexpr (kX87) {
    const uint64_t mantissa = p.mantissa << 24;
    const uint16_t signAndExponent =
        static_cast<uint16_t>((p.exponent - 129 + kX87Bias) | (p.negative ? 0x8000 : 0));
    Extended x = 0;
    std::memcpy(&x, &mantissa, sizeof mantissa);
    std::memcpy(reinterpret_cast<char*>(&x) + sizeof mantissa, &signAndExponent, sizeof signAndExponent);
    return x;
  } else {
    const Extended v = std::ldexp(static_cast<Extended>(p.mantissa), p.exponent - 129 - 39);
    return p.negative ? -v : v;
  }
}

// The six bytes of a real taken apart, gathered in one word (bytes stored
// one by one would stall a read of them as a whole).
void PutReal(uint8_t* stored, const Parts48& p) {
  uint64_t word = 0;
  if (p.exponent != 0)
    word = static_cast<uint64_t>(p.exponent) | ((p.mantissa - kHidden) | (p.negative ? kHidden : 0)) << 8;
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(stored, &word, 6);
  else
    for (int i = 0; i < 6; ++i) stored[i] = static_cast<uint8_t>(word >> (8 * i));
}

constexpr int kFastStoredScale = 6;  // 10^6 < 2^20: a numerator of 20 + 41 bits fits 64

int BitsOf(uint64_t x) {
  return 64 - std::countl_zero(x);
}

// The six-byte real nearest to units / divisor for units of at most
// divisorBits + 41 bits, in one 64-bit division (by a constant where the
// divisor is one): with the numerator scaled to 41 bits more than the
// divisor has, the quotient has 41 or 42 bits. Its first dropped bit rounds
// it: the exact quotient is at least half way to the next 40-bit mantissa
// exactly when that bit is set, as the remainder adds less than one.
inline Parts48 NearestStoredInOneDivision(uint64_t units, uint64_t divisor, int divisorBits, bool negative) {
  const int shift = divisorBits + 41 - BitsOf(units);
  const uint64_t quotient = (units << shift) / divisor;
  const int dropped = BitsOf(quotient) - 40;  // 1 or 2
  uint64_t mantissa = (quotient >> dropped) + ((quotient >> (dropped - 1)) & 1);
  int exponent = 129 + 39 + dropped - shift;
  if (mantissa == (kHidden << 1)) {
    mantissa = kHidden;
    ++exponent;
  }
  return {mantissa, exponent, negative};
}

constexpr int kCentBits = 7;  // 100 < 2^7

// The six-byte real nearest to units / 10^scale (halves away from zero, as
// Real48 rounds), for magnitudes below 2^64 and scales up to 19.
Parts48 NearestStored(Magnitude units, int scale, bool negative) {
  const Magnitude denominator = kTen[scale];
  const int unitBits = BitsOf(static_cast<uint64_t>(units));
  const int denominatorBits = BitsOf(static_cast<uint64_t>(denominator));
  if (scale <= kFastStoredScale && unitBits <= denominatorBits + 41) {
    // Cents, the most frequent case, by the constant 100.
    return scale == 2
               ? NearestStoredInOneDivision(static_cast<uint64_t>(units), 100, kCentBits, negative)
               : NearestStoredInOneDivision(static_cast<uint64_t>(units), static_cast<uint64_t>(denominator),
                                            denominatorBits, negative);
  }
  // Scale the quotient into 40 bits: 2^39 <= units * 2^shift / 10^scale < 2^40.
  int shift = 40 - (unitBits - denominatorBits);  // the quotient then has 40 or 41 bits
  // (units << 103 at most: one unit over 10^19)
  Magnitude quotient, remainder, numerator = units, divisor = denominator;
  const auto divide = [&] {
    numerator = shift >= 0 ? units << shift : units;
    divisor = shift >= 0 ? denominator : denominator << -shift;
    DivMod(numerator, divisor, quotient, remainder);
  };
  divide();
  if (quotient >= (Magnitude{1} << 40)) {
    --shift;
    divide();
  } else if (quotient < (Magnitude{1} << 39)) {
    ++shift;
    divide();
  }
  uint64_t mantissa = static_cast<uint64_t>(quotient) + (remainder >= divisor - remainder ? 1 : 0);
  int exponent = 129 + 39 - shift;
  if (mantissa == (kHidden << 1)) {
    mantissa = kHidden;
    ++exponent;
  }
  return {mantissa, exponent, negative};
}

bool WithinLimit(Magnitude units, int scale) {
  return units < kLimit[scale];
}

}  // namespace

Decimal Decimal::FromUnits(Units units, int scale) {
  if (scale < 0 || scale > kMaxScale || !WithinLimit(Abs(units), scale)) return Overflow(units < 0);
  return Decimal(units, scale, false);
}

namespace {

Decimal OfParts(const Parts48& p) {
  if (p.exponent < kSmallestExponent) return Decimal();
  if (p.exponent >= kOverflowExponent) return Decimal::Overflow(p.negative);
  const Decimal d = ShortestOf(p.mantissa, p.exponent - 129 - 39);
  return p.negative ? -d : d;
}

}  // namespace

Decimal Decimal::Of(Real48 stored) {
  return stored.isZero() ? Decimal() : OfParts(PartsOf(stored));
}

Decimal Decimal::OfStored(Extended x) {
  const auto parts = SplitStored(x);
  return parts ? OfParts(*parts) : Overflow(x < 0);
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  Magnitude units = 0;
  int digits = 0, scale = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && scale < 0) {
      scale = 0;
      continue;
    }
    if (c < '0' || c > '9' || ++digits > 38) return std::nullopt;
    units = units * 10 + static_cast<unsigned>(c - '0');
    if (scale >= 0) ++scale;
  }
  if (digits == 0) return std::nullopt;
  const Decimal d = FromUnits(static_cast<Units>(units), scale < 0 ? 0 : scale);
  if (d.overflow()) return std::nullopt;
  return negative ? -d : d;
}

Extended Decimal::stored() const {
  if (overflow_) return units_ < 0 ? -kMoneyOverflow : kMoneyOverflow;
  const Magnitude magnitude = Abs(units_);
  if (magnitude == 0) return 0;
  if ((magnitude >> 64) == 0 && scale_ <= 19) return JoinStored(NearestStored(magnitude, scale_, units_ < 0));
  return Real48(std::strtold(text().c_str(), nullptr)).value();  // below 2^60: always fits
}

std::string Decimal::text() const {
  if (overflow_) return "overflow";
  // Digits from the last on, the point after `scale` of them, then the sign.
  char buffer[48];
  char* p = buffer + sizeof buffer;
  Magnitude magnitude = Abs(units_);
  const auto digit = [&](int k) {
    if (k == scale_ && k > 0) *--p = '.';
    if ((magnitude >> 64) == 0) {
      const uint64_t small = static_cast<uint64_t>(magnitude);
      *--p = static_cast<char>('0' + small % 10);
      magnitude = small / 10;
    } else {
      *--p = static_cast<char>('0' + static_cast<int>(magnitude % 10));
      magnitude /= 10;
    }
  };
  for (int k = 0; magnitude != 0 || k <= scale_; ++k) digit(k);
  if (units_ < 0) *--p = '-';
  return {p, buffer + sizeof buffer};
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  if (a.overflow_ || b.overflow_) return Decimal::Overflow(a.sign() + b.sign() < 0);
  Units sum;
  if (a.scale_ == b.scale_)
    return __builtin_add_overflow(a.units_, b.units_, &sum) ? Decimal::Overflow(a.sign() + b.sign() < 0)
                                                            : Decimal::FromUnits(sum, a.scale_);
  const int scale = std::max(a.scale_, b.scale_);
  Magnitude ma, mb;
  if (!MultiplyChecked(Abs(a.units_), kTen[scale - a.scale_], ma) ||
      !MultiplyChecked(Abs(b.units_), kTen[scale - b.scale_], mb))
    return Decimal::Overflow(a.sign() + b.sign() < 0);
  const Units ua = a.units_ < 0 ? -static_cast<Units>(ma) : static_cast<Units>(ma);
  const Units ub = b.units_ < 0 ? -static_cast<Units>(mb) : static_cast<Units>(mb);
  if (__builtin_add_overflow(ua, ub, &sum)) return Decimal::Overflow(a.sign() + b.sign() < 0);
  return Decimal::FromUnits(sum, scale);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  const bool negative = (a.sign() < 0) != (b.sign() < 0);
  Magnitude product;
  if (a.overflow_ || b.overflow_ || !MultiplyChecked(Abs(a.units_), Abs(b.units_), product))
    return Decimal::Overflow(negative);
  const Units units = static_cast<Units>(product);
  return Decimal::FromUnits(negative ? -units : units, a.scale_ + b.scale_);
}

bool operator==(const Decimal& a, const Decimal& b) {
  if (a.overflow_ || b.overflow_) return a.overflow_ == b.overflow_;
  const Decimal difference = a - b;
  return !difference.overflow_ && difference.units_ == 0;
}

Decimal RoundedCents(std::initializer_list<Decimal> factors, std::initializer_list<Decimal> divisors) {
  int sign = 1, scale = 0, divisorScale = 0;
  Magnitude numerator = 1, denominator = 1;
  bool overflow = false;
  for (const Decimal& f : factors) {
    sign *= f.sign() < 0 ? -1 : 1;
    overflow = overflow || f.overflow() || !MultiplyChecked(numerator, Abs(f.units()), numerator);
    scale += f.scale();
  }
  for (const Decimal& d : divisors) {
    sign *= d.sign() < 0 ? -1 : 1;
    overflow = overflow || d.overflow() || d.units() == 0 ||
               !MultiplyChecked(denominator, Abs(d.units()), denominator);
    divisorScale += d.scale();
  }
  const Decimal overflowed = Decimal::Overflow(sign < 0);
  if (overflow) return overflowed;
  if (numerator == 0) return Decimal::FromUnits(0, 2);

  // cents = numerator * 10^(2 + divisorScale - scale) / denominator
  const int t = 2 + divisorScale - scale;
  Magnitude quotient, remainder;
  bool up;
  if (t >= 0) {
    if (t > Decimal::kMaxScale || !MultiplyChecked(numerator, kTen[t], numerator)) return overflowed;
    DivMod(numerator, denominator, quotient, remainder);
    up = remainder >= denominator - remainder;  // at least half way
  } else {
    // Whole cents of numerator / denominator first, then the power of ten:
    // the remainder of the first division only decides a tie that the
    // second division's remainder already decides (half of 10^u is whole).
    Magnitude whole = numerator, ignored = 0;
    if (denominator != 1) DivMod(numerator, denominator, whole, ignored);
    const int u = -t;
    if (u > Decimal::kMaxScale) return Decimal::FromUnits(0, 2);
    DivMod(whole, kTen[u], quotient, remainder);
    up = remainder >= kTen[u] / 2;
  }
  if (up) ++quotient;
  const Decimal cents = Decimal::FromUnits(static_cast<Units>(quotient), 2);
  if (cents.overflow()) return overflowed;
  return sign < 0 ? -cents : cents;
}

namespace {

// floor(n / d) by the reciprocal m = floor((2^128 - 1) / d) + 1 of a d of 2
// or more, in two multiplications: exact for every 64-bit n, as the excess
// e = m * d - 2^128 lies in [0, d) and n * e / 2^128 < 1 adds less than the
// remainder lacks to the next multiple of d.
uint64_t QuotientByReciprocal(uint64_t n, Magnitude m) {
  const Magnitude low = static_cast<Magnitude>(n) * static_cast<uint64_t>(m);
  const Magnitude high = static_cast<Magnitude>(n) * static_cast<uint64_t>(m >> 64);
  return static_cast<uint64_t>((high + (low >> 64)) >> 64);
}

}  // namespace

NationalToEuroConverter::NationalToEuroConverter(const Decimal& rate) : rate_(rate) {
  const Magnitude units = Abs(rate.units());
  if (!rate.overflow() && units != 0 && (units >> 64) == 0 && rate.scale() <= 19) {
    rateUnits_ = static_cast<uint64_t>(units);
    rateReciprocal_ = rateUnits_ >= 2 ? ~Magnitude{0} / rateUnits_ + 1 : 0;
    centsFactor_ = static_cast<uint64_t>(kTen[rate.scale()]);
  }
}

bool NationalToEuroConverter::convertAt(uint8_t* stored) const {
  std::array<uint8_t, 6> bytes;
  std::memcpy(bytes.data(), stored, bytes.size());
  const Real48 amount = Real48::fromBytes(bytes);
  const Parts48 parts = PartsOf(amount);
  // An amount of whole cents: euro cents = cents * 10^(rate scale) / rate
  // units, rounded half up in magnitude.
  uint64_t numerator;
  const auto cents = rateUnits_ != 0 && !amount.isZero()
                         ? CentsOfReal(parts.mantissa, 129 + 39 - parts.exponent)
                         : std::nullopt;
  if (cents && !__builtin_mul_overflow(*cents, centsFactor_, &numerator)) {
    const uint64_t quotient =
        rateReciprocal_ != 0 ? QuotientByReciprocal(numerator, rateReciprocal_) : numerator / rateUnits_;
    const uint64_t remainder = numerator - quotient * rateUnits_;
    const uint64_t euroCents = quotient + (remainder >= rateUnits_ - remainder ? 1 : 0);
    const bool negative = parts.negative != (rate_.sign() < 0);
    PutReal(stored, euroCents == 0 ? Parts48{}
                    : BitsOf(euroCents) <= kCentBits + 41
                        ? NearestStoredInOneDivision(euroCents, 100, kCentBits, negative)
                        : NearestStored(euroCents, 2, negative));
    return true;
  }
  const Decimal euro = NationalToEuroCents(Decimal::Of(amount), rate_);
  if (euro.overflow()) return false;
  PutReal(stored, *SplitStored(euro.stored()));  // below 2^60: always a six-byte real
  return true;
}

Extended MoneyProduct(Extended a, Extended b) {
  return ProductCents(Decimal::OfStored(a), Decimal::OfStored(b)).stored();
}

Extended MoneyPercent(Extended base, Extended percent) {
  return PercentCents(Decimal::OfStored(base), Decimal::OfStored(percent)).stored();
}

Real48 StoredValue(Extended x) {
  if (auto r = Real48::tryFrom(x)) return *r;
  return Real48(std::signbit(x) ? -kMoneyOverflow : kMoneyOverflow);
}

}  // namespace foundation
