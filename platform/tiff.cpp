#include "platform/tiff.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace plat {
namespace {

// Pictures beyond kMaxTiffPixels, kMaxTiffImageBytes or this side are refused
// before anything is allocated for them: a document picture is a few
// megabytes at most.
constexpr uint32_t kMaxSide = 65535;
// One LZW code of at least 9 bits yields at most 4096 bytes, so one input byte
// can never give more than 8 * 4096 / 9 output bytes.
constexpr uint64_t kMaxLzwBytesPerInputByte = 3641;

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

enum Photometric : uint32_t { kWhiteIsZero = 0, kBlackIsZero = 1, kRgb = 2, kPalette = 3 };
enum Compression : uint32_t { kNoCompression = 1, kLzw = 5 };

// Collects the first failure; every check returns false through Fail.
struct Status {
  TiffError error = TiffError::kNone;
  std::string detail;
  bool Fail(TiffError e, std::string text) {
    error = e;
    detail = std::move(text);
    return false;
  }
};

// The file block with bounds-checked reads in the file's byte order.
class ByteReader {
 public:
  ByteReader(std::span<const uint8_t> data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}
  uint64_t size() const { return data_.size(); }
  bool Has(uint64_t offset, uint64_t count) const { return offset <= size() && count <= size() - offset; }
  // Callers check Has first.
  uint8_t U8(uint64_t at) const { return data_[at]; }
  uint16_t U16(uint64_t at) const {
    uint16_t a = data_[at], b = data_[at + 1];
    return bigEndian_ ? uint16_t(a << 8 | b) : uint16_t(b << 8 | a);
  }
  uint32_t U32(uint64_t at) const {
    uint32_t a = U16(at), b = U16(at + 2);
    return bigEndian_ ? (a << 16 | b) : (b << 16 | a);
  }
  std::span<const uint8_t> Bytes(uint64_t offset, uint64_t count) const {
    return data_.subspan(offset, count);
  }

 private:
  std::span<const uint8_t> data_;
  bool bigEndian_;
};

// One directory entry whose values have been located inside the file.
struct DirEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint64_t valuesAt = 0;  // the value field itself when the values fit in it, else the offset it holds
};

// The tags the reader uses hold BYTE (1), SHORT (3) or LONG (4) values.
bool IsUnsignedInteger(uint16_t type) {
  return type == 1 || type == 3 || type == 4;
}
int TypeSize(uint16_t type) {
  return type == 1 ? 1 : type == 3 ? 2 : 4;
}

uint32_t ValueAt(const ByteReader& file, const DirEntry& e, uint32_t index) {
  switch (e.type) {
    case 1:
      return file.U8(e.valuesAt + index);
    case 3:
      return file.U16(e.valuesAt + uint64_t{index} * 2);
    default:
      return file.U32(e.valuesAt + uint64_t{index} * 4);
  }
}

// The image file directory of the first image.
class TIFD {
 public:
  static constexpr uint32_t kMissing = 0xFFFFFFFF;

  bool Parse(const ByteReader& file, uint32_t offset, Status& st);

  uint32_t imageWidth = 0;
  uint32_t imageLength = 0;
  uint32_t bitsPerSample = 1;
  uint32_t samplesPerPixel = 1;
  uint32_t compression = kNoCompression;
  uint32_t photometric = kMissing;
  uint32_t fillOrder = 1;
  uint32_t orientation = 1;
  uint32_t planarConfiguration = 1;
  uint32_t rowsPerStrip = 0xFFFFFFFF;
  uint32_t predictor = 1;
  bool tiled = false;
  std::vector<uint32_t> stripOffsets;
  std::vector<uint32_t> stripByteCounts;  // empty when the file has none
  std::vector<uint32_t> colorMap;         // 16-bit levels: all red values, then all green, then all blue
  uint32_t nextDirectory = 0;             // kept, not followed: only the first image is read

