/*
 * Loads a picture in two stages: the whole file is read into memory, then ReadTiff decodes it and
 * ToQImage converts the pixels. Each load first clears the previous bitmap, error and detail.
 * Failures after opening gather in one local result, which is stored and reported once at the end.
 */
#include "platform/tiffbmp.h"

#include <new>
#include <vector>

#include "platform/io/application_hooks.h"
#include "platform/io/file.h"
#include "platform/io/messagebox.h"
#include "platform/qtbridge.h"

namespace plat {
namespace {

static_assert(kMaxTiffPixels <= uint64_t(kMaxPicturePixels),
              "the reader must not pass what a bitmap refuses");

void Report(const char* text, const char* caption) {
  MessageBox::show(MessageBoxRequest{
      .caption = caption, .text = text, .type = MessageType::Error, .position = std::nullopt});
}

QImage ToQImage(const TiffImage& t) {
  const bool rgb = t.format == TiffImage::Format::kRgb24;
  // The view borrows the pixels, so it must not outlive t. The row length is passed because rows
  // are unpadded, while QImage would assume 4-byte alignment: 5 RGB pixels take 15 bytes, not 16.
  const QImage view(t.pixels.data(), t.width, t.height, qsizetype(t.width) * t.BytesPerPixel(),
                    rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
  return view.convertToFormat(QImage::Format_RGB32);  // a deep copy
}

}  // namespace

bool TTIFFBitMap::LoadFromFile(const std::string& path) {
  bitmap_ = Image();
  error_ = TiffError::kNone;
  detail_.clear();
  TiffReadResult result;
  try {
    const WholeFile file = ReadWholeFile(path, kMaxTiffFileBytes);
    if (file.status == WholeFile::Status::CannotOpen) {
      error_ = TiffError::kCannotOpen;
      detail_ = path + " cannot be opened";
      Beep();
      return false;
    }
    if (file.status == WholeFile::Status::TooLarge) {
      result.error = TiffError::kTooLarge;
      result.detail = path + " is larger than a picture may be";
    } else {
      if (file.status == WholeFile::Status::ShortRead) Report(kTiffShortReadText, kTiffShortReadCaption);
      result = ReadTiff(file.bytes);
      if (result.ok()) QImageOf(bitmap_) = ToQImage(result.image);
    }
  } catch (const std::bad_alloc&) {
    // Memory may run out at any stage, so the bitmap is emptied again.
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
