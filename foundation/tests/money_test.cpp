/*
 * Checks the money rounding against a reference that works on decimal texts alone, so the two
 * share no arithmetic. Operands enter as text and pass through the six-byte real, which is where a
 * value such as 220.41 loses its exactness; Decimal must find the entered decimal again before it
 * multiplies or divides. The first tests cover that recovery, the later ones the rounding to
 * cents, overflow and the currency conversions. The former rounding formula is kept beside them to
 * pin down where its results differ, which may be at exact half cents only. Random inputs use
 * fixed seeds, so a failure repeats on the next run.
 */
#include "foundation/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "foundation/tests/config_fixture.h"

namespace foundation {
namespace {

// The reference: decimal texts multiplied as digit strings and divided by
// long division, rounded half away from zero to the cent. Nothing of the
// helper under test is used.
using Digits = std::vector<int>;  // most significant first

// The value is the digits read as one whole number, divided by 10^scale, with the sign kept apart.
// Leading zeros stay: "-0.05" becomes digits 0, 0, 5 with scale 2 and negative set.
struct TextNumber {
  Digits digits;
  int scale = 0;
  bool negative = false;
};

// Expects a plain decimal text; any character other than '-' and '.' is taken as a digit without a
// check, so exponents or blanks would give nonsense digits.
TextNumber ParseText(const std::string& text) {
  TextNumber n;
  for (char c : text) {
    if (c == '-')
      n.negative = true;
    else if (c == '.')
      n.scale = -1;
    else {
      n.digits.push_back(c - '0');
      if (n.scale < 0) --n.scale;
    }
  }
  // After the point the scale runs negative from -1, which also serves as the mark that a point
  // was seen. For "1.25" it goes -1, -2, -3 and becomes 2 here; without a point it stays 0.
  n.scale = n.scale < 0 ? -n.scale - 1 : 0;
  return n;
}

// The result has as many digits as both operands together, so it may begin with zeros. The sums
// are collected first and carried afterwards: 12 x 34 gives 0, 3, 10, 8 and then 0, 4, 0, 8.
Digits Multiply(const Digits& a, const Digits& b) {
  std::vector<int> r(a.size() + b.size(), 0);
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;) r[i + j + 1] += a[i] * b[j];
  for (std::size_t k = r.size(); k-- > 1;) {
    r[k - 1] += r[k] / 10;
    r[k] %= 10;
  }
  return r;
}

// There is no overflow check: up to 38 significant digits fit in 128 bits, and leading zeros cost
// nothing. The divisor and the quotient must stay within that; the numerator never passes through
// here.
unsigned __int128 SmallValue(const Digits& d) {
  unsigned __int128 v = 0;
  for (int x : d) v = v * 10 + x;
  return v;
}

// The cents of prod(factors) / prod(divisors) as a text such as "-145801.22".
std::string ExactCents(const std::vector<std::string>& factors,
                       const std::vector<std::string>& divisors = {}) {
  // Both start at 1, so an empty divisor list means division by 1.
  Digits numerator{1}, denominator{1};
  int scale = 0;
  bool negative = false;
  for (const auto& f : factors) {
    const TextNumber n = ParseText(f);
    numerator = Multiply(numerator, n.digits);
    scale += n.scale;
    negative ^= n.negative;
  }
  for (const auto& d : divisors) {
    const TextNumber n = ParseText(d);
    denominator = Multiply(denominator, n.digits);
    // A divisor's decimals count against the scale, which can therefore turn negative: 100 /
    // 1.95583 has scale -5, and the numerator gets seven zeros.
    scale -= n.scale;
    negative ^= n.negative;
  }
  // cents = numerator * 10^(2 - scale) / denominator
  for (int k = 0; k < 2 - scale; ++k) numerator.push_back(0);
  // At most one of these two loops does anything. For 661.50 x 220.41 the scale is 4, so
  // 1458012150 is divided by 100, leaving 14580121 cents and a remainder of 50.
  for (int k = 0; k < scale - 2; ++k) denominator.push_back(0);
  const unsigned __int128 divisor = SmallValue(denominator);
  Digits quotient;
  unsigned __int128 remainder = 0;
  // Long division digit by digit. The remainder is below the divisor before each step, so every
  // quotient digit is 0 to 9, and the numerator may be longer than 128 bits could hold.
  for (int digit : numerator) {
    remainder = remainder * 10 + digit;
    quotient.push_back(static_cast<int>(remainder / divisor));
    remainder %= divisor;
  }
  unsigned __int128 cents = SmallValue(quotient);
  // The sign is not part of the number here, so rounding the magnitude up at a half is rounding
  // away from zero. A remainder of 50 with divisor 100 turns 14580121 into 14580122.
  if (2 * remainder >= divisor) ++cents;
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(cents % 10)));
    cents /= 10;
  } while (cents != 0);
  while (text.size() < 3) text.insert(0, "0");
  // The text has at least three digits by now, so one always stands before the point: 5 cents are
  // "005" and become "0.05".
  text.insert(text.size() - 2, ".");
  // An amount that rounds to nothing carries no minus sign.
  return (negative && text != "0.00" ? "-" : "") + text;
}