 private:
  bool Locate(const ByteReader& file, uint64_t entryAt, DirEntry& e, Status& st) const;
};

bool TIFD::Locate(const ByteReader& file, uint64_t entryAt, DirEntry& e, Status& st) const {
  if (!IsUnsignedInteger(e.type)) {
    return st.Fail(TiffError::kDamaged,
                   "tag " + std::to_string(e.tag) + " has type " + std::to_string(e.type));
  }
  const uint64_t bytes = uint64_t{e.count} * TypeSize(e.type);
  e.valuesAt = bytes <= 4 ? entryAt + 8 : file.U32(entryAt + 8);
  if (!file.Has(e.valuesAt, bytes)) {
    return st.Fail(TiffError::kDamaged, "values of tag " + std::to_string(e.tag) + " lie outside the file");
  }
  return true;
}

bool TIFD::Parse(const ByteReader& file, uint32_t offset, Status& st) {
  // Tags of one value (the first is taken when there are more) and tags of a list of values.
  static constexpr std::pair<uint16_t, uint32_t TIFD::*> kScalars[] = {
      {kImageWidth, &TIFD::imageWidth},       {kImageLength, &TIFD::imageLength},
      {kBitsPerSample, &TIFD::bitsPerSample}, {kCompression, &TIFD::compression},
      {kPhotometric, &TIFD::photometric},     {kFillOrder, &TIFD::fillOrder},
      {kOrientation, &TIFD::orientation},     {kSamplesPerPixel, &TIFD::samplesPerPixel},
      {kRowsPerStrip, &TIFD::rowsPerStrip},   {kPlanarConfiguration, &TIFD::planarConfiguration},
      {kPredictor, &TIFD::predictor},
  };
  static constexpr std::pair<uint16_t, std::vector<uint32_t> TIFD::*> kLists[] = {
      {kStripOffsets, &TIFD::stripOffsets},
      {kStripByteCounts, &TIFD::stripByteCounts},
      {kColorMap, &TIFD::colorMap},
  };

  if (!file.Has(offset, 2)) return st.Fail(TiffError::kDamaged, "image directory lies outside the file");
  const uint16_t entryCount = file.U16(offset);
  const uint64_t entriesAt = uint64_t{offset} + 2;
  if (!file.Has(entriesAt, uint64_t{entryCount} * 12)) {
    return st.Fail(TiffError::kDamaged, "image directory is cut off");
  }
  const uint64_t nextAt = entriesAt + uint64_t{entryCount} * 12;
  nextDirectory = file.Has(nextAt, 4) ? file.U32(nextAt) : 0;

  for (uint16_t i = 0; i < entryCount; ++i) {
    const uint64_t at = entriesAt + uint64_t{i} * 12;
    DirEntry e{file.U16(at), file.U16(at + 2), file.U32(at + 4), 0};
    if (e.tag == kTileWidth || e.tag == kTileOffsets) tiled = true;
    const auto scalar = std::find_if(std::begin(kScalars), std::end(kScalars),
                                     [&](const auto& s) { return s.first == e.tag; });
    const auto list =
        std::find_if(std::begin(kLists), std::end(kLists), [&](const auto& l) { return l.first == e.tag; });
    if (scalar == std::end(kScalars) && list == std::end(kLists)) continue;  // a tag the reader does not use
    if (!Locate(file, at, e, st)) return false;
    if (scalar != std::end(kScalars)) {
      if (e.count == 0) return st.Fail(TiffError::kDamaged, "tag " + std::to_string(e.tag) + " has no value");
      this->*scalar->second = ValueAt(file, e, 0);
    } else {
      // The values lie inside the file, so the count is bounded by its size.
      std::vector<uint32_t>& values = this->*list->second;
      values.resize(e.count);
      for (uint32_t k = 0; k < e.count; ++k) values[k] = ValueAt(file, e, k);
    }
  }
  return true;
}

enum class PixelKind { kGrey, kPalette, kRgb };

