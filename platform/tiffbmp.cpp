#include "platform/tiffbmp.h"

#include <new>
#include <vector>

#include "platform/application_hooks.h"
#include "platform/file.h"
#include "platform/messagebox.h"
#include "platform/qtbridge.h"

namespace plat {
namespace {

static_assert(kMaxTiffPixels <= uint64_t(kMaxPicturePixels),
              "the reader must not pass what a bitmap refuses");

void Report(const char* text, const char* caption) {
  MessageBox::show(MessageBoxRequest{.caption = caption, .text = text, .type = MessageType::Error});
}

QImage ToQImage(const TiffImage& t) {
  const bool rgb = t.format == TiffImage::Format::kRgb24;
  const QImage view(t.pixels.data(), t.width, t.height, qsizetype(t.width) * t.BytesPerPixel(),
                    rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
  return view.convertToFormat(QImage::Format_RGB32);  // a deep copy
}

}  // namespace

bool TTIFFBitMap::LoadFromFile(const std::string& path) {
  bitmap_ = Image();
  error_ = TiffError::kNone;
  detail_.clear();
  File file;
  const int64_t size = file.open(path, OpenMode::Read) ? file.size() : -1;
  if (size < 0) {
    error_ = TiffError::kCannotOpen;
    detail_ = path + " cannot be opened";
    Beep();
    return false;
  }
  TiffReadResult result;
  try {
    if (size > kMaxTiffFileBytes) {
      result.error = TiffError::kTooLarge;
      result.detail = path + " is larger than a picture may be";
    } else {
      std::vector<uint8_t> block(static_cast<size_t>(size));
      file.readUpTo(0, block.data(), block.size());
      if (file.lastRead() < block.size()) {
        Report(kTiffShortReadText, kTiffShortReadCaption);
        block.resize(file.lastRead());
      }
      file.close();
      result = ReadTiff(block);
      if (result.ok()) QImageOf(bitmap_) = ToQImage(result.image);
    }
  } catch (const std::bad_alloc&) {
    bitmap_ = Image();
    result.error = TiffError::kTooLarge;
    result.detail = "out of memory";
  }
  error_ = result.error;
  detail_ = std::move(result.detail);
  if (error_ != TiffError::kNone) {
    Report(kTiffFailedText, kTiffFailedCaption);
    return false;
  }
  return true;
}

}  // namespace plat