// Operands as the system takes them in: through the text conversion into a
// six-byte real.
Extended Entered(const std::string& text) {
  return TextToReal(text);
}

std::string Printed(Extended amount) {
  return TrimBlanks(RealToStr(amount, 0, 2));
}

// Only for texts that are known to parse, as the result is dereferenced unchecked.
Decimal D(const std::string& text) {
  return *Decimal::Parse(text);
}

// The rounding the money helper replaces, on the same stored operands.
Extended OldRoundCents(Extended x) {
  // The cast cuts off the fraction, so adding a half rounds; the extra 0.000001 is slack for
  // operands stored slightly too low. That slack is fixed while the storage error grows with the
  // amount: at 14580121.5 cents an error of one part in 2^40 is already about 0.000013, and the
  // tie falls to the wrong side. The scaled value must fit in 64 bits.
  const Extended scaled = x >= 0 ? x * 100 + 0.500001L : x * 100 - 0.500001L;
  return Real48(static_cast<Extended>(static_cast<int64_t>(scaled)) * 0.01L).value();
}

TEST(DecimalOf, IsTheShortestDecimalThatConvertsToTheStoredReal) {
  const struct {
    const char *entered, *shortest;
  } cases[] = {{"661.50", "661.5"},
               {"220.41", "220.41"},
               {"1.95583", "1.95583"},
               {"0.1", "0.1"},
               {"-999999.99", "-999999.99"},
               {"9999999.99", "9999999.99"},
               {"9999999999", "9999999999"},
               {"0.005", "0.005"},
               {"123456789012", "123456789012"},
               {"0.333333333333", "0.333333333333"},
               {"1e-10", "0.0000000001"},
               {"1099511627776", "1099511627776"},  // 2^40: the first whole number with a gap of 2
               {"0", "0"}};
  for (const auto& c : cases)
    EXPECT_EQ(Decimal::OfStored(Entered(c.entered)).text(), c.shortest) << c.entered;
  // 10^17 still fits the 40-bit mantissa exactly, because 5^17 = 762939453125 is below 2^40; 5^18
  // is not.
  EXPECT_EQ(Decimal::OfStored(1e17L).text(), "100000000000000000") << "the whole number with most zeros";
}

TEST(DecimalOf, RoundTripsEveryStoredRealAndNoShorterDecimalDoes) {
  std::mt19937_64 random(20260101);
  for (int i = 0; i < 20000; ++i) {
    std::array<uint8_t, 6> bytes{};
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    // The first byte is the exponent. This range avoids 0, which stands for the value zero, and
    // keeps the magnitude below 2^59, inside what Decimal can hold.
    bytes[0] = static_cast<uint8_t>(70 + random() % 118);                             // 2^-59 .. 2^58
    // At a power of two the gap to the next lower real is half the gap to the next higher one, so
    // the search for the shortest decimal has uneven limits there. The mask keeps only the sign
    // bit.
    if (i % 4 == 0) bytes[1] = bytes[2] = bytes[3] = bytes[4] = 0, bytes[5] &= 0x80;  // powers of two
    const Real48 stored = Real48::fromBytes(bytes);
    const Decimal d = Decimal::Of(stored);
    ASSERT_FALSE(d.overflow());
    ASSERT_EQ(Real48(TextToReal(d.text())).bytes(), bytes) << d.text();
    // A whole number has no decimal to drop.
    if (d.scale() == 0) continue;
    // One decimal fewer, rounded either way, is another real.
    const Decimal::Units down = d.units() / 10;
    // The division cuts towards zero, so the second candidate lies one step further from zero:
    // units -127 give -12 and -13.
    for (const Decimal::Units u : {down, down + (d.sign() < 0 ? -1 : 1)})
      EXPECT_NE(Real48(TextToReal(Decimal::FromUnits(u, d.scale() - 1).text())).bytes(), bytes) << d.text();
  }
}

