// JPEG through libjpeg. libjpeg reports fatal errors through its error exit;
// ours jumps back to the caller, which frees what it allocated and fails.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/io/file.h"
#include "platform/image.h"
#include "platform/qtbridge.h"

namespace plat {
namespace {

// Files above this size are not read as pictures.
constexpr int64_t kMaxJpegFileBytes = 256LL * 1024 * 1024;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings pass, except a stream that ends early: a truncated file is a
// damaged picture, not one with a grey bottom.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) ErrorExit(info);
}

void OutputMessage(j_common_ptr) {}

// Decodes into a malloc'ed buffer of 0x00RRGGBB words, rows without padding
// as a 32-bit image lays them out; plain C state only, because the error exit
// jumps over this frame.
bool Decode(const unsigned char* data, size_t size, uint32_t** pixels, int* width, int* height) {
  jpeg_decompress_struct info;
  ErrorManager err;
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = ErrorExit;
  err.base.emit_message = EmitMessage;
  err.base.output_message = OutputMessage;
  uint32_t* volatile out = nullptr;
  unsigned char* volatile row = nullptr;
  if (setjmp(err.jump)) {
    std::free(out);
    std::free(row);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = 512L * 1024 * 1024;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  long long pixelCount = static_cast<long long>(info.image_width) * info.image_height;
  if (info.image_width == 0 || info.image_height == 0 || pixelCount > kMaxPicturePixels)
    ErrorExit(reinterpret_cast<j_common_ptr>(&info));
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  const int comps = info.output_components;
  out = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(w) * h));
  row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * comps));
  if (!out || !row) ErrorExit(reinterpret_cast<j_common_ptr>(&info));
  while (info.output_scanline < info.output_height) {
    int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) ErrorExit(reinterpret_cast<j_common_ptr>(&info));
    uint32_t* dst = out + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const unsigned char* s = row + x * comps;
      uint32_t r, g, b;
      if (comps == 1) {
        r = g = b = s[0];
      } else if (comps ==
                 4) {  // Adobe writes CMYK inverted; the product is rounded as the reference decoders do
        r = (s[0] * s[3] + 127) / 255;
        g = (s[1] * s[3] + 127) / 255;
        b = (s[2] * s[3] + 127) / 255;
      } else {
        r = s[0];
        g = s[1];
        b = s[2];
      }
      dst[x] = r << 16 | g << 8 | b;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::free(row);
  *pixels = out;
  *width = w;
  *height = h;
  return true;
}

bool Encode(FILE* file, const QImage& rgb, int quality) {
  jpeg_compress_struct info;
  ErrorManager err;
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = ErrorExit;
  err.base.output_message = OutputMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(rgb.width());
  info.image_height = static_cast<JDIMENSION>(rgb.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool ReadJpegMemory(const unsigned char* data, size_t size, Image& out) {
  uint32_t* pixels = nullptr;
  int w = 0, h = 0;
  if (!data || size == 0 || !Decode(data, size, &pixels, &w, &h)) return false;
  // The image takes the decoder's buffer as it is and frees it with its last copy.
  QImageOf(out) = QImage(
      reinterpret_cast<uchar*>(pixels), w, h, qsizetype(sizeof(uint32_t)) * w, QImage::Format_RGB32,
      [](void* buffer) { std::free(buffer); }, pixels);
  return true;
}

bool ReadJpegFile(const std::string& path, Image& out) {
  const WholeFile file = ReadWholeFile(path, kMaxJpegFileBytes);
  return file.ok() && ReadJpegMemory(file.bytes.data(), file.bytes.size(), out);
}

bool WriteJpegFile(const std::string& path, const Image& image, int quality) {
  if (image.empty()) return false;
  QImage rgb = QImageOf(image).convertToFormat(QImage::Format_RGB888);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = Encode(file, rgb, quality);
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace plat
