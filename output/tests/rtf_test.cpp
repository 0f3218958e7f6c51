/*
 * Checks the way of formatted text from RTF source to paper and back. ReadRtf turns the source
 * into blocks of paragraphs and table rows plus a list of pictures, and most checks compare its
 * plain text or the formats of single runs. WriteRtf goes the opposite way and is tested by
 * reading its result again. The rich edit tests load such sources from files, then draw them
 * through FormatRange into images and PDF pages. Damaged, oversized and deeply nested input has to
 * end in a usable result throughout. Two tiny sample pictures serve all picture tests.
 */
#include "output/rtf.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "output/olerich.h"
#include "platform/canvas.h"
#include "platform/io/testsupport/tempdir.h"

namespace output {
namespace {

using plat::testkit::TempDir;

// A 2 × 1 bitmap as a packed DIB (24 bits, red and blue), in hex.
const char* const kDibHex =
    "28000000020000000100000001001800000000000800000000000000000000000000000000000000"
    "0000ffff00000000";
// A 1 × 1 PNG (one green pixel).
const char* const kPngHex =
    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c636068600000"
    "0104008170f6c7a50000000049454e44ae426082";

// Wraps a fragment in a header with two fonts and a colour table. The empty entry before the first
// semicolon is colour 0, so \cf1 selects red. The fragment must keep its own braces balanced, or
// the closing one added here ends the wrong group.
std::string Body(const std::string& body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New "
         "Roman;}}{\\colortbl;\\red255\\green0\\blue0;}" +
         body + "}";
}

TEST(RtfReader, TextFormatsAndSkippedParts) {
  struct Case {
    std::string body;
    std::string text;
  } cases[] = {
      {"Gr\\'fc\\'dfe\\par", "Grüße\n"},
      {"\\u8364?5\\par", "€5\n"},
      {"\\uc2\\u8364??x\\par", "€x\n"},
      // The fallback ends with its group, and a control word is one of it.
      {"{\\b \\u8364}x\\par", "€x\n"},
      {"\\u8364\\par x\\par", "€\nx\n"},
      {"\\u8364\\'80x\\par", "€x\n"},
      {"\\uc2\\u8364\\b\\'80x\\par", "€x\n"},
      {"\\u8364{\\i x}\\par", "€x\n"},
      {"a\\{b\\}c\\\\d\\tab e\\par", "a{b}c\\d\te\n"},
      {"{\\header Kopf\\par}Text\\par{\\footer Fuss\\par}", "Text\n"},
      {"{\\*\\generator Writer;}{\\info{\\title T}}{\\*\\unknown x}Body\\par", "Body\n"},
      {"\\trowd\\cellx1000\\cellx2000 A\\cell B\\cell\\row", "A\tB\n"},
      {"ohne Ende", "ohne Ende\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadRtf(Body(c.body)).PlainText(), c.text) << c.body;

  const plat::RichText t =
      ReadRtf(Body("\\pard\\qc\\li720\\tx1440 {\\b\\f1\\fs28\\cf1 Fett}\\i kursiv\\par"));
  ASSERT_EQ(t.blocks.size(), 1u);
  const plat::RichParagraph& p = t.blocks[0].paragraph;
  EXPECT_EQ(p.format.align, plat::RichAlign::Center);
  EXPECT_EQ(p.format.leftIndent, 720);
  EXPECT_EQ(p.format.tabs, std::vector<int>{1440});
  // The braces limit bold, font, size and colour to the first run. The second starts from the
  // defaults again, hence Arial, and adds italics only.
  ASSERT_EQ(p.runs.size(), 2u);
  EXPECT_TRUE(p.runs[0].format.bold);
  EXPECT_EQ(p.runs[0].format.family, "Times New Roman");
  EXPECT_EQ(p.runs[0].format.halfPoints, 28);
  EXPECT_EQ(p.runs[0].format.color, plat::clRed);
  EXPECT_FALSE(p.runs[1].format.bold);
  EXPECT_TRUE(p.runs[1].format.italic);
  EXPECT_EQ(p.runs[1].format.family, "Arial");
}

TEST(RtfReader, PlainTextWithoutHeaderIsCodePage1252) {
  // The line end of two bytes becomes a single one, and the last line gets one although the input
  // has none.
  EXPECT_EQ(ReadRtf("Zeile \xE4\r\nzwei").PlainText(), "Zeile ä\nzwei\n");
}

TEST(RtfReader, TextInItsCodePage) {
  // Fonts: 0 western, 1 central European, 2 Cyrillic, 3 Greek, 4 Turkish,
  // 5 Baltic, 6 symbol, 7 without a character set, 8 code page over charset,
  // 9 Korean.
  const std::string fonts =
      "{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset238 Arial CE;}{\\f2\\fcharset204 Arial Cyr;}"
      "{\\f3\\fcharset161 Arial Greek;}{\\f4\\fcharset162 Arial Tur;}{\\f5\\fcharset186 Arial Baltic;}"
      "{\\f6\\ftech\\fcharset2 Symbol;}{\\f7 Courier;}{\\f8\\cpg1251\\fcharset0 Cyr2;}{\\f9\\fcharset129 "
      "Gulim;}}";
  // A font's own code page goes before its character set, and that before the code page of the
  // document. Under \ansicpg1251 the byte C0 is thus Cyrillic in font 7, which has no character
  // set, but À in font 0 with character set 0.
  struct Case {
    std::string header, body, text;
  } cases[] = {
      {"\\ansicpg1252", "\\f1 \\'9a\\'b9\\'e8", "šąč"},
      {"\\ansicpg1252", "\\f2 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2", "Привет"},
      {"\\ansicpg1252", "\\f3 \\'e1\\'e2\\'e3", "αβγ"},
      {"\\ansicpg1252", "\\f4 \\'f0\\'fe\\'dd", "ğşİ"},
      {"\\ansicpg1252", "\\f5 \\'e0\\'f8", "ąų"},
      {"\\ansicpg1252", "\\f6 p\\'b3 2 \\'b7", "π≥ 2 •"},
      {"\\ansicpg1252", "\\f8 \\'c0", "А"},
      // The document's code page holds for fonts without a character set.
      {"\\ansicpg1251", "\\f7 \\'c0\\'e1", "Аб"},
      {"\\ansicpg1251", "\\f0 \\'c0\\'e1", "Àá"},
      {"\\ansicpg1250", "\\f7 \\'8a", "Š"},
      {"\\pc", "\\f7 \\'84\\'e1", "äß"},
      {"\\mac", "\\f7 \\'8a", "ä"},
      // A byte the code page leaves undefined and an unknown code page read as 1252.
      {"\\ansicpg1252", "\\f3 \\'aa", "ª"},
      {"\\ansicpg99999", "\\f7 \\'e4", "ä"},
      // \uN needs no code page; its fallback is skipped, a byte pair too.
      {"\\ansicpg1251", "\\f7 \\u1041\\'c1", "Б"},
      {"\\ansicpg932", "\\f7\\uc2 \\u26085\\'93\\'fa.", "日."},
      // Double-byte code pages: a lead byte waits for its second byte; one
      // without a fitting second byte reads as 1252.
      {"\\ansicpg932", "\\f7 \\'93\\'fa\\'96\\'7b x\\'b1", "日本 xｱ"},
      {"\\ansicpg936", "\\f7 \\'d6\\'d0\\'ce\\'c4", "中文"},
      {"\\ansicpg1252", "\\f9 \\'c7\\'d1", "한"},
      {"\\ansicpg932", "\\f7 \\'93\\par", "“\n"},
      {"\\ansicpg932", "\\f7 \\'93{\\b x}", "“x"},
  };
  for (const auto& c : cases) {
    const std::string rtf = "{\\rtf1\\ansi" + c.header + "\\deff0" + fonts + c.body + "\\par}";
    EXPECT_EQ(ReadRtf(rtf).PlainText(), c.text + "\n") << c.header << " " << c.body;
  }
  // Font names stay readable, the symbol font's too.
  const plat::RichText t = ReadRtf("{\\rtf1\\ansi\\ansicpg1252\\deff0" + fonts + "\\f6 a\\par}");
  ASSERT_EQ(t.blocks.size(), 1u);
  EXPECT_EQ(t.blocks[0].paragraph.runs.at(0).format.family, "Symbol");
}

TEST(RtfReader, Pictures) {
  const std::string dib = std::string("{\\pict\\dibitmap0\\picwgoal600\\pichgoal300 ") + kDibHex + "}";
  const std::string png =
      std::string("{\\pict\\pngblip\\picw1\\pich1\\picscalex200\\picscaley200 ") + kPngHex + "}";
  plat::RichText t = ReadRtf(Body(dib + png + "\\par"));
  ASSERT_EQ(t.pictures.size(), 2u);
  EXPECT_EQ(t.pictures[0].image.width(), 2);
  EXPECT_EQ(t.pictures[0].image.pixel(0, 0), plat::clRed);
  EXPECT_EQ(t.pictures[0].widthTwips, 600);
  EXPECT_EQ(t.pictures[0].heightTwips, 300);
  EXPECT_EQ(t.pictures[1].image.width(), 1);
  // No target size is given, so it follows from the pixels: 1 pixel at 96 dpi is 1440 / 96 = 15
  // twips, and 200 percent makes it 30.
  EXPECT_EQ(t.pictures[1].widthTwips, 30);

  // The shape picture is taken, its fallback skipped.
  t = ReadRtf(Body("{\\*\\shppict" + png + "}{\\nonshppict" + dib + "}\\par"));
  ASSERT_EQ(t.pictures.size(), 1u);
  // The width tells the two apart: the PNG is one pixel wide, the bitmap in the skipped fallback
  // two.
  EXPECT_EQ(t.pictures[0].image.width(), 1);

  // An object prints as its result, else as an empty frame of its size.
  t = ReadRtf(Body("{\\object\\objemb\\objw1000\\objh500{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result " +
                   dib + "}}\\par"));
  ASSERT_EQ(t.pictures.size(), 1u);
  EXPECT_FALSE(t.pictures[0].image.empty());
  t = ReadRtf(Body("{\\object\\objw1000\\objh500{\\*\\objdata 0102}}\\par"));
  ASSERT_EQ(t.pictures.size(), 1u);
  EXPECT_TRUE(t.pictures[0].image.empty());
  EXPECT_EQ(t.pictures[0].widthTwips, 1000);

  // A metafile wrapping one bitmap shows the bitmap; other pictures a frame.
  std::string wmf(18, '\0');
  wmf[2] = 9;  // header of 9 words
  std::string dibBytes;
  for (size_t k = 0; k < std::strlen(kDibHex); k += 2)
    dibBytes += static_cast<char>(std::stoi(std::string(kDibHex + k, 2), nullptr, 16));
  std::string rec(28, '\0');
  // Metafile records state their size in 16-bit words. With the 48 bytes of the bitmap this gives
  // (28 + 48) / 2 = 38.
  const uint32_t words = static_cast<uint32_t>((28 + dibBytes.size()) / 2);
  std::memcpy(rec.data(), &words, 4);
  // The function number 0x0F43 is stored with its low byte first, directly behind the four bytes
  // of the size.
  rec[4] = 0x43;
  rec[5] = 0x0F;
  wmf += rec + dibBytes;
  EXPECT_EQ(MetafileBitmap(wmf), dibBytes);
  t = ReadRtf(Body("{\\pict\\wmetafile8\\picwgoal100\\pichgoal100\\bin" + std::to_string(wmf.size()) + " " +
                   wmf + "}{\\pict\\macpict 0011}\\par"));
  ASSERT_EQ(t.pictures.size(), 2u);
  EXPECT_EQ(t.pictures[0].image.width(), 2);
  EXPECT_TRUE(t.pictures[1].image.empty());
}

TEST(RtfReader, DamagedInputKeepsWhatWasRead) {
  EXPECT_EQ(ReadRtf("{\\rtf1 Anfang\\par {\\b fett").PlainText(), "Anfang\nfett\n");
  // The first closing brace ends the document; the others and the text behind them are ignored.
  EXPECT_EQ(ReadRtf("{\\rtf1 a}}}} b").PlainText(), "a\n");
  // An escape with only one hexadecimal digit at the end of the input is dropped.
  EXPECT_EQ(ReadRtf("{\\rtf1 Gr\\'fc\\'d").PlainText(), "Grü\n");
  // Groups nested 300 deep are beyond what the reader follows, so the text inside them is left
  // out.
  EXPECT_EQ(ReadRtf("{\\rtf1 " + std::string(300, '{') + "tief").PlainText(), "");
  // The byte count reaches far past the end of the input, yet the picture is still listed.
  EXPECT_EQ(ReadRtf("{\\rtf1 x{\\pict\\pngblip\\bin999999 abc").pictures.size(), 1u);
  // Target sizes are limited to 144000 twips, which is 100 inches at 1440 twips each.
  EXPECT_EQ(ReadRtf("{\\rtf1 {\\pict\\pngblip\\picwgoal99999999\\pichgoal-5 00}}").pictures[0].widthTwips,
            144000);
  // Every cut and random damage of a letterhead reads without a fault.
  const std::string sample = Body(std::string("\\trowd\\cellx3000 {\\pict\\pngblip ") + kPngHex +
                                  "}\\cell Firma \\'e4\\u8364?\\cell\\row Text\\par");
  for (size_t n = 0; n <= sample.size(); ++n) ReadRtf(sample.substr(0, n));
  // The fixed seed yields the same sequence of damage on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int k = 0; k < 300; ++k) {
    std::string s = sample;
    for (int j = 0; j < 5; ++j) s[rng() % s.size()] = static_cast<char>(rng());
    ReadRtf(s);
  }
}

TEST(RtfReader, BinaryDataIsSkippedAsItsByteCountWherever) {
  // The bytes counted by \bin are raw data, and braces among them close nothing. In the first case
  // four of the five braces are data and only the fifth ends the group. A negative count skips
  // nothing, and one beyond the end takes all that is left.
  struct Case {
    std::string rtf, text;
  } cases[] = {
      {"{\\rtf1 Vor{\\*\\objdata \\bin4 }}}}}Nach\\par}", "VorNach\n"},
      {"{\\rtf1{\\info{\\*\\blob \\bin3 {\\}}}Kopf\\par}", "Kopf\n"},
      {"{\\rtf1{\\fonttbl{\\f0{\\*\\panose \\bin2 }}}Arial;}}\\f0 Schrift\\par}", "Schrift\n"},
      {"{\\rtf1\\trowd\\cellx1000 {\\*\\objdata \\bin1 }}A\\cell B\\cell\\row}", "A\tB\n"},
      {"{\\rtf1 a{\\*\\objdata \\bin-5 }b}", "ab\n"},
      {"{\\rtf1 a{\\*\\objdata \\bin99 }}", "a\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadRtf(c.rtf).PlainText(), c.text) << c.rtf;
  const plat::RichText t = ReadRtf(cases[2].rtf);
  ASSERT_EQ(t.blocks.size(), 1u);
  // Two of the three braces inside the font entry are data, so the font name behind them still
  // belongs to its entry.
  EXPECT_EQ(t.blocks[0].paragraph.runs.at(0).format.family, "Arial");
}

TEST(RtfReader, CharactersBeyondSixteenBitsAreSurrogatePairs) {
  const struct {
    std::string body, text;
  } cases[] = {
      {"\\u-10179?\\u-8704?!", "\U0001F600!"},
      {"\\uc0\\u55357\\u56832", "\U0001F600"},
      {"\\u-10179?x", "\uFFFDx"},  // a high half alone
      {"\\u-8704?x", "\uFFFDx"},   // a low half alone
      {"\\u-10179?\\u-10179?\\u-8704?", "\uFFFD\U0001F600"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadRtf(Body(c.body + "\\par")).PlainText(), c.text + "\n") << c.body;
  const std::string rtf = WriteRtf({"L\u00e4cheln \U0001F600 \U0001F44D"}, "Arial", 20);
  EXPECT_NE(rtf.find("\\u-10179?\\u-8704?"), std::string::npos) << rtf;
  EXPECT_EQ(ReadRtf(rtf).PlainText(), "L\u00e4cheln \U0001F600 \U0001F44D\n");
}

TEST(RtfReader, LengthsAreClampedBeforeTheyBecomePixels) {
  const plat::RichText t = ReadRtf(
      Body("\\pard\\li2147483647\\ri-2147483647\\fi2147483647\\sb2147483647\\sa2147483647\\tx2147483647 "
           "Rand\\par\\trowd\\cellx2147483647 A\\cell\\row"));
  ASSERT_EQ(t.blocks.size(), 2u);
  const plat::RichParaFormat& f = t.blocks[0].paragraph.format;
  // 2147483647 is cut to 100 inches in either direction. Converted to pixels uncut, such a length
  // would overflow 32-bit arithmetic.
  EXPECT_EQ(f.leftIndent, 144000);
  EXPECT_EQ(f.rightIndent, -144000);
  EXPECT_EQ(f.firstIndent, 144000);
  EXPECT_EQ(f.spaceBefore, 144000);
  EXPECT_EQ(f.spaceAfter, 144000);
  EXPECT_EQ(f.tabs, std::vector<int>{144000});
  EXPECT_EQ(t.blocks[1].rows.at(0).cells.at(0).rightTwips, 144000);
  plat::Image page(800, 600);
  plat::Canvas canvas(page);
  // Even after clamping, the indent is 60000 pixels at 600 dpi, far outside the 800 wide area;
  // drawing still has to return.
  plat::DrawRichText(canvas, t, plat::Rect{0, 0, 800, 600}, 600);
}

TEST(RtfWriter, ExportReadsBackEqual) {
  const std::vector<std::string> paras{"Grüße {aus} C:\\Temp", "Preis: 10 €\tnetto", "Ω und ä"};
  const std::string rtf = WriteRtf(paras, "Arial", 20);
  EXPECT_NE(rtf.find("\\ansicpg1252"), std::string::npos);
  EXPECT_NE(rtf.find("Gr\\'fc\\'dfe \\{aus\\} C:\\\\Temp"), std::string::npos);
  // Omega has no place in code page 1252, so it is written as a number with a question mark as
  // fallback, while ü and ß fit into a two-digit escape.
  EXPECT_NE(rtf.find("\\u937?"), std::string::npos);
  EXPECT_EQ(ReadRtf(rtf).PlainText(), "Grüße {aus} C:\\Temp\nPreis: 10 €\tnetto\nΩ und ä\n");
}

TEST(RichEdit, CallbackAnswers) {
  TRichEditOleCallback cb;
  using C = TRichEditOleCallback;
  const uint32_t all = C::kEffectCopy | C::kEffectMove | C::kEffectLink;
  // The keys choose the effect: Control and Shift link, Control copies, Alt moves. The choice must
  // also be among the allowed effects; Control with only moving allowed gives none.
  EXPECT_EQ(cb.GetDragDropEffect(false, C::kKeyControl | C::kKeyShift, all), C::kEffectLink);
  EXPECT_EQ(cb.GetDragDropEffect(false, C::kKeyControl, all), C::kEffectCopy);
  EXPECT_EQ(cb.GetDragDropEffect(false, C::kKeyAlt, all), C::kEffectMove);
  EXPECT_EQ(cb.GetDragDropEffect(false, C::kKeyControl, C::kEffectMove), C::kEffectNone);
  EXPECT_TRUE(cb.QueryInsertObject() && cb.QueryAcceptData() && cb.DeleteObject());
  EXPECT_FALSE(cb.HasContextMenu());
  cb.GetNewStorage().push_back(1);
}

TEST(RichEdit, LetterheadPrintsIntoAPdf) {
  TempDir dir;
  const std::string letterhead = Body(
      std::string("\\trowd\\cellx4000\\cellx8000 {\\pict\\pngblip\\picwgoal1440\\pichgoal720 ") + kPngHex +
      "}\\cell\\qr {\\b Malerbetrieb M\\'fcller}\\par Hauptstra\\'dfe 1\\cell\\row\\pard Angebot Nr. "
      "4711\\par");
  plat::testkit::WriteFileBytes(dir / "kopf.rtf", letterhead);
  TOLERichEdit edit;
  ASSERT_TRUE(edit.LoadFromFile(dir / "kopf.rtf"));
  // A failed load leaves the earlier contents in place: the export further down still holds the
  // letterhead.
  EXPECT_FALSE(edit.LoadFromFile(dir / "fehlt.rtf"));
  edit.SetFontForAll("Arial", 11);
  {
    plat::PdfTarget pdf(dir / "kopf.pdf");
    const plat::Rect page = pdf.pageRect();
    const int h = edit.FormatRange(pdf.canvas(), plat::Rect{0, 0, page.right, page.bottom / 2}, pdf.dpi());
    EXPECT_GT(h, 0);
    ASSERT_TRUE(pdf.finish());
  }
  ASSERT_TRUE(edit.SaveToFile(dir / "export.rtf"));
  EXPECT_NE(ReadRtf(plat::testkit::ReadFileBytes(dir / "export.rtf")).PlainText().find("Malerbetrieb Müller"),
            std::string::npos);
  // Skipping leaves the test at this point, so the checks above count even where the tool is not
  // installed.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  const std::string cmd = "pdftotext " + (dir / "kopf.pdf") + " " + (dir / "kopf.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string text = plat::testkit::ReadFileBytes(dir / "kopf.txt");
  EXPECT_NE(text.find("Malerbetrieb Müller"), std::string::npos) << text;
  EXPECT_NE(text.find("Hauptstraße 1"), std::string::npos);
  EXPECT_NE(text.find("Angebot Nr. 4711"), std::string::npos);
}

// The peak resident size of the process so far, in bytes.
long long PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports this value in units of 1024 bytes. It is a high-water mark and does not fall
  // when memory is released.
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

TEST(RichEdit, AHundredInchPictureNeedsNoMoreThanAPageToPrint) {
  TempDir dir;
  TOLERichEdit edit;
  plat::testkit::WriteFileBytes(
      dir / "riesig.rtf",
      Body(std::string("Oben {\\pict\\pngblip\\picwgoal144000\\pichgoal144000 ") + kPngHex + "} unten\\par"));
  ASSERT_TRUE(edit.LoadFromFile(dir / "riesig.rtf"));
  // At this resolution the picture would measure 60000 pixels a side, or 14.4 GB in 32-bit pixels.
  // It therefore cannot be scaled up in full before printing.
  const int dpi = 600;
  const long long before = PeakResidentBytes();
  {
    plat::PdfTarget pdf(dir / "riesig.pdf");
    const plat::Rect page = pdf.pageRect();
    EXPECT_GT(edit.FormatRange(pdf.canvas(), page, dpi), 0);
    ASSERT_TRUE(pdf.finish());
  }
  // A page of 8.3 x 11.7 inches at 600 dpi in 32-bit pixels: 139 MB.
  const long long pageBytes = 83LL * 117 * dpi * dpi * 4 / 100;
  // The difference shows how far printing raised the highest use so far; it has to stay below one
  // page held as pixels.
  EXPECT_LT(PeakResidentBytes() - before, pageBytes);
  // A picture 100 inches wide and one high shows as wide as the page.
  plat::testkit::WriteFileBytes(
      dir / "streifen.rtf",
      Body(std::string("Oben {\\pict\\pngblip\\picwgoal144000\\pichgoal1440 ") + kPngHex + "} unten\\par"));
  ASSERT_TRUE(edit.LoadFromFile(dir / "streifen.rtf"));
  plat::Image screen(850, 1100);
  plat::Canvas canvas(screen);
  edit.FormatRange(canvas, plat::Rect{0, 0, 850, 1100}, 100);
  // Scaled into the area: a strip as wide as the page, below the first line.
  int strip = 0;
  while (strip < 1100 && screen.pixel(425, strip) != plat::Color::rgb(0, 128, 0)) ++strip;
  ASSERT_LT(strip, 1100);
  // Scaled from 100 inches to 8.5, the height of one inch shrinks to 0.085 inch, about 8 pixels.
  // Two rows below the top edge is therefore still inside the strip.
  EXPECT_EQ(screen.pixel(5, strip + 2), plat::Color::rgb(0, 128, 0));
  EXPECT_EQ(screen.pixel(845, strip + 2), plat::Color::rgb(0, 128, 0));
}

// A picture of 12.5 inches square after a line of text, in an area of 8.5 by
// 11 inches at 100 dpi: drawn below the line, scaled to the area's width.
TEST(RichEdit, APictureLargerThanItsAreaIsDrawnScaledIntoItWhereverItStands) {
  TempDir dir;
  TOLERichEdit edit;
  const std::string picture = std::string("{\\pict\\pngblip\\picwgoal18000\\pichgoal18000 ") + kPngHex + "}";
  const plat::Color green = plat::Color::rgb(0, 128, 0);
  // Both positions are tried, since the picture has to be fitted to the area as the first thing in
  // it as well as below other text.
  for (const bool afterText : {false, true}) {
    plat::testkit::WriteFileBytes(dir / "gross.rtf", Body((afterText ? "Eine Zeile\\par " : "") + picture));
    ASSERT_TRUE(edit.LoadFromFile(dir / "gross.rtf"));
    plat::Image screen(850, 1100);
    plat::Canvas canvas(screen);
    edit.FormatRange(canvas, plat::Rect{0, 0, 850, 1100}, 100);
    int top = 0;  // the picture's first row
    while (top < 1100 && screen.pixel(425, top) != green) ++top;
    ASSERT_LT(top, 100) << afterText;
    // Without text the picture starts within the first rows; with text it has to leave room for
    // the line.
    EXPECT_EQ(top > 5, afterText);
    // As wide as the area and as high, no more.
    EXPECT_EQ(screen.pixel(2, top + 5), green) << afterText;
    // The picture of 1250 pixels is scaled by 850 / 1250 = 0.68 to a square of 850. Row 845 is
    // thus just inside it, and row 870 below is outside.
    EXPECT_EQ(screen.pixel(847, top + 845), green) << afterText;
    EXPECT_NE(screen.pixel(425, top + 870), green) << afterText;
  }
  if (std::system("command -v pdfimages >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdfimages is not installed";
  {
    plat::PdfTarget pdf(dir / "gross.pdf");
    // The control still holds the last document of the loop, the one with a line of text before
    // the picture.
    edit.FormatRange(pdf.canvas(), pdf.pageRect(), pdf.dpi());
    ASSERT_TRUE(pdf.finish());
  }
  const std::string cmd = "pdfimages -list " + (dir / "gross.pdf") + " > " + (dir / "bilder.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The tool lists a picture with the type "image", so finding the word shows that one arrived in
  // the PDF.
  EXPECT_NE(plat::testkit::ReadFileBytes(dir / "bilder.txt").find("image"), std::string::npos);
}

}  // namespace
}  // namespace output
