/*
 * Exercises the entry field model without a window: a model gets a data type, a picture mask and
 * text or a value, and the resulting text, caret, error code or value read back is compared. The
 * fixture supplies German settings and a fixed current date, and its Field() helper sets type,
 * mask and length in the order they need. The EntryFieldModelSeams tests build bare models and set
 * the length themselves. Most tests carry one field through several steps, so each expected text
 * depends on the caret, selection and insert mode left by the steps before.
 */
#include "forms/entryfieldmodel.h"

#include <gtest/gtest.h>

#include "forms/widexcpt.h"

namespace forms {
namespace {

class EntryFieldModelTest : public ::testing::Test {
 protected:
  // Runs before each test, so each one starts with fresh German settings and with December 2026 as
  // the current date instead of the clock's.
  void SetUp() override {
    intl_ = TWidIntlSup(GermanIntlProfile());
    dateGlobals().currentYear = 2026;
    dateGlobals().currentMonth = 12;
  }
  // The type has to come first, because SetDataType replaces mask and length with its own defaults
  // ("999" and 3 for a byte). An empty mask keeps those defaults. The returned field points at the
  // fixture's intl_, so it must not outlive the fixture.
  EntryFieldModel Field(uint8_t type, const std::string& mask = {}) {
    EntryFieldModel f;
    f.Intl = &intl_;
    f.SetDataType(type);
    if (!mask.empty()) {
      f.SetPictureMask(mask);
      f.SetMaxLength(static_cast<uint16_t>(mask.size()));
    }
    return f;
  }
  // Sends one ccTypedChar command per character and drops the outcomes; a test that wants to see a
  // beep calls Perform itself.
  void Type(EntryFieldModel& f, const std::string& s) {
    for (char c : s) f.Perform(ccTypedChar, c);
  }
  TWidIntlSup intl_;
};

TEST_F(EntryFieldModelTest, NewFieldAndDataTypeDefaults) {
  EntryFieldModel f;
  EXPECT_EQ(f.DataType(), pftString);
  EXPECT_EQ(f.PictureMask(), "XXXXXXXXXXXXXXX");
  EXPECT_EQ(f.MaxLength(), 15);
  EXPECT_TRUE(f.AllEditable());
  f.SetDataType(pftByte);
  EXPECT_EQ(f.PictureMask(), "999");
  EXPECT_EQ(f.MaxLength(), 3);
  // 5 differs from the byte default of 3, so a second SetDataType that reset the field would show
  // in the next check.
  f.SetMaxLength(5);
  f.SetDataType(pftByte);  // the same type again changes nothing
  EXPECT_EQ(f.MaxLength(), 5);
  EXPECT_THROW(f.SetDataType(16), EWidException);
  auto d = Field(pftDate);
  // The slashes in the mask stand for the date separator of the settings: with the German ones the
  // text shows points, as in "24.12.2026".
  EXPECT_EQ(d.PictureMask(), "dd/mm/yyyy");
  auto t = Field(pftTime);
  EXPECT_EQ(t.PictureMask(), "hh:mm:ss");
}

TEST_F(EntryFieldModelTest, NumbersAreFormattedIntoTheMask) {
  // Numbers are set against the right end of a mask with a point and rounded to its decimals:
  // 0.0625 becomes 0.063, and 12.5 without decimals becomes 13, there set to the left. 12345.5
  // does not fit "###.#" and is shown in seven characters instead of being cut. The euro literal
  // is split because the digit 1 behind \x80 would be read as part of the hex escape.
  struct Case {
    uint8_t type;
    const char* mask;
    long double value;
    const char* text;
  } cases[] = {
      {pftReal, "#####.##", 12.5L, "   12.50"},
      {pftReal, "#####.##", -3.25L, "   -3.25"},
      {pftReal, "#####.##", 0, "    0.00"},
      {pftReal, "$$##,###.##", 1234.5L,
       "  \x80"
       "1,234.50"},
      {pftDouble, "##########", 12.5L, "13        "},
      {pftReal, "###.#", 12345.5L, "12345.5"},
      {pftExtended, "######.###", 0.0625L, "     0.063"},
  };
  for (const auto& c : cases) {
    auto f = Field(c.type, c.mask);
    f.SetFieldAsExtended(c.value);
    EXPECT_EQ(f.Text(), c.text) << c.mask << " " << static_cast<double>(c.value);
    // Whatever the formatter writes must pass the field's own check, also the text that is longer
    // than its mask.
    EXPECT_EQ(f.TypeCheck(false), 0) << c.mask;
  }
  // The field shows a number too long for its mask whole and reads it back.
  auto f = Field(pftReal, "###.#");
  f.SetFieldAsExtended(12345.5L);
  EXPECT_DOUBLE_EQ(f.GetFieldAsFloat(), 12345.5);
}

TEST_F(EntryFieldModelTest, IntegersByBase) {
  // K places hold hexadecimal digits and are filled with leading zeros: 4096 is 0x1000 and fills
  // the eight places as 00001000.
  auto hex = Field(pftLongInt, "KKKKKKKK");
  hex.SetText("000000FF");
  EXPECT_EQ(hex.GetFieldAsInteger(), 255);
  hex.SetFieldAsInteger(4096);
  EXPECT_EQ(hex.Text(), "00001000");
  auto w = Field(pftWord);
  // 70000 is a readable number above the word limit of 65535, so it is a range error; "12x" cannot
  // be read at all and is a type error.
  w.SetText("70000");
  EXPECT_EQ(w.TypeCheck(false), kErrRange);
  w.SetText("12x");
  EXPECT_EQ(w.TypeCheck(false), kErrType);
  EXPECT_EQ(w.GetFieldAsInteger(), 0);  // a text that does not parse reads as 0
  // An accessor has to fit the data type. On a word field the boolean getter and the float setter
  // throw instead of converting.
  EXPECT_THROW((void)w.GetFieldAsBoolean(), EInvalidDataType);
  EXPECT_THROW(w.SetFieldAsFloat(1), EInvalidDataType);
}

TEST_F(EntryFieldModelTest, EmptyValueFollowsTheRange) {
  auto w = Field(pftWord);
  // With 5 as the lower bound, a cleared field takes 5, since 0 would lie outside its own range.
  w.SetRangeLoText("5");
  w.ClearField();
  EXPECT_EQ(w.GetFieldAsInteger(), 5);
  // A bound is parsed as the field's type when it is set, so unreadable text throws here and not
  // at a later validation.
  EXPECT_THROW(w.SetRangeHiText("abc"), EInvalidRangeValue);
  auto c = Field(pftChar);
  EXPECT_EQ(c.EmptyValue(), FieldValue(' '));
}

TEST_F(EntryFieldModelTest, DatesAndTheirWindow) {
  auto d = Field(pftDate);
  d.SetText("24.12.202");  // shorter than the mask
  EXPECT_EQ(d.GetFieldAsDate(), BadDate);
  d.SetFieldAsDate(DMYToDate(24, 12, 2026, 0));
  EXPECT_EQ(d.Text(), "24.12.2026");
  EXPECT_EQ(d.GetFieldAsDate(), DMYToDate(24, 12, 2026, 0));
  auto two = Field(pftDate, "dd/mm/yy");
  // Two-digit years cover the hundred years from the epoch, here 1950 to 2049. 2060 would read
  // back as 1960, so the field stays empty; 2040 is shown as 40 and read back as 2040.
  two.SetEpoch(1950);
  two.SetFieldAsDate(DMYToDate(1, 1, 2060, 0));
  EXPECT_EQ(two.Text(), "  .  .  ");
  two.SetFieldAsDate(DMYToDate(1, 1, 2040, 0));
  EXPECT_EQ(two.Text(), "01.01.40");
  EXPECT_EQ(two.GetFieldAsDate(), DMYToDate(1, 1, 2040, 0));
  // RangeHi 0 accepts every valid date.
  d.SetRange(int64_t{0}, int64_t{0});
  d.SetText("01.01.3999");
  EXPECT_EQ(d.TypeCheck(false), 0);
  d.ClearField();
  d.SetInsertMode(false);
  // The digits skip the points, so eight keys fill ten places. Typing accepts 31 February, and
  // only TypeCheck finds that there is no such day.
  for (char c : std::string("31022026")) d.Perform(ccTypedChar, c);
  EXPECT_EQ(d.Text(), "31.02.2026");
  EXPECT_EQ(d.TypeCheck(false), kErrDate);
  d.SetRange(int64_t{DMYToDate(2, 1, 1900, 0)}, int64_t{DMYToDate(5, 6, 2079, 0)});
  // A real date one day above the upper bound, which gives the range error and not the date error
  // of the step before.
  d.SetText("06.06.2079");
  EXPECT_EQ(d.TypeCheck(false), kErrRange);
}

TEST_F(EntryFieldModelTest, StringsAndCodePages) {
  auto s = Field(pftString);
  // SetFieldText and GetFieldText work in code page 437, Text() in the Windows code page, so \x81
  // becomes \xFC and back. Text() is padded to the 15 places of the mask, while GetFieldText drops
  // the trailing blanks.
  s.SetFieldText("M\x81ller");  // code page 437 u-umlaut
  EXPECT_EQ(s.Text(), "M\xFCller         ");
  EXPECT_EQ(s.GetFieldText(), "M\x81ller");
  // An empty string is kept empty and is not padded to 15 blanks.
  s.SetFieldText("");
  EXPECT_EQ(s.Text(), "");
  EXPECT_EQ(s.GetFieldText(), "");
  std::string fifteen(15, 'x');
  s.SetFieldText(fifteen);
  EXPECT_EQ(s.Text(), fifteen);
}

TEST_F(EntryFieldModelTest, MaskEnginePositions) {
  auto d = Field(pftDate);
  d.SetText("24.12.2026");
  // The date has ten places, 0 to 9, with points at 2 and 5; the first and last editable places
  // are therefore digits.
  EXPECT_EQ(d.FirstEditable(), 0);
  EXPECT_EQ(d.LastEditable(), 9);
  d.SetCaretPosition(2);  // on the point: back to the nearest editable place
  EXPECT_EQ(d.Caret(), 1);
  d.SetCaretPosition(1);
  d.Perform(ccRight);
  EXPECT_EQ(d.Caret(), 3);  // the caret never stops on the points
  d.Perform(ccLeft);
  EXPECT_EQ(d.Caret(), 1);
  auto p = Field(pftString, "XXX");
  p.PasswordMode = true;
  p.PadChar = '_';
  // The password character covers the two letters, and the trailing blank appears as PadChar.
  p.SetText("ab ");
  EXPECT_EQ(p.DisplayText(true), "**_");
  EXPECT_EQ(p.StripMaskText("short"), "short");
  auto r = Field(pftReal, "$$##,###.##");
  EXPECT_EQ(r.SemiLiteralCount(), 3);
  // Stripping takes out the currency sign and the comma, eleven characters down to nine; the
  // leading blanks and the decimal point stay.
  EXPECT_EQ(r.StripMaskText("  \x80"
                            "1,234.50"),
            "  1234.50");
}

TEST_F(EntryFieldModelTest, TypingANumber) {
  auto f = Field(pftReal, "#####.##");
  f.SetFieldAsExtended(0);
  f.OnGainFocus();
  // An end of 255 lies behind the text and is cut to its length, which makes this the way to
  // select everything. The first typed digit then replaces the old 0.00.
  f.SetSelection(0, 255);
  // Integer digits push left from the point, and the comma moves behind it. The second decimal
  // stays blank while typing and is filled with 0 only by OnLoseFocus.
  Type(f, "12,5");
  EXPECT_EQ(f.Text(), "   12.5 ");
  f.OnLoseFocus();
  EXPECT_EQ(f.Text(), "   12.50");
  EXPECT_DOUBLE_EQ(f.GetFieldAsFloat(), 12.5);
  EXPECT_TRUE(f.Modified());
  auto bad = f.Perform(ccTypedChar, 'x');
  EXPECT_TRUE(bad.beep);
}

// A digit that finds no place, or a second decimal separator, is refused
// with a beep and leaves the text as it was; "." and "," still jump behind
// the point.
TEST_F(EntryFieldModelTest, TypedDigitsAreTakenOrRefusedAudibly) {
  // In the first row "1" is taken, "." jumps behind the point and "23" fills the two decimals;
  // "4", the comma, "5" and "6" find no place and give the four beeps. In the second row seven
  // digits fill the seven integer places and the eighth is refused.
  struct Case {
    const char* mask;
    const char* typed;
    const char* text;  // after the field is left
    int beeps;
  } cases[] = {
      {"#######.##", "1.234,56", "      1.23", 4},
      {"#######.##", "12345678", "1234567.00", 1},
      {"#######.##", "1234567,5", "1234567.50", 0},
      {"#######.##", "12,345", "     12.34", 1},
      {"#######.##", "12,5", "     12.50", 0},
      {"#######.##", ",5,", "      0.50", 1},
      {".##", "5", ".50", 0},  // no integer places: digits go behind the point
      {"99999", "123456", "12345", 1},
  };
  for (const Case& c : cases) {
    // A point in the mask makes a real field, none a long integer, and the starting 0 has to be
    // set through the setter that fits the type.
    const bool real = std::string(c.mask).find('.') != std::string::npos;
    auto f = Field(real ? pftReal : pftLongInt, c.mask);
    real ? f.SetFieldAsExtended(0) : f.SetFieldAsInteger(0);
    f.OnGainFocus();
    f.SetSelection(0, 255);
    int beeps = 0;
    for (const char ch : std::string(c.typed)) {
      // Taken as a copy before the key, because a refused key must leave the text exactly as it
      // was.
      const std::string before = f.Text();
      const bool beep = f.Perform(ccTypedChar, ch).beep;
      beeps += beep;
      if (beep) {
        EXPECT_EQ(f.Text(), before) << c.typed << " at " << ch;
      }
    }
    f.OnLoseFocus();
    EXPECT_EQ(f.Text(), c.text) << c.typed;
    EXPECT_EQ(beeps, c.beeps) << c.typed;
  }
  // Where typing past the end moves on to the next field, a number still
  // says that the digit was not taken; a text moves on quietly.
  auto next = Field(pftReal, "##.#");
  next.AutoAdvanceChar = true;
  next.SetFieldAsExtended(0);
  next.SetSelection(0, 255);
  // Fills the single decimal place of "##.#", so the next digit is the first one without a place.
  Type(next, "1,2");
  CommandOutcome past = next.Perform(ccTypedChar, '3');
  EXPECT_TRUE(past.moveNext && past.beep);
  EXPECT_EQ(next.Text(), " 1.2");
  auto text = Field(pftString, "XX");
  text.AutoAdvanceChar = true;
  Type(text, "ab");
  past = text.Perform(ccTypedChar, 'c');
  EXPECT_TRUE(past.moveNext && !past.beep);
  // A refused character leaves a selection in place, and an amount is
  // pasted whole or not at all.
  auto f = Field(pftReal, "#######.##");
  f.SetFieldAsExtended(12.5L);
  f.SetSelection(0, 255);
  EXPECT_TRUE(f.Perform(ccTypedChar, 'x').beep);
  // The selection still covers all ten places of the mask, so a later valid digit would still
  // replace the whole number.
  EXPECT_EQ(f.SelEnd() - f.SelStart(), 10);
  // Typed key by key this would end as 1.23, a different amount, so the paste is refused as a
  // whole and 12.50 stays.
  EXPECT_TRUE(f.Perform(ccPaste, 0, "1.234,56").beep);
  EXPECT_EQ(f.Text(), "     12.50");
  EXPECT_FALSE(f.Perform(ccPaste, 0, "99,95").beep);
  f.OnLoseFocus();
  EXPECT_DOUBLE_EQ(f.GetFieldAsFloat(), 99.95);
}

// Text stored in code page 437 takes only characters that have a form
// there: the euro sign as its letters when they fit, nothing else silently
// changed.
TEST_F(EntryFieldModelTest, CharactersWithoutACodePage437Form) {
  auto s = Field(pftString, "XXXXXX");
  // The euro sign takes three places as EUR: two typed characters and three letters leave one
  // blank of the six.
  Type(s, "5 \x80");
  EXPECT_EQ(s.Text(), "5 EUR ");
  // No room for the three letters: refused whole.
  EXPECT_TRUE(s.Perform(ccTypedChar, '\x80').beep);
  EXPECT_EQ(s.Text(), "5 EUR ");
  s.SetInsertMode(true);
  // Inserting at the front could push the text only into the one trailing blank, which is too
  // little for three letters.
  s.SetCaretPosition(0);
  EXPECT_TRUE(s.Perform(ccTypedChar, '\x80').beep);
  EXPECT_EQ(s.Text(), "5 EUR ");
  // The copyright sign has no form, the "oe" ligature would read back as a
  // pound sign: both refused, typed or pasted. Umlauts go through.
  for (const char c : {'\xA9', '\x9C'}) {
    EXPECT_TRUE(s.Perform(ccTypedChar, c).beep) << int(c);
    EXPECT_EQ(s.Text(), "5 EUR ");
  }
  auto p = Field(pftString);
  EXPECT_TRUE(p.Perform(ccPaste, 0, "a\xA9\xFC").beep);
  EXPECT_EQ(p.GetFieldText(), "a\x81");
  // The length is given because a plain "\0" literal would make an empty string and paste nothing.
  EXPECT_TRUE(p.Perform(ccPaste, 0, std::string("\0", 1)).beep);  // no window character
  EXPECT_FALSE(p.Perform(ccPaste, 0, "\x80").beep);
  // Split because the E of EUR is a hex digit and would be read as part of the escape \x81.
  EXPECT_EQ(p.GetFieldText(),
            "a\x81"
            "EUR");
}

TEST_F(EntryFieldModelTest, EditingCommands) {
  auto f = Field(pftString, "XXXXXX");
  f.SetText("abcdef");
  // The caret runs through the next steps: ccBack removes the "c" and leaves it at 2, so ccDelEol
  // blanks from there and keeps "ab". Later ccDelBol at 2 removes "zy" and pulls the "b" to the
  // front.
  f.SetCaretPosition(3);
  f.Perform(ccBack);
  EXPECT_EQ(f.Text(), "abdef ");
  f.Perform(ccDelEol);
  EXPECT_EQ(f.Text(), "ab    ");
  f.SetInsertMode(true);
  f.SetCaretPosition(0);
  f.Perform(ccTypedChar, 'z');
  EXPECT_EQ(f.Text(), "zab   ");
  f.SetInsertMode(false);
  f.Perform(ccTypedChar, 'y');
  EXPECT_EQ(f.Text(), "zyb   ");
  f.SetCaretPosition(2);
  f.Perform(ccDelBol);
  EXPECT_EQ(f.Text(), "b     ");
  f.SetSelection(0, 255);
  // A field has one line, so a paste ends at the first line break.
  f.Perform(ccPaste, 0, "one\r\ntwo");
  EXPECT_EQ(f.Text(), "one   ");
  // The paste used up the selection, and a copy without one hands out no text.
  auto out = f.Perform(ccCopy);
  EXPECT_FALSE(out.clipboard.has_value() && !out.clipboard->empty());
  f.SetSelection(0, 3);
  out = f.Perform(ccCut);
  EXPECT_EQ(*out.clipboard, "one");
  EXPECT_EQ(f.Text(), "      ");
  // Marks the text to which ccUndo returns, here the six blanks left by the cut.
  f.SaveTextForRestore();
  Type(f, "xyz");
  f.Perform(ccUndo);
  EXPECT_EQ(f.Text(), "      ");
  // Read-only refuses changes, with a beep because BeepOnError is set, but the caret can still be
  // moved.
  f.ReadOnly = true;
  f.BeepOnError = true;
  EXPECT_TRUE(f.Perform(ccBack).beep);
  f.Perform(ccEnd);
  f.Perform(ccHome);
  EXPECT_EQ(f.Caret(), 0);
}

TEST_F(EntryFieldModelTest, FullRunRefusesInsertInsteadOfDroppingText) {
  auto f = Field(pftString, "XXX");
  // No blank is left at the end, so inserting "z" would push the "c" out of the field.
  f.SetText("abc");
  f.SetInsertMode(true);
  f.SetCaretPosition(0);
  EXPECT_TRUE(f.Perform(ccTypedChar, 'z').beep);
  EXPECT_EQ(f.Text(), "abc");
}

TEST_F(EntryFieldModelTest, ForcedInsertModesIgnoreTheInsertKey) {
  auto f = Field(pftString, "XXX");
  // The command only reports that the mode should be toggled; the mode itself is handed to the
  // field through TakeInsertMode, which a forced mode overrides.
  EXPECT_TRUE(f.Perform(ccIns).toggleInsert);
  f.SetForceInsert(true);
  f.TakeInsertMode(false);
  EXPECT_TRUE(f.InsertMode());
  f.ReadOnly = true;
  f.BeepOnError = true;
  // Even a read-only field that beeps on errors stays silent here, since with a forced mode the
  // key has nothing to do.
  CommandOutcome out = f.Perform(ccIns);
  EXPECT_FALSE(out.toggleInsert || out.beep);
  EXPECT_TRUE(f.InsertMode());
  f.ReadOnly = false;
  // Forced insert has not been switched off, yet the field now overtypes.
  f.SetForceOvertype(true);
  f.TakeInsertMode(true);
  EXPECT_FALSE(f.InsertMode());
  EXPECT_FALSE(f.Perform(ccIns).toggleInsert);
  EXPECT_FALSE(f.InsertMode());
  f.SetForceOvertype(false);
  f.TakeInsertMode(true);
  EXPECT_TRUE(f.InsertMode());
}

TEST_F(EntryFieldModelTest, IntegerStepping) {
  // Steps wrap at the limits of the type: 255 plus 1 gives 0 in a byte. A blank field counts as 0,
  // and the amount loses its fraction, so 7 stepped by 2.9 gives 9.
  struct Case {
    uint8_t type;
    const char* text;
    double amount;
    const char* expected;
  } cases[] = {
      {pftByte, "255", 1, "0  "},
      {pftByte, "0  ", -1, "255"},
      {pftLongInt, "2147483647", 1, "-2147483648"},
      {pftLongInt, "          ", 1, "1         "},
      {pftWord, "7    ", 2.9, "9    "},
  };
  for (const auto& c : cases) {
    auto f = Field(c.type);
    f.SetText(c.text);
    EXPECT_TRUE(f.StepValue(true, c.amount, true)) << c.text;
    EXPECT_EQ(f.Text(), c.expected) << c.text;
  }
  auto f = Field(pftByte);
  f.SetText("255");
  // The first argument allows wrapping; without it a step beyond the limit is refused.
  EXPECT_FALSE(f.StepValue(false, 1, true));
  EXPECT_FALSE(f.StepValue(true, 1, false));  // no focus, no step
  f.SetText("2x5");
  EXPECT_FALSE(f.StepValue(true, 1, true));
}

TEST_F(EntryFieldModelTest, FloatStepping) {
  auto f = Field(pftReal, "###.##");
  f.SetText("      ");
  EXPECT_TRUE(f.StepValue(true, 1, true));
  EXPECT_EQ(f.Text(), "  1.00");
  // With a range of 0 to 1.5 a step from 1.00 stops at 1.50 instead of reaching 2.00. Only the
  // next step, which starts on the limit, wraps to the lower bound.
  f.SetRangeHiText("1.5");
  f.SetRangeLoText("0");
  EXPECT_TRUE(f.StepValue(true, 1, true));
  EXPECT_EQ(f.Text(), "  1.50");  // clamped
  EXPECT_TRUE(f.StepValue(true, 1, true));
  EXPECT_EQ(f.Text(), "  0.00");  // wrapped
}

TEST_F(EntryFieldModelTest, DateStepping) {
  auto f = Field(pftDate);
  f.SetFieldAsDate(DMYToDate(31, 1, 2000, 0));
  // The caret chooses the part to step. One month after 31 January 2000 there is no 31st, so the
  // day is cut to the 29th of that leap year; a year later it becomes the 28th.
  f.SetCaretPosition(3);  // month
  f.Perform(ccInc);
  EXPECT_EQ(f.Text(), "29.02.2000");
  EXPECT_EQ(f.Caret(), 3);
  f.SetCaretPosition(10);  // behind the year
  f.Perform(ccInc);
  EXPECT_EQ(f.Text(), "28.02.2001");
  f.SetCaretPosition(0);
  f.Perform(ccDec);
  EXPECT_EQ(f.Text(), "27.02.2001");
  f.SetRange(int64_t{DMYToDate(1, 1, 2001, 0)}, int64_t{DMYToDate(31, 3, 2001, 0)});
  f.SetFieldAsDate(DMYToDate(15, 3, 2001, 0));
  // A month after 15 March lies above the end of the range, so the month wraps to January while
  // the day stays 15.
  f.SetCaretPosition(3);
  EXPECT_TRUE(f.StepValue(true, 1, true));  // above the end: to the start's month
  EXPECT_EQ(f.Text(), "15.01.2001");
  f.SetText("31.02.2001");
  EXPECT_FALSE(f.StepValue(true, 1, true));
}

TEST_F(EntryFieldModelTest, TimeStepping) {
  auto f = Field(pftTime, "hh:mm");
  f.SetFieldAsTime(HMSToTime(23, 30, 0));
  f.SetCaretPosition(0);
  EXPECT_TRUE(f.StepValue(true, 1, true));
  EXPECT_EQ(f.Text(), "00:30");
  // A refused step leaves 00:30 in place; the same step with wrapping then gives 23:30, and the
  // minutes never change.
  EXPECT_FALSE(f.StepValue(false, -1, true));  // back past midnight without wrap
  EXPECT_TRUE(f.StepValue(true, -1, true));
  EXPECT_EQ(f.Text(), "23:30");
}

TEST_F(EntryFieldModelTest, ValidationOnExit) {
  auto f = Field(pftString);
  f.InputRequired = true;
  EXPECT_EQ(f.ValidateField(true, true), kErrRequired);
  EXPECT_TRUE(f.State() & efErrorReportedOnExit);
  // Soft validation lets the empty required field pass with 0 but marks it; the next validation
  // with a valid text removes the mark.
  f.SoftValidation = true;
  EXPECT_EQ(f.ValidateField(true, true), 0);
  EXPECT_TRUE(f.State() & efMarkedInvalid);
  f.SetText("x");
  EXPECT_EQ(f.ValidateField(true, true), 0);
  EXPECT_FALSE(f.State() & efMarkedInvalid);
  f.Visible = false;
  f.SetText("");
  EXPECT_EQ(f.ValidateField(false, true), 0);  // an invisible field is valid
  auto n = Field(pftReal, "####.##");
  n.SetText("  1x.00");
  EXPECT_EQ(n.ValidateField(false, false), kErrType);
  // The field's own handler sees text that has passed the built-in checks, and its code is
  // returned unchanged.
  n.OnUserValidation = [](const std::string&) -> uint16_t { return 40000; };
  n.SetText("  12.00");
  EXPECT_EQ(n.ValidateField(false, false), 40000);
}

TEST_F(EntryFieldModelTest, ZeroDisplay) {
  auto f = Field(pftReal, "###.##");
  // The display setting does not touch the stored text: with mode 1 the zero is blank for
  // DisplayText(false) and still visible for DisplayText(true).
  f.ZeroDisplay = 1;
  f.SetFieldAsExtended(0);
  EXPECT_EQ(f.DisplayText(false), "      ");
  EXPECT_EQ(f.DisplayText(true), "  0.00");
  f.ZeroDisplay = 2;
  f.SetModified(true);
  EXPECT_EQ(f.DisplayText(false), "  0.00");
}

TEST_F(EntryFieldModelTest, BinaryTransferCarriesCapacity) {
  auto s = Field(pftString);
  s.SetFieldText("abc");
  std::array<uint8_t, 16> buf{};
  EXPECT_EQ(s.GetFieldValue(buf), 0);
  EXPECT_EQ(buf[0], 3);
  // "abc" and its length byte would fit into four bytes, but the size needed follows the capacity:
  // 15 characters and the length byte make 16.
  std::array<uint8_t, 4> small{};
  EXPECT_NE(s.GetFieldValue(small), 0);  // 16 bytes needed: nothing written past the buffer
  auto r = Field(pftReal, "###.##");
  auto six = foundation::Real48(2.5L).bytes();
  r.SetFieldValue(six);
  EXPECT_EQ(r.Text(), "  2.50");
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST(EntryFieldModelSeams, FieldTextToLongByMask) {
  EntryFieldModel f;
  f.SetDataType(pftLongInt);
  // Starts at 1 so that the 0 expected for blanks must have been written by the call.
  int32_t v = 1;
  struct Case {
    const char* mask;
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"iiiiiiiiiii", "   ", true, 0},   {"iiiiiiiiiii", "-2147483648", true, INT32_MIN},
      {"iiiiiiiiiii", "0x1F", true, 31}, {"iiiiiiiiiii", "12a", false, 0},
      {"bbbbbbbb", "101", true, 5},      {"OOOO", "17", true, 15},
      {"KKKK", "ff", true, 255},
  };
  // The mask letter decides the base: 101 is 5 under b, 17 is 15 under O and ff is 255 under K.
  // Under i the text is decimal, with 0x as a hexadecimal prefix. For a refused text only the
  // return value is checked.
  for (const auto& c : cases) {
    f.SetPictureMask(c.mask);
    EXPECT_EQ(f.FieldTextToLong(c.text, v), c.ok) << c.mask << " " << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(EntryFieldModelSeams, AssignCopiesTheSettings) {
  EntryFieldModel a, b;
  a.SetDataType(pftReal);
  a.SetPictureMask("###.##");
  a.SetMaxLength(6);
  // Set on the source only, so equal upper bounds at the end show that the range was copied with
  // type, mask and length.
  a.SetRangeHiText("500");
  a.InputRequired = true;
  b.AssignFrom(a);
  EXPECT_EQ(b.DataType(), pftReal);
  EXPECT_EQ(b.PictureMask(), "###.##");
  EXPECT_EQ(b.MaxLength(), 6);
  EXPECT_EQ(b.RangeHi(), a.RangeHi());
  EXPECT_TRUE(b.InputRequired);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST(EntryFieldModelSeams, MaskStartingWithThePoint) {
  EntryFieldModel f;
  f.SetDataType(pftReal);
  // No integer place exists, so the 0 before the point has nowhere to stand: 0.25 must appear as
  // ".25", and aligning must not add or move anything.
  f.SetPictureMask(".##");
  f.SetMaxLength(3);
  f.SetFieldAsExtended(0.25L);
  EXPECT_EQ(f.Text(), ".25");
  f.SetModified(true);
  f.AlignDecimal();
  EXPECT_EQ(f.Text(), ".25");
  f.SetSelection(0, 255);
  f.Perform(ccTypedChar, ',');
  f.Perform(ccTypedChar, '5');
  f.OnLoseFocus();
  EXPECT_EQ(f.Text(), ".50");
  EXPECT_DOUBLE_EQ(f.GetFieldAsFloat(), 0.5);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST(EntryFieldModelSeams, ZeroInAMaskWithoutPoint) {
  EntryFieldModel f;
  f.SetDataType(pftLongInt);
  f.SetPictureMask("##,###");
  f.SetMaxLength(6);
  f.SetFieldAsInteger(0);
  // Unused leading places are blank, the comma among them, but the last place must still show the
  // 0 so that the value differs from an empty field.
  EXPECT_EQ(f.Text(), "     0");
  f.SetFieldAsInteger(12345);
  EXPECT_EQ(f.Text(), "12,345");
  EXPECT_EQ(f.GetFieldAsInteger(), 12345);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

// Any sequence of commands and characters leaves the field consistent.
TEST(EntryFieldModelSeams, RandomEditingNeverBreaksTheField) {
  struct Kind {
    uint8_t type;
    const char* mask;
  } kinds[] = {{pftString, "XXXXXXXX"},
               {pftString, "AA-99/xx"},
               {pftReal, "$$#,###.##"},
               {pftReal, ".##"},
               {pftLongInt, "KKKK"},
               {pftWord, "99999"},
               {pftDate, ""},
               {pftTime, ""},
               {pftChar, "X"},
               {pftYesNo, "Y"},
               {pftExtended, "E##.##E##"}};
  uint32_t seed = 12345;
  // Steps the generator and returns 15 of its upper bits. Unsigned overflow wraps by definition,
  // and the fixed seed lets a failure be repeated. An extra draw anywhere changes the commands
  // that follow it.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (const auto& k : kinds) {
    EntryFieldModel f;
    f.SetDataType(k.type);
    if (*k.mask) {
      f.SetPictureMask(k.mask);
      f.SetMaxLength(static_cast<uint16_t>(std::string(k.mask).size()));
    }
    for (int i = 0; i < 3000; ++i) {
      uint16_t command = static_cast<uint16_t>(next() % 76);
      char typed = static_cast<char>(next() % 256);
      // Turns about a third of the commands into typed characters, so that fields fill up instead
      // of mostly seeing commands on blanks.
      if (next() % 3 == 0) command = ccTypedChar;
      std::string paste(next() % 6, static_cast<char>('0' + next() % 40));
      f.SetInsertMode(next() % 2);
      // Start and end are drawn independently, so they may lie behind the text or in reverse
      // order; the field has to put them right, as the check of SelStart against SelEnd demands.
      if (next() % 50 == 0) f.SetSelection(static_cast<int>(next() % 20), static_cast<int>(next() % 300));
      ASSERT_NO_THROW(f.Perform(command, typed, paste, true)) << k.mask << " command " << command;
      ASSERT_LE(f.Text().size(), 255u);
      ASSERT_GE(f.Caret(), 0);
      // A number too long for its mask is shown whole; the caret may stand at its end.
      ASSERT_LE(f.Caret(), std::max<int>(f.MaxLength() + 1, f.Text().size()));
      ASSERT_LE(f.SelStart(), f.SelEnd());
      FieldValue v;
      // The text is often half typed or invalid here, and reading it must still not throw.
      ASSERT_NO_THROW(f.GetValue(v));
      ASSERT_NO_THROW(f.DisplayText(next() % 2));
      // Now and then the field is validated, left and entered again, because leaving rewrites the
      // text and editing must be able to go on from that state.
      if (i % 97 == 0) {
        ASSERT_NO_THROW(f.ValidateField(false, true));
        ASSERT_NO_THROW(f.OnLoseFocus());
        ASSERT_NO_THROW(f.OnGainFocus());
      }
    }
  }
}

}  // namespace
}  // namespace forms
