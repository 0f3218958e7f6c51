#pragma once
// TTIFFBitMap: the bitmap the picture class loads ".tif" files into. It reads
// the file whole, decodes it with the TIFF reader (platform/tiff.h) and tells
// the user what could not be read.

#include <string>

#include "platform/image.h"
#include "platform/tiff.h"

namespace plat {

// The picture class's messages about a TIFF file, shown without an owner.
inline constexpr char kTiffShortReadText[] = "File not quite readed";
inline constexpr char kTiffShortReadCaption[] = "Error!";
inline constexpr char kTiffFailedText[] = "Picture reading failed!";
inline constexpr char kTiffFailedCaption[] = "Error";

// Files above this size are not read into memory at all.
inline constexpr int64_t kMaxTiffFileBytes = int64_t{256} << 20;

class TTIFFBitMap {
 public:
  // Reads the file's first image. A file that cannot be opened or sized
  // beeps; a short read says "File not quite readed" and decoding goes on
  // with the bytes that came; any other failure says "Picture reading
  // failed!". Only a whole picture counts as loaded; on failure the bitmap
  // is empty.
  [[nodiscard]] bool LoadFromFile(const std::string& path);

  const Image& bitmap() const { return bitmap_; }
  TiffError error() const { return error_; }
  const std::string& detail() const { return detail_; }

 private:
  Image bitmap_;
  TiffError error_ = TiffError::kNone;
  std::string detail_;
};

}  // namespace plat
