#pragma once
// TTIFFBitMap: a bitmap that loads a TIFF file through our reader and
// reports what the reader could not read.

#include <string>

#include "platform/image.h"
#include "platform/tiff.h"

namespace plat {

class TTIFFBitMap {
 public:
  // Reads the file's first image. A file that cannot be opened beeps; a
  // short read says "File not quite readed"; a picture of which fewer rows
  // could be read than it has says "Picture reading failed!". Only a
  // complete picture counts as loaded.
  bool LoadFromFile(const std::string& path);
  const TiffDib& Dib() const { return dib_; }
  Image ToImage() const;

 private:
  TiffDib dib_;
};

}  // namespace plat
