// The TIFF reader on files an independent writer (libtiff) makes and on
// damaged and hostile files made by hand, its LZW decoder on code streams, and
// TTIFFBitMap through the picture class.
#include "platform/tiff.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/image.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/tiffbmp.h"

namespace plat {
namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Pictures as a person sees them, and their samples as a TIFF file stores them.

enum class Kind { kGrey, kPalette, kRgb, kRgba };

// The picture the reader is expected to deliver: rows from the top without padding, one byte per
// pixel for grey and three for RGB.
struct Shown {
  int width = 0, height = 0;
  TiffImage::Format format = TiffImage::Format::kGrey8;
  Bytes pixels;  // as TiffImage holds them
};

// A deterministic, varied pattern; levels are limited to what the depth can show.
Shown MakePicture(Kind kind, int bits, int width, int height, uint32_t seed) {
  // An RGBA picture is made with three channels only; FileRows adds the alpha, which the reader
  // has to drop.
  Shown p;
  p.width = width;
  p.height = height;
  p.format = kind == Kind::kGrey ? TiffImage::Format::kGrey8 : TiffImage::Format::kRgb24;
  uint32_t state = seed;
  auto next = [&state] {
    // A linear congruential generator with unsigned wrap-around, so a seed gives the same picture
    // in each run. The byte is taken from bit 16 up because the low bits of such a generator
    // repeat after a few steps.
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0xFF;
  };
  const int channels = kind == Kind::kGrey ? 1 : 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Runs of equal pixels mixed with noise, so LZW finds both long and short strings.
      const bool run = (x / 7 + y) % 3 == 0;
      for (int c = 0; c < channels; ++c) {
        uint32_t v = run ? (y * 16 + c * 40) & 0xFF : next();
        // Brings the level down to the depth and spreads it over 0..255 again, so the file can
        // store it without loss. With 4 bits 183 becomes 11 and then 11 * 255 / 15 = 187; with 1
        // bit only 0 and 255 are left.
        if (kind == Kind::kGrey) v = (v >> (8 - bits)) * 255 / ((1 << bits) - 1);
        p.pixels.push_back(uint8_t(v));
      }
    }
  }
  return p;
}

// The fixed colours of a palette picture: entry i of 2^bits.
std::array<uint8_t, 3> PaletteColour(int i) {
  // The casts wrap modulo 256: entry 1 is 48, 242, 91 and entry 20 is 239, 251, 28. As 37 is odd,
  // the red of the 256 entries never repeats, so FileRows can find the index again from the
  // colour.
  return {uint8_t(i * 37 + 11), uint8_t(255 - i * 13), uint8_t(i * 91 % 256)};
}

// Makes the picture from palette indices but keeps only their colours, since that is what the
// reader returns.
Shown MakePalettePicture(int bits, int width, int height, uint32_t seed) {
  Shown p;
  p.width = width;
  p.height = height;
  p.format = TiffImage::Format::kRgb24;
  uint32_t state = seed;
  for (int i = 0; i < width * height; ++i) {
    state = state * 1103515245u + 12345u;
    // Blocks of five pixels alternate between an index that grows by one every nine pixels and a
    // random one: pixel 10 has index 10 / 9 = 1, pixel 5 a random one. The mask keeps both below
    // 2^bits.
    const int index = ((i / 5) % 2 ? int(state >> 16) : i / 9) & ((1 << bits) - 1);
    const auto c = PaletteColour(index);
    p.pixels.insert(p.pixels.end(), c.begin(), c.end());
  }
  return p;
}

// How a picture is stored in the file. The case tables fill these members by position, so a change
// of their order would give the tables another meaning without an error in every case.
struct Encoding {
  Kind kind = Kind::kGrey;
  int bits = 8;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t predictor = PREDICTOR_NONE;
  bool bigEndian = false;
  uint32_t rowsPerStrip = 0;  // 0: the whole image in one strip
  uint16_t orientation = ORIENTATION_TOPLEFT;
};

// A palette picture stores one index per pixel, although it is shown with three channels.
int SamplesPerPixel(Kind kind) {
  return kind == Kind::kRgb ? 3 : kind == Kind::kRgba ? 4 : 1;
}

