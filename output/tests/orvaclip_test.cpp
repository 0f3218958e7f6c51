// The program's clipboard on the in-memory store: the private formats with
// their length, the buffer growing for a larger item, refused malformed
// items, and pasted text re-flowed into lines.
#include "output/orvaclip.h"

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/testsupport/harness.h"

namespace output {
namespace {

using Bytes = plat::Clipboard::Bytes;

uint32_t Format(const char* name) {
  return plat::Clipboard::registerFormat(name);
}

// Builds an item as it lies on the clipboard: four length bytes, lowest first, then the data. The
// length is passed apart from the bytes so that a test can make the two disagree; 300 becomes 2C
// 01 00 00.
Bytes Item(uint32_t length, const std::string& bytes) {
  Bytes item(4 + bytes.size());
  for (int b = 0; b < 4; ++b) item[b] = uint8_t(length >> (8 * b));
  std::copy(bytes.begin(), bytes.end(), item.begin() + 4);
  return item;
}

class ClipboardTest : public ::testing::Test {
 protected:
  // The store is shared by all tests in the process, so it is emptied before and after each one.
  ClipboardTest() { plat::Clipboard::clear(); }
  ~ClipboardTest() override { plat::Clipboard::clear(); }
  plat::ModalScript boxes{plat::ModalScript::OtherMessages::Answer};
};

TEST_F(ClipboardTest, PrivateItemsCarryTheirLengthAndAreCutAtTheCapacity) {
  TOrvaClipboard clip(20);
  // Positions count from one and the first four bytes hold the length, so data starts at 5. With a
  // capacity of 20 that leaves room for 16 bytes: 16 fit, 17 are refused.
  ASSERT_TRUE(clip.Write(5, "Zeile"));
  // The last argument decides whether the clipboard is cleared first; with false the new format
  // joins those already there.
  clip.PutData(5, kClipPrivate, true);
  EXPECT_EQ(plat::Clipboard::data(Format("KELVO-CLIP")), Item(5, "Zeile"));
  ASSERT_TRUE(clip.Write(5, std::string(16, 'm')));
  EXPECT_FALSE(clip.Write(5, std::string(17, 'm')));  // beyond the buffer
  // The 500 asked for are cut to the 16 data bytes the buffer can hold, and the stored length says
  // 16 too.
  clip.PutData(500, kClipMeasurement, false);
  EXPECT_EQ(plat::Clipboard::data(Format("KELVO-SOLVEK")), Item(16, std::string(16, 'm')));
  EXPECT_EQ(plat::Clipboard::data(Format("KELVO-CLIP")), Item(5, "Zeile"));  // not cleared

  // Text: cut at capacity - 1, and at its first zero.
  ASSERT_TRUE(clip.Write(1, std::string(20, 't')));
  clip.PutData(20, kClipText, false);
  EXPECT_EQ(plat::Clipboard::text(), std::string(19, 't'));
  // The explicit count keeps the zero and the bytes behind it, which a plain literal would lose.
  ASSERT_TRUE(clip.Write(1, std::string("ab\0cd", 5)));
  clip.PutData(5, kClipText, true);
  EXPECT_EQ(plat::Clipboard::text(), "ab");
  EXPECT_FALSE(plat::Clipboard::hasFormat(Format("KELVO-SOLVEK")));
}

TEST_F(ClipboardTest, GettingALargerItemGrowsTheBuffer) {
  const std::string bytes(300, 'x');
  plat::Clipboard::setData(Format("KELVO-CLIP"), Item(300, bytes));
  TOrvaClipboard clip(100);
  uint32_t length = 9;
  // A format that isn't there must also set the length to 0, hence the odd start value.
  EXPECT_FALSE(clip.GetData(kClipMeasurement, length));
  EXPECT_EQ(length, 0u);
  ASSERT_TRUE(clip.GetData(kClipPrivate, length));
  EXPECT_EQ(length, 300u);
  // 300 data bytes plus the four of the length.
  EXPECT_EQ(clip.Capacity(), 304u);
  EXPECT_EQ(clip.Read(5, 300), bytes);
  EXPECT_EQ(clip.Read(1, 4), std::string("\x2C\x01\0\0", 4));
}

TEST_F(ClipboardTest, AnItemWhoseLengthDoesNotFitItsBytesIsRefused) {
  // Three bytes can't hold a length, 10 is more than the four bytes present, and 0xFFFFFFFF plus 4
  // would wrap to 3 in 32 bits and look small. The buffer must not grow for any of them.
  const Bytes items[] = {Bytes{1, 0, 0}, Item(10, "kurz"), Item(0xFFFFFFFFu, "x"), Bytes{}};
  for (const Bytes& item : items) {
    plat::Clipboard::setData(Format("KELVO-CLIP"), item);
    TOrvaClipboard clip(100);
    uint32_t length = 7;
    EXPECT_FALSE(clip.GetData(kClipPrivate, length)) << item.size();
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(clip.Capacity(), 100u);
  }
  // An item shorter than its bytes reads its length only.
  plat::Clipboard::setData(Format("KELVO-CLIP"), Item(2, "abcd"));
  TOrvaClipboard clip(100);
  uint32_t length = 0;
  EXPECT_TRUE(clip.GetData(kClipPrivate, length));
  EXPECT_EQ(length, 2u);
}

TEST_F(ClipboardTest, PastedTextIsReflowedIntoLines) {
  struct Case {
    const char* what;
    std::string text;
    // The width of the first line and that of all later ones, for text pasted behind something
    // already on the line.
    int first, other;
    std::vector<std::string> lines;
  } const cases[] = {
      {"double blanks", "Fliesen  legen   im Bad", 40, 40, {"Fliesen legen im Bad"}},
      {"three short lines", "eins\r\nzwei\r\ndrei vier", 20, 20, {"eins zwei drei vier"}},
      {"wrapped at 20",
       "Wandfliesen verlegen\r\nim Bad und in der K\xFC"
       "che",
       20,
       20,
       {"Wandfliesen verlegen", "im Bad und in der",
        "K\xFC"
        "che"}},
      {"LF only", "a\nb\n\nc\n", 20, 20, {"a b c"}},
      {"CR only", "a\rb", 20, 20, {"a b"}},
      {"first width", "eins zwei drei vier", 5, 10, {"eins", "zwei drei", "vier"}},
      {"controls at the ends", "\t x \x01", 20, 20, {"x"}},
  };
  for (const Case& c : cases) {
    plat::Clipboard::setText(c.text);
    TOrvaClipboard clip(100000);
    clip.CreateLineList();
    // A line may fill its width exactly: "Wandfliesen verlegen" has 20 characters. With widths 5
    // and 10, "eins zwei" (9) is too long for the first line, "zwei drei" (9) fits the second and
    // "vier" would make it 14.
    ASSERT_EQ(clip.GetTextLines(c.first, c.other), int(c.lines.size())) << c.what;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(clip.GetLine(int(i) + 1), c.lines[i]) << c.what;
    // Lines count from one; 0 and the number after the last give the error text instead of reading
    // outside the list.
    EXPECT_EQ(clip.GetLine(int(c.lines.size()) + 1), "Fehler ...") << c.what;
    EXPECT_EQ(clip.GetLine(0), "Fehler ...") << c.what;
    clip.FreeLineList();
  }
  plat::Clipboard::clear();
  TOrvaClipboard clip(100);
  // Without text, or with an empty one, the count is 0, even though no line list was created.
  EXPECT_EQ(clip.GetTextLines(20, 20), 0);
  plat::Clipboard::setText("");
  EXPECT_EQ(clip.GetTextLines(20, 20), 0);
}

TEST_F(ClipboardTest, FailuresNameTheirNumber) {
  TOrvaClipboard::Fail(3);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.lastMessage().text, "Fehler in der Zwischenablage (3)");
}

}  // namespace
}  // namespace output
