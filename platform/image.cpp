#include "platform/image.h"

#include <QBuffer>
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

PictureError ReadBmp(const std::string& path, Image& out) {
  QImageReader reader(QString::fromStdString(path), "bmp");
  QSize size = reader.size();
  if (!size.isValid()) return PictureError::Unreadable;
  if (static_cast<long long>(size.width()) * size.height() > kMaxPicturePixels)
    return PictureError::Unreadable;
  QImage image = reader.read();
  if (image.isNull()) return PictureError::Unreadable;
  QImageOf(out) = image.convertToFormat(QImage::Format_RGB32);
  return PictureError::None;
}

}  // namespace

bool ReadBmpMemory(const unsigned char* data, size_t size, Image& out) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "bmp");
  const QSize dimensions = reader.size();
  if (!dimensions.isValid() ||
      static_cast<long long>(dimensions.width()) * dimensions.height() > kMaxPicturePixels)
    return false;
  QImage image = reader.read();
  if (image.isNull()) return false;
  QImageOf(out) = image.convertToFormat(QImage::Format_RGB32);
  return true;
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