// The packed rows of the picture as the file stores them.
std::vector<Bytes> FileRows(const Shown& p, const Encoding& e) {
  // Turns the shown picture back into stored samples, the inverse of what the reader does. It
  // relies on levels and colours the depth can hold, as the two picture makers above produce them.
  const int spp = SamplesPerPixel(e.kind);
  const int maxValue = (1 << e.bits) - 1;
  std::vector<Bytes> rows;
  for (int y = 0; y < p.height; ++y) {
    // Each row is filled up to a whole byte: 13 pixels of 4 bits are 52 bits and take 7 bytes.
    Bytes row((p.width * spp * e.bits + 7) / 8, 0);
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = &p.pixels[(y * p.width + x) * (p.format == TiffImage::Format::kRgb24 ? 3 : 1)];
      std::vector<int> samples;
      switch (e.kind) {
        case Kind::kGrey: {
          // When white is zero the stored level is the reverse of the shown one. Shown 187 at 4
          // bits is stored as (255 - 187) * 15 / 255 = 4, where black-is-zero stores 11.
          const int level = e.photometric == PHOTOMETRIC_MINISWHITE ? 255 - px[0] : px[0];
          samples = {level * maxValue / 255};
          break;
        }
        case Kind::kPalette:
          for (int i = 0; i <= maxValue; ++i) {
            // Looks the colour up in the palette. A colour that is not in it would leave samples
            // empty, and the packing below reads one sample.
            if (std::equal(px, px + 3, PaletteColour(i).begin())) samples = {i};
          }
          break;
        case Kind::kRgb:
          samples = {px[0], px[1], px[2]};
          break;
        case Kind::kRgba:
          // The alpha differs from pixel to pixel, so a reader that blends it in or takes it for a
          // colour does not get the expected picture.
          samples = {px[0], px[1], px[2], (x * 50 + y) & 0xFF};
          break;
      }
      for (int s = 0; s < spp; ++s) {
        // Samples are packed from the highest bit down. The second 4-bit sample starts at bit 4
        // and is shifted by 8 - 4 - 4 = 0 into the low half of byte 0. With 1, 4 or 8 bits no
        // sample crosses a byte boundary, so one OR is enough.
        const int bit = (x * spp + s) * e.bits;
        row[bit / 8] |= uint8_t(samples[s] << (8 - e.bits - bit % 8));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// libtiff, the independent writer, on a growing memory block.
struct MemoryFile {
  // Grows as libtiff writes; pos is the file position its callbacks share.
  Bytes bytes;
  toff_t pos = 0;
};

tsize_t MemRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  // Behind the end nothing is left, so the count is held at 0 instead of going negative; near the
  // end it is cut to the bytes there are.
  const tsize_t take = std::max<tsize_t>(0, std::min<tsize_t>(n, tsize_t(f->bytes.size()) - tsize_t(f->pos)));
  std::memcpy(buf, f->bytes.data() + f->pos, size_t(take));
  f->pos += take;
  return take;
}
tsize_t MemWrite(thandle_t h, tdata_t buf, tsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  // Grows the block only when the write goes past its end. libtiff also goes back to fill in
  // offsets it did not know earlier, and such a write must replace bytes and not append them.
  if (f->bytes.size() < f->pos + n) f->bytes.resize(f->pos + n);
  std::memcpy(f->bytes.data() + f->pos, buf, size_t(n));
  f->pos += n;
  return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  // The third case is SEEK_END, counted from the present size. The position may lie behind the
  // end; the next write then fills the gap with zeros.
  f->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->pos + off : f->bytes.size() + off;
  return f->pos;
}
// The block belongs to the caller, who reads it after TIFFClose, so there is nothing to release
// here.
int MemClose(thandle_t) {
  return 0;
}
toff_t MemSize(thandle_t h) {
  return static_cast<MemoryFile*>(h)->bytes.size();
}
// 0 tells libtiff that the file cannot be mapped into memory; it then goes through MemRead.
int MemMap(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void MemUnmap(thandle_t, tdata_t, toff_t) {}

// In the mode, b and l after the w choose big-endian or little-endian byte order. The handle keeps
// the address of mem, so mem has to live until TIFFClose.
TIFF* OpenForWriting(MemoryFile& mem, bool bigEndian) {
  TIFF* tif = TIFFClientOpen("memory", bigEndian ? "wb" : "wl", &mem, MemRead, MemWrite, MemSeek, MemClose,
                             MemSize, MemMap, MemUnmap);
  EXPECT_NE(tif, nullptr);
  return tif;
}

// Writes the pictures as the pages of one file.
Bytes WriteWithLibtiff(const std::vector<Shown>& pages, const Encoding& e) {
  MemoryFile mem;
  TIFF* tif = OpenForWriting(mem, e.bigEndian);
  // The failure is already recorded by OpenForWriting; an empty file makes the caller's checks
  // fail too instead of crashing here.
  if (!tif) return {};
  for (const Shown& p : pages) {
    const int spp = SamplesPerPixel(e.kind);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(e.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, e.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, e.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, e.orientation);
    // 0 in the encoding stands for the height of the picture, which makes a single strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, e.rowsPerStrip ? e.rowsPerStrip : uint32_t(p.height));
    // The predictor tag belongs to the compression codec, so it can be set only after the
    // compression.
    if (e.predictor != PREDICTOR_NONE) TIFFSetField(tif, TIFFTAG_PREDICTOR, e.predictor);
    if (e.kind == Kind::kRgba) {
      // The fourth sample of an RGB picture has to be declared; here it is alpha that the colours
      // are not multiplied with.
      const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    std::vector<uint16_t> map[3];
    if (e.kind == Kind::kPalette) {
      for (int i = 0; i < 1 << e.bits; ++i) {
        // Map entries have 16 bits. Times 257 spreads 0..255 over 0..65535 and leaves the level in
        // the high byte: 242 becomes 62194.
        for (int c = 0; c < 3; ++c) map[c].push_back(uint16_t(PaletteColour(i)[c] * 257));
      }
      TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    std::vector<Bytes> rows = FileRows(p, e);
    for (uint32_t y = 0; y < rows.size(); ++y) EXPECT_EQ(TIFFWriteScanline(tif, rows[y].data(), y, 0), 1);
    // Ends the page. The next one starts with an empty directory, which is why all tags are set
    // again for each picture.
    EXPECT_EQ(TIFFWriteDirectory(tif), 1);
  }
  // Has to come before the bytes are returned, because closing writes out what libtiff still
  // holds.
  TIFFClose(tif);
  return mem.bytes;
}

Bytes WriteWithLibtiff(const Shown& p, const Encoding& e) {
  return WriteWithLibtiff(std::vector{p}, e);
}

void ExpectPicture(const TiffReadResult& r, const Shown& p) {
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_EQ(r.image.width, p.width);
  EXPECT_EQ(r.image.height, p.height);
  EXPECT_EQ(r.image.format, p.format);
  // The sizes must be equal before the comparison below, since std::mismatch reads as many bytes
  // from the second range as the first one has.
  ASSERT_EQ(r.image.pixels.size(), p.pixels.size());
  const auto mismatch = std::mismatch(r.image.pixels.begin(), r.image.pixels.end(), p.pixels.begin());
  EXPECT_TRUE(mismatch.first == r.image.pixels.end())
      << "first difference at byte " << (mismatch.first - r.image.pixels.begin());
}

// ---------------------------------------------------------------------------
// Every kind of file the reader reads, decoded pixel for pixel.

struct ValidCase {
  // Becomes part of the test's name, so it has to be unique and made of letters and digits only.
  const char* name;
  Encoding encoding;
  int width, height;
};

class TiffReadsFile : public testing::TestWithParam<ValidCase> {};

TEST_P(TiffReadsFile, PixelExact) {
  const ValidCase& c = GetParam();
  const Encoding& e = c.encoding;
  // A palette picture needs its own maker, because its colours must all be in the palette. The
  // seed is fixed, so a failure can be repeated.
  const Shown picture = e.kind == Kind::kPalette ? MakePalettePicture(e.bits, c.width, c.height, 7)
                                                 : MakePicture(e.kind, e.bits, c.width, c.height, 7);
  ExpectPicture(ReadTiff(WriteWithLibtiff(picture, e)), picture);
}

// Short names that keep each case of the table on one line.
constexpr uint16_t kNone = COMPRESSION_NONE, kLzw = COMPRESSION_LZW;
constexpr uint16_t kBlackIsZero = PHOTOMETRIC_MINISBLACK, kWhiteIsZero = PHOTOMETRIC_MINISWHITE;
constexpr uint16_t kPal = PHOTOMETRIC_PALETTE, kRgbPh = PHOTOMETRIC_RGB;
constexpr bool kLE = false, kBE = true;

// An encoding lists kind, bits, photometric, compression, predictor, byte order and rows per
// strip; width and height follow. Seven rows at 3 per strip make strips of 3, 3 and 1. Predictor 1
// is none and 2 the horizontal one, where each sample is stored as the difference from the pixel
// to its left.
const ValidCase kValidCases[] = {
    // Uncompressed, several strips with a short last one, odd widths that pad rows.
    {"Grey8BlackIsZero", {Kind::kGrey, 8, kBlackIsZero, kNone, 1, kLE, 3}, 13, 7},
    {"Grey8WhiteIsZeroBigEndian", {Kind::kGrey, 8, kWhiteIsZero, kNone, 1, kBE, 2}, 13, 7},
    {"Grey4BlackIsZero", {Kind::kGrey, 4, kBlackIsZero, kNone, 1, kLE, 2}, 13, 5},
    {"Grey4WhiteIsZeroBigEndian", {Kind::kGrey, 4, kWhiteIsZero, kNone, 1, kBE, 2}, 13, 5},
    {"Bilevel1WhiteIsZero", {Kind::kGrey, 1, kWhiteIsZero, kNone, 1, kLE, 2}, 13, 5},
    {"Bilevel1BlackIsZeroBigEndian", {Kind::kGrey, 1, kBlackIsZero, kNone, 1, kBE, 4}, 21, 9},
    {"Palette8", {Kind::kPalette, 8, kPal, kNone, 1, kLE, 3}, 17, 8},
    {"Palette4BigEndian", {Kind::kPalette, 4, kPal, kNone, 1, kBE, 3}, 17, 8},
    {"Palette1", {Kind::kPalette, 1, kPal, kNone, 1, kLE, 3}, 17, 8},
    {"Rgb24", {Kind::kRgb, 8, kRgbPh, kNone, 1, kLE, 4}, 11, 9},
    {"Rgb24BigEndian", {Kind::kRgb, 8, kRgbPh, kNone, 1, kBE, 4}, 11, 9},
    {"Rgba32DropsAlpha", {Kind::kRgba, 8, kRgbPh, kNone, 1, kLE, 5}, 11, 9},
    // LZW, with and without the horizontal predictor.
    {"LzwGrey8", {Kind::kGrey, 8, kBlackIsZero, kLzw, 1, kLE, 3}, 13, 7},
    {"LzwGrey8BigEndian", {Kind::kGrey, 8, kWhiteIsZero, kLzw, 1, kBE, 3}, 13, 7},
    {"LzwGrey4", {Kind::kGrey, 4, kBlackIsZero, kLzw, 1, kLE, 2}, 13, 5},
    {"LzwBilevel1", {Kind::kGrey, 1, kWhiteIsZero, kLzw, 1, kBE, 2}, 21, 9},
    {"LzwPalette8", {Kind::kPalette, 8, kPal, kLzw, 1, kLE, 4}, 17, 8},
    {"LzwPalette4BigEndian", {Kind::kPalette, 4, kPal, kLzw, 1, kBE, 4}, 17, 8},
    {"LzwRgb24", {Kind::kRgb, 8, kRgbPh, kLzw, 1, kLE, 4}, 11, 9},
    {"LzwRgba32", {Kind::kRgba, 8, kRgbPh, kLzw, 1, kBE, 4}, 11, 9},
    {"LzwPredictorGrey8", {Kind::kGrey, 8, kBlackIsZero, kLzw, 2, kLE, 3}, 13, 7},
    {"LzwPredictorRgb24BigEndian", {Kind::kRgb, 8, kRgbPh, kLzw, 2, kBE, 4}, 11, 9},
    {"LzwPredictorRgba32", {Kind::kRgba, 8, kRgbPh, kLzw, 2, kLE, 4}, 11, 9},
    // Strips long enough that the code width grows to 12 bits and the table is cleared.
    {"LzwLargeGrey8", {Kind::kGrey, 8, kBlackIsZero, kLzw, 1, kLE, 64}, 300, 220},
    {"LzwLargePredictorRgb24BigEndian", {Kind::kRgb, 8, kRgbPh, kLzw, 2, kBE, 40}, 200, 150},
    {"LzwLargeSingleStripRgb24", {Kind::kRgb, 8, kRgbPh, kLzw, 1, kLE, 0}, 160, 120},
};

INSTANTIATE_TEST_SUITE_P(Tiff, TiffReadsFile, testing::ValuesIn(kValidCases),
                         [](const testing::TestParamInfo<ValidCase>& info) { return info.param.name; });

// The two pages differ in size and content, so a reader that took the last page or joined both
// would be noticed.
TEST(TiffReader, OnlyTheFirstImageOfAFileIsRead) {
  const Encoding e{Kind::kRgb, 8, kRgbPh, kLzw, 2, kLE, 3};
  const Shown first = MakePicture(Kind::kRgb, 8, 9, 6, 1);
  const Shown second = MakePicture(Kind::kRgb, 8, 5, 4, 2);
  const TiffReadResult single = ReadTiff(WriteWithLibtiff(first, e));
  const TiffReadResult multi = ReadTiff(WriteWithLibtiff(std::vector{first, second}, e));
  ExpectPicture(multi, first);
  EXPECT_EQ(multi.image.pixels, single.image.pixels);
}

// Orientations 1 to 4 only mirror or turn by 180 degrees and keep 3 x 2. From 5 on rows and
// columns change places, and the picture becomes 2 x 3.
TEST(TiffReader, OrientationTurnsThePictureUpright) {
  // Stored rows "a b c" and "d e f" (grey levels 1..6); how each orientation shows them.
  const Shown stored{3, 2, TiffImage::Format::kGrey8, {1, 2, 3, 4, 5, 6}};
  struct Case {
    uint16_t orientation;
    int width, height;
    Bytes shown;
  };
  // For orientation 6 the stored rows "a b c" and "d e f" are turned a quarter to the right and
  // show "d a", "e b", "f c", that is 4 1 5 2 6 3.
  const Case cases[] = {
      {1, 3, 2, {1, 2, 3, 4, 5, 6}}, {2, 3, 2, {3, 2, 1, 6, 5, 4}}, {3, 3, 2, {6, 5, 4, 3, 2, 1}},
      {4, 3, 2, {4, 5, 6, 1, 2, 3}}, {5, 2, 3, {1, 4, 2, 5, 3, 6}}, {6, 2, 3, {4, 1, 5, 2, 6, 3}},
      {7, 2, 3, {6, 3, 5, 2, 4, 1}}, {8, 2, 3, {3, 6, 2, 5, 1, 4}},
  };
  for (const Case& c : cases) {
    Encoding e{Kind::kGrey, 8, kBlackIsZero};
    e.orientation = c.orientation;
    // The even orientations are written big-endian, so both byte orders occur without doubling the
    // cases.
    e.bigEndian = c.orientation % 2 == 0;
    ExpectPicture(ReadTiff(WriteWithLibtiff(stored, e)),
                  Shown{c.width, c.height, TiffImage::Format::kGrey8, c.shown});
  }
}

// These files are valid, so the answer has to be that the layout is unsupported and not that the
// file is damaged, and no part of an image may come back.
TEST(TiffReader, LayoutsItDoesNotReadAreUnsupported) {
  // As libtiff writes them; what the pixels hold does not matter.
  struct Case {
    const char* name;
    uint16_t bits, samples, photometric, compression;
    bool tiled, separatePlanes;
  };
  const Case cases[] = {
      {"fax group 4", 1, 1, kWhiteIsZero, COMPRESSION_CCITTFAX4, false, false},
      {"PackBits", 8, 1, kBlackIsZero, COMPRESSION_PACKBITS, false, false},
      {"tiles", 8, 1, kBlackIsZero, kNone, true, false},
      {"separate colour planes", 8, 3, kRgbPh, kNone, false, true},
      {"16-bit grey", 16, 1, kBlackIsZero, kNone, false, false},
  };
  // Tile sides have to be multiples of 16, so one tile covers this picture; without tiles one
  // strip per plane does.
  constexpr uint32_t kSide = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFile mem;
    TIFF* tif = OpenForWriting(mem, false);
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // Bytes of one sample plane: 32 at 1 bit, 256 at 8 bits and 512 at 16 bits.
    const size_t planeBytes = kSide * kSide * c.bits / 8;
    // With separate planes the buffer holds one plane and is written once for each; otherwise it
    // holds the samples of all channels together.
    Bytes data(planeBytes * (c.separatePlanes ? 1 : c.samples), 0x5A);
    if (c.tiled) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, kSide);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, kSide);
      ASSERT_GE(TIFFWriteTile(tif, data.data(), 0, 0, 0, 0), 0);
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kSide);
      // As a strip covers the full height, strip n is the whole of plane n.
      for (uint32_t strip = 0; strip < (c.separatePlanes ? c.samples : 1u); ++strip)
        ASSERT_GE(TIFFWriteEncodedStrip(tif, strip, data.data(), tmsize_t(data.size())), 0);
    }
    // The file in memory is complete only after this, so it comes before the read.
    TIFFClose(tif);
    const TiffReadResult r = ReadTiff(mem.bytes);
    EXPECT_EQ(r.error, TiffError::kUnsupported) << r.detail;
    EXPECT_TRUE(r.image.empty());
  }
}

