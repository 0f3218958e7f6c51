// Line conversion per device, the font codes of the Windows text device and
// the playback of queue lines.
#include "output/lineconv.h"

#include <gtest/gtest.h>

namespace output {
namespace {

using namespace std::string_literals;

// Control string n is "<n>" counted from one, so the entry at index 8 prints as "<9>" and an
// expected string shows which entry was sent.
PrinterSlot TestSlot() {
  PrinterSlot s;
  s.specialChars = {'A', 'O', 'U', 'a', 'o', 'u', 's'};
  for (int i = 0; i < 10; ++i) s.controlStrings[i] = "<" + std::to_string(i + 1) + ">";
  return s;
}

// One line goes through each kind of device. \xCC becomes a blank plus the switch-on code and \xCD
// the switch-off code plus a blank; where a device has no such code only the blank remains, so
// columns stay aligned. The s suffix keeps the zero bytes that are part of the codes.
TEST(LineConvTest, MarkersAndSpecialCharactersPerDevice) {
  const PrinterSlot slot = TestSlot();
  // Bold word, Ä, a blank mark and a graphic object.
  const std::string line =
      "x\xCC"
      "fett\xCD"
      "\x8E\xAE\xE7"
      "\xFF\x01\x02\xFE"s;
  struct Case {
    int device;
    bool direct;
    std::string expected;
  } cases[] = {
      {1, true, "x <9>fett<10> A  \xFF\x01\x02\xFE"s},
      {1, false,
       "x \x03\x05\x00"
       "fett\x03\x05\x01 \xC4  \xFF\x01\x02\xFE"s},
      {kDeviceFile, true, "x fett A \xE7\xFF\x01\x02\xFE"s},
      {kDeviceScreen, true, "x fett \x8E \xE7\xFF\x01\x02\xFE"s},
      {kDeviceQueue, true,
       "x \x00\x09"
       "fett\x00\x0A \x8E \xE7\xFF\x01 \xFE"s},
      {kDevicePreview, false, "x fett \x8E \xE7\xFF\x01\x02\xFE"s},
      {0, true, line},
  };
  for (const Case& c : cases) {
    ConversionTarget t{c.device, c.direct, &slot};
    EXPECT_EQ(ConvertLineForDevice(line, t), c.expected) << "device " << c.device << " direct " << c.direct;
  }
}

// A text byte equal to the lead byte of a code in the output becomes a blank, otherwise the reader
// would swallow the bytes after it as parameters. Windows text is tried with \x01 and \x03, the
// queue with \x00 and \x02.
TEST(LineConvTest, TextBytesNeverReadAsCodes) {
  const PrinterSlot slot = TestSlot();
  EXPECT_EQ(ConvertLineForDevice("a\x01"
                                 "b\x03"
                                 "c",
                                 {1, false, &slot}),
            "a b c");
  EXPECT_EQ(ConvertLineForDevice("a\x00"
                                 "b\x02"
                                 "c"s,
                                 {kDeviceQueue, true, &slot}),
            "a b c");
}

TEST(LineConvTest, AGraphicWithoutItsEndIsABlank) {
  const PrinterSlot slot = TestSlot();
  EXPECT_EQ(ConvertLineForDevice("a\xFF"
                                 "b",
                                 {1, false, &slot}),
            "a b");
  // The first \xFF has its \xFE and stays whole; only the last one, left open, turns into a blank.
  EXPECT_EQ(ConvertLineForDevice("a\xFF\xFC\xFE\xFF", {1, false, &slot}), "a\xFF\xFC\xFE ");
}

TEST(LineConvTest, ControlStringsAreNeverCut) {
  PrinterSlot slot = TestSlot();
  slot.controlStrings[8] = std::string(80, 'E');
  std::string line;
  for (int i = 0; i < 100; ++i) line += "\xCC";
  // Each of the 100 markers gives one blank and the 80 bytes of control string 9: 100 * 81 = 8100.
  EXPECT_EQ(ConvertLineForDevice(line, {2, true, &slot}).size(), 8100u);
}

TEST(LineConvTest, FontCodesSplitTheTextAndIgnoreFontsOutsideTheSlot) {
  // The third byte of a code is 0 for on and 1 for off. \x01\x06\x00 and \x03\x00\x00 give no
  // piece of their own but still part b, c and d, and the code cut off at the end vanishes, which
  // leaves seven pieces.
  const auto pieces = SplitFontCodes(
      "a \x03\x04\x00wort\x03\x04\x01 b\x01\x06\x00"
      "c\x03\x00\x00"
      "d\x03\x02"s);
  ASSERT_EQ(pieces.size(), 7u);
  EXPECT_EQ(pieces[0].text, "a ");
  EXPECT_TRUE(pieces[1].isSwitch && !pieces[1].formFont && pieces[1].font == 4 && pieces[1].on);
  EXPECT_EQ(pieces[2].text, "wort");
  EXPECT_TRUE(pieces[3].isSwitch && !pieces[3].on);
  EXPECT_EQ(pieces[4].text, " b");
  EXPECT_EQ(pieces[5].text, "c");
  EXPECT_EQ(pieces[6].text, "d");
}

TEST(LineConvTest, QueueLinesBecomePrinterBytes) {
  const PrinterSlot slot = TestSlot();
  std::array<FormLayout, kFormLayouts> forms;
  // Reached by the queue code \x02\x03\x07\x01: form 3 and font 7 count from one, the last byte is
  // the index itself.
  forms[2].controlStrings[6][1] = "[3.7.1]";
  struct Case {
    std::string queued, printed;
  } cases[] = {
      {"\x8E"
       "b\x00\x09"
       "fett\x00\x0A x"s,
       "Ab<9>fett<10> x"},
      {"\x00\x0B"s, "\x0C"},
      {"a\x00\x0C"
       "b"s,
       "ab"},
      {"\x02\x03\x07\x01"
       "\x8E"s,
       "[3.7.1]A"},
      // Payload bytes are not special characters; a code cut by the end is dropped.
      {"\x02\x03\x07\x01\x00"s, "[3.7.1]"},
      {"a\x02\x03\x07"s, "a"},
      {"\x00\x01"
       "x"s,
       "<1>x"},
  };
  for (const Case& c : cases) {
    int form = 0;
    EXPECT_EQ(ConvertQueueLine(c.queued, slot, forms, &form), c.printed);
  }
}

// \x0A also occurs as a parameter inside codes, so splitting at a bare line feed would tear them
// apart. The last line counts even without a line end.
TEST(LineConvTest, QueueLinesSplitOnlyAtCarriageReturnLineFeed) {
  const std::string content = "eins\x00\x0A \r\n\x02\x0A\x01\x00\r\nzwei"s;
  const auto lines = SplitQueueLines(content);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "eins\x00\x0A "s);
  EXPECT_EQ(lines[1], "\x02\x0A\x01\x00"s);
  EXPECT_EQ(lines[2], "zwei");
}

}  // namespace
}  // namespace output