TEST(DecimalOf, TakesAnExtendedValueAsTheSixByteRealStoresIt) {
  std::mt19937_64 random(3);
  std::vector<Extended> values = {0.0L,
                                  -0.0L,
                                  1.0L,
                                  -2.5L,
                                  1e-30L,
                                  1e30L,
                                  1e-4000L,
                                  1e4000L,
                                  std::numeric_limits<Extended>::infinity(),
                                  std::numeric_limits<Extended>::quiet_NaN()};
  for (int i = 0; i < 20000; ++i) {
    // Whole 64-bit mantissas: ties at the 40th bit, carries into the next power of two.
    uint64_t mantissa = random() | (uint64_t{1} << 63);
    // Storing keeps 40 of the 64 mantissa bits and drops 24. Setting those 24 to 0x800000 puts the
    // value exactly halfway between two stored reals.
    if (i % 3 == 0) mantissa = (mantissa & ~uint64_t{0xFFFFFF}) | 0x800000;
    // All bits set rounds up through the whole mantissa and raises the exponent by one.
    if (i % 7 == 0) mantissa = ~uint64_t{0};
    const int exponent = static_cast<int>(random() % 160) - 80;
    // The top mantissa bit is set, so the magnitude lies between 2^exponent and 2^(exponent + 1),
    // from 2^-80 up to 2^80. That passes Decimal's range at the upper end.
    values.push_back(std::ldexp(static_cast<Extended>(mantissa), exponent - 63) * (i % 2 ? -1 : 1));
  }
  for (const Extended x : values) {
    const auto stored = Real48::tryFrom(x);
    const Decimal d = Decimal::OfStored(x);
    if (!stored) {
      // A value with no six-byte form must show up as an overflow, not as some number.
      EXPECT_TRUE(d.overflow()) << static_cast<double>(x);
      continue;
    }
    ASSERT_EQ(d, Decimal::Of(*stored)) << static_cast<double>(x);
    if (!d.overflow()) {
      // Two ways back to the real, directly and through the text, must give the same six bytes.
      ASSERT_EQ(Real48(d.stored()).bytes(), Real48(TextToReal(d.text())).bytes()) << d.text();
    }
  }
}

TEST(DecimalOf, ElevenDigitDecimalsComeBackAsEntered) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Eleven digits are the safe limit for a 40-bit mantissa: 10^11 is below 2^39, so neighbouring
    // decimals of that length get different reals.
    const int64_t units = static_cast<int64_t>(random() % 100000000000ULL) * (i % 2 ? -1 : 1);
    const Decimal entered = Decimal::FromUnits(units, static_cast<int>(random() % 13));
    ASSERT_EQ(Decimal::OfStored(TextToReal(entered.text())), entered) << entered.text();
    ASSERT_EQ(Decimal::OfStored(entered.stored()), entered) << entered.text();
  }
}

TEST(DecimalArithmetic, ParsesAddsAndCompares) {
  EXPECT_EQ(D("2.5"), D("2.50"));
  EXPECT_EQ((D("0.1") + D("0.2")).text(), "0.3");
  EXPECT_EQ((D("100") - D("0.01")).text(), "99.99");
  EXPECT_EQ((-D("-1.25")).text(), "1.25");
  EXPECT_EQ(D("-0.05").text(), "-0.05");
  for (const char* bad :
       {"", "-", ".", "1.2.3", "1e5", "1,5", "12a", "123456789012345678901234567890123456789"})
    EXPECT_FALSE(Decimal::Parse(bad)) << bad;
  // Each operand is below the limit of 2^60, about 1.15 x 10^18, but the sum is not.
  EXPECT_TRUE((D("1000000000000000000") + D("1000000000000000000")).overflow());
  EXPECT_TRUE(Decimal(int64_t{1} << 60).overflow());
  EXPECT_FALSE(Decimal((int64_t{1} << 60) - 1).overflow());
}