// ---------------------------------------------------------------------------
// The LZW decoder on hand-made code streams.

// Packs codes most significant bit first at the given widths.
Bytes PackCodes(const std::vector<std::pair<uint32_t, int>>& codes) {
  Bytes out;
  uint64_t bits = 0;
  for (const auto& [code, width] : codes) {
    // bits counts the bits written so far and a new byte starts at each multiple of 8. Code 256 at
    // 9 bits followed by 'a' begins with the bytes 80 18; the second one holds the last bit of 256
    // and seven bits of 'a'.
    for (int b = width - 1; b >= 0; --b, ++bits) {
      if (bits % 8 == 0) out.push_back(0);
      if (code >> b & 1) out.back() |= uint8_t(0x80 >> bits % 8);
    }
  }
  return out;
}

// Right for short streams only: once the table reaches entry 510 the decoder expects 10 bits.
Bytes Codes9(const std::vector<uint32_t>& codes) {
  std::vector<std::pair<uint32_t, int>> widths;
  for (uint32_t c : codes) widths.emplace_back(c, 9);
  return PackCodes(widths);
}

Bytes Decode(const Bytes& in, std::size_t outSize) {
  TLZW lzw;
  // The buffer is filled with EE and then cut to the length the decoder returns. Bytes it counted
  // but did not write would show up as EE.
  Bytes out(outSize, 0xEE);
  out.resize(lzw.DecodeStrip(in, out));
  return out;
}

