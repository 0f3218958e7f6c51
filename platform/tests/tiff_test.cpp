// The TIFF reader on files an independent writer (libtiff) makes, and on
// damaged and hostile files made by hand.
#include "platform/tiff.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/tempdir.h"
#include "platform/tiffbmp.h"

namespace plat {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::string bytes = testkit::ReadFileBytes(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// What a test asks libtiff to write.
struct TiffSpec {
  uint32_t width = 6, height = 5;
  uint16_t samples = 1, bits = 8;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t predictor = 1;
  uint32_t rowsPerStrip = 2;
  bool bigEndian = false;
  bool tiled = false;
  bool planarSeparate = false;
  std::vector<uint16_t> colorMap;  // 3 × 256 for palettes
  int pages = 1;
};

// Pixel bytes of a test pattern: every byte differs along the row and down the rows.
std::vector<uint8_t> Pattern(const TiffSpec& s) {
  const size_t rowBytes = (size_t(s.width) * s.samples * s.bits + 7) / 8;
  std::vector<uint8_t> data(rowBytes * s.height);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + i / rowBytes * 11);
  return data;
}

void WriteTiff(const std::string& path, const TiffSpec& s, const std::vector<uint8_t>& data) {
  TIFF* t = TIFFOpen(path.c_str(), s.bigEndian ? "wb" : "wl");
  ASSERT_NE(t, nullptr);
  const size_t rowBytes = (size_t(s.width) * s.samples * s.bits + 7) / 8;
  for (int page = 0; page < s.pages; ++page) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planarSeparate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (s.samples == 4) {
      uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (s.compression == COMPRESSION_LZW && s.predictor == 2) TIFFSetField(t, TIFFTAG_PREDICTOR, 2);
    if (!s.colorMap.empty())
      TIFFSetField(t, TIFFTAG_COLORMAP, s.colorMap.data(), s.colorMap.data() + 256, s.colorMap.data() + 512);
    if (s.pages > 1) {
      TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(t, TIFFTAG_PAGENUMBER, page, s.pages);
    }
    if (s.tiled) {
      TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
      TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
      std::vector<uint8_t> tile(16 * 16 * s.samples, 0x55);
      ASSERT_GE(TIFFWriteTile(t, tile.data(), 0, 0, 0, 0), 0);
    } else if (s.planarSeparate) {
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.height);
      std::vector<uint8_t> plane(size_t(s.width) * s.height, 0x33);
      for (uint16_t p = 0; p < s.samples; ++p)
        ASSERT_GE(TIFFWriteEncodedStrip(t, p, plane.data(), tmsize_t(plane.size())), 0);
    } else {
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
      std::vector<uint8_t> row(rowBytes);
      for (uint32_t y = 0; y < s.height; ++y) {
        std::memcpy(row.data(), data.data() + y * rowBytes, rowBytes);  // libtiff may change the buffer
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
      }
    }
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
}

class TiffTest : public ::testing::Test {
 protected:
  TiffDib Decode(const TiffSpec& spec, const std::vector<uint8_t>& data) {
    WriteTiff(dir / "bild.tif", spec, data);
    return DecodeTiff(ReadAll(dir / "bild.tif"));
  }
  testkit::TempDir dir;
};

uint32_t Grey(uint8_t v) {
  return uint32_t(v) << 16 | v << 8 | v;
}

TEST_F(TiffTest, EightBitGreyFollowsThePhotometricInterpretation) {
  TiffSpec spec;
  spec.width = 2;
  spec.height = 1;
  std::vector<uint8_t> data{0, 255};
  TiffDib dib = Decode(spec, data);
  ASSERT_TRUE(dib.complete());
  EXPECT_EQ(dib.PixelRgb(0, 0), 0x000000u);
  EXPECT_EQ(dib.PixelRgb(1, 0), 0xFFFFFFu);
  spec.photometric = PHOTOMETRIC_MINISWHITE;
  dib = Decode(spec, data);
  EXPECT_EQ(dib.PixelRgb(0, 0), 0xFFFFFFu);
  EXPECT_EQ(dib.PixelRgb(1, 0), 0x000000u);
}

TEST_F(TiffTest, TrueColourImagesKeepTheColoursOfTheFile) {
  for (uint16_t samples : {3, 4}) {
    for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
      SCOPED_TRACE(::testing::Message() << samples << " samples, compression " << compression);
      TiffSpec spec;
      spec.samples = samples;
      spec.photometric = PHOTOMETRIC_RGB;
      spec.compression = compression;
      spec.width = 7;
      spec.height = 9;
      spec.rowsPerStrip = 4;  // three strips, the last one short
      std::vector<uint8_t> data = Pattern(spec);
      TiffDib dib = Decode(spec, data);
      ASSERT_TRUE(dib.complete());
      for (uint32_t y = 0; y < spec.height; ++y)
        for (uint32_t x = 0; x < spec.width; ++x) {
          const uint8_t* p = data.data() + (y * spec.width + x) * samples;
          ASSERT_EQ(dib.PixelRgb(x, y), uint32_t(p[0]) << 16 | p[1] << 8 | p[2]) << x << "," << y;
        }
    }
  }
}