// Ties and non-ties of every money operation against the reference. The
// arithmetic the helper replaced may differ from it at ties only; `oldWrong`
// marks the ties where it did.
struct MoneyCase {
  // The loop below handles one or two factors and at most one divisor; further ones would be left
  // out of the exact result.
  std::vector<std::string> factors, divisors;
  bool tie, oldWrong;
};

TEST(MoneyRounding, TiesAndNonTiesOfEveryOperation) {
  const MoneyCase cases[] = {
      // quantity x unit price
      {{"661.50", "220.41"}, {}, true, true},  // 145801.215
      {{"-661.50", "220.41"}, {}, true, true},
      {{"12345.67", "0.5"}, {}, true, false},  // 6172.835
      {{"7777777.77", "0.5"}, {}, true, true},
      {{"99999.99", "99.5"}, {}, true, false},  // 9949999.005
      {{"3", "0.335"}, {}, true, false},        // 1.005
      {{"2.675"}, {}, true, false},
      {{"-2.675"}, {}, true, false},
      {{"0.004999"}, {}, false, false},
      {{"1.2349"}, {}, false, false},
      {{"661.50", "220.42"}, {}, false, false},
      {{"99999999", "99999.99"}, {}, false, false},      // the largest normal quantity and unit price
      {{"9999999999", "9999999.99"}, {}, false, false},  // and the largest extended ones
      {{"9999999.99", "1"}, {}, false, false},           // the largest amount a line shows
      {{"-999999.99", "1"}, {}, false, false},
      // VAT and percent surcharges: base x percent / 100
      {{"145801.50", "7"}, {"100"}, true, false},  // 10206.105
      {{"1234567.50", "19"}, {"100"}, true, false},
      {{"9999999.50", "19"}, {"100"}, true, false},
      {{"0.50", "19"}, {"100"}, true, false},
      {{"0.10", "15"}, {"100"}, true, false},
      {{"200.00", "16"}, {"100"}, false, false},
      {{"9999999.99", "16"}, {"100"}, false, false},
      {{"-5000.03", "16"}, {"100"}, false, false},
      // cash discount: sum x per mille / 1000
      {{"1234567.25", "20"}, {"1000"}, true, false},  // 24691.345
      {{"0.25", "20"}, {"1000"}, true, false},
      {{"1000.00", "20"}, {"1000"}, false, false},
      // net of gross: gross x 100 / (100 + VAT)
      {{"116.00", "100"}, {"116"}, false, false},
      {{"100.00", "100"}, {"116"}, false, false},
      {{"9999999.64", "100"}, {"160"}, true, true},  // 6249999.775
      {{"1234.52", "100"}, {"160"}, true, false},    // 771.575
      {{"9999999.99", "100"}, {"119"}, false, false},
      // national currency and euro at 1.95583
      {{"195.59277915"}, {"1.95583"}, true, false},   // exactly 100.005 euro
      {{"1955.83977915"}, {"1.95583"}, true, false},  // 1000.005
      {{"0.00977915"}, {"1.95583"}, true, false},     // 0.005
      {{"100"}, {"1.95583"}, false, false},
      {{"9999999.99"}, {"1.95583"}, false, false},
      {{"500.00", "1.95583"}, {}, true, false},  // 977.915
      {{"51.13", "1.95583"}, {}, false, false},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const auto& f : c.factors) name += f + " ";
    for (const auto& d : c.divisors) name += "/ " + d + " ";
    // The expected text comes from the texts in the table, not from the stored reals, so storage
    // errors cannot reach it.
    const std::string expected = ExactCents(c.factors, c.divisors);

    std::vector<Decimal> factors, divisors;
    Extended product = 1, quotient = 1;
    for (const auto& f : c.factors) factors.push_back(Decimal::OfStored(Entered(f))), product *= Entered(f);
    for (const auto& d : c.divisors)
      divisors.push_back(Decimal::OfStored(Entered(d))), quotient *= Entered(d);
    // A single factor is padded with 1, so that it goes through the same two-factor call.
    factors.resize(2, Decimal(1));
    const Decimal exact = divisors.empty() ? RoundedCents({factors[0], factors[1]})
                                           : RoundedCents({factors[0], factors[1]}, {divisors[0]});
    EXPECT_EQ(exact.text(), expected) << name;
    // Larger amounts are compared as exact decimals only, since neither the printed real nor the
    // former formula is held to them.
    if (std::fabs(product / quotient) <= 9999999.99L) {
      EXPECT_EQ(Printed(exact.stored()), expected) << name;
      const bool oldDiffers = Printed(OldRoundCents(product / quotient)) != expected;
      // Checked in both directions: a case marked wrong must still differ, and an unmarked one
      // must agree.
      EXPECT_EQ(oldDiffers, c.oldWrong) << name;
      EXPECT_TRUE(!oldDiffers || c.tie) << name;
    }
  }
}

