#pragma once
// The 6-byte real of records and files, and the extended precision in which
// money, quantity and factor arithmetic runs.
//
// Layout: byte 0 is the exponent E with bias 129 (E = 0 means zero); bytes
// 1..5 hold a 40-bit little-endian field whose bits 0..38 are the fraction f
// and bit 39 the sign. value = (-1)^sign * 2^(E-129) * (1 + f / 2^39).

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace foundation {

// Arithmetic on stored amounts runs in x87 extended precision, as the stored
// results were computed.
using Extended = long double;

// Raised when a value does not fit the 6-byte real (or is not finite).
class Real48Overflow : public std::overflow_error {
 public:
  Real48Overflow() : std::overflow_error("Gleitkommaüberlauf") {}
};

class Real48 {
 public:
  constexpr Real48() = default;
  // Converts with rounding to nearest; throws Real48Overflow when |v| is too
  // large or not finite. Values below the smallest magnitude become 0.
  Real48(Extended v);  // NOLINT(google-explicit-constructor): used like a number

  static std::optional<Real48> tryFrom(Extended v);
  static Real48 fromBytes(const std::array<uint8_t, 6>& b) {
    Real48 r;
    r.bytes_ = b;
    return r;
  }

  Extended value() const;
  operator Extended() const { return value(); }  // NOLINT(google-explicit-constructor)
  const std::array<uint8_t, 6>& bytes() const { return bytes_; }
  [[nodiscard]] bool isZero() const { return bytes_[0] == 0; }

  friend bool operator==(const Real48& a, const Real48& b) { return a.value() == b.value(); }

 private:
  std::array<uint8_t, 6> bytes_{};
};
static_assert(sizeof(Real48) == 6);

}  // namespace foundation