// Code 256 clears the table, 257 ends the strip, and 258 is the first entry the stream itself
// builds.
TEST(TLZW, DecodesCodeStreams) {
  struct Case {
    const char* name;
    Bytes in;
    std::size_t room;
    Bytes expected;
  };
  // After 'a' 'b' entry 258 is "ab". In 256 'a' 258 the entry is used before it is complete: it is
  // the last string plus its own first byte, "aa", so three a come out. After a second Clear the
  // same code means "cc". With 'a' 'b' read, 259 would be the next entry, so 260 ends the strip.
  // With room for 5 bytes the second "ab" is cut after its a.
  const Case cases[] = {
      {"literals", Codes9({256, 'a', 'b', 257}), 10, {'a', 'b'}},
      {"table entry", Codes9({256, 'a', 'b', 258, 257}), 10, {'a', 'b', 'a', 'b'}},
      {"code not yet in the table", Codes9({256, 'a', 258, 257}), 10, {'a', 'a', 'a'}},
      {"without a leading Clear", Codes9({'x', 'y', 257}), 10, {'x', 'y'}},
      {"Clear in the middle resets",
       Codes9({256, 'a', 'b', 256, 'c', 258, 257}),
       10,
       {'a', 'b', 'c', 'c', 'c'}},
      {"code beyond the table ends the strip", Codes9({256, 'a', 'b', 260, 'c', 257}), 10, {'a', 'b'}},
      {"non-byte code after Clear ends the strip", Codes9({256, 258, 'a', 257}), 10, {}},
      {"input ends without end code", Codes9({256, 'a', 'b'}), 10, {'a', 'b'}},
      {"input cut inside a code", Bytes{0x80, 0x18}, 10, {}},
      {"output full stops decoding", Codes9({256, 'a', 'b', 258, 258, 257}), 5, {'a', 'b', 'a', 'b', 'a'}},
      {"empty input", {}, 10, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.in, c.room), c.expected) << c.name;
}

// The TIFF form of LZW widens its codes one entry before the old width is used up. A decoder that
// switches later still passes the short streams above and goes wrong only in streams as long as
// these.
TEST(TLZW, CodeWidthGrowsOneCodeEarlyAndStopsAtTwelveBits) {
  // 1 + 253 literal codes fill the table up to entry 510: the code after that is 10 bits wide.
  std::vector<std::pair<uint32_t, int>> codes{{256, 9}};
  Bytes expected;
  // The first literal after the Clear adds no entry, each of the other 253 adds one, so 258 to 510
  // are filled.
  for (int i = 0; i < 254; ++i) {
    codes.emplace_back(i, 9);
    expected.push_back(uint8_t(i));
  }
  codes.emplace_back(258, 10);  // entry 258 = bytes 0, 1
  codes.emplace_back(257, 10);
  expected.insert(expected.end(), {0, 1});
  EXPECT_EQ(Decode(PackCodes(codes), 1000), expected);

  // Literals until the table is full: widths 9..12, then 12 bits stay without a Clear.
  codes = {{256, 9}};
  expected.clear();
  // The literal of step next adds entry next - 1. The width changes once entry 510, 1022 or 2046
  // is there, so step 511 still has 9 bits and step 512 has 10. Step 4096 fills the last entry,
  // 4095; the ten steps after it must add nothing and stay at 12 bits.
  for (uint32_t next = 258; next <= 4096 + 10; ++next) {
    const int width = next <= 511 ? 9 : next <= 1023 ? 10 : next <= 2047 ? 11 : 12;
    codes.emplace_back(next % 256, width);
    expected.push_back(uint8_t(next % 256));
  }
  // Entry 4095 gives the bytes 255 and 0. It also shows that the literals read with a full table
  // did not overwrite it.
  codes.emplace_back(4095, 12);  // the last entry: each entry E holds bytes E % 256, (E + 1) % 256
  expected.insert(expected.end(), {uint8_t(4095 % 256), uint8_t(4096 % 256)});
  codes.emplace_back(257, 12);
  EXPECT_EQ(Decode(PackCodes(codes), 10000), expected);
}

// ---------------------------------------------------------------------------
// Damaged and hostile files.

