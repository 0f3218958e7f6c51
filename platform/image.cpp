#include "platform/image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cctype>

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

PictureError ReadBmp(const std::string& path, Image& out) {
  QFile file(QString::fromStdString(path));
  return ReadBmpFrom(file, out) ? PictureError::None : PictureError::Unreadable;
}

}  // namespace

bool ReadBmpMemory(const unsigned char* data, size_t size, Image& out) {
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
