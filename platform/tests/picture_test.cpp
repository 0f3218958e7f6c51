// Pictures from files: JPEG through libjpeg (both ways), BMP, and damaged
// or foreign files that must fail as unreadable pictures do. And the canvas
// that draws on bitmaps.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/qtbridge.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

bool Near(Color a, Color b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

Image Gradient(int w, int h) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, Color::rgb(uint8_t(x * 4), uint8_t(y * 4), 128));
  return image;
}

class PictureTest : public ::testing::Test {
 protected:
  testkit::TempDir dir;
};

TEST_F(PictureTest, JpegRoundTripThroughLibjpeg) {
  Image original = Gradient(48, 32);
  ASSERT_TRUE(WriteJpegFile(dir / "bild.jpg", original, 95));
  Picture picture;
  ASSERT_EQ(picture.loadFromFile(dir / "bild.jpg"), PictureError::None);
  ASSERT_EQ(picture.width(), 48);
  ASSERT_EQ(picture.height(), 32);
  for (auto [x, y] : {std::pair{0, 0}, {20, 10}, {47, 31}})
    EXPECT_TRUE(Near(picture.image().pixel(x, y), original.pixel(x, y))) << x << "," << y;
  // The extension decides, whatever its case.
  ASSERT_TRUE(WriteJpegFile(dir / "BILD.JPEG", original));
  EXPECT_EQ(picture.loadFromFile(dir / "BILD.JPEG"), PictureError::None);
  EXPECT_FALSE(WriteJpegFile(dir / "fehlt/bild.jpg", original));
  EXPECT_FALSE(WriteJpegFile(dir / "leer.jpg", Image()));
}

// A CMYK JPEG as Adobe writes it (inverted), made with libjpeg in memory.
std::vector<unsigned char> CmykJpeg(int w, int h) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) row[size_t(x) * 4 + c] = uint8_t(x * 9 + y * 5 + c * 60 + (x * y) % 7);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// The four samples of every pixel as libjpeg decodes them.
std::vector<unsigned char> CmykSamples(const std::vector<unsigned char>& jpeg) {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&info);
  std::vector<unsigned char> samples(size_t(info.output_width) * info.output_height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {samples.data() + size_t(info.output_scanline) * info.output_width * 4};
    jpeg_read_scanlines(&info, rows, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return samples;
}

TEST(JpegReader, CmykColoursAreTheRoundedProductWithTheBlackChannel) {
  const int w = 24, h = 16;
  const std::vector<unsigned char> jpeg = CmykJpeg(w, h);
  const std::vector<unsigned char> samples = CmykSamples(jpeg);
  Image image;
  ASSERT_TRUE(ReadJpegMemory(jpeg.data(), jpeg.size(), image));
  ASSERT_EQ(image.width(), w);
  ASSERT_EQ(image.height(), h);
  int roundedUp = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* s = &samples[(size_t(y) * w + x) * 4];
      auto level = [&](int c) { return (s[c] * s[3] + 127) / 255; };
      const Color shown = image.pixel(x, y);
      ASSERT_EQ(shown.red(), level(0)) << x << "," << y;
      ASSERT_EQ(shown.green(), level(1)) << x << "," << y;
      ASSERT_EQ(shown.blue(), level(2)) << x << "," << y;
      roundedUp += level(0) != s[0] * s[3] / 255;
    }
  EXPECT_GT(roundedUp, 0) << "the picture has no pixel where rounding and truncation differ";
}