// Lays out a TIFF by hand: header, data blocks, then one directory.
class RawTiff {
 public:
  // The header is the byte order mark, the number 42 in that byte order and four bytes for the
  // directory offset, which Build fills in.
  explicit RawTiff(bool bigEndian) : bigEndian_(bigEndian) {
    bytes_ = bigEndian ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 0} : Bytes{'I', 'I', 42, 0, 0, 0, 0, 0};
  }
  // Returns the file offset of the block. It stays valid because later blocks and the directory
  // are only appended; the first block lies at 8, right behind the header.
  uint32_t Data(const Bytes& data) {
    const uint32_t at = uint32_t(bytes_.size());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return at;
  }
  // The values are stored in the byte order of the file, as the reader expects arrays outside the
  // directory.
  uint32_t Longs(const std::vector<uint32_t>& values) {
    Bytes b;
    for (uint32_t v : values) Put32(b, v);
    return Data(b);
  }
  uint32_t Shorts(const std::vector<uint16_t>& values) {
    Bytes b;
    for (uint16_t v : values) Put16(b, v);
    return Data(b);
  }
  // value: the value itself when it fits the field, else the offset of the values.
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    // A second entry for a tag replaces the first, which lets the cases change a valid picture.
    // The map also keeps the tags in ascending order, as TIFF demands of a directory.
    entries_[tag] = {type, count, value};
  }
  // Type 3 is a 16-bit value and type 4 a 32-bit one.
  void Short(uint16_t tag, uint16_t v) { Entry(tag, 3, 1, v); }
  void Long(uint16_t tag, uint32_t v) { Entry(tag, 4, 1, v); }
  void Remove(uint16_t tag) { entries_.erase(tag); }
  // Counts the header and the data blocks so far, not the directory that Build appends.
  uint32_t size() const { return uint32_t(bytes_.size()); }

  // Works on a copy, so the same object can be built, changed and built again.
  Bytes Build() const {
    Bytes out = bytes_;
    // A directory has to start at an even offset.
    if (out.size() % 2) out.push_back(0);
    Bytes offset;
    Put32(offset, uint32_t(out.size()));
    std::copy(offset.begin(), offset.end(), out.begin() + 4);
    Put16(out, uint16_t(entries_.size()));
    for (const auto& [tag, e] : entries_) {
      Put16(out, tag);
      Put16(out, e.type);
      Put32(out, e.count);
      // A value shorter than four bytes stands at the start of its field in both byte orders.
      // Written as 32 bits, a big-endian 8 would be 00 00 00 08, and a reader taking the first two
      // bytes would get 0.
      if (e.count == 1 && e.type == 3) {
        Put16(out, uint16_t(e.value));
        Put16(out, 0);
      } else if (e.count == 1 && e.type == 1) {
        out.insert(out.end(), {uint8_t(e.value), 0, 0, 0});
      } else {
        // A 32-bit value or an offset; both are written alike, and type and count tell the reader
        // which one it is.
        Put32(out, e.value);
      }
    }
    // Offset 0 in place of a next directory: the file has one image.
    Put32(out, 0);
    return out;
  }
  void Put16(Bytes& b, uint16_t v) const {
    bigEndian_ ? b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)})
               : b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  // The halves go out in the order of the file: 12345678 hex becomes 12 34 56 78 or 78 56 34 12.
  void Put32(Bytes& b, uint32_t v) const {
    Put16(b, uint16_t(bigEndian_ ? v >> 16 : v));
    Put16(b, uint16_t(bigEndian_ ? v : v >> 16));
  }

 private:
  struct Field {
    uint16_t type;
    uint32_t count, value;
  };
  bool bigEndian_;
  Bytes bytes_;
  std::map<uint16_t, Field> entries_;
};

// A valid 4 x 3 picture with 8-bit grey samples 0, 20, .. 220 in one strip.
const Bytes kGreySamples = {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220};

// The tags are width, height, bits per sample, compression, photometric interpretation, strip
// offsets, samples per pixel, rows per strip and strip byte counts. The samples are the first
// block, so they lie at offset 8, and some of the cases below point there with fixed numbers.
RawTiff BaseGrey(bool bigEndian) {
  RawTiff t(bigEndian);
  const uint32_t strip = t.Data(kGreySamples);
  t.Long(256, 4);
  t.Long(257, 3);
  t.Short(258, 8);
  t.Short(259, 1);
  t.Short(262, 1);
  t.Long(273, strip);
  t.Short(277, 1);
  t.Long(278, 3);
  t.Long(279, 12);
  return t;
}

// The same picture as one LZW strip of literal codes.
void MakeLzw(RawTiff& t, const std::vector<uint32_t>& codes) {
  // The new strip goes behind the plain samples, which stay in the file unused; offset and byte
  // count now lead to the codes. The size of the picture is not touched, so a case that needs
  // another one sets it after this.
  const Bytes stream = Codes9(codes);
  t.Short(259, 5);
  t.Long(273, t.Data(stream));
  t.Long(279, uint32_t(stream.size()));
}

// Literals need no table, but the stream still fills one in the decoder. With the few samples used
// here the codes stay 9 bits wide.
std::vector<uint32_t> LiteralCodes(const Bytes& samples) {
  std::vector<uint32_t> codes{256};
  codes.insert(codes.end(), samples.begin(), samples.end());
  codes.push_back(257);
  return codes;
}

// The base picture, changed, with the value of a tag pointing `back` bytes before the end of the file.
Bytes PointingAtTheEnd(bool be, uint16_t tag, uint32_t back, const std::function<void(RawTiff&)>& change) {
  RawTiff t = BaseGrey(be);
  change(t);
  // The offset depends on the size of the finished file, so it is built once to measure it.
  // Setting the tag afterwards keeps the size only if the tag was already there, as an entry
  // replaced takes no more room.
  const uint32_t size = uint32_t(t.Build().size());
  t.Long(tag, size - back);
  return t.Build();
}

// make gets the byte order, so each case is built and read both ways; a case that ignores it runs
// twice with the same bytes.
struct DamagedCase {
  const char* name;
  std::function<Bytes(bool bigEndian)> make;
  TiffError expected;
};

// Starts from the valid picture, so only the change made by the case can be the reason for the
// result.
Bytes Built(bool be, const std::function<void(RawTiff&)>& change) {
  RawTiff t = BaseGrey(be);
  change(t);
  return t.Build();
}

