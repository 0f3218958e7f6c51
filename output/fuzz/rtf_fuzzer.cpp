// libFuzzer entry for the RTF reader: any input must read without a fault,
// an exception or a hang. Pictures are not decoded here (the decoders have
// their own tests); the bitmap type is a stand-in without pixels.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/rtf.h"

namespace plat {
struct Image::Impl {};
Image::Image() : impl_(std::make_unique<Impl>()) {}
Image::Image(int, int, Color) : impl_(std::make_unique<Impl>()) {}
Image::Image(const Image&) : impl_(std::make_unique<Impl>()) {}
Image& Image::operator=(const Image&) {
  return *this;
}
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(Image&&) noexcept = default;
Image::~Image() = default;
int Image::width() const {
  return 0;
}
int Image::height() const {
  return 0;
}
bool Image::empty() const {
  return true;
}
bool DecodePictureBytes(std::string_view, std::string_view, Image&) {
  return false;
}
}  // namespace plat

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::RichText text = output::ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& b : text.blocks)
    for (const auto& r : b.paragraph.runs)
      if (r.picture >= static_cast<int>(text.pictures.size())) __builtin_trap();
  return 0;
}