// What the directory says about the pixels, checked against what the reader can do.
struct Layout {
  PixelKind kind = PixelKind::kGrey;
  uint32_t width = 0, height = 0;
  uint32_t bitsPerSample = 0, samplesPerPixel = 0;
  uint64_t rowBytes = 0;  // packed file row: (width * bits per pixel + 7) / 8
  uint32_t rowsPerStrip = 0;
  uint32_t strips = 0;  // strips the image needs
  bool whiteIsZero = false;
  bool undoPredictor = false;
};

bool CheckLayout(const TIFD& ifd, const ByteReader& file, Layout& l, Status& st) {
  if (ifd.tiled) return st.Fail(TiffError::kUnsupported, "tiled image");
  if (ifd.imageWidth == 0 || ifd.imageLength == 0) {
    return st.Fail(TiffError::kDamaged, "image size missing or zero");
  }
  if (ifd.stripOffsets.empty()) return st.Fail(TiffError::kDamaged, "strip offsets missing");
  if (ifd.compression != kNoCompression && ifd.compression != kLzw) {
    return st.Fail(TiffError::kUnsupported, "compression " + std::to_string(ifd.compression));
  }
  if (ifd.fillOrder != 1)
    return st.Fail(TiffError::kUnsupported, "fill order " + std::to_string(ifd.fillOrder));
  if (ifd.orientation < 1 || ifd.orientation > 8) {
    return st.Fail(TiffError::kDamaged, "orientation " + std::to_string(ifd.orientation));
  }
  if (ifd.samplesPerPixel > 1 && ifd.planarConfiguration != 1) {
    return st.Fail(TiffError::kUnsupported, "separate colour planes");
  }

  l.width = ifd.imageWidth;
  l.height = ifd.imageLength;
  l.bitsPerSample = ifd.bitsPerSample;
  l.samplesPerPixel = ifd.samplesPerPixel;
  const uint32_t spp = ifd.samplesPerPixel, bps = ifd.bitsPerSample;
  const uint32_t photometric = ifd.photometric != TIFD::kMissing ? ifd.photometric
                               : spp >= 3                        ? kRgb
                                                                 : kWhiteIsZero;
  const std::string depth =
      std::to_string(spp) + " x " + std::to_string(bps) + " bits, photometric " + std::to_string(photometric);
  if (spp == 1 && (bps == 1 || bps == 4 || bps == 8) &&
      (photometric == kWhiteIsZero || photometric == kBlackIsZero)) {
    l.kind = PixelKind::kGrey;
    l.whiteIsZero = photometric == kWhiteIsZero;
  } else if (spp == 1 && (bps == 1 || bps == 4 || bps == 8) && photometric == kPalette) {
    l.kind = PixelKind::kPalette;
    if (ifd.colorMap.size() < 3u << bps) return st.Fail(TiffError::kDamaged, "colour map missing or short");
  } else if ((spp == 3 || spp == 4) && bps == 8 && photometric == kRgb) {
    l.kind = PixelKind::kRgb;
  } else {
    return st.Fail(TiffError::kUnsupported, "pixels of " + depth);
  }
  if (ifd.compression == kLzw && ifd.predictor != 1) {
    if (ifd.predictor != 2 || bps != 8) {
      return st.Fail(TiffError::kUnsupported, "predictor " + std::to_string(ifd.predictor) + " for " + depth);
    }
    l.undoPredictor = true;
  }

  const uint64_t outputBytes = uint64_t{l.width} * l.height * (l.kind == PixelKind::kGrey ? 1 : 3);
  if (l.width > kMaxSide || l.height > kMaxSide || uint64_t{l.width} * l.height > kMaxTiffPixels ||
      outputBytes > kMaxTiffImageBytes) {
    return st.Fail(TiffError::kTooLarge,
                   "image of " + std::to_string(l.width) + " x " + std::to_string(l.height) + " pixels");
  }
  l.rowBytes = (uint64_t{l.width} * spp * bps + 7) / 8;
  const uint64_t packedBytes = l.rowBytes * l.height;
  const uint64_t dataLimit = ifd.compression == kLzw ? file.size() * kMaxLzwBytesPerInputByte : file.size();
  if (packedBytes > dataLimit) return st.Fail(TiffError::kDamaged, "image larger than the file can hold");

  if (ifd.rowsPerStrip == 0) return st.Fail(TiffError::kDamaged, "zero rows per strip");
  l.rowsPerStrip = std::min(ifd.rowsPerStrip, l.height);
  l.strips = uint32_t((uint64_t{l.height} + l.rowsPerStrip - 1) / l.rowsPerStrip);
  if (ifd.stripOffsets.size() < l.strips) {
    return st.Fail(TiffError::kDamaged, std::to_string(ifd.stripOffsets.size()) + " strips for " +
                                            std::to_string(l.strips) + " needed");
  }
  if (ifd.compression == kLzw && !ifd.stripByteCounts.empty() && ifd.stripByteCounts.size() < l.strips) {
    return st.Fail(TiffError::kDamaged, "fewer strip byte counts than strips");
  }
  return true;
}

