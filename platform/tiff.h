#pragma once
// The TIFF reader's core, free of any window system: the image file
// directory (TIFD), the LZW decoder (TLZW) and the decoding of the first
// image of a little-endian file into a device-independent bitmap.
//
// Read: strips, no compression or LZW (with horizontal predictor), 1-bit
// bilevel, 4- and 8-bit grey, 8-bit palette, 24-bit RGB and 32-bit RGBA.
// Not read: big-endian files, tiles, planar configuration 2, fill order 2,
// 16 bits per sample, 1- and 4-bit palettes, other compressions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plat {

// One image file directory, parsed from the file block.
class TIFD {
 public:
  // Parses the directory at `offset`; false when it does not lie within
  // the block or a value it needs points outside.
  bool Parse(std::span<const uint8_t> block, uint32_t offset);

  uint32_t entryCount = 0;
  uint32_t nextDirectory = 0;
  uint32_t imageWidth = 0;
  uint32_t imageLength = 0;
  uint16_t bitsPerSample = 1;
  uint16_t bitsPerPixel = 1;
  uint16_t compression = 1;
  uint16_t samplesPerPixel = 1;
  uint32_t rowsPerStrip = 0;  // 0: one strip holds the whole image
  uint8_t fillOrder = 1;
  uint8_t orientation = 1;
  uint16_t planarConfiguration = 1;
  uint8_t photometricInterpretation = 0;
  uint8_t paddingBits = 0;
  bool horizontalPredictor = false;
  bool tiled = false;
  bool bigEndian = false;
  uint32_t colorMapOffset = 0;
  uint32_t colorMapCount = 0;
  std::vector<uint32_t> stripOffsets;
  std::vector<uint32_t> stripByteCounts;
};

// TIFF LZW decoder (most significant bit first, early code-width change).
class TLZW {
 public:
  // Decodes one strip into out (at most out.size() bytes); returns the
  // number of bytes written. Stops at the end code, at a code beyond the
  // next free one, at the end of the input or when out is full.
  size_t DecodeStrip(std::span<const uint8_t> in, std::span<uint8_t> out);

 private:
  void ResetTable();
  uint32_t ReadCode();

  static constexpr int kTableSize = 4096;
  std::span<const uint8_t> in_;
  size_t bitPos_ = 0;
  int codeWidth_ = 9;
  uint32_t nextCode_ = 258;
  std::array<uint16_t, kTableSize> prefix_{};
  std::array<uint8_t, kTableSize> suffix_{};
  std::array<uint8_t, kTableSize> first_{};
  std::array<uint16_t, kTableSize> length_{};
};

// A decoded picture: top-down rows of rowSize bytes (not padded) at
// bitsPerPixel 1, 4, 8 (palette or grey ramp), 24 (blue, green, red) or 32
// (blue, green, red, alpha).
struct TiffDib {
  uint32_t width = 0, height = 0;
  uint16_t bitsPerPixel = 0;
  size_t rowSize = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB entries
  std::vector<uint8_t> bits;
  uint32_t rowsCopied = 0;  // rows filled from the file
  bool complete() const { return width > 0 && height > 0 && rowsCopied == height; }
  uint32_t PixelRgb(uint32_t x, uint32_t y) const;  // 0x00RRGGBB
};

// Largest picture the reader decodes (width × height).
inline constexpr uint64_t kMaxTiffPixels = 64ull * 1024 * 1024;

// Decodes the first image of a file image. An unreadable directory or an
// unsupported layout yields an incomplete result with no rows.
TiffDib DecodeTiff(std::span<const uint8_t> block);

}  // namespace plat