TEST_F(TiffTest, LzwWithPredictorDecodesToTheSamePixelsAsWithout) {
  // Large and varied enough for every code width and table reset.
  TiffSpec spec;
  spec.samples = 3;
  spec.photometric = PHOTOMETRIC_RGB;
  spec.compression = COMPRESSION_LZW;
  spec.width = 211;
  spec.height = 157;
  spec.rowsPerStrip = 64;
  std::vector<uint8_t> data(size_t(spec.width) * spec.height * 3);
  uint32_t seed = 12345;
  for (size_t i = 0; i < data.size(); ++i) {
    seed = seed * 1103515245 + 12345;
    data[i] = uint8_t((i / 3 % 211) + (seed >> 28));
  }
  TiffDib plain = Decode(spec, data);
  spec.predictor = 2;
  TiffDib predicted = Decode(spec, data);
  ASSERT_TRUE(plain.complete());
  ASSERT_TRUE(predicted.complete());
  EXPECT_EQ(plain.bits, predicted.bits);
  EXPECT_EQ(predicted.PixelRgb(10, 20), uint32_t(data[(20 * 211 + 10) * 3]) << 16 |
                                            data[(20 * 211 + 10) * 3 + 1] << 8 |
                                            data[(20 * 211 + 10) * 3 + 2]);
  spec.samples = 1;
  spec.photometric = PHOTOMETRIC_MINISBLACK;
  data.resize(size_t(spec.width) * spec.height);
  TiffDib grey = Decode(spec, data);
  ASSERT_TRUE(grey.complete());
  EXPECT_EQ(grey.PixelRgb(100, 100), Grey(data[100 * 211 + 100]));
}

TEST_F(TiffTest, BilevelGreyAndPaletteImagesUseTheirColourTables) {
  TiffSpec bilevel;
  bilevel.bits = 1;
  bilevel.width = 10;
  bilevel.height = 1;
  std::vector<uint8_t> bits{0b10100000, 0b01000000};
  TiffDib dib = Decode(bilevel, bits);
  ASSERT_TRUE(dib.complete());
  EXPECT_EQ(dib.PixelRgb(0, 0), 0xFFFFFFu);
  EXPECT_EQ(dib.PixelRgb(1, 0), 0x000000u);
  EXPECT_EQ(dib.PixelRgb(9, 0), 0xFFFFFFu);
  bilevel.photometric = PHOTOMETRIC_MINISWHITE;
  EXPECT_EQ(Decode(bilevel, bits).PixelRgb(0, 0), 0x000000u);

  TiffSpec grey4;
  grey4.bits = 4;
  grey4.width = 3;
  grey4.height = 1;
  dib = Decode(grey4, {0x0F, 0x70});
  EXPECT_EQ(dib.PixelRgb(0, 0), Grey(15));  // entry i is (i + 1) × 16 − 1
  EXPECT_EQ(dib.PixelRgb(1, 0), Grey(255));
  EXPECT_EQ(dib.PixelRgb(2, 0), Grey(127));

  TiffSpec palette;
  palette.photometric = PHOTOMETRIC_PALETTE;
  palette.width = 3;
  palette.height = 1;
  palette.colorMap.assign(3 * 256, 0);
  palette.colorMap[1] = 0xFFFF;        // entry 1 red
  palette.colorMap[256 + 2] = 0x8080;  // entry 2 half green
  palette.colorMap[512 + 2] = 0x4040;  // and a quarter blue
  dib = Decode(palette, {0, 1, 2});
  ASSERT_TRUE(dib.complete());
  EXPECT_EQ(dib.PixelRgb(0, 0), 0x000000u);
  EXPECT_EQ(dib.PixelRgb(1, 0), 0xFF0000u);
  EXPECT_EQ(dib.PixelRgb(2, 0), 0x008040u);
}