// Decodes every strip into one packed buffer of height file rows.
bool DecodeStrips(const TIFD& ifd, const ByteReader& file, const Layout& l, std::vector<uint8_t>& packed,
                  Status& st) {
  packed.assign(l.rowBytes * l.height, 0);
  std::optional<TLZW> lzw;
  if (ifd.compression == kLzw) lzw.emplace();
  for (uint32_t s = 0; s < l.strips; ++s) {
    const uint64_t firstRow = uint64_t{s} * l.rowsPerStrip;
    const uint64_t rows = std::min<uint64_t>(l.rowsPerStrip, l.height - firstRow);
    const std::span<uint8_t> target(packed.data() + firstRow * l.rowBytes, rows * l.rowBytes);
    const uint32_t offset = ifd.stripOffsets[s];
    if (!lzw) {
      if (!file.Has(offset, target.size())) {
        return st.Fail(TiffError::kDamaged,
                       "strip " + std::to_string(s) + " extends past the end of the file");
      }
      const auto source = file.Bytes(offset, target.size());
      std::copy(source.begin(), source.end(), target.begin());
      continue;
    }
    if (offset >= file.size()) {
      return st.Fail(TiffError::kDamaged, "strip " + std::to_string(s) + " starts past the end of the file");
    }
    // Without byte counts a strip may run to the end of the file; the end code stops it.
    const uint64_t available = file.size() - offset;
    const uint64_t count =
        !ifd.stripByteCounts.empty() ? std::min<uint64_t>(ifd.stripByteCounts[s], available) : available;
    if (lzw->DecodeStrip(file.Bytes(offset, count), target) < target.size()) {
      return st.Fail(TiffError::kDamaged, "strip " + std::to_string(s) + " ends early");
    }
  }
  if (l.undoPredictor) {
    const uint32_t stride = l.samplesPerPixel;  // 8-bit samples: one byte each
    for (uint32_t y = 0; y < l.height; ++y) {
      uint8_t* row = packed.data() + uint64_t{y} * l.rowBytes;
      for (uint64_t i = stride; i < l.rowBytes; ++i) row[i] = uint8_t(row[i] + row[i - stride]);
    }
  }
  return true;
}