// The first case changes nothing and has to be read. It shows that the hand-made file is valid, so
// the refusals below come from the damage.
const DamagedCase kDamagedCases[] = {
    {"Intact", [](bool be) { return Built(be, [](RawTiff&) {}); }, TiffError::kNone},
    {"Empty", [](bool) { return Bytes{}; }, TiffError::kNotTiff},
    {"HeaderCutOff",
     [](bool) {
       // Five bytes that start like a TIFF but end inside the 8-byte header.
       return Bytes{'I', 'I', 42, 0, 8};
     },
     TiffError::kNotTiff},
    {"NoByteOrderMark",
     [](bool be) {
       Bytes b = Built(be, [](RawTiff&) {});
       b[0] = b[1] = 'X';
       return b;
     },
     TiffError::kNotTiff},
    {"WrongVersion",
     [](bool be) {
       Bytes b = Built(be, [](RawTiff&) {});
       // Both bytes are set, so the number is 2B2B hex in either byte order and can not be taken
       // for 42.
       b[2] = b[3] = 43;
       return b;
     },
     TiffError::kNotTiff},
    {"DirectoryPastTheEnd",
     [](bool be) {
       Bytes b = Built(be, [](RawTiff&) {});
       // FFFFFFFF reads the same in both byte orders.
       std::fill(b.begin() + 4, b.begin() + 8, 0xFF);
       return b;
     },
     TiffError::kDamaged},
    {"DirectoryCutOff",
     [](bool be) {
       Bytes b = Built(be, [](RawTiff&) {});
       // Takes away the closing offset (4 bytes), the last entry (12) and 4 bytes of the entry
       // before it, while the count still names them all.
       b.resize(b.size() - 20);
       return b;
     },
     TiffError::kDamaged},
    {"DirectoryClaimsTooManyEntries",
     [](bool be) {
       Bytes b = Built(be, [](RawTiff&) {});
       // Reads the directory offset from the header in the file's byte order. The low 16 bits are
       // enough, as the file is far smaller than 64 KB.
       const size_t dir = be ? size_t(b[6]) << 8 | b[7] : size_t(b[5]) << 8 | b[4];
       // The count now claims 65535 entries of 12 bytes each.
       b[dir] = b[dir + 1] = 0xFF;
       return b;
     },
     TiffError::kDamaged},
    {"WidthMissing", [](bool be) { return Built(be, [](RawTiff& t) { t.Remove(256); }); },
     TiffError::kDamaged},
    {"StripOffsetsMissing", [](bool be) { return Built(be, [](RawTiff& t) { t.Remove(273); }); },
     TiffError::kDamaged},
    {"ZeroWidth", [](bool be) { return Built(be, [](RawTiff& t) { t.Long(256, 0); }); }, TiffError::kDamaged},
    {"ZeroRowsPerStrip", [](bool be) { return Built(be, [](RawTiff& t) { t.Long(278, 0); }); },
     TiffError::kDamaged},
    {"WidthAsRational", [](bool be) { return Built(be, [](RawTiff& t) { t.Entry(256, 5, 1, 8); }); },
     TiffError::kDamaged},
    {"WidthWithoutValue", [](bool be) { return Built(be, [](RawTiff& t) { t.Entry(256, 4, 0, 4); }); },
     TiffError::kDamaged},
    {"HugeDimensions",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         // 10,000,000,000 pixels, more than a 32-bit product can hold; a size that wrapped around
         // could look small enough.
         t.Long(256, 100000);
         t.Long(257, 100000);
       });
     },
     TiffError::kTooLarge},
    {"MoreBytesThanTheOutputLimit",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         // 900,000,000 bytes of grey still fit 32 bits, so here it is the limit on the output that
         // refuses the file.
         t.Long(256, 30000);
         t.Long(257, 30000);
       });
     },
     TiffError::kTooLarge},
    {"ImageLargerThanTheFile", [](bool be) { return Built(be, [](RawTiff& t) { t.Long(257, 3000); }); },
     TiffError::kDamaged},
    {"LzwImageLargerThanItsDataCanHold",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         MakeLzw(t, LiteralCodes(kGreySamples));
         // 16,000,000 pixels against 14 codes in 16 bytes, which even the longest strings of the
         // table could not fill. The size itself is allowed, so the answer is damaged and not too
         // large.
         t.Long(256, 4000);
         t.Long(257, 4000);
         t.Long(278, 4000);
       });
     },
     TiffError::kDamaged},
    {"StripPastTheEnd", [](bool be) { return PointingAtTheEnd(be, 273, 4, [](RawTiff&) {}); },
     TiffError::kDamaged},
    {"StripOffsetBeyondFourGigabytes",
     [](bool be) { return Built(be, [](RawTiff& t) { t.Long(273, 0xFFFFFFF0); }); }, TiffError::kDamaged},
    {"StripOffsetArrayOutsideTheFile",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         // One row per strip makes three strips, so the three offsets no longer fit the entry and
         // must be read from the array, which lies far outside.
         t.Long(278, 1);
         t.Entry(273, 4, 3, 0xFFFF0000);
       });
     },
     TiffError::kDamaged},
    {"StripOffsetArrayOfAbsurdCount",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         t.Long(278, 1);
         // 40000000 hex values of 4 bytes are 2^32 bytes, which becomes 0 in 32-bit arithmetic and
         // would then seem to fit behind offset 8.
         t.Entry(273, 4, 0x40000000, 8);
       });
     },
     TiffError::kDamaged},
    {"FewerStripsThanRowsNeed",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         t.Long(278, 1);
         // Three strips are needed and two offsets given; both point to good data, so only the
         // count is wrong.
         t.Entry(273, 4, 2, t.Longs({8, 12}));
       });
     },
     TiffError::kDamaged},
    {"ThreeStripsOfShortOffsets",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         t.Long(278, 1);
         // The strips are the rows of the base samples, 4 bytes each from offset 8 on, so the
         // picture is unchanged. The byte count entry still holds one value for three strips,
         // which does not hinder an uncompressed picture. Offsets of 16 bits are allowed too.
         t.Entry(273, 3, 3, t.Shorts({8, 12, 16}));
       });
     },
     TiffError::kNone},
    {"LzwStripEndsEarly",
     [](bool be) { return Built(be, [](RawTiff& t) {
                     // A well-formed stream that ends after 3 of the 12 samples. What is missing
                     // makes the file damaged; it is not filled up.
                     MakeLzw(t, {256, 1, 2, 3, 257});
                   }); },
     TiffError::kDamaged},
    {"LzwStripPastTheEnd",
     [](bool be) {
       // 0 bytes back is the offset right behind the last byte, where not even one code can be
       // read.
       return PointingAtTheEnd(be, 273, 0, [](RawTiff& t) { MakeLzw(t, LiteralCodes(kGreySamples)); });
     },
     TiffError::kDamaged},
    {"LzwStripInTheLastBytes",
     [](bool be) {
       // The last two bytes belong to the zero that closes the directory. They hold a single 9-bit
       // code, far too little for twelve samples.
       return PointingAtTheEnd(be, 273, 2, [](RawTiff& t) { MakeLzw(t, LiteralCodes(kGreySamples)); });
     },
     TiffError::kDamaged},
    {"LzwByteCountPastTheEndIsCutToTheFile",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         MakeLzw(t, LiteralCodes(kGreySamples));
         // The end code stops the decoder before it gets to the directory behind the strip, so the
         // picture is whole although the count is nonsense.
         t.Long(279, 0xFFFFFFFF);
       });
     },
     TiffError::kNone},
    {"LzwFewerByteCountsThanStrips",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         MakeLzw(t, LiteralCodes(kGreySamples));
         // Three strips of one row each, every one with its own Clear and end code, because the
         // decoder starts afresh in each strip.
         const uint32_t a = t.Data(Codes9(LiteralCodes({0, 20, 40, 60})));
         const uint32_t b = t.Data(Codes9(LiteralCodes({80, 100, 120, 140})));
         const uint32_t c = t.Data(Codes9(LiteralCodes({160, 180, 200, 220})));
         t.Long(278, 1);
         t.Entry(273, 4, 3, t.Longs({a, b, c}));
         // Two byte counts for three strips. For LZW the length can not be worked out from the
         // size of the picture, so the missing one counts as damage, unlike in the uncompressed
         // case above.
         t.Entry(279, 4, 2, t.Longs({20, 20}));
       });
     },
     TiffError::kDamaged},
    {"FaxCompression", [](bool be) { return Built(be, [](RawTiff& t) { t.Short(259, 4); }); },
     TiffError::kUnsupported},
    {"PackBitsCompression", [](bool be) { return Built(be, [](RawTiff& t) { t.Short(259, 32773); }); },
     TiffError::kUnsupported},
    {"SixteenBitGrey", [](bool be) { return Built(be, [](RawTiff& t) { t.Short(258, 16); }); },
     TiffError::kUnsupported},
    {"TwoBitGrey", [](bool be) { return Built(be, [](RawTiff& t) { t.Short(258, 2); }); },
     TiffError::kUnsupported},
    {"SeparateColourPlanes",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         t.Short(277, 3);
         t.Short(262, 2);
         // Tag 284 set to 2 stores the colours in separate planes.
         t.Short(284, 2);
       });
     },
     TiffError::kUnsupported},
    {"Cmyk",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         t.Short(277, 4);
         t.Short(262, 5);
       });
     },
     TiffError::kUnsupported},
    {"Tiles", [](bool be) { return Built(be, [](RawTiff& t) { t.Long(322, 16); }); },
     TiffError::kUnsupported},
    {"ReversedFillOrder", [](bool be) { return Built(be, [](RawTiff& t) { t.Short(266, 2); }); },
     TiffError::kUnsupported},
    {"OrientationOutOfRange", [](bool be) { return Built(be, [](RawTiff& t) { t.Short(274, 9); }); },
     TiffError::kDamaged},
    {"PredictorOnBilevelLzw",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         // At 1 bit the rows of 4 pixels take one byte each, so three samples are the full strip
         // and only the predictor is left to object to.
         MakeLzw(t, LiteralCodes({0, 0, 0}));
         t.Short(258, 1);
         t.Short(317, 2);
       });
     },
     TiffError::kUnsupported},
    {"FloatingPointPredictor",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         MakeLzw(t, LiteralCodes(kGreySamples));
         t.Short(317, 3);
       });
     },
     TiffError::kUnsupported},
    {"PaletteWithoutColourMap", [](bool be) { return Built(be, [](RawTiff& t) { t.Short(262, 3); }); },
     TiffError::kDamaged},
    {"ColourMapTooShort",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         t.Short(262, 3);
         // 8-bit samples need 3 * 256 map entries; these 48 would do for 4 bits.
         t.Entry(320, 3, 3 * 16, t.Shorts(std::vector<uint16_t>(48, 0)));
       });
     },
     TiffError::kDamaged},
    {"ColourMapOutsideTheFile",
     [](bool be) {
       return Built(be, [](RawTiff& t) {
         t.Short(262, 3);
         // The count is right, but the map starts ten bytes before the directory, and what follows
         // is much shorter than its 1536 bytes.
         t.Entry(320, 3, 3 * 256, t.size() - 10);
       });
     },
     TiffError::kDamaged},
};