TEST_F(TiffTest, OnlyTheFirstImageOfAFileIsRead) {
  TiffSpec spec;
  spec.samples = 3;
  spec.photometric = PHOTOMETRIC_RGB;
  std::vector<uint8_t> data = Pattern(spec);
  TiffDib single = Decode(spec, data);
  spec.pages = 3;
  TiffDib multi = Decode(spec, data);
  ASSERT_TRUE(multi.complete());
  EXPECT_EQ(single.bits, multi.bits);
}

TEST_F(TiffTest, LayoutsTheReaderDoesNotReadFail) {
  struct Case {
    const char* what;
    TiffSpec spec;
  };
  std::vector<Case> cases;
  {
    TiffSpec s;
    s.compression = COMPRESSION_CCITTFAX4;
    s.bits = 1;
    s.width = 16;
    s.height = 4;
    cases.push_back({"fax group 4", s});
  }
  {
    TiffSpec s;
    s.bigEndian = true;
    cases.push_back({"big-endian", s});
  }
  {
    TiffSpec s;
    s.tiled = true;
    s.width = s.height = 16;
    cases.push_back({"tiled", s});
  }
  {
    TiffSpec s;
    s.samples = 3;
    s.photometric = PHOTOMETRIC_RGB;
    s.planarSeparate = true;
    cases.push_back({"planar configuration 2", s});
  }
  {
    TiffSpec s;
    s.bits = 16;
    cases.push_back({"16 bits per sample", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> data = Pattern(c.spec);
    EXPECT_FALSE(Decode(c.spec, data).complete());
  }
}

// ---- hostile files made by hand ----

// A little-endian file: header, one directory, pixel bytes.
class HandMadeTiff {
 public:
  HandMadeTiff(uint32_t width, uint32_t height, std::vector<uint8_t> pixels) : pixels_(std::move(pixels)) {
    entries_ = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8},
        {259, 3, 1, 1},     {262, 3, 1, 1},      {273, 4, 1, 0},  // the offset is filled in by bytes()
        {277, 3, 1, 1},     {278, 4, 1, height}, {279, 4, 1, uint32_t(pixels_.size())}};
  }
  void set(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    for (auto& e : entries_)
      if (e.tag == tag) {
        e = {tag, type, count, value};
        return;
      }
    entries_.push_back({tag, type, count, value});
  }
  bool pointPixelsAtData = true;
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out{'I', 'I', 42, 0, 8, 0, 0, 0};
    const uint32_t dataAt = 8 + 2 + uint32_t(entries_.size()) * 12 + 4;
    put16(out, uint16_t(entries_.size()));
    for (Entry e : entries_) {
      if (e.tag == 273 && pointPixelsAtData && e.count == 1) e.value = dataAt;
      put16(out, e.tag);
      put16(out, e.type);
      put32(out, e.count);
      put32(out, e.value);
    }
    put32(out, 0);
    out.insert(out.end(), pixels_.begin(), pixels_.end());
    return out;
  }

 private:
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  static void put16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
  }
  static void put32(std::vector<uint8_t>& o, uint32_t v) {
    for (int k = 0; k < 4; ++k) o.push_back(uint8_t(v >> (8 * k)));
  }
  std::vector<Entry> entries_;
  std::vector<uint8_t> pixels_;
};