TEST_F(PictureTest, DamagedJpegFilesFailAndLeaveThePictureAlone) {
  ASSERT_TRUE(WriteJpegFile(dir / "gut.jpg", Gradient(64, 64)));
  const std::string good = testkit::ReadFileBytes(dir / "gut.jpg");
  std::string huge = good;
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = '\xFF';  // 65535 × 65535
  std::string noise = good.substr(0, 20);
  for (int i = 0; i < 400; ++i) noise += char(i * 73 % 251);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"only the header", good.substr(0, 2)},
      {"noise after the header", noise},
      {"huge dimensions", huge},
      {"empty", ""},
  };
  Picture picture;
  ASSERT_EQ(picture.loadFromFile(dir / "gut.jpg"), PictureError::None);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::WriteFileBytes(dir / "bad.jpg", c.bytes);
    EXPECT_EQ(picture.loadFromFile(dir / "bad.jpg"), PictureError::Unreadable);
    EXPECT_EQ(picture.width(), 64);
  }
  EXPECT_EQ(picture.loadFromFile(dir / "nicht-da.jpg"), PictureError::Unreadable);
}

// A 24-bit bitmap file of 2 × 2 pixels written by hand.
std::string SmallBmp() {
  std::string b = "BM";
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) b += char(v >> (8 * k));
  };
  auto u16 = [&](uint16_t v) {
    b += char(v);
    b += char(v >> 8);
  };
  u32(54 + 16);
  u32(0);
  u32(54);
  u32(40);
  u32(2);
  u32(2);
  u16(1);
  u16(24);
  u32(0);
  u32(16);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  // Rows bottom up, blue-green-red, padded to four bytes.
  b += std::string(
      "\x00\x00\xFF"
      "\x00\xFF\x00"
      "\x00\x00",
      8);  // bottom: red, green
  b += std::string(
      "\xFF\x00\x00"
      "\xFF\xFF\xFF"
      "\x00\x00",
      8);  // top: blue, white
  return b;
}

TEST_F(PictureTest, BitmapsLoadAndForeignFormatsDoNot) {
  testkit::WriteFileBytes(dir / "bild.bmp", SmallBmp());
  Picture picture;
  ASSERT_EQ(picture.loadFromFile(dir / "bild.bmp"), PictureError::None);
  EXPECT_EQ(picture.image().pixel(0, 0), clBlue);
  EXPECT_EQ(picture.image().pixel(1, 0), clWhite);
  EXPECT_EQ(picture.image().pixel(0, 1), clRed);
  EXPECT_EQ(picture.image().pixel(1, 1), Color::rgb(0, 255, 0));

  std::string huge = SmallBmp();
  huge[18] = huge[19] = huge[20] = '\xFF';  // width 16 million
  huge[22] = huge[23] = huge[24] = '\xFF';
  testkit::WriteFileBytes(dir / "riesig.bmp", huge);
  EXPECT_EQ(picture.loadFromFile(dir / "riesig.bmp"), PictureError::Unreadable);
  testkit::WriteFileBytes(dir / "kurz.bmp", SmallBmp().substr(0, 30));
  EXPECT_EQ(picture.loadFromFile(dir / "kurz.bmp"), PictureError::Unreadable);
  testkit::WriteFileBytes(dir / "bild.wmf", std::string("\xD7\xCD\xC6\x9A", 4) + std::string(60, '\0'));
  EXPECT_EQ(picture.loadFromFile(dir / "bild.wmf"), PictureError::UnsupportedFormat);
  EXPECT_EQ(picture.width(), 2);
}

// A GIF saved under a BMP name has always been shown: Qt's BMP reader does
// not take it, the image-format plugins do.
TEST_F(PictureTest, AGifUnderABitmapNameStillLoads) {
  const std::string redDot(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
      35);
  testkit::WriteFileBytes(dir / "punkt.bmp", redDot);
  Picture picture;
  ASSERT_EQ(picture.loadFromFile(dir / "punkt.bmp"), PictureError::None);
  EXPECT_EQ(picture.image().pixel(0, 0), clRed);
  Image read;
  ASSERT_TRUE(ReadBmpMemory(reinterpret_cast<const unsigned char*>(redDot.data()), redDot.size(), read));
  EXPECT_EQ(read.pixel(0, 0), clRed);
}

