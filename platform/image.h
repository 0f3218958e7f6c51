#pragma once
// Bitmaps in memory and the pictures loaded from files (BMP, JPEG, TIFF).

#include <memory>
#include <string>

#include "platform/graphics.h"
#include "platform/io/types.h"

namespace plat {

// A 32-bit bitmap; copies share their pixels until one of them changes.
class Image {
 public:
  Image();
  Image(int width, int height, Color fill = clWhite);
  Image(const Image&);
  Image& operator=(const Image&);
  Image(Image&&) noexcept;
  Image& operator=(Image&&) noexcept;
  ~Image();

  int width() const;
  int height() const;
  [[nodiscard]] bool empty() const;
  // Plain colour of a pixel; black outside the bitmap.
  Color pixel(int x, int y) const;
  void setPixel(int x, int y, Color c);

  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Result of reading a picture file.
enum class PictureError { None, CannotOpen, Unreadable, UnsupportedFormat };

// The picture class through which documents and master records load their
// pictures. The format follows the file's extension: .bmp (and .dib),
// .jpg/.jpeg, .tif/.tiff; Windows metafiles (.wmf, .emf) are not read here.
class Picture {
 public:
  PictureError loadFromFile(const std::string& path);
  const Image& image() const { return image_; }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  [[nodiscard]] bool empty() const { return image_.empty(); }
  void clear() { image_ = Image(); }

 private:
  Image image_;
};

// A Windows bitmap file image held in memory (as symbol-bar files keep
// their pictures); false (image untouched) when it is no readable bitmap.
[[nodiscard]] bool ReadBmpMemory(const unsigned char* data, size_t size, Image& out);
// The bitmap file image of a picture.
std::string WriteBmpMemory(const Image& image);

// JPEG through libjpeg. Reading fails (false, image untouched) on a damaged
// stream or a picture above the size limit; writing fails on I/O errors.
[[nodiscard]] bool ReadJpegFile(const std::string& path, Image& out);
[[nodiscard]] bool ReadJpegMemory(const unsigned char* data, size_t size, Image& out);
[[nodiscard]] bool WriteJpegFile(const std::string& path, const Image& image, int quality = 90);

// Largest picture the readers accept, in pixels (width × height).
inline constexpr long long kMaxPicturePixels = 64LL * 1024 * 1024;

}  // namespace plat