// Turns packed file rows into grey or RGB pixels.
TiffImage Expand(const TIFD& ifd, const Layout& l, const std::vector<uint8_t>& packed) {
  TiffImage image;
  image.width = int(l.width);
  image.height = int(l.height);
  image.format = l.kind == PixelKind::kGrey ? TiffImage::Format::kGrey8 : TiffImage::Format::kRgb24;
  image.pixels.resize(uint64_t{l.width} * l.height * image.BytesPerPixel());
  uint8_t* out = image.pixels.data();

  if (l.kind == PixelKind::kRgb) {
    for (uint32_t y = 0; y < l.height; ++y) {
      const uint8_t* in = packed.data() + uint64_t{y} * l.rowBytes;
      for (uint32_t x = 0; x < l.width; ++x, in += l.samplesPerPixel) {
        *out++ = in[0];
        *out++ = in[1];
        *out++ = in[2];
      }
    }
    return image;
  }

  // One sample of 1, 4 or 8 bits a pixel, most significant bits first; a table gives its output.
  const uint32_t bps = l.bitsPerSample;
  const uint32_t maxValue = (1u << bps) - 1;
  std::array<std::array<uint8_t, 3>, 256> colour{};
  // Older writers stored 8-bit levels in the 16-bit colour map fields; a map
  // with every entry below 256 is such a map, as libtiff judges it too.
  const uint32_t mapEntries = 3 * (maxValue + 1);
  const bool eightBitMap =
      l.kind == PixelKind::kPalette && std::all_of(ifd.colorMap.begin(), ifd.colorMap.begin() + mapEntries,
                                                   [](uint32_t e) { return e < 256; });
  const int mapShift = eightBitMap ? 0 : 8;
  for (uint32_t v = 0; v <= maxValue; ++v) {
    if (l.kind == PixelKind::kGrey) {
      const uint8_t level = uint8_t(v * 255 / maxValue);
      colour[v][0] = l.whiteIsZero ? uint8_t(255 - level) : level;
    } else {
      // The high byte of a 16-bit colour map value: writers store a level c as c * 257 or c * 256.
      const uint32_t n = maxValue + 1;
      for (int c = 0; c < 3; ++c) colour[v][c] = uint8_t(ifd.colorMap[c * n + v] >> mapShift);
    }
  }
  const int bytesPerPixel = image.BytesPerPixel();
  for (uint32_t y = 0; y < l.height; ++y) {
    const uint8_t* in = packed.data() + uint64_t{y} * l.rowBytes;
    for (uint32_t x = 0; x < l.width; ++x) {
      const uint64_t bit = uint64_t{x} * bps;
      const uint32_t v = (in[bit / 8] >> (8 - bps - bit % 8)) & maxValue;
      for (int c = 0; c < bytesPerPixel; ++c) *out++ = colour[v][c];
    }
  }
  return image;
}

// Turns the stored rows upright. Orientation says where the stored first row
// and first column lie on the picture as seen: 1 top and left, 2 top and right,
// 3 bottom and right, 4 bottom and left, 5 left and top, 6 right and top,
// 7 right and bottom, 8 left and bottom.
TiffImage ApplyOrientation(TiffImage stored, uint32_t orientation) {
  struct Turn {
    bool transpose, mirrorX, mirrorY;
  };
  static constexpr Turn kTurns[] = {{},        {0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1},
                                    {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}};
  if (orientation == 1) return stored;
  const Turn turn = kTurns[orientation];
  const int w = stored.width, h = stored.height, bpp = stored.BytesPerPixel();
  TiffImage shown;
  shown.format = stored.format;
  shown.width = turn.transpose ? h : w;
  shown.height = turn.transpose ? w : h;
  shown.pixels.resize(stored.pixels.size());
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      int x = turn.transpose ? r : c, y = turn.transpose ? c : r;
      if (turn.mirrorX) x = shown.width - 1 - x;
      if (turn.mirrorY) y = shown.height - 1 - y;
      const uint8_t* from = &stored.pixels[(size_t(r) * w + c) * bpp];
      std::copy(from, from + bpp, &shown.pixels[(size_t(y) * shown.width + x) * bpp]);
    }
  }
  return shown;
}

TiffReadResult Failed(Status& st) {
  TiffReadResult result;
  result.error = st.error;
  result.detail = std::move(st.detail);
  return result;
}

}  // namespace

