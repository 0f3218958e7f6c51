#pragma once
// Fixed-width text fields of records and files: a length byte followed by N
// bytes, the layout every stored text uses. In memory, texts are std::string
// holding the stored bytes (code page 437 for data-file texts).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace foundation {

// The longest text a short string holds.
inline constexpr std::size_t kShortStringMax = 255;

template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= kShortStringMax);
  uint8_t length = 0;
  char chars[N] = {};

  ShortString() = default;
  ShortString(std::string_view s) { assign(s); }  // NOLINT(google-explicit-constructor)

  // Stores s cut to N characters; the unused bytes become 0.
  void assign(std::string_view s) {
    length = static_cast<uint8_t>(std::min(s.size(), N));
    std::memset(chars, 0, N);
    if (length) std::memcpy(chars, s.data(), length);  // an empty view may carry no pointer
  }
  ShortString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  // A length byte beyond N (a damaged file) reads as N characters.
  std::size_t size() const { return std::min<std::size_t>(length, N); }
  std::string str() const { return std::string(chars, size()); }
  std::string_view view() const { return std::string_view(chars, size()); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  static constexpr std::size_t capacity() { return N; }

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
};

}  // namespace foundation
