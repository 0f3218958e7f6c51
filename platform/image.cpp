#include "platform/image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/qtbridge.h"
#include "platform/tiffbmp.h"

namespace plat {

Image::Image() : impl_(std::make_unique<Impl>()) {}

Image::Image(int width, int height, Color fill) : impl_(std::make_unique<Impl>()) {
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPicturePixels) return;
  impl_->image = QImage(width, height, QImage::Format_RGB32);
  impl_->image.fill(ToQColor(fill));
}

Image::Image(const Image& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Image& Image::operator=(const Image& o) {
  impl_->image = o.impl_->image;
  return *this;
}
Image::Image(Image&& o) noexcept : impl_(std::make_unique<Impl>()) {
  impl_->image.swap(o.impl_->image);
}
Image& Image::operator=(Image&& o) noexcept {
  impl_->image.swap(o.impl_->image);
  o.impl_->image = QImage();
  return *this;
}
Image::~Image() = default;

int Image::width() const {
  return impl_->image.width();
}
int Image::height() const {
  return impl_->image.height();
}
bool Image::empty() const {
  return impl_->image.isNull();
}

Color Image::pixel(int x, int y) const {
  if (!impl_->image.valid(x, y)) return clBlack;
  QRgb p = impl_->image.pixel(x, y);
  return Color::rgb(qRed(p), qGreen(p), qBlue(p));
}

void Image::setPixel(int x, int y, Color c) {
  if (!impl_->image.valid(x, y)) return;
  Color r = ResolveColor(c);
  impl_->image.setPixel(x, y, qRgb(r.red(), r.green(), r.blue()));
}

namespace {

std::string Extension(const std::string& path) {
  auto dot = path.find_last_of('.');
  auto slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Reads a BMP picture of at most kMaxPicturePixels from the device. Qt's own
// BMP reader is asked first: a reader left to find the format itself loads
// and asks every image-format plugin before it, which costs a start several
// milliseconds for the symbol bar's pictures. What that reader does not take
// goes the whole way, as always.
bool ReadBmpFrom(QIODevice& device, Image& out) {
  for (const bool everyReader : {false, true}) {
    if (device.isOpen() && !device.seek(0)) return false;
    QImageReader reader(&device, "bmp");
    reader.setAutoDetectImageFormat(everyReader);
    const QSize size = reader.size();
    if (!size.isValid()) continue;
    if (static_cast<long long>(size.width()) * size.height() > kMaxPicturePixels) return false;
    const QImage image = reader.read();
    if (image.isNull()) continue;
    QImageOf(out) = image.convertToFormat(QImage::Format_RGB32);
    return true;
  }
  return false;
}

// Little-endian fields of a bitmap's headers.
uint32_t Field32(const unsigned char* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
uint16_t Field16(const unsigned char* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// The symbol bar's pictures are plain 24-bit bitmaps: read here as Qt's BMP
// reader reads them, without the reader, whose first use scans the
// image-format plugins (about a millisecond of every start). Empty for any
// other kind of data, which goes to Qt; false for a picture too large.
std::optional<bool> ReadPlainBmp(const unsigned char* data, size_t size, Image& out) {
  constexpr size_t kFileHeader = 14, kInfoHeader = 40;
  constexpr int kMaxSide = 4096;
  if (size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  const unsigned char* info = data + kFileHeader;
  const uint32_t pixelsAt = Field32(data + 10);
  const auto width = static_cast<int32_t>(Field32(info + 4));
  const auto height = static_cast<int32_t>(Field32(info + 8));
  if (Field32(info) != kInfoHeader || Field16(info + 12) != 1 || Field16(info + 14) != 24 ||
      Field32(info + 16) != 0 || width < 1 || width > kMaxSide || height == 0 || height < -kMaxSide ||
      height > kMaxSide || pixelsAt < kFileHeader + kInfoHeader)
    return std::nullopt;
  const int rows = height < 0 ? -height : height;
  if (static_cast<long long>(width) * rows > kMaxPicturePixels) return false;
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  if (pixelsAt > size || (size - pixelsAt) / rowBytes < static_cast<size_t>(rows)) return std::nullopt;
  QImage image(width, rows, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  // Bottom row first, unless the height is negative.
  for (int stored = 0; stored < rows; ++stored) {
    const unsigned char* from = data + pixelsAt + static_cast<size_t>(stored) * rowBytes;
    auto* to = reinterpret_cast<QRgb*>(image.scanLine(height < 0 ? stored : rows - 1 - stored));
    for (int x = 0; x < width; ++x, from += 3) to[x] = qRgb(from[2], from[1], from[0]);
  }
  // The resolution the header gives, as Qt's reader keeps it.
  const auto perMeterX = static_cast<int32_t>(Field32(info + 24)),
             perMeterY = static_cast<int32_t>(Field32(info + 28));
  if (perMeterX > 0 && perMeterY > 0) {
    image.setDotsPerMeterX(perMeterX);
    image.setDotsPerMeterY(perMeterY);
  }
  QImageOf(out) = std::move(image);
  return true;
}

PictureError ReadBmp(const std::string& path, Image& out) {
  QFile file(QString::fromStdString(path));
  return ReadBmpFrom(file, out) ? PictureError::None : PictureError::Unreadable;
}

}  // namespace

bool ReadBmpMemory(const unsigned char* data, size_t size, Image& out) {
  if (const std::optional<bool> plain = ReadPlainBmp(data, size, out)) return *plain;
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  return ReadBmpFrom(buffer, out);
}

std::string WriteBmpMemory(const Image& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageOf(image).save(&buffer, "BMP");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

PictureError Picture::loadFromFile(const std::string& path) {
  std::string ext = Extension(path);
  Image loaded;
  PictureError result;
  if (ext == "bmp" || ext == "dib") {
    result = ReadBmp(path, loaded);
  } else if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") {
    result = ReadJpegFile(path, loaded) ? PictureError::None : PictureError::Unreadable;
  } else if (ext == "tif" || ext == "tiff") {
    TTIFFBitMap tiff;
    result = tiff.LoadFromFile(path) ? PictureError::None : PictureError::Unreadable;
    if (result == PictureError::None) loaded = tiff.bitmap();
  } else {
    // Windows metafiles and anything else: no reader on this system.
    return PictureError::UnsupportedFormat;
  }
  if (result == PictureError::None) image_ = std::move(loaded);
  return result;
}

}  // namespace plat
