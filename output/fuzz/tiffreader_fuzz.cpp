// libFuzzer entry: every input must decode or fail cleanly, within its bytes.
#include <cstddef>
#include <cstdint>

#include "output/tiffreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const output::TiffReadResult result = output::ReadTiff({data, size});
  if (result.ok() && result.image.pixels.size() !=
                         size_t(result.image.width) * result.image.height * result.image.BytesPerPixel()) {
    __builtin_trap();
  }
  return 0;
}
