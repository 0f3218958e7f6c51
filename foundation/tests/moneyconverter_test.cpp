#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "foundation/helpers.h"
#include "foundation/money.h"

namespace foundation {
namespace {

using Bytes = std::array<uint8_t, 6>;

// An amount as the system takes it in: through the text conversion into a
// six-byte real.
Bytes Entered(const std::string& text) {
  return Real48(TextToReal(text)).bytes();
}

Decimal RateOf(const std::string& text) {
  return Decimal::Of(Real48(TextToReal(text)));
}

// The euro cents of amounts converted in place against cents worked out
// apart from the helper (exact fractions, halves away from zero): ties at
// x.xx5 either side of zero, amounts that binary reals do not hold exactly,
// amounts of more than two decimals, and the widest the money range holds.
TEST(NationalToEuroConverter, ConvertsInPlaceToTheExactCents) {
  const struct {
    const char *rate, *amount;
    int64_t cents;
  } cases[] = {
      {"1.95583", "100", 5113},
      {"1.95583", "-100", -5113},
      {"1.95583", "0.01", 1},
      {"1.95583", "0.1", 5},
      {"1.95583", "0.07", 4},
      {"1.95583", "123.45", 6312},
      {"1.95583", "1955.83", 100000},
      {"1.95583", "-1955.83", -100000},
      {"1.95583", "0.00977915", 1},  // exactly 0.005 euro
      {"1.95583", "-0.00977915", -1},
      {"1.95583", "195.59277915", 10001},  // exactly 100.005
      {"1.95583", "2.675", 137},
      {"1.95583", "0.125", 6},
      {"1.95583", "0.001", 0},
      {"1.95583", "999999999.99", 51129188119},
      {"1.95583", "-999999999.99", -51129188119},
      {"1.95583", "99999999999", 5112918811911},
      {"1.95583", "5497558138.87", 281085684281},
      {"1.95583", "100000000000000000", 5112918811962184852},
      {"1936.27", "1152921504606000000", 59543426516239987},  // the largest real below 2^60
      {"1936.27", "-1152921504606000000", -59543426516239987},
      {"1936.27", "0.05", 0},
      {"13.7603", "1000", 7267},
      {"2", "0.01", 1},  // 0.005
      {"2", "-0.01", -1},
      {"2", "0.03", 2},             // 0.015
      {"2", "123456.79", 6172840},  // 61728.395
      {"2", "-123456.79", -6172840},
      {"2", "999999999.99", 50000000000},  // 499999999.995
      {"2", "-999999999.99", -50000000000},
      {"2", "0.02", 1},
      {"8", "0.04", 1},    // 0.005
      {"1.6", "0.04", 3},  // 0.025
      {"1.6", "-0.04", -3},
      {"0.5", "100.005", 20001},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.amount) + " / " + c.rate;
    const NationalToEuroConverter converter(RateOf(c.rate));
    Bytes bytes = Entered(c.amount);
    ASSERT_TRUE(converter.convertAt(bytes.data())) << name;
    const Decimal expected = Decimal::FromUnits(c.cents, 2);
    if (c.cents > -100000000000 && c.cents < 100000000000) {
      EXPECT_EQ(Decimal::Of(Real48::fromBytes(bytes)), expected)
          << name << " gave " << Decimal::Of(Real48::fromBytes(bytes)).text();
    } else  // beyond what the six-byte real holds to the cent: the nearest real
      EXPECT_EQ(bytes, Entered(expected.text())) << name;
  }
}

TEST(NationalToEuroConverter, AnOverflowLeavesTheBytesAsTheyWere) {
  const struct {
    const char* rate;
    Extended amount;
  } cases[] = {{"1.95583", 1152921504607000000.0L},  // rounds to 2^60
               {"1.95583", 1e30L},
               {"1.95583", -1e30L},
               {"0.5", 600000000000000000.0L},  // the result reaches 2^60
               {"0", 100}};
  for (const auto& c : cases) {
    const NationalToEuroConverter converter(RateOf(c.rate));
    Bytes bytes = Real48(c.amount).bytes();
    const Bytes before = bytes;
    EXPECT_FALSE(converter.convertAt(bytes.data())) << static_cast<double>(c.amount) << " / " << c.rate;
    EXPECT_EQ(bytes, before) << static_cast<double>(c.amount) << " / " << c.rate;
  }
}

// The converter's 64-bit path against the general exact path it stands for,
// on amounts of whole cents of every size and on random reals of every
// magnitude, at several rates.
TEST(NationalToEuroConverter, AgreesWithTheGeneralPathOnRandomAmounts) {
  std::mt19937_64 random(20261213);
  for (const char* rateText :
       {"1.95583", "2", "0.5", "13.7603", "1936.27", "6.55957", "40.3399", "-1.95583"}) {
    const Decimal rate = RateOf(rateText);
    const NationalToEuroConverter converter(rate);
    for (int i = 0; i < 20000; ++i) {
      Bytes bytes{};
      if (i % 2 == 0) {
        // Whole cents with 1 to 18 digits, either sign.
        const int64_t limit = static_cast<int64_t>(1) << (1 + random() % 60);
        const int64_t cents = static_cast<int64_t>(random() % static_cast<uint64_t>(limit));
        bytes = Real48(Decimal::FromUnits(i % 4 == 0 ? -cents : cents, 2).stored()).bytes();
      } else {
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        bytes[0] = static_cast<uint8_t>(60 + random() % 140);                             // 2^-69 .. 2^70
        if (i % 8 == 1) bytes[1] = bytes[2] = bytes[3] = bytes[4] = 0, bytes[5] &= 0x80;  // powers of two
      }
      const Real48 amount = Real48::fromBytes(bytes);
      const Decimal euro = NationalToEuroCents(Decimal::Of(amount), rate);
      Bytes converted = bytes;
      ASSERT_EQ(converter.convertAt(converted.data()), !euro.overflow()) << Decimal::Of(amount).text();
      ASSERT_EQ(converted, euro.overflow() ? bytes : Real48(euro.stored()).bytes())
          << Decimal::Of(amount).text() << " / " << rateText;
    }
  }
}

// The six bytes of the real nearest to units / 10^scale, halves away from
// zero, by plain long division.
Bytes NearestReal(uint64_t units, int scale) {
  unsigned __int128 denominator = 1;
  for (int k = 0; k < scale; ++k) denominator *= 10;
  for (int shift = -70; shift <= 100; ++shift) {
    const unsigned __int128 numerator = shift >= 0 ? static_cast<unsigned __int128>(units) << shift : units;
    const unsigned __int128 divisor = shift >= 0 ? denominator : denominator << -shift;
    uint64_t mantissa = static_cast<uint64_t>(numerator / divisor);
    if (mantissa < (uint64_t{1} << 39) || mantissa >= (uint64_t{1} << 40)) continue;
    if (2 * (numerator % divisor) >= divisor) ++mantissa;
    int exponent = 129 + 39 - shift;
    if (mantissa == uint64_t{1} << 40) mantissa >>= 1, ++exponent;
    Bytes bytes{};
    bytes[0] = static_cast<uint8_t>(exponent);
    for (int i = 0; i < 5; ++i)
      bytes[1 + i] = static_cast<uint8_t>((mantissa & ((uint64_t{1} << 39) - 1)) >> (8 * i));
    return bytes;
  }
  return {};
}

TEST(DecimalStored, IsTheNearestRealOfSmallDecimals) {
  std::mt19937_64 random(17);
  for (int i = 0; i < 50000; ++i) {
    const int scale = static_cast<int>(random() % 8);
    const uint64_t units = 1 + random() % (uint64_t{1} << (1 + random() % 59));  // below 2^60
    ASSERT_EQ(Real48(Decimal::FromUnits(static_cast<Decimal::Units>(units), scale).stored()).bytes(),
              NearestReal(units, scale))
        << units << " / 10^" << scale;
  }
}

}  // namespace
}  // namespace foundation