// Plain 24-bit bitmaps (the symbol bar's) are read without Qt's reader; they
// come out as that reader makes them, in every row order and padding, and
// every other kind of bitmap still goes to it.
TEST(BitmapMemory, PlainBitmapsReadAsQtReadsThem) {
  const auto bmpOf = [](const QImage& image, const char* format = "BMP") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  };
  const auto readBack = [](const QByteArray& bytes, Image& out) {
    return ReadBmpMemory(reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()), out);
  };
  for (const int width : {1, 2, 3, 5, 16}) {
    QImage original(width, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) original.setPixel(x, y, qRgb(40 * x + 1, 70 * y + 2, 3 + x + y));
    QByteArray bottomUp = bmpOf(original);
    ASSERT_EQ(static_cast<unsigned char>(bottomUp[28]), 24) << "Qt writes 24-bit bitmaps";
    bottomUp[38] = 0x13;  // 4883 dots per metre, both ways
    bottomUp[42] = 0x13;
    const QImage byQt = QImage::fromData(bottomUp, "BMP");
    Image read;
    ASSERT_TRUE(readBack(bottomUp, read)) << width;
    EXPECT_EQ(QImageOf(read), byQt.convertToFormat(QImage::Format_RGB32)) << width;
    EXPECT_EQ(QImageOf(read).dotsPerMeterX(), byQt.dotsPerMeterX());
    EXPECT_EQ(QImageOf(read).dotsPerMeterY(), byQt.dotsPerMeterY());

    // The same rows stored top first under a negative height.
    QByteArray topDown = bottomUp;
    const int rowBytes = (width * 3 + 3) / 4 * 4, pixels = 54;
    for (int row = 0; row < 3; ++row)
      topDown.replace(pixels + row * rowBytes, rowBytes,
                      bottomUp.mid(pixels + (2 - row) * rowBytes, rowBytes));
    topDown[22] = '\xFD';  // height -3
    topDown[23] = topDown[24] = topDown[25] = '\xFF';
    ASSERT_TRUE(readBack(topDown, read));
    EXPECT_EQ(QImageOf(read), QImage::fromData(topDown, "BMP").convertToFormat(QImage::Format_RGB32));

    // Cut short, it reads as Qt's reader reads it.
    const QByteArray cut = bottomUp.left(bottomUp.size() - 1);
    const QImage cutByQt = QImage::fromData(cut, "BMP");
    EXPECT_EQ(readBack(cut, read), !cutByQt.isNull());
  }
  QImage paletted(4, 2, QImage::Format_Indexed8);
  paletted.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
  paletted.fill(1);
  Image read;
  ASSERT_TRUE(readBack(bmpOf(paletted), read));
  EXPECT_EQ(read.pixel(3, 1), clBlue);
}

TEST(CanvasTest, DrawsWithBrushAndPenOnABitmap) {
  Image image(20, 10, clWhite);
  {
    Canvas c(image);
    c.brush().color = clRed;
    c.fillRect(Rect{2, 2, 6, 5});
    c.pen().color = clBlue;
    c.moveTo(0, 8);
    c.lineTo(10, 8);  // the end point is left out
    c.invertRect(Rect{15, 0, 20, 2});
  }
  EXPECT_EQ(image.pixel(2, 2), clRed);
  EXPECT_EQ(image.pixel(5, 4), clRed);
  EXPECT_EQ(image.pixel(6, 4), clWhite);
  EXPECT_EQ(image.pixel(0, 8), clBlue);
  EXPECT_EQ(image.pixel(9, 8), clBlue);
  EXPECT_EQ(image.pixel(10, 8), clWhite);
  EXPECT_EQ(image.pixel(16, 1), clBlack);
  EXPECT_EQ(image.pixel(-1, 0), clBlack);  // outside: black, no fault
}

