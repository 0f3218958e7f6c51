#include "platform/tiffbmp.h"

#include <fstream>
#include <vector>

#include "platform/application_hooks.h"
#include "platform/messagebox.h"
#include "platform/qtbridge.h"

namespace plat {
namespace {

// TIFF files above this size are not read.
constexpr std::streamoff kMaxTiffFileBytes = 512LL * 1024 * 1024;

void Report(const char* text, const char* caption) {
  MessageBox::show(MessageBoxRequest{.caption = caption, .text = text, .type = MessageType::Error});
}

}  // namespace

bool TTIFFBitMap::LoadFromFile(const std::string& path) {
  dib_ = TiffDib();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (!in || size < 0 || size > kMaxTiffFileBytes) {
    Beep();
    return false;
  }
  std::vector<uint8_t> block(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(block.data()), size);
  if (in.gcount() < size) {
    Report("File not quite readed", "Error!");
    block.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  }
  dib_ = DecodeTiff(block);
  if (!dib_.complete()) {
    Report("Picture reading failed!", "Error");
    return false;
  }
  return true;
}

Image TTIFFBitMap::ToImage() const {
  Image image;
  if (dib_.width == 0 || dib_.height == 0) return image;
  QImage q(static_cast<int>(dib_.width), static_cast<int>(dib_.height), QImage::Format_RGB32);
  for (uint32_t y = 0; y < dib_.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(q.scanLine(static_cast<int>(y)));
    for (uint32_t x = 0; x < dib_.width; ++x) row[x] = 0xFF000000u | dib_.PixelRgb(x, y);
  }
  QImageOf(image) = std::move(q);
  return image;
}

}  // namespace plat
