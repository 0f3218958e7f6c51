/*
 * Checks the six-byte real Real48 against known byte patterns, then its rounding and its range
 * limits. A value goes in as long double, is rounded to the stored precision and is compared as
 * bytes or after decoding. The long double must hold more digits than the stored form, or the
 * rounding cases would lose their fractions before reaching Real48.
 */
#include "foundation/real48.h"

#include <gtest/gtest.h>

#include <cmath>

namespace foundation {
namespace {

// Takes at most six values; bytes not given stay zero.
std::array<uint8_t, 6> B(std::initializer_list<int> v) {
  std::array<uint8_t, 6> a{};
  int i = 0;
  for (int x : v) a[i++] = static_cast<uint8_t>(x);
  return a;
}

// Byte 0 is the exponent, with 0x81 standing for 2^0, and the top bit of byte 5 is the sign. So
// 100 = 1.5625 * 2^6 has the exponent 0x87 and 0.5625 * 128 = 0x48 in byte 5.
TEST(Real48, KnownValuesEncodeAndDecodeExactly) {
  const struct {
    long double value;
    std::array<uint8_t, 6> bytes;
  } cases[] = {
      {1.0L, B({0x81, 0, 0, 0, 0, 0})},
      {-1.0L, B({0x81, 0, 0, 0, 0, 0x80})},
      {100.0L, B({0x87, 0, 0, 0, 0, 0x48})},
      {1.95583L, B({0x81, 0x45, 0x2f, 0xa3, 0x58, 0x7a})},
      {0.01L, B({0x7a, 0x71, 0x3d, 0x0a, 0xd7, 0x23})},
      {0.0L, B({0, 0, 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Real48(c.value).bytes(), c.bytes) << static_cast<double>(c.value);
    const Real48 back = Real48::fromBytes(c.bytes);
    EXPECT_EQ(Real48(back.value()).bytes(), c.bytes);
  }
  EXPECT_EQ(Real48::fromBytes(B({0x87, 0, 0, 0, 0, 0x48})).value(), 100.0L);
}

TEST(Real48, RoundTripOfStoredValuesIsExact) {
  // Every stored value survives decode -> encode, over the whole exponent range.
  for (int e = 1; e < 256; e += 7) {
    for (uint64_t f : {0ull, 1ull, 0x123456789ull, 0x7fffffffffull}) {
      std::array<uint8_t, 6> b{static_cast<uint8_t>(e)};
      // The low byte of f goes first. f stays below 2^39, so bit 7 of b[5], the sign, remains
      // clear.
      for (int i = 0; i < 5; ++i) b[1 + i] = static_cast<uint8_t>(f >> (8 * i));
      const Real48 r = Real48::fromBytes(b);
      EXPECT_EQ(Real48(r.value()).bytes(), b) << e << " " << f;
    }
  }
}

TEST(Real48, RoundsToNearestAndCarriesIntoTheExponent) {
  const long double ulp = std::ldexp(1.0L, -39);
  EXPECT_EQ(Real48(1.0L + ulp * 0.49L).value(), 1.0L);
  EXPECT_EQ(Real48(1.0L + ulp * 0.51L).value(), 1.0L + ulp);
  EXPECT_EQ(Real48(2.0L - ulp * 0.1L).value(), 2.0L);
}

TEST(Real48, HalvesRoundUpInMagnitudeAtEveryExponent) {
  // Exactly half a unit of the 40th bit above a stored value, of either sign
  // and far apart in size, goes to the value above; just below half stays.
  const long double ulp = std::ldexp(1.0L, -39);
  for (int e : {-120, -7, 0, 13, 60, 120}) {
    for (long double sign : {1.0L, -1.0L}) {
      const long double base = sign * std::ldexp(1.0L + 5 * ulp, e);
      // step carries the sign, so a half moves away from zero: -5.5 units become -6.
      const long double step = sign * std::ldexp(ulp, e);
      EXPECT_EQ(Real48(base + step / 2).value(), base + step) << e;
      EXPECT_EQ(Real48(base + step * 0.4999L).value(), base) << e;
      EXPECT_EQ(Real48(base).value(), base) << e;
    }
  }
}

TEST(Real48, OverflowIsReportedAndTinyValuesBecomeZero) {
  EXPECT_FALSE(Real48::tryFrom(1e39L).has_value());
  EXPECT_FALSE(Real48::tryFrom(NAN).has_value());
  EXPECT_THROW(Real48{static_cast<long double>(INFINITY)}, Real48Overflow);
  EXPECT_TRUE(Real48(1e-40L).isZero());
  EXPECT_TRUE(Real48::tryFrom(1.7e38L).has_value());
}

}  // namespace
}  // namespace foundation
