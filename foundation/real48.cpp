#include "foundation/real48.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace foundation {

namespace {
constexpr int kBias = 129;
constexpr uint64_t kHidden = uint64_t{1} << 39;
}  // namespace

std::optional<Real48> Real48::tryFrom(Extended v) {
  if (!std::isfinite(v)) return std::nullopt;
  Real48 r;
  if (v == 0) return r;
  const bool negative = std::signbit(v);
  uint64_t mantissa = 0;
  int exponent = 0;
  if constexpr (std::numeric_limits<Extended>::digits == 64) {
    // The x87 format directly: a 64-bit mantissa with its leading bit and a
    // 15-bit exponent; every money result passes here, so no library calls.
    uint64_t bits = 0;
    uint16_t top = 0;
    std::memcpy(&bits, &v, 8);
    std::memcpy(&top, reinterpret_cast<const char*>(&v) + 8, 2);
    const int biased = top & 0x7FFF;
    if (biased == 0 || (bits >> 63) == 0) return r;  // subnormal: far below the smallest magnitude
    // 40 significant bits, the rest rounded half up in magnitude.
    mantissa = (bits >> 24) + ((bits >> 23) & 1);
    exponent = biased - 16383 + kBias;  // |v| = 2^(biased - 16383) * 1.f
  } else {
    int e = 0;
    const Extended m = std::frexp(std::fabs(v), &e);  // |v| = m * 2^e, m in [0.5, 1)
    // 40 significant bits including the hidden one; x + 0.5 is exact in the
    // 64-bit mantissa of the extended type, so this rounds to nearest.
    mantissa = static_cast<uint64_t>(std::floor(std::ldexp(m, 40) + 0.5L));
    exponent = e + 128;  // |v| = 2^(e-1) * 2m, and E = (e - 1) + bias
  }
  if (mantissa == (kHidden << 1)) {
    mantissa = kHidden;
    ++exponent;
  }
  if (exponent < 1) return r;  // below the smallest magnitude: zero
  if (exponent > 255) return std::nullopt;
  const uint64_t field = (mantissa - kHidden) | (negative ? kHidden : 0);
  r.bytes_[0] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) r.bytes_[1 + i] = static_cast<uint8_t>(field >> (8 * i));
  return r;
}

Real48::Real48(Extended v) {
  const auto r = tryFrom(v);
  if (!r) throw Real48Overflow();
  bytes_ = r->bytes_;
}

Extended Real48::value() const {
  if (bytes_[0] == 0) return 0;
  uint64_t field = 0;
  for (int i = 0; i < 5; ++i) field |= uint64_t{bytes_[1 + i]} << (8 * i);
  const bool negative = (field & kHidden) != 0;
  const uint64_t fraction = field & (kHidden - 1);
  const Extended v = std::ldexp(static_cast<Extended>(fraction | kHidden), bytes_[0] - kBias - 39);
  return negative ? -v : v;
}

}  // namespace foundation