TEST(MoneyRounding, TheNamedOperationsAndTheirStoredForms) {
  EXPECT_EQ(Printed(MoneyProduct(Entered("661.50"), Entered("220.41"))), "145801.22");
  EXPECT_EQ(Printed(MoneyPercent(Entered("145801.50"), Entered("7"))), "10206.11");
  EXPECT_EQ(PerMilleCents(D("1234567.25"), 20).text(), "24691.35");
  EXPECT_EQ(NetOfGrossCents(D("100.00"), D("16")).text(), "86.21");
  // The discount was taken from the amount sought, so the sum is divided by what remains: 90.00 x
  // 100 / (100 - 10) = 100.00, where adding 10 percent would give 99.00.
  EXPECT_EQ(BeforeDiscountCents(D("90.00"), D("10")).text(), "100.00");
  EXPECT_EQ(NationalToEuroCents(D("1955.83977915"), D("1.95583")).text(), "1000.01");
  EXPECT_EQ(EuroToNationalCents(D("-500"), D("1.95583")).text(), "-977.92");
  EXPECT_EQ(CentsOf(D("-0.005")).text(), "-0.01");
  EXPECT_EQ(CentsOf(D("0.0049999999")).text(), "0.00");  // no slack below the half any more
}

// The digits of a * b after the second decimal ("5000" for a half cent).
std::string DigitsBeyondCents(const std::string& a, const std::string& b) {
  const TextNumber x = ParseText(a), y = ParseText(b);
  const Digits product = Multiply(x.digits, y.digits);
  std::string beyond;
  const int scale = x.scale + y.scale;
  // Starts at the third decimal and runs to the last digit. 661.50 x 220.41 has four decimals, so
  // the result is "50"; products with two decimals or fewer give "0".
  for (int k = scale - 2; k > 0; --k) beyond += static_cast<char>('0' + product[product.size() - k]);
  return beyond.empty() ? "0" : beyond;
}

TEST(MoneyRounding, AgreesWithTheReferenceOnGeneratedLinesAndDiffersFromTheOldOnlyAtTies) {
  std::mt19937_64 random(42);
  int ties = 0;
  for (int i = 0; i < 5000; ++i) {
    // Every second line a tie: half a unit times an odd number of cents.
    const bool tie = i % 2 == 0;
    const int quantityDecimals = tie ? 1 : static_cast<int>(random() % 4);
    // For a tie the quantity ends in .5 and the price is an odd number of cents, as in 12.5 x 0.03
    // = 0.375. An even price would leave whole cents.
    const int64_t quantityUnits = static_cast<int64_t>(random() % 100000) * (tie ? 10 : 1) + (tie ? 5 : 0);
    const std::string quantity = Decimal::FromUnits(quantityUnits, quantityDecimals).text();
    const std::string price =
        Decimal::FromUnits(static_cast<int64_t>(random() % 10000000) * (tie ? 2 : 1) + (tie ? 1 : 0), 2)
            .text();
    const std::string expected = ExactCents({quantity, price});
    const Extended total = MoneyProduct(Entered(quantity), Entered(price));
    if (std::fabs(total) > 9999999.99L) continue;  // beyond what a line shows
    ASSERT_EQ(Printed(total), expected) << quantity << " x " << price;
    if (Printed(OldRoundCents(Entered(quantity) * Entered(price))) != expected) {
      // Only a product with exactly half a cent beyond the cents was wrong.
      EXPECT_EQ(DigitsBeyondCents(quantity, price).find_last_not_of('0'), 0u) << quantity << " x " << price;
      EXPECT_EQ(DigitsBeyondCents(quantity, price)[0], '5') << quantity << " x " << price;
      ++ties;
    }
  }
  // Without at least one such line the checks on the former formula would never have run.
  EXPECT_GT(ties, 0);
}

