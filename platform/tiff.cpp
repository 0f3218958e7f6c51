#include "platform/tiff.h"

#include <algorithm>
#include <new>

namespace plat {
namespace {

enum Tag : uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kPlanarConfiguration = 284,
  kPredictor = 317,
  kColorMap = 320,
  kTileWidth = 322,
  kTileOffsets = 324,
};

// Strips beyond this count are not taken from a directory.
constexpr uint32_t kMaxStrips = 1u << 20;

uint16_t U16(std::span<const uint8_t> b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint32_t TypeSize(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3:
    case 8:
      return 2;  // SHORT, SSHORT
    case 4:
    case 9:
    case 11:
      return 4;  // LONG, SLONG, FLOAT
    default:
      return 0;  // rationals, doubles, unknown: not read
  }
}

// One directory entry: where its values lie in the block.
struct Entry {
  uint16_t tag, type;
  uint32_t count;
  uint64_t dataAt;  // values inline in the entry, or at the offset it holds
  bool valid;       // the values lie within the block
};

Entry ReadEntry(std::span<const uint8_t> block, size_t at) {
  Entry e{U16(block, at), U16(block, at + 2), U32(block, at + 4), 0, false};
  uint64_t bytes = uint64_t(e.count) * TypeSize(e.type);
  if (TypeSize(e.type) == 0 || e.count == 0) return e;
  e.dataAt = bytes <= 4 ? at + 8 : U32(block, at + 8);
  e.valid = e.dataAt + bytes <= block.size();
  return e;
}

uint32_t ValueAt(std::span<const uint8_t> block, const Entry& e, uint32_t index) {
  uint64_t at = e.dataAt + uint64_t(index) * TypeSize(e.type);
  switch (TypeSize(e.type)) {
    case 1:
      return block[at];
    case 2:
      return U16(block, at);
    default:
      return U32(block, at);
  }
}

bool ReadArray(std::span<const uint8_t> block, const Entry& e, std::vector<uint32_t>& out) {
  if (!e.valid || e.count > kMaxStrips) return false;
  out.resize(e.count);
  for (uint32_t k = 0; k < e.count; ++k) out[k] = ValueAt(block, e, k);
  return true;
}

// Swaps the first and third byte of every pixel: file order red, green,
// blue becomes the bitmap's blue, green, red.
void SwapRedBlue(uint8_t* p, size_t bytes, int pixelBytes) {
  for (size_t k = 0; k + 2 < bytes; k += pixelBytes) std::swap(p[k], p[k + 2]);
}

void UndoPredictor(uint8_t* row, size_t rowSize, int pixelBytes) {
  for (size_t k = pixelBytes; k < rowSize; ++k) row[k] = uint8_t(row[k] + row[k - pixelBytes]);
}

bool BuildPalette(std::span<const uint8_t> block, const TIFD& ifd, TiffDib& dib) {
  const uint8_t photometric = ifd.photometricInterpretation;
  const bool whiteIsZero = photometric == 0;
  auto grey = [](uint32_t v) { return v << 16 | v << 8 | v; };
  switch (ifd.bitsPerPixel) {
    case 1:
      if (photometric == 3) return false;
      dib.palette = whiteIsZero ? std::vector<uint32_t>{0xFFFFFF, 0} : std::vector<uint32_t>{0, 0xFFFFFF};
      return true;
    case 4:
      if (photometric == 3) return false;
      dib.palette.resize(16);
      for (uint32_t i = 0; i < 16; ++i) dib.palette[whiteIsZero ? 15 - i : i] = grey((i + 1) * 16 - 1);
      return true;
    case 8:
      dib.palette.resize(256);
      if (photometric == 3) {
        // All red values, then all green, then all blue, 16 bits each.
        uint64_t end = uint64_t(ifd.colorMapOffset) + 3 * 256 * 2;
        if (ifd.colorMapCount < 3 * 256 || end > block.size()) return false;
        for (uint32_t i = 0; i < 256; ++i) {
          uint32_t r = U16(block, ifd.colorMapOffset + 2 * i) >> 8;
          uint32_t g = U16(block, ifd.colorMapOffset + 2 * (256 + i)) >> 8;
          uint32_t b = U16(block, ifd.colorMapOffset + 2 * (512 + i)) >> 8;
          dib.palette[i] = r << 16 | g << 8 | b;
        }
        return true;
      }
      for (uint32_t i = 0; i < 256; ++i) dib.palette[whiteIsZero ? 255 - i : i] = grey(i);
      return true;
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

bool LayoutSupported(const TIFD& ifd) {
  if (ifd.tiled || ifd.fillOrder != 1 || ifd.stripOffsets.empty()) return false;
  if (ifd.planarConfiguration == 2 && ifd.samplesPerPixel > 1) return false;
  if (ifd.imageWidth == 0 || ifd.imageLength == 0) return false;
  if (uint64_t(ifd.imageWidth) * ifd.imageLength > kMaxTiffPixels) return false;
  if (!ifd.stripByteCounts.empty() && ifd.stripByteCounts.size() != ifd.stripOffsets.size()) return false;
  switch (ifd.samplesPerPixel) {
    case 1:
      return ifd.bitsPerSample == 1 || ifd.bitsPerSample == 4 || ifd.bitsPerSample == 8;
    case 3:
    case 4:
      return ifd.bitsPerSample == 8;
    default:
      return false;
  }
}

}  // namespace

bool TIFD::Parse(std::span<const uint8_t> block, uint32_t offset) {
  if (uint64_t(offset) + 2 > block.size()) return false;
  entryCount = U16(block, offset);
  const uint64_t entriesEnd = uint64_t(offset) + 2 + uint64_t(entryCount) * 12;
  if (entriesEnd > block.size()) return false;
  nextDirectory = entriesEnd + 4 <= block.size() ? U32(block, entriesEnd) : 0;
  bool stripsRead = true;
  for (uint32_t k = 0; k < entryCount; ++k) {
    Entry e = ReadEntry(block, offset + 2 + size_t(k) * 12);
    if (e.tag == kTileWidth || e.tag == kTileOffsets) tiled = true;
    if (!e.valid) {
      // A value outside the block makes the picture unreadable when it is one we need.
      if (e.tag == kStripOffsets || e.tag == kStripByteCounts || e.tag == kColorMap) stripsRead = false;
      continue;
    }
    uint32_t v = ValueAt(block, e, 0);
    switch (e.tag) {
      case kImageWidth:
        imageWidth = v;
        break;
      case kImageLength:
        imageLength = v;
        break;
      case kBitsPerSample:
        bitsPerSample = uint16_t(v);
        break;
      case kCompression:
        compression = uint16_t(v);
        break;
      case kPhotometric:
        photometricInterpretation = uint8_t(v);
        break;
      case kFillOrder:
        fillOrder = uint8_t(v);
        break;
      case kOrientation:
        orientation = uint8_t(v);
        break;
      case kSamplesPerPixel:
        samplesPerPixel = uint16_t(v);
        break;
      case kRowsPerStrip:
        rowsPerStrip = v;
        break;
      case kPlanarConfiguration:
        planarConfiguration = uint16_t(v);
        break;
      case kPredictor:
        horizontalPredictor = v == 2;
        break;
      case kColorMap:
        colorMapOffset = uint32_t(e.dataAt);
        colorMapCount = e.type == 3 ? e.count : 0;
        break;
      case kStripOffsets:
        stripsRead = ReadArray(block, e, stripOffsets) && stripsRead;
        break;
      case kStripByteCounts:
        stripsRead = ReadArray(block, e, stripByteCounts) && stripsRead;
        break;
      default:
        break;
    }
  }
  bitsPerPixel = uint16_t(std::min<uint32_t>(uint32_t(samplesPerPixel) * bitsPerSample, 0xFFFF));
  paddingBits = uint8_t((uint64_t(imageWidth) * bitsPerSample) % 8);
  return stripsRead;
}

void TLZW::ResetTable() {
  for (uint32_t c = 0; c < 256; ++c) {
    prefix_[c] = 0;
    suffix_[c] = first_[c] = uint8_t(c);
    length_[c] = 1;
  }
  nextCode_ = 258;
  codeWidth_ = 9;
}

uint32_t TLZW::ReadCode() {
  uint32_t code = 0;
  for (int k = 0; k < codeWidth_; ++k, ++bitPos_)
    code = code << 1 | ((in_[bitPos_ >> 3] >> (7 - (bitPos_ & 7))) & 1);
  return code;
}

size_t TLZW::DecodeStrip(std::span<const uint8_t> in, std::span<uint8_t> out) {
  constexpr uint32_t kClear = 256, kEnd = 257;
  in_ = in;
  bitPos_ = 0;
  ResetTable();
  size_t written = 0;
  int32_t previous = -1;
  while (written < out.size() && bitPos_ + codeWidth_ <= in.size() * 8) {
    uint32_t code = ReadCode();
    if (code == kEnd) break;
    if (code == kClear) {
      ResetTable();
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (code > 255) break;
    } else {
      if (code > nextCode_) break;
      // A code equal to the next free one is the previous string plus its own first byte.
      uint8_t firstByte = code == nextCode_ ? first_[previous] : first_[code];
      if (nextCode_ < kTableSize) {
        prefix_[nextCode_] = uint16_t(previous);
        suffix_[nextCode_] = firstByte;
        first_[nextCode_] = first_[previous];
        length_[nextCode_] = uint16_t(length_[previous] + 1);
        if (nextCode_ == 510 || nextCode_ == 1022 || nextCode_ == 2046) ++codeWidth_;
        ++nextCode_;
      }
    }
    // Write the string of code, back to front, keeping what fits.
    const size_t len = length_[code], room = out.size() - written;
    uint32_t c = code;
    for (size_t pos = len; pos-- > 0;) {
      if (pos < room) out[written + pos] = suffix_[c];
      c = prefix_[c];
    }
    written += std::min(len, room);
    previous = int32_t(code);
  }
  return written;
}

uint32_t TiffDib::PixelRgb(uint32_t x, uint32_t y) const {
  if (x >= width || y >= height) return 0;
  const uint8_t* row = bits.data() + size_t(y) * rowSize;
  auto fromPalette = [&](uint32_t index) { return index < palette.size() ? palette[index] : 0u; };
  switch (bitsPerPixel) {
    case 1:
      return fromPalette((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
      return fromPalette(x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
    case 8:
      return fromPalette(row[x]);
    case 24: {
      const uint8_t* p = row + size_t(x) * 3;
      return uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
    }
    case 32: {
      const uint8_t* p = row + size_t(x) * 4;
      return uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
    }
    default:
      return 0;
  }
}

TiffDib DecodeTiff(std::span<const uint8_t> block) {
  TiffDib dib;
  // Only little-endian files; the first directory's offset follows the mark.
  if (block.size() < 8 || block[0] != 'I' || block[1] != 'I') return dib;
  TIFD ifd;
  if (!ifd.Parse(block, U32(block, 4)) || !LayoutSupported(ifd)) return dib;
  if (!BuildPalette(block, ifd, dib)) return dib;

  dib.width = ifd.imageWidth;
  dib.height = ifd.imageLength;
  dib.bitsPerPixel = ifd.bitsPerPixel;
  dib.rowSize = (size_t(ifd.imageWidth) * ifd.bitsPerPixel + 7) / 8;
  try {
    dib.bits.assign(dib.rowSize * dib.height, 0);
  } catch (const std::bad_alloc&) {
    dib.bits.clear();
    return dib;
  }
  const uint32_t rowsPerStrip =
      ifd.rowsPerStrip == 0 || ifd.rowsPerStrip > dib.height ? dib.height : ifd.rowsPerStrip;
  const int pixelBytes = dib.bitsPerPixel >= 8 ? dib.bitsPerPixel / 8 : 1;
  if (ifd.compression != 1 && ifd.compression != 5) return dib;  // nothing is drawn

  TLZW lzw;
  for (size_t s = 0; s < ifd.stripOffsets.size(); ++s) {
    const uint64_t firstRow = uint64_t(s) * rowsPerStrip;
    if (firstRow >= dib.height) break;
    const uint32_t rows = uint32_t(std::min<uint64_t>(rowsPerStrip, dib.height - firstRow));
    const uint64_t offset = ifd.stripOffsets[s];
    uint64_t available = offset < block.size() ? block.size() - offset : 0;
    if (!ifd.stripByteCounts.empty()) available = std::min<uint64_t>(available, ifd.stripByteCounts[s]);
    uint8_t* target = dib.bits.data() + firstRow * dib.rowSize;
    uint32_t rowsDone;
    if (ifd.compression == 1) {
      rowsDone = uint32_t(std::min<uint64_t>(rows, available / dib.rowSize));
      std::copy_n(block.data() + offset, rowsDone * dib.rowSize, target);
    } else {
      size_t bytes = available ? lzw.DecodeStrip(block.subspan(offset, available),
                                                 std::span<uint8_t>(target, rows * dib.rowSize))
                               : 0;
      rowsDone = uint32_t(bytes / dib.rowSize);
      if (ifd.horizontalPredictor && dib.bitsPerPixel >= 8)
        for (uint32_t r = 0; r < rowsDone; ++r)
          UndoPredictor(target + r * dib.rowSize, dib.rowSize, pixelBytes);
    }
    if (dib.bitsPerPixel == 24 || dib.bitsPerPixel == 32)
      SwapRedBlue(target, rowsDone * dib.rowSize, pixelBytes);
    dib.rowsCopied += rowsDone;
  }
  return dib;
}

}  // namespace plat