class TiffDamaged : public testing::TestWithParam<std::tuple<DamagedCase, bool>> {};

TEST_P(TiffDamaged, FailsClearlyOrReads) {
  const auto& [c, bigEndian] = GetParam();
  const TiffReadResult r = ReadTiff(c.make(bigEndian));
  EXPECT_EQ(r.error, c.expected) << r.detail;
  if (r.ok()) {
    // The cases that expect kNone all keep the base picture, so one comparison serves them. A new
    // readable case with other pixels would fail here.
    EXPECT_EQ(r.image.pixels, kGreySamples);
  } else {
    // After a failure no pixels may be left, and the detail must say something.
    EXPECT_TRUE(r.image.empty());
    EXPECT_FALSE(r.detail.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Tiff, TiffDamaged,
                         testing::Combine(testing::ValuesIn(kDamagedCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<DamagedCase, bool>>& info) {
                           // Name and byte order together keep the test names unique, since each
                           // case runs twice.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "BigEndian" : "LittleEndian");
                         });

TEST(TiffReader, GreyLevelsSpreadOverTheWholeRangeAndFollowThePhotometricInterpretation) {
  // Three pixels: the lowest sample, the highest, and one between. The lowest
  // is black and the highest white when black is zero, the reverse when white
  // is zero; a 4-bit level v shows as v * 17, so 0..15 spans 0..255.
  struct Case {
    uint16_t bits, photometric;
    Bytes samples, shown;
  };
  // 0F 70 holds the 4-bit samples 0, 15 and 7; 7 shows as 7 * 17 = 119, or as 255 - 119 = 136 when
  // white is zero. 40 hex holds the bits 0, 1, 0.
  const Case cases[] = {
      {8, 1, {0, 255, 100}, {0, 255, 100}}, {8, 0, {0, 255, 100}, {255, 0, 155}},
      {4, 1, {0x0F, 0x70}, {0, 255, 119}},  {4, 0, {0x0F, 0x70}, {255, 0, 136}},
      {1, 1, {0x40}, {0, 255, 0}},          {1, 0, {0x40}, {255, 0, 255}},
  };
  for (const Case& c : cases) {
    // Compression, samples per pixel, rows per strip and byte counts are left out. The reader has
    // to take their defaults: uncompressed, one sample, all rows in one strip.
    RawTiff t(false);
    t.Long(256, 3);
    t.Long(257, 1);
    t.Short(258, c.bits);
    t.Short(262, c.photometric);
    t.Long(273, t.Data(c.samples));
    const TiffReadResult r = ReadTiff(t.Build());
    ASSERT_TRUE(r.ok()) << r.detail;
    EXPECT_EQ(r.image.pixels, c.shown) << c.bits << " bits, photometric " << c.photometric;
  }
}

TEST(TiffReader, ColourMapLevelsAreTheHighBytesUnlessEveryEntryIsBelow256) {
  // Writers store a level c as c * 257 or as c * 256; both give c. Older
  // writers stored c itself: a map whose entries all lie below 256 is read so,
  // one entry of 256 or more makes the whole map 16-bit again.
  struct Case {
    const char* what;
    std::vector<uint16_t> map;  // two entries each of red, green, blue
    Bytes shown;                // pixels 0 and 1
  };
  // The map lists both reds, then both greens, then both blues. In the first case pixel 0 is 0000,
  // 8080, FFFF, whose high bytes are 0, 128, 255. In the last one the single entry 0100 makes all
  // count by their high bytes, so 00FF becomes 0 and only the last blue is 1.
  const Case cases[] = {
      {"16-bit", {0x0000, 0xFF00, 0x8080, 0x8000, 0xFFFF, 0x00FF}, {0, 128, 255, 255, 128, 0}},
      {"8-bit", {0x0000, 0x00FF, 0x0080, 0x0012, 0x00FF, 0x0001}, {0, 128, 255, 255, 18, 1}},
      {"one entry 256", {0x0000, 0x00FF, 0x0080, 0x0012, 0x00FF, 0x0100}, {0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    RawTiff t(true);
    t.Long(256, 2);
    t.Long(257, 1);
    t.Short(258, 1);
    t.Short(262, 3);
    // 3 * 2^1 entries for a depth of 1 bit.
    t.Entry(320, 3, 6, t.Shorts(c.map));
    // The top bits of 40 hex are 0 and 1, so pixel 0 uses entry 0 and pixel 1 entry 1.
    t.Long(273, t.Data({0x40}));
    const TiffReadResult r = ReadTiff(t.Build());
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.detail;
    EXPECT_EQ(r.image.format, TiffImage::Format::kRgb24) << c.what;
    EXPECT_EQ(r.image.pixels, c.shown) << c.what;
  }
}

TEST(TiffReader, AnEightBitColourMapOfAnOlderWriterShowsItsTrueColours) {
  // A 16 x 16 picture using every entry of a 256-entry map that holds the levels themselves.
  RawTiff t(false);
  t.Long(256, 16);
  t.Long(257, 16);
  t.Short(258, 8);
  t.Short(262, 3);
  // All reds come first, then all greens and all blues, as the file wants them. No level is above
  // 255, so the map is read as levels.
  std::vector<uint16_t> map;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) map.push_back(PaletteColour(i)[c]);
  t.Entry(320, 3, uint32_t(map.size()), t.Shorts(map));
  Bytes samples, shown;
  for (int i = 0; i < 256; ++i) {
    // As 7 is odd, i * 7 modulo 256 meets each of the 256 entries exactly once, in mixed order.
    samples.push_back(uint8_t(i * 7));
    const auto c = PaletteColour(uint8_t(i * 7));
    shown.insert(shown.end(), c.begin(), c.end());
  }
  t.Long(273, t.Data(samples));
  const TiffReadResult r = ReadTiff(t.Build());
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_EQ(r.image.pixels, shown);
}

TEST(TiffReader, EveryCutOfAFileFailsWithoutCrashing) {
  // Each prefix of a valid file, LZW and uncompressed: nothing reads outside the bytes given.
  const Shown picture = MakePicture(Kind::kRgb, 8, 12, 10, 9);
  for (const Encoding& e : {Encoding{Kind::kRgb, 8, kRgbPh, kLzw, 2, kBE, 3},
                            Encoding{Kind::kRgb, 8, kRgbPh, kNone, 1, kLE, 3}}) {
    const Bytes file = WriteWithLibtiff(picture, e);
    // Stops one byte short of the whole file, so each length is a real cut.
    for (std::size_t n = 0; n < file.size(); ++n) {
      const TiffReadResult r = ReadTiff(std::span(file.data(), n));
      // A cut file may be read only if the full picture comes out; a picture with missing rows
      // would fail the comparison.
      if (r.ok())
        ExpectPicture(r, picture);  // the directory may come first and the cut hit no data
      else
        EXPECT_TRUE(r.image.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// TTIFFBitMap through the picture class: what the user sees and is told.

class TiffPictureTest : public ::testing::Test {
 protected:
  // Turns the bytes into a string, which may hold zeros, and writes them below the directory made
  // for this test. A second write to a name replaces the file.
  void Write(const std::string& name, const Bytes& bytes) {
    testkit::WriteFileBytes(dir / name, std::string(bytes.begin(), bytes.end()));
  }
  testkit::TempDir dir;
};

// Goes all the way from the file on disk to the colour of each pixel, so the step from the
// reader's grey or RGB bytes to the image is covered too.
TEST_F(TiffPictureTest, ReadablePicturesLoadWithTheirColours) {
  struct Case {
    const char* name;
    Encoding encoding;
  };
  const Case cases[] = {
      {"grey, 4 bits, LZW", {Kind::kGrey, 4, kBlackIsZero, kLzw, 1, kLE, 2}},
      {"RGB, big-endian", {Kind::kRgb, 8, kRgbPh, kNone, 1, kBE, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown shown = MakePicture(c.encoding.kind, c.encoding.bits, 7, 5, 3);
    Write("bild.tif", WriteWithLibtiff(shown, c.encoding));
    Picture picture;
    ASSERT_EQ(picture.loadFromFile(dir / "bild.tif"), PictureError::None);
    ASSERT_EQ(picture.width(), 7);
    ASSERT_EQ(picture.height(), 5);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        const int channels = shown.format == TiffImage::Format::kRgb24 ? 3 : 1;
        const uint8_t* p = &shown.pixels[(y * 7 + x) * channels];
        // A grey level becomes a colour with three equal parts.
        const Color expected = channels == 3 ? Color::rgb(p[0], p[1], p[2]) : Color::rgb(p[0], p[0], p[0]);
        ASSERT_EQ(picture.image().pixel(x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST_F(TiffPictureTest, AnUnreadablePictureSaysSoAndLeavesTheLoadedOneAlone) {
  // The picture is 6 wide; that width is checked after each failure to see that the loaded one is
  // still there.
  Write("gut.tif", WriteWithLibtiff(MakePicture(Kind::kRgb, 8, 6, 5, 1), Encoding{Kind::kRgb, 8, kRgbPh}));
  Picture picture;
  ASSERT_EQ(picture.loadFromFile(dir / "gut.tif"), PictureError::None);

  // A fax picture, a file that is no TIFF, and a file too large to be read
  // into memory (sparse: nothing is written or allocated).
  Write("fax.tif", WriteWithLibtiff(MakePicture(Kind::kGrey, 1, 16, 4, 3),
                                    Encoding{Kind::kGrey, 1, kWhiteIsZero, COMPRESSION_CCITTFAX4}));
  Write("text.tif", Bytes{'k', 'e', 'i', 'n', ' ', 'B', 'i', 'l', 'd'});
  Write("riesig.tif", {});
  // One byte above the limit, the smallest size that has to be refused.
  ASSERT_EQ(::truncate((dir / "riesig.tif").c_str(), kMaxTiffFileBytes + 1), 0);
  for (const char* name : {"fax.tif", "text.tif", "riesig.tif"}) {
    SCOPED_TRACE(name);
    // Each file must bring up one error message, which the script answers; without it the message
    // box would wait for a user.
    ModalScript script;
    script.onMessage({.caption = "Error", .textContains = "", .text = "Picture reading failed!"},
                     ModalResult::Ok);
    EXPECT_EQ(picture.loadFromFile(dir / name), PictureError::Unreadable);
    EXPECT_EQ(picture.width(), 6);
  }
  // The same fax file, loaded by the class behind the picture. Its error stays readable after the
  // call, and its own bitmap is empty.
  TTIFFBitMap fax;
  {
    ModalScript script;
    script.alwaysAnswer({.caption = "Error", .textContains = "reading failed", .text = {}}, ModalResult::Ok);
    EXPECT_FALSE(fax.LoadFromFile(dir / "fax.tif"));
  }
  EXPECT_EQ(fax.error(), TiffError::kUnsupported);
  EXPECT_TRUE(fax.bitmap().empty());

  // A file that is not there, or a directory, beeps and says nothing.
  const int beeps = TestEnvironment::beeps();
  // No script stands ready here, since these two failures must not open a message box.
  EXPECT_EQ(picture.loadFromFile(dir / "nicht.tif"), PictureError::Unreadable);
  ASSERT_EQ(::mkdir((dir / "ordner.tif").c_str(), 0700), 0);
  EXPECT_EQ(picture.loadFromFile(dir / "ordner.tif"), PictureError::Unreadable);
  // The counter runs on through the program, so the difference is checked: one beep for the
  // missing file and one for the directory.
  EXPECT_EQ(TestEnvironment::beeps(), beeps + 2);
  EXPECT_EQ(picture.width(), 6);
}

}  // namespace
}  // namespace plat
