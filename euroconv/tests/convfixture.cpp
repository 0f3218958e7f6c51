/*
 * Turns decimal text into six-byte reals inside raw record bytes and back, and reads staging files
 * for tests to compare.
 */
#include "euroconv/tests/convfixture.h"

#include <cstring>

#include "euroconv/staging.h"

namespace euroconv::testing {

using foundation::Decimal;
using foundation::Real48;

std::vector<uint8_t> ConversionTest::Staged(const std::string& name) const {
  const std::string s = plat::testkit::ReadFileBytes(StagingPathFor(Path(name)));
  return {s.begin(), s.end()};
}

Real48 RealOf(const std::string& decimal) {
  return Real48(Decimal::Parse(decimal)->stored());
}

Real48 EuroReal(const std::string& dmDecimal) {
  // The conversion works on the Decimal; only its euro result becomes a six-byte real.
  return Real48(EuroOf(*Decimal::Parse(dmDecimal)).stored());
}

void PutReal(std::vector<uint8_t>& bytes, std::size_t offset, const std::string& decimal) {
  // The vector is not grown, so it must already reach offset + 6: offset 127 fills bytes 127 to
  // 132.
  PutRealAt(bytes.data(), static_cast<int>(offset), RealOf(decimal));
}

std::string RealText(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return Decimal::Of(RealAt(bytes.data(), static_cast<int>(offset))).text();
}

}  // namespace euroconv::testing
