#pragma once
// The TIFF reader, free of any window system: it decodes the first image of a
// TIFF file held in memory into a plain bitmap, through the image file
// directory (TIFD, inside tiff.cpp) and the LZW decoder (TLZW). TTIFFBitMap
// (platform/tiffbmp.h) reads files through it for the picture class.
//
// Read: byte orders "II" and "MM"; strips; no compression and LZW (with the
// horizontal predictor for 8-bit samples); bilevel, 4- and 8-bit grey
// (white or black is zero, levels spread over 0..255), 1-, 4- and 8-bit
// palette, RGB with 8-bit samples and RGB with one extra sample (dropped);
// all eight orientations, turned upright.
// Not read (kUnsupported): other compressions, tiles, separate colour planes,
// reversed fill order, 16-bit samples, other colour spaces.
//
// A damaged or hostile file gives an error, never a read outside the file or
// an allocation beyond what the file can hold or a picture may need.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat {

// A decoded picture: rows top to bottom, each left to right, no padding.
struct TiffImage {
  enum class Format : uint8_t {
    kGrey8,  // one byte a pixel, 0 black .. 255 white
    kRgb24,  // three bytes a pixel: red, green, blue
  };
  int width = 0;
  int height = 0;
  Format format = Format::kGrey8;
  std::vector<uint8_t> pixels;  // height rows of width * BytesPerPixel() bytes

  int BytesPerPixel() const { return format == Format::kRgb24 ? 3 : 1; }
  [[nodiscard]] bool empty() const { return pixels.empty(); }
};

enum class TiffError : uint8_t {
  kNone,
  kCannotOpen,   // the file cannot be opened or sized
  kNotTiff,      // no TIFF header
  kDamaged,      // directory or data outside the file, counts that do not fit, a strip that ends early
  kTooLarge,     // dimensions or a file size beyond what a picture may take
  kUnsupported,  // a compression, depth, colour space or layout this reader does not read
};

struct TiffReadResult {
  TiffImage image;  // empty unless ok()
  TiffError error = TiffError::kNone;
  std::string detail;  // what was wrong, in words, for logs and tests

  [[nodiscard]] bool ok() const { return error == TiffError::kNone; }
};

// Largest picture the reader decodes, in pixels and in bytes of its result.
inline constexpr uint64_t kMaxTiffPixels = uint64_t{64} << 20;
inline constexpr uint64_t kMaxTiffImageBytes = uint64_t{128} << 20;

// Decodes the first image of a TIFF file held in memory.
TiffReadResult ReadTiff(std::span<const uint8_t> file);

// The TIFF LZW decoder (codes most significant bit first, 9 to 12 bits wide,
// Clear 256, end of information 257).
class TLZW {
 public:
  TLZW();
  // Decodes one strip into out and returns the number of bytes written. It
  // stops at the end code, at a code the table does not hold yet, when the
  // input runs out, or when out is full.
  std::size_t DecodeStrip(std::span<const uint8_t> in, std::span<uint8_t> out);

 private:
  static constexpr uint16_t kNoPrefix = 0xFFFF;
  struct Entry {
    uint16_t prefix;  // code of the string without its last byte
    uint16_t length;
    uint8_t suffix;  // last byte
    uint8_t first;   // first byte
  };
  void ResetTable();
  std::array<Entry, 4096> table_;
  uint32_t nextCode_ = 0;
  int codeWidth_ = 9;
};

}  // namespace plat