TEST(MoneyRounding, OverflowIsAClearResult) {
  EXPECT_TRUE(Decimal::OfStored(1e30L).overflow());
  EXPECT_TRUE(Decimal::OfStored(std::numeric_limits<Extended>::infinity()).overflow());
  EXPECT_TRUE(Decimal::OfStored(kMoneyOverflow).overflow());  // reads back as an overflow
  EXPECT_TRUE(ProductCents(D("999999999999"), D("9999999")).overflow());
  // The overflow value keeps the sign of the product.
  EXPECT_EQ(MoneyProduct(Entered("999999999999"), Entered("-9999999")), -kMoneyOverflow);
  EXPECT_EQ(MoneyProduct(1e30L, 2), kMoneyOverflow);
  // Division by zero is reported as an overflow, not raised as a fault.
  EXPECT_TRUE(RoundedCents({D("1")}, {Decimal(0)}).overflow());
  const Decimal digits = D("0.12345678901234");
  // The product is only about 0.0019, but its units are 12345678901234 cubed, about 1.9 x 10^39,
  // and 2^127 is about 1.7 x 10^38.
  EXPECT_TRUE(RoundedCents({digits, digits, digits}).overflow());  // beyond 127 bits
  // An overflow carries on through later arithmetic, so a sum needs checking only at its end.
  EXPECT_TRUE((ProductCents(D("999999999999"), D("9999999")) + D("1")).overflow());
  // Below the exact range is 0.
  EXPECT_EQ(Decimal::OfStored(1e-30L), Decimal(0));
  // The largest extended quantity times the largest unit price is exact.
  EXPECT_EQ(ProductCents(D("9999999999"), D("9999999.99")).text(), ExactCents({"9999999999", "9999999.99"}));
}

// The conversions read the rate from the configuration, which the test changes, so it needs a
// fresh one.
class MoneyHelpersTest : public FreshConfigTest {};

TEST_F(MoneyHelpersTest, RoundCentsAndTheConversionsUseTheExactHelper) {
  // 145801.215 has no exact binary form; it rounds up because its nine digits are recovered from
  // the stored real first.
  EXPECT_EQ(Printed(RoundCents(Entered("145801.215"))), "145801.22");
  EXPECT_EQ(Printed(RoundCents(Entered("-145801.215"))), "-145801.22");
  EXPECT_EQ(RoundCents(1e30L), kMoneyOverflow);
  EXPECT_EQ(RoundCents(-1e30L), -kMoneyOverflow);
  EXPECT_EQ(Printed(DmToEuro(Entered("1955.83977915"))), "1000.01");
  EXPECT_EQ(Printed(EuroToDm(Entered("500"))), "977.92");
  EXPECT_EQ(Printed(EuroToDm(Entered("-500"))), "-977.92");
  EXPECT_EQ(EuroToDm(1e30L), kMoneyOverflow);
  EXPECT_EQ(DmToEuro(1e30L), 0);  // out of range is the fault that gives 0
  // Comes last because the zero rate stays in force for the rest of the test. The result is 0
  // here, not the overflow value.
  config().currencyRate = Real48(0.0L);
  EXPECT_EQ(DmToEuro(100), 0);
}

}  // namespace
}  // namespace foundation
