#include "documents/masterlookup.h"

#include <gtest/gtest.h>

#include "foundation/helpers.h"

namespace documents {
namespace {

// A base price field is read as the typed number its three characters make,
// whether plain digits or not.
TEST(BasePriceValueTest, ReadsTheFieldAsTheTypedNumberItsThreeCharactersMake) {
  struct Case {
    const char* field;
    Extended value;
  };
  const Case cases[] = {{"150", 150}, {" 50", 50}, {"50 ", 50},  {" 7 ", 7},     {"007", 7},    {"", 0},
                        {"   ", 0},   {"0", 0},    {"999", 999}, {"15000", 150}, {"1.5", 1.5L}, {"12,", 0},
                        {"1 2", 0},   {"-5", -5},  {"abc", 0},   {"E3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(BasePriceValue(c.field), foundation::TextToReal(ShortStr(c.field).substr(0, 3)));
    EXPECT_EQ(BasePriceValue(c.field), foundation::Real48(c.value).value());
  }
}

}  // namespace
}  // namespace documents