// An XOR pen mixes its colour into every pixel bit by bit, so a second
// stroke along the same path puts back what was there: straight and slanted
// lines, wide pens and dashed ones, on any background.
TEST(CanvasTest, XorPenDrawnTwiceRestoresThePixels) {
  const Image original = Gradient(40, 30);
  Image image = original;
  const auto stroke = [&](Canvas& c) {
    c.pen().mode = PenMode::Xor;
    c.pen().color = Color::rgb(0x5A, 0xC3, 0x0F);
    c.moveTo(1, 3);
    c.lineTo(35, 3);
    c.lineTo(35, 25);
    c.moveTo(0, 0);
    c.lineTo(39, 29);
    c.pen().width = 3;
    c.moveTo(5, 20);
    c.lineTo(30, 10);
    c.pen().width = 1;
    c.pen().style = PenStyle::Dash;
    c.moveTo(2, 27);
    c.lineTo(38, 27);
  };
  {
    Canvas c(image);
    stroke(c);
  }
  // The first stroke is an exact XOR of the pen's colour, the corner of the
  // polyline drawn once.
  const auto xored = [&](int x, int y) {
    const Color c = original.pixel(x, y);
    return Color::rgb(c.red() ^ 0x5A, c.green() ^ 0xC3, c.blue() ^ 0x0F);
  };
  EXPECT_EQ(image.pixel(10, 3), xored(10, 3));
  EXPECT_EQ(image.pixel(35, 3), xored(35, 3));
  {
    Canvas c(image);
    stroke(c);
  }
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(image.pixel(x, y), original.pixel(x, y)) << x << "," << y;
}

TEST(CanvasTest, TextIsDrawnInTheFontColourOnTheBrush) {
  Image image(60, 30, clWhite);
  Canvas c(image);
  c.setFont(Font("Courier New", -16));
  c.font().setColor(clBlack);
  c.brush().color = clYellow;
  c.textOut(2, 2, "WWW");
  EXPECT_EQ(image.pixel(2 + c.textWidth("WWW") - 1, 2 + c.textHeight("W") - 1), clYellow);
  EXPECT_EQ(image.pixel(2 + c.textWidth("WWW") + 1, 3), clWhite);
  bool ink = false;
  for (int x = 2; x < 2 + c.textWidth("WWW"); ++x)
    for (int y = 2; y < 2 + c.textHeight("W"); ++y) ink = ink || image.pixel(x, y) == clBlack;
  EXPECT_TRUE(ink);
  EXPECT_TRUE(Font("Courier New", -16).isFixedPitch());
  EXPECT_TRUE(Font("FIXEDSYS", -16).isFixedPitch());
  EXPECT_FALSE(Font("Arial", -16).isFixedPitch());
}

// A run on the character grid puts each character in its cell exactly as
// the character drawn alone in that cell: fixed-pitch fonts, cells as wide
// as the font's characters and wider, letters the code page adds.
TEST(CanvasTest, FixedRunPutsEveryCharacterInItsCell) {
  struct Case {
    const char* font;
    const char* text;
    int widen;
  };
  for (const Case& t : {Case{"Courier New", "Summe 1884,30", 0},
                        Case{"Courier New",
                             "Gr\xF6\xDF"
                             "e \x80 5",
                             3},
                        Case{"FIXEDSYS", "Pos Menge Text", 0}, Case{"FIXEDSYS", "\xC4rger \xFC", 2}}) {
    SCOPED_TRACE(std::string(t.font) + " " + t.text);
    const auto draw = [&](bool asRun) {
      Image image(240, 30, clWhite);
      Canvas c(image);
      c.setFont(Font(t.font, -16));
      c.font().setColor(clBlue);
      c.brush().color = clYellow;
      const int advance = c.textWidth("M") + t.widen;
      const std::string text = t.text;
      if (asRun) c.textOutFixed(2, 3, text, advance);
      for (size_t k = 0; !asRun && k < text.size(); ++k)
        c.textOutFixed(2 + static_cast<int>(k) * advance, 3, text.substr(k, 1), advance);
      return image;
    };
    const Image run = draw(true), cells = draw(false);
    bool ink = false;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 240; ++x) {
        ASSERT_EQ(run.pixel(x, y), cells.pixel(x, y)) << x << "," << y;
        ink = ink || run.pixel(x, y) == clBlue;
      }
    EXPECT_TRUE(ink);
  }
}

}  // namespace
}  // namespace plat