TEST(TiffHostileTest, DamagedFilesFailWithoutReadingOutsideThem) {
  const std::vector<uint8_t> pixels(12, 0x80);
  ASSERT_TRUE(DecodeTiff(HandMadeTiff(4, 3, pixels).bytes()).complete());

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto made = [&](const char* what, auto change) {
    HandMadeTiff t(4, 3, pixels);
    change(t);
    cases.push_back({what, t.bytes()});
  };
  made("strip offset past the end", [](HandMadeTiff& t) {
    t.pointPixelsAtData = false;
    t.set(273, 4, 1, 0x7FFFFFF0);
  });
  made("strip offsets array past the end", [](HandMadeTiff& t) { t.set(273, 4, 3, 0xFFFFFF00); });
  made("strip byte counts that do not match the strips", [](HandMadeTiff& t) {
    t.set(278, 4, 1, 1);
    t.set(279, 4, 2, 8);
  });
  made("huge dimensions", [](HandMadeTiff& t) {
    t.set(256, 4, 1, 1000000);
    t.set(257, 4, 1, 1000000);
  });
  made("width zero", [](HandMadeTiff& t) { t.set(256, 4, 1, 0); });
  made("a colour map outside the file", [](HandMadeTiff& t) {
    t.set(262, 3, 1, 3);
    t.set(320, 3, 768, 0x10000);
  });
  made("LZW data that is noise", [](HandMadeTiff& t) { t.set(259, 3, 1, 5); });
  made("more rows per strip than data", [](HandMadeTiff& t) { t.set(257, 4, 1, 50); });
  {
    std::vector<uint8_t> good = HandMadeTiff(4, 3, pixels).bytes();
    cases.push_back({"truncated in the pixels", std::vector<uint8_t>(good.begin(), good.end() - 5)});
    cases.push_back({"truncated in the directory", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
    std::vector<uint8_t> badDirectory = good;
    badDirectory[4] = 0xF0;  // the first directory beyond the end
    cases.push_back({"directory offset past the end", badDirectory});
    std::vector<uint8_t> manyEntries = good;
    manyEntries[8] = manyEntries[9] = 0xFF;  // 65535 entries announced
    cases.push_back({"entry count beyond the file", manyEntries});
    cases.push_back({"not a TIFF at all", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}});
    cases.push_back({"empty", {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TiffDib dib = DecodeTiff(c.bytes);
    EXPECT_FALSE(dib.complete());
    EXPECT_LE(dib.bits.size(), 16u * 1024 * 1024);
  }
}

TEST(TiffHostileTest, TheDecoderStopsWhereTheStripEnds) {
  // LZW codes: Clear, 'A', then a code far beyond the table: the strip ends.
  TLZW lzw;
  std::vector<uint8_t> out(16, 0);
  const std::vector<uint8_t> codes{0x80, 0x10, 0x7F, 0xE0};  // 256, 65, 511 (9 bits each)
  EXPECT_EQ(lzw.DecodeStrip(codes, out), 1u);
  EXPECT_EQ(out[0], 'A');
  // Output never passes the room it is given.
  std::vector<uint8_t> small(1, 0);
  EXPECT_LE(lzw.DecodeStrip(codes, small), 1u);
}

// ---- through the picture class ----

class TiffPictureTest : public TiffTest {};

TEST_F(TiffPictureTest, AReadablePictureLoadsAndAFailedOneSaysSo) {
  TiffSpec spec;
  spec.samples = 3;
  spec.photometric = PHOTOMETRIC_RGB;
  WriteTiff(dir / "gut.tif", spec, Pattern(spec));
  Picture picture;
  EXPECT_EQ(picture.loadFromFile(dir / "gut.tif"), PictureError::None);
  EXPECT_EQ(picture.width(), 6);
  EXPECT_EQ(picture.height(), 5);

  TiffSpec fax;
  fax.compression = COMPRESSION_CCITTFAX4;
  fax.bits = 1;
  fax.width = 16;
  WriteTiff(dir / "fax.tif", fax, Pattern(fax));
  {
    ModalScript script;
    script.onMessage({.caption = "Error", .text = "Picture reading failed!"}, ModalResult::Ok);
    EXPECT_EQ(picture.loadFromFile(dir / "fax.tif"), PictureError::Unreadable);
  }
  EXPECT_EQ(picture.width(), 6);  // the picture loaded before stays

  // A file that is not there beeps and shows nothing.
  const int beeps = TestEnvironment::beeps();
  EXPECT_EQ(picture.loadFromFile(dir / "nicht.tif"), PictureError::Unreadable);
  EXPECT_EQ(TestEnvironment::beeps(), beeps + 1);
}

}  // namespace
}  // namespace plat
