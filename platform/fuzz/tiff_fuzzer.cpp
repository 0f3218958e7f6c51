// libFuzzer entry for the TIFF reader: any input must decode or fail without
// reading outside the file, writing outside the picture or hanging.
#include <cstddef>
#include <cstdint>

#include "platform/tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TiffReadResult result = plat::ReadTiff({data, size});
  const plat::TiffImage& image = result.image;
  if (result.ok() != !image.empty() ||
      image.pixels.size() != size_t(image.width) * image.height * image.BytesPerPixel()) {
    __builtin_trap();
  }
  return 0;
}
