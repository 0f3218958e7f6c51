// libFuzzer entry for the TIFF reader: any input must decode or fail
// without reading outside the file, writing outside the picture or hanging.
#include <cstddef>
#include <cstdint>

#include "platform/tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TiffDib dib = plat::DecodeTiff(std::span<const uint8_t>(data, size));
  if (dib.complete()) {
    volatile uint32_t sink = 0;
    for (uint32_t y = 0; y < dib.height; y += 7)
      for (uint32_t x = 0; x < dib.width; x += 7) sink = sink + dib.PixelRgb(x, y);
  }
  return 0;
}