TLZW::TLZW() {
  ResetTable();
}

void TLZW::ResetTable() {
  for (uint32_t i = 0; i < 256; ++i) table_[i] = Entry{kNoPrefix, 1, uint8_t(i), uint8_t(i)};
  nextCode_ = 258;
  codeWidth_ = 9;
}

std::size_t TLZW::DecodeStrip(std::span<const uint8_t> in, std::span<uint8_t> out) {
  constexpr uint32_t kClear = 256, kEndOfInformation = 257, kTableSize = 4096;
  ResetTable();
  const uint64_t totalBits = uint64_t{in.size()} * 8;
  uint64_t bitPos = 0;
  std::size_t written = 0;
  uint32_t previous = kNoPrefix;

  // Writes the string of a code, cut off where out ends.
  auto emit = [&](uint32_t code) {
    const std::size_t end = written + table_[code].length;
    for (std::size_t p = end; p-- > written;) {
      if (p < out.size()) out[p] = table_[code].suffix;
      code = table_[code].prefix;
    }
    written = std::min(end, out.size());
  };

  while (written < out.size() && bitPos + codeWidth_ <= totalBits) {
    const std::size_t byte = bitPos / 8;
    uint32_t window = uint32_t{in[byte]} << 16;
    if (byte + 1 < in.size()) window |= uint32_t{in[byte + 1]} << 8;
    if (byte + 2 < in.size()) window |= in[byte + 2];
    const uint32_t code = (window >> (24 - bitPos % 8 - codeWidth_)) & ((1u << codeWidth_) - 1);
    bitPos += codeWidth_;

    if (code == kEndOfInformation) break;
    if (code == kClear) {
      ResetTable();
      previous = kNoPrefix;
      continue;
    }
    if (previous == kNoPrefix) {
      if (code > 255) break;  // the first code after a Clear is a single byte
      emit(code);
      previous = code;
      continue;
    }
    if (code > nextCode_ || (code == nextCode_ && nextCode_ == kTableSize)) break;
    // The new entry is the previous string plus the first byte of this one;
    // for a code not yet in the table that byte is the previous string's first.
    if (nextCode_ < kTableSize) {
      const uint8_t first = code < nextCode_ ? table_[code].first : table_[previous].first;
      table_[nextCode_] =
          Entry{uint16_t(previous), uint16_t(table_[previous].length + 1), first, table_[previous].first};
      ++nextCode_;
      // The code width grows one code early, as TIFF writers do it.
      if (nextCode_ == 511 || nextCode_ == 1023 || nextCode_ == 2047) ++codeWidth_;
    }
    emit(code);
    previous = code;
  }
  return written;
}

TiffReadResult ReadTiff(std::span<const uint8_t> data) {
  Status st;
  if (data.size() < 8) {
    st.Fail(TiffError::kNotTiff, "shorter than a TIFF header");
    return Failed(st);
  }
  const bool bigEndian = data[0] == 'M' && data[1] == 'M';
  if (!bigEndian && !(data[0] == 'I' && data[1] == 'I')) {
    st.Fail(TiffError::kNotTiff, "no byte-order mark");
    return Failed(st);
  }
  const ByteReader file(data, bigEndian);
  if (file.U16(2) != 42) {
    st.Fail(TiffError::kNotTiff, "no TIFF version number");
    return Failed(st);
  }

  TIFD ifd;
  Layout layout;
  std::vector<uint8_t> packed;
  if (!ifd.Parse(file, file.U32(4), st) || !CheckLayout(ifd, file, layout, st) ||
      !DecodeStrips(ifd, file, layout, packed, st)) {
    return Failed(st);
  }
  TiffImage stored = Expand(ifd, layout, packed);
  packed = std::vector<uint8_t>();  // freed before the picture is turned upright
  TiffReadResult result;
  result.image = ApplyOrientation(std::move(stored), ifd.orientation);
  return result;
}

}  // namespace plat
