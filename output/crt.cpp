/*
 * Keeps a text screen in memory, as lines of characters with attribute runs, and turns key and
 * mouse events into codes in a one-place buffer. A write clips and converts the text, splits the
 * runs it touches, measures them and reports the changed lines to the surface, which does the
 * measuring and painting. The runs of a line cover its columns from first to last without gaps,
 * and most functions here rely on that. SetBaseFont has to come before sizing, since it measures
 * the character cell. Input handlers store a code and raise OnTaste; ReadKey fetches it.
 */
#include "output/crt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/shortstr.h"
#include "platform/io/application_hooks.h"
#include "platform/io/codepage.h"
#include "platform/io/file.h"

namespace output {
namespace {

// Cell of the plain surface when a font has no height.
constexpr int kPlainHeight = 16;

// The face name starts at byte 18 and has 32 bytes, which makes 50.
constexpr int kFontRecordSize = 50;

// The virtual keys from Page Up to Down are consecutive, so two comparisons do, and the difference
// to VK_PRIOR can index a table.
bool IsNavigationKey(uint16_t vk) {
  return vk >= plat::VK_PRIOR && vk <= plat::VK_DOWN;
}

// F1 to F10 follow one another from 0x3B to 0x44; F11 and F12 lie apart at 0x57 and 0x58.
uint8_t FunctionScan(int n) {
  return n <= 10 ? uint8_t(0x3A + n) : uint8_t(n == 11 ? 0x57 : 0x58);
}

}  // namespace

// ---- plain surface ---------------------------------------------------------------

int CrtSurface::TextHeight(const plat::Font& font) {
  // A font height may be negative, which only says how it is measured; the size is its absolute
  // value.
  int h = std::abs(font.height());
  return h > 0 ? h : kPlainHeight;
}

// A character counts as half the font height, but at least one pixel: at height 16, three
// characters are 24 wide.
int CrtSurface::TextWidth(const plat::Font& font, std::string_view ansiText) {
  return static_cast<int>(ansiText.size()) * std::max(1, TextHeight(font) / 2);
}

bool CrtSurface::IsFixedPitch(const plat::Font&) {
  return true;
}

// ---- Font.dat ------------------------------------------------------------------------

bool ApplyFontFile(const std::string& path, plat::Font& font) {
  const plat::WholeFile file = plat::ReadWholeFile(path, kFontRecordSize);
  if (!file.ok() || file.bytes.size() != std::size_t{kFontRecordSize}) return false;
  const uint8_t* r = file.bytes.data();
  // Two bytes, low one first, read as signed: F4 FF is -12.
  const int16_t height = static_cast<int16_t>(r[0] | r[1] << 8);
  const int16_t weight = static_cast<int16_t>(r[8] | r[9] << 8);
  const char* face = reinterpret_cast<const char*>(r + 18);
  // The name must end within its 32 bytes, otherwise the string built from it would run past the
  // record.
  const void* nul = std::memchr(face, 0, 32);
  // The last check before the font is touched: when the result is false, the caller's font is
  // unchanged.
  if (height == 0 || !nul) return false;
  font.setHeight(height);
  font.setName(std::string(face, static_cast<const char*>(nul) - face));
  plat::FontStyles style = 0;
  if (weight > 400) style |= plat::fsBold;
  if (r[10]) style |= plat::fsItalic;
  if (r[11]) style |= plat::fsUnderline;
  if (r[12]) style |= plat::fsStrikeOut;
  font.setStyle(style);
  return true;
}

// ---- construction and set-up ------------------------------------------------------------

TCrt::TCrt() = default;

// Passing null goes back to the built-in plain surface, so there is always one to call. The cell
// size stays as measured on the former surface until SetBaseFont runs again.
void TCrt::SetSurface(CrtSurface* surface) {
  surface_ = surface ? surface : &plainSurface_;
}

// Changes the caller's font, then rebuilds the font table from it: 0 is the base font, 1 bold, 2
// underlined. It measures through the current surface, so SetSurface comes first.
void TCrt::SetBaseFont(plat::Font& font) {
  (void)ApplyFontFile("Font.dat", font);  // without Font.dat the default font stays
  font.setColor(plat::clWindowText);
  HighestFont = 0;
  Fonts[0] = font;
  // Fixed-advance drawing whenever the base font has a fixed pitch, so that
  // bold text stays on the grid.
  fixedFontMode_ = Surface().IsFixedPitch(font);
  charHeight_ = static_cast<uint16_t>(std::max(0, Surface().TextHeight(font)));
  charWidth_ = static_cast<uint16_t>(std::max(0, Surface().TextWidth(font, "a")));
  plat::Font derived = font;
  derived.setStyle(plat::fsBold);
  // Forced, so that the index is certain. If the base font were bold already, a search would find
  // it at 0, and the underlined font would move to index 1.
  AddFont(derived, true);
  derived.setStyle(plat::fsUnderline);
  AddFont(derived, true);
}

// The common end of both sizing functions. It limits the line count, resizes the surface to whole
// cells and returns the size it asked for.
CrtSize TCrt::ApplyVisibleLines(int lines) {
  visibleLines_ = std::clamp(lines, 1, kCrtLines);
  CrtSize size{(kCrtColumns - 1) * CharWidth(), visibleLines_ * CharHeight()};
  Surface().Resize(size.width, size.height);
  for (int i = 1; i <= visibleLines_; ++i)
    LineRef(i).runs.front().pixelWidth = static_cast<uint16_t>(kCrtColumns * CharWidth());
  Surface().InvalidateAll();
  return size;
}

// Rounds down to whole lines: 100 pixels and a cell height of 16 give 6 lines and a returned
// height of 96. Less than one cell gives 0, which is raised to one line.
CrtSize TCrt::SetPixelHeight(int height) {
  // Without a measured cell there is no line height to divide by.
  return ApplyVisibleLines(CharHeight() > 0 ? height / CharHeight() : 1);
}

CrtSize TCrt::SetLineCount(int lines) {
  return ApplyVisibleLines(lines);
}

// Masks off the mark bit and falls back to the base font for an index that is not in use.
const plat::Font& TCrt::FontOf(uint8_t attribute) const {
  int index = attribute & kCrtFontMask;
  return Fonts[index <= HighestFont ? index : 0];
}

// Returns the index of an equal font if there is one, unless forced to add. A full table gives 0,
// so the text appears in the base font instead of failing.
int TCrt::AddFont(const plat::Font& font, bool force) {
  if (!force)
    for (int i = 0; i <= HighestFont; ++i)
      if (Fonts[i] == font) return i;
  if (HighestFont >= kCrtFonts - 1) return 0;
  ++HighestFont;
  Fonts[HighestFont] = font;
  return HighestFont;
}

// ---- text conversion ------------------------------------------------------------------------

bool TCrt::PrepareText(ShortStr& text, int column) const {
  if (column < 1 || column > kCrtColumns || text.empty()) return false;
  // From the given column to the end there are kCrtColumns - column + 1 places; in the last column
  // one character remains.
  if (column + static_cast<int>(text.size()) - 1 > kCrtColumns) text.resize(kCrtColumns - column + 1);
  return true;
}

// Replaces character by character and keeps the length, so columns in the result match those in
// the input. An object that is opened but not closed leaves the rest of the text unconverted.
ShortStr TCrt::ConvertForDisplay(const ShortStr& text) const {
  ShortStr out = text;
  bool inGraphic = false;
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b == kGraphicStart) {
      inGraphic = true;
      continue;
    }
    // Unlike the opening mark, the closing one goes on to the conversion below.
    if (b == kGraphicEnd) {
      inGraphic = false;
    } else if (inGraphic) {
      continue;  // the object's own bytes are never converted
    } else if (!ShowControlChars && b == 0xE7) {
      c = ' ';
    } else if (ShowControlChars && b < 32) {
      // Shows a control character as its letter: 1 becomes 'A', 26 becomes 'Z'.
      c = static_cast<char>(b + 64);
    }
    c = foundation::OemToAnsiChar(c);
  }
  return out;
}

// Expects a text clipped by PrepareText. Exactly as many characters are replaced as are written,
// so the line keeps its length.
void TCrt::PutText(CrtLine& line, const ShortStr& text, int column) {
  line.text.replace(column - 1, text.size(), text);
}

// ---- runs ---------------------------------------------------------------------------------

void TCrt::ResetRuns(CrtLine& line) {
  line.runs.assign(1,
                   CrtAttributeRun{1, kCrtColumns, 0, static_cast<uint16_t>(kCrtColumns * CharWidth()), 0});
}

// Gives a range of columns its own runs and changes their attribute. With one run over columns 1
// to 20, start 5 and length 4 leave 1-4, 5-8 and 9-20. False means that nothing was changed. After
// true the split runs still carry the old pixel width, so the caller has to measure before merging
// or painting.
bool TCrt::SetRange(CrtLine& line, int start, int length, uint8_t attribute, bool markOnly, bool graphic) {
  if (start < 1 || start > kCrtColumns || length < 1) return false;
  length = std::min(length, kCrtColumns - start + 1);
  auto& runs = line.runs;
  // Finds the run that contains a column. The first run ending at or after it is the right one
  // because runs are in order and without gaps.
  auto runAt = [&](int column) {
    return static_cast<size_t>(
        std::find_if(runs.begin(), runs.end(),
                     [column](const CrtAttributeRun& r) { return r.end() >= column; }) -
        runs.begin());
  };
  // Start: split the run there, or step over graphic runs (never split one).
  size_t first = runAt(start);
  while (first < runs.size() && runs[first].start < start && runs[first].graphic) {
    // With a graphic run in columns 3 to 6, start 5 and length 4: two columns are skipped, and the
    // range becomes 7 to 8.
    int skipped = runs[first].end() - start + 1;
    start += skipped;
    length -= skipped;
    if (length <= 0) return false;
    ++first;
  }
  if (first >= runs.size()) return false;
  if (runs[first].start < start) {
    // A copy, not a reference, because the insert below may move the runs in memory.
    CrtAttributeRun tail = runs[first];
    tail.start = static_cast<uint8_t>(start);
    tail.length = static_cast<uint8_t>(runs[first].end() - start + 1);
    runs[first].length = static_cast<uint8_t>(start - runs[first].start);
    runs.insert(runs.begin() + first + 1, tail);
    ++first;
  }
  // End: split after the last column; a graphic run is not split by a
  // change that is not graphic, the range ends before it instead.
  int last = start + length - 1;
  size_t lastRun = runAt(last);
  if (lastRun >= runs.size()) return false;
  if (runs[lastRun].end() > last) {
    if (runs[lastRun].graphic && !graphic) {
      // The whole range lies inside the graphic run, so nothing is left to change.
      if (lastRun == first) return false;
      --lastRun;
    } else {
      CrtAttributeRun tail = runs[lastRun];
      tail.start = static_cast<uint8_t>(last + 1);
      tail.length = static_cast<uint8_t>(runs[lastRun].end() - last);
      runs[lastRun].length = static_cast<uint8_t>(last - runs[lastRun].start + 1);
      runs.insert(runs.begin() + lastRun + 1, tail);
    }
  }
  for (size_t k = first; k <= lastRun && k < runs.size(); ++k) {
    CrtAttributeRun& r = runs[k];
    // Font and mark are kept apart: marking preserves the font index, and a new font preserves the
    // mark. Text written over a marked range therefore stays marked.
    if (markOnly)
      r.attribute =
          static_cast<uint8_t>((r.attribute & kCrtFontMask) | (attribute >= kCrtMarked ? kCrtMarked : 0));
    else
      r.attribute = static_cast<uint8_t>((r.attribute & kCrtMarked) | (attribute & kCrtFontMask));
    // The flag is only set here, never cleared. It goes when the line's runs are reset.
    if (graphic) r.graphic = 1;
  }
  return true;
}

// Runs on the grid are length times cell width; others are measured by the surface in their own
// font. LocateMouse adds up these widths, so they must be current after a change of text or font.
void TCrt::MeasureRuns(CrtLine& line) {
  for (CrtAttributeRun& r : line.runs) {
    if (DrawnOnGrid(r))
      r.pixelWidth = static_cast<uint16_t>(r.length * CharWidth());
    else
      r.pixelWidth = static_cast<uint16_t>(
          std::max(0, Surface().TextWidth(FontOf(r.attribute),
                                          std::string_view(line.text).substr(r.start - 1, r.length))));
  }
}

// Joins neighbours with equal attributes by adding their widths, which must therefore be measured
// already. Graphic runs stay separate, otherwise two adjacent objects would become one.
void TCrt::MergeRuns(CrtLine& line) {
  auto& runs = line.runs;
  for (size_t k = 1; k < runs.size();) {
    CrtAttributeRun& a = runs[k - 1];
    const CrtAttributeRun& b = runs[k];
    if (a.attribute == b.attribute && !a.graphic && !b.graphic) {
      a.length = static_cast<uint8_t>(a.length + b.length);
      a.pixelWidth = static_cast<uint16_t>(a.pixelWidth + b.pixelWidth);
      // The index stays, so that the joined run is compared with its next neighbour too.
      runs.erase(runs.begin() + k);
    } else {
      ++k;
    }
  }
}

// Every 255 ... 254 pair of the written text becomes one graphic run.
bool TCrt::MarkGraphicObjects(CrtLine& line, const ShortStr& text, int column) {
  bool changed = false;
  size_t from = 0;
  while (true) {
    // With an opening mark at index 2 and its end at index 5 of a text written at column 10, the
    // run starts at column 12 and is 4 long. A mark without an end is left as plain text.
    size_t open = text.find(static_cast<char>(kGraphicStart), from);
    if (open == ShortStr::npos) return changed;
    size_t close = text.find(static_cast<char>(kGraphicEnd), open + 1);
    if (close == ShortStr::npos) return changed;
    changed |=
        SetRange(line, column + static_cast<int>(open), static_cast<int>(close - open + 1), 0, false, true);
    from = close + 1;
  }
}

// ---- heights and repaint -----------------------------------------------------------------

int TCrt::LineHeightOf(const CrtLine& line) const {
  int tallest = 0;
  for (const CrtAttributeRun& r : line.runs)
    tallest = std::max(tallest, std::abs(FontOf(r.attribute).height()));
  const int base = std::abs(Fonts[0].height());
  if (tallest < 2 || base == 0) return 1;
  // Height in rows, rounded up: with a base of 12, a 12-high font takes one row, 13 to 24 take two
  // and 25 takes three. The limit of 255 keeps it within the byte it is stored in.
  return std::min((tallest - 1) / base + 1, 255);
}

// Hands back both heights because Redraw also has to repaint the rows that a shrinking line gives
// up.
void TCrt::UpdateHeight(int line, int& oldHeight, int& newHeight) {
  CrtLine& l = LineRef(line);
  oldHeight = l.height;
  newHeight = LineHeightOf(l);
  l.height = static_cast<uint8_t>(newHeight);
}

void TCrt::RecomputeCovered() {
  for (CrtLine& l : lines_) l.covered = 0;
  for (int i = visibleLines_; i >= 2; --i) {
    int rows = LineRef(i).height;
    if (rows <= 1) continue;
    for (int k = i - std::min(rows, i) + 1; k <= i - 1; ++k) LineRef(k).covered = 1;
  }
}

void TCrt::Redraw(int line, int oldHeight, int newHeight) {
  if (line > visibleLines_) return;
  // The usual case of plain text on an uncovered line repaints that line alone and skips the
  // recomputing.
  if (oldHeight == 1 && newHeight == 1 && !LineRef(line).covered) {
    Surface().InvalidateLines(line, line);
    return;
  }
  // The old state is kept because a row that is no longer covered has to be painted again as well.
  std::array<bool, kCrtLines + 1> wasCovered{};
  for (int i = 1; i <= kCrtLines; ++i) wasCovered[i] = LineRef(i).covered;
  RecomputeCovered();
  auto covered = [&](int i) { return wasCovered[i] || LineRef(i).covered; };
  // Begins at the top row the line reaches or reached, then extends both ways over covered rows,
  // so that tall lines overlapping the area are repainted as a whole.
  int first = std::max(1, line - std::max(oldHeight, newHeight) + 1);
  while (first > 1 && covered(first - 1)) --first;
  int last = line;
  while (last < visibleLines_ && covered(last)) ++last;
  Surface().InvalidateLines(first, last);
}

// ---- writing ------------------------------------------------------------------------------

void TCrt::WriteAt(const ShortStr& text, int line, int column) {
  if (line < 1 || line > kCrtLines) return;
  ShortStr t = text;
  if (!PrepareText(t, column)) return;
  CrtLine& l = LineRef(line);
  PutText(l, ConvertForDisplay(t), column);
  // Searches the unconverted text, because the conversion also runs over the closing mark.
  // Existing runs otherwise keep their fonts, so the line height is passed on unchanged.
  MarkGraphicObjects(l, t, column);
  MeasureRuns(l);
  Redraw(line, l.height, l.height);
}

void TCrt::WriteTextAttr(const ShortStr& text, int line, int column, int attribute) {
  if (line < 1 || line > kCrtLines) return;
  ShortStr t = text;
  if (!PrepareText(t, column)) return;
  // An unknown font index becomes the base font; the text is still written.
  if (attribute < 0 || attribute > HighestFont) attribute = 0;
  CrtLine& l = LineRef(line);
  PutText(l, ConvertForDisplay(t), column);
  // A text over the full width replaces everything, so old splits, marks and graphic flags go. A
  // shorter one leaves the runs around it alone.
  if (static_cast<int>(t.size()) == kCrtColumns) ResetRuns(l);
  bool changed =
      SetRange(l, column, static_cast<int>(t.size()), static_cast<uint8_t>(attribute), false, false);
  int oldHeight, newHeight;
  // Taken after the font change, since the new height depends on the fonts now in the line.
  UpdateHeight(line, oldHeight, newHeight);
  changed |= MarkGraphicObjects(l, t, column);
  if (changed) MeasureRuns(l);
  Redraw(line, oldHeight, newHeight);
}

// Takes one attribute byte per character and writes nothing if the lengths differ.
void TCrt::WriteColumnText(const ShortStr& text, int line, const ShortStr& attributes, int column) {
  if (line < 1 || line > kCrtLines || text.empty() || text.size() != attributes.size()) return;
  ShortStr t = text;
  if (!PrepareText(t, column)) return;
  CrtLine& l = LineRef(line);
  PutText(l, ConvertForDisplay(t), column);
  if (static_cast<int>(t.size()) == kCrtColumns) ResetRuns(l);
  bool changed = false;
  // Groups equal neighbours into one range: attributes 0, 0, 1, 1, 1 from column 5 on give the
  // ranges 5-6 and 7-9. Going by the clipped text ignores surplus attributes.
  for (size_t k = 0; k < t.size();) {
    size_t end = k;
    while (end < t.size() && attributes[end] == attributes[k]) ++end;
    int attribute = static_cast<unsigned char>(attributes[k]);
    if (attribute > HighestFont) attribute = 0;
    changed |= SetRange(l, column + static_cast<int>(k), static_cast<int>(end - k),
                        static_cast<uint8_t>(attribute), false, false);
    k = end;
  }
  int oldHeight, newHeight;
  UpdateHeight(line, oldHeight, newHeight);
  changed |= MarkGraphicObjects(l, t, column);
  if (changed) MeasureRuns(l);
  Redraw(line, oldHeight, newHeight);
}

// Changes the font of text already on the line. The font is entered in the table and its index
// returned even if the line number is out of range.
int TCrt::WriteFontText(int length, int line, int start, const plat::Font& font) {
  int index = AddFont(font, false);
  if (line < 1 || line > kCrtLines) return index;
  CrtLine& l = LineRef(line);
  // Measured before merging, because MergeRuns adds up the stored widths.
  if (SetRange(l, start, length, static_cast<uint8_t>(index), false, false)) MeasureRuns(l);
  MergeRuns(l);
  int oldHeight, newHeight;
  UpdateHeight(line, oldHeight, newHeight);
  Redraw(line, oldHeight, newHeight);
  return index;
}

// Only the mark bit changes and the fonts stay, so the line height is the same before and after.
void TCrt::MarkRange(int length, int line, int start, bool marked) {
  if (line < 1 || line > kCrtLines) return;
  CrtLine& l = LineRef(line);
  if (SetRange(l, start, length, marked ? kCrtMarked : 0, true, false)) MeasureRuns(l);
  MergeRuns(l);
  Redraw(line, l.height, l.height);
}

// Attribute 31 removes the mark; every other value sets it.
void TCrt::MarkRangeAttribute(int length, int line, int start, int attribute) {
  MarkRange(length, line, start, attribute != 31);
}

// ---- screen operations ------------------------------------------------------------------

void TCrt::ScrollUp(int n) {
  n = std::clamp(n, 0, visibleLines_);
  if (n == 0) return;
  std::rotate(lines_.begin(), lines_.begin() + n, lines_.begin() + visibleLines_);
  for (int i = visibleLines_ - n + 1; i <= visibleLines_; ++i) {
    LineRef(i) = CrtLine{};
    // Gives the fresh line one run over the full width, measured with the current cell.
    ResetRuns(LineRef(i));
  }
  Surface().InvalidateAll();
}

void TCrt::ScrollDown(int n) {
  n = std::clamp(n, 0, visibleLines_);
  if (n == 0) return;
  std::rotate(lines_.begin(), lines_.begin() + visibleLines_ - n, lines_.begin() + visibleLines_);
  for (int i = 1; i <= n; ++i) {
    LineRef(i) = CrtLine{};
    ResetRuns(LineRef(i));
  }
  Surface().InvalidateAll();
}

// Empties the visible lines only; text stored below them survives and shows up if more lines
// become visible.
void TCrt::ClearScreen() {
  for (int i = 1; i <= visibleLines_; ++i) {
    LineRef(i) = CrtLine{};
    ResetRuns(LineRef(i));
  }
  cursorLine_ = cursorColumn_ = 1;
  cursorVisible_ = false;
  Surface().InvalidateAll();
}

// Keeps the text but takes away its formatting. The runs of all lines go back to font 0 before the
// added fonts are dropped, so no run refers to a removed one; base, bold and underlined remain.
void TCrt::ResetScreen() {
  for (CrtLine& l : lines_) {
    ResetRuns(l);
    l.height = 1;
    l.covered = 0;
  }
  for (int i = 3; i < kCrtFonts; ++i) Fonts[i] = plat::Font{};
  HighestFont = std::min<uint8_t>(HighestFont, 2);
  Surface().InvalidateAll();
}

void TCrt::GotoXY(int line, int column, bool visible) {
  // Brings the stored cursor back into range first, even if the new position is then refused; it
  // can lie outside after the visible lines were reduced.
  if (cursorColumn_ > kCrtColumns || cursorColumn_ < 1) cursorColumn_ = 1;
  if (cursorLine_ > visibleLines_ || cursorLine_ < 1) cursorLine_ = 1;
  if (line < 1 || column < 1 || line > visibleLines_ || column > kCrtColumns) return;
  // Repaints the old line so that the cursor disappears there.
  if (cursorVisible_) Surface().InvalidateLines(cursorLine_, cursorLine_);
  cursorLine_ = line;
  cursorColumn_ = column;
  cursorVisible_ = visible;
  if (visible) Surface().InvalidateLines(line, line);
}

// ---- keys and mouse -------------------------------------------------------------------------

CrtKeyDown TranslateKeyDown(uint16_t vk, plat::ShiftState shift, bool altF4AsKey) {
  using namespace plat;
  // For a key that is taken, the scan code goes in the high byte and the low byte stays 0, which
  // tells it from a character.
  const bool shiftDown = shift & kShift, ctrl = shift & kCtrl, alt = shift & kAlt;
  CrtKeyDown k;
  if (vk >= VK_F1 && vk <= VK_F12) {
    const int n = vk - VK_F1 + 1;
    const uint8_t scan = FunctionScan(n);
    if (alt && !ctrl) {
      // Alt+F1..F10; Alt+F4 only when the option asks for it.
      if (n > 10 || (n == 4 && !altF4AsKey)) return k;
      k.takes = true;
      // Alt+F1 gives 0x68 in the high byte, Alt+F10 gives 0x71.
      k.code = static_cast<CrtKeyCode>((0x67 + n) << 8);
      return k;
    }
    if (alt) return k;
    // F1 has scan 0x3B: alone it gives 0x3B00, with Shift 0x5400, with Ctrl 0x5E00. Shift and Ctrl
    // together are taken without a code, and F10 gives the same code whatever is held.
    k.takes = true;
    if (n == 10)
      k.code = 0x4400;
    else if (shiftDown && ctrl)
      k.code = 0;
    else if (shiftDown)
      k.code = static_cast<CrtKeyCode>((scan + 25) << 8);
    else if (ctrl)
      k.code = static_cast<CrtKeyCode>((scan + 35) << 8);
    else
      k.code = static_cast<CrtKeyCode>(scan << 8);
    return k;
  }
  if (alt) return k;  // other system keys: the window's own handling (menus)
  // In virtual-key order: Page Up, Page Down, End, Home, Left, Up, Right, Down.
  static constexpr uint8_t kNavigationScan[] = {0x49, 0x51, 0x4F, 0x47, 0x4B, 0x48, 0x4D, 0x50};
  if (IsNavigationKey(vk)) {
    k.takes = k.navigation = true;
    k.code = static_cast<CrtKeyCode>(kNavigationScan[vk - VK_PRIOR] << 8);
  } else if (vk == VK_INSERT) {
    k.takes = true;
    k.code = shiftDown ? 0xCA00 : ctrl ? 0xC900 : 0x5200;
  } else if (vk == VK_DELETE) {
    k.takes = true;
    // Shift+Delete is taken but has code 0, so HandleKeyDown swallows it.
    k.code = shiftDown ? 0 : ctrl ? 0xCB00 : 0x5300;
  }
  return k;
}

// There is one place only: a new code replaces one that has not been read.
void TCrt::StoreCode(CrtKeyCode code) {
  pendingKey_ = code;
  keyWaiting_ = true;
}

// Calls the handler only if a code is waiting and no marked call is running. A code that arrives
// meanwhile stays stored for ReadKey or KeyPressed.
void TCrt::RaiseTaste(bool markRunning) {
  if (!OnTaste || EventRunning || !keyWaiting_) return;
  if (!markRunning) {
    OnTaste(*this);
    return;
  }
  EventRunning = true;
  // Clears the flag on leaving, even by an exception; otherwise no further key would reach the
  // handler.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{EventRunning};
  OnTaste(*this);
}

void TCrt::SetPendingKey(CrtKeyCode code) {
  StoreCode(code);
}

// Handles waiting messages first, since a key pressed meanwhile gets into the buffer only through
// them.
bool TCrt::KeyPressed() {
  Surface().ProcessOwnMessages();
  return keyWaiting_;
}

// Does not wait, and a second call returns the same code again. The comma of the numeric pad,
// 0x532C, comes out as a period, 0x532E.
CrtKeyCode TCrt::ReadKey() {
  if ((pendingKey_ & 0xFF) != 0 && (pendingKey_ >> 8) == 0x53) pendingKey_ = 0x532E;
  keyWaiting_ = false;
  return pendingKey_;
}

// The result says whether the key is used up. A taken key with code 0 counts as used but stores
// nothing and raises no event.
bool TCrt::HandleKeyDown(const plat::KeyEvent& e) {
  CrtKeyDown k = TranslateKeyDown(e.vk, e.shift, AltF4AsKey);
  if (!k.takes) return false;
  if (k.navigation) ShiftHeld = e.shift & plat::kShift;
  if (k.code == 0) return true;
  StoreCode(k.code);
  RaiseTaste(false);
  return true;
}

void TCrt::HandleChar(char ansi, uint8_t scanCode) {
  // Documents keep code page 437: the euro sign goes in as its letters, any
  // other character without a form there is refused audibly.
  if (ansi == foundation::kEuroSign) {
    // Each letter goes the whole way through the buffer and OnTaste before the next one replaces
    // it.
    for (const char letter : {'E', 'U', 'R'}) HandleChar(letter, 0);
    return;
  }
  if (!foundation::HasCodePage437Form(ansi)) {
    plat::Beep();
    return;
  }
  const char oem = foundation::AnsiToOemChar(ansi);
  // In this mode '#' opens the menu bar and does not arrive as a character.
  if (Crossmode && oem == '#') {
    Surface().ActivateMenuBar();
    return;
  }
  // Only the comma from the key with scan code 0x53 keeps its scan code, so that ReadKey can tell
  // it from an ordinary comma.
  const uint8_t scan = oem == ',' && scanCode == 0x53 ? 0x53 : 0;
  StoreCode(static_cast<CrtKeyCode>(scan << 8 | static_cast<unsigned char>(oem)));
  RaiseTaste(true);
}

void TCrt::LocateMouse(plat::Point pos) {
  const int ch = std::max(1, CharHeight());
  const int line = std::clamp((pos.y >= 0 ? pos.y / ch : -1) + 1, 1, std::max(1, visibleLines_));
  MouseLine = static_cast<uint16_t>(line);
  const CrtLine& l = LineRef(line);
  int sum = 0;
  for (const CrtAttributeRun& r : l.runs) {
    // Passes over runs that end to the left of the position, keeping their widths in the sum.
    if (sum + r.pixelWidth < pos.x) {
      sum += r.pixelWidth;
      continue;
    }
    const plat::Font& font = FontOf(r.attribute);
    int count = 0;
    // Adds character widths until the position is reached: with 8 pixels each from column 1, x =
    // 20 needs 8, 16, 24 and gives column 3. At least one character is counted, so x = 0 is column
    // 1.
    do {
      const char c = l.text[r.start - 1 + count];
      sum += DrawnOnGrid(r) ? CharWidth() : Surface().TextWidth(font, std::string_view(&c, 1));
      ++count;
    } while (count < r.length && sum < pos.x);
    MouseColumn = static_cast<uint16_t>(std::clamp(r.start + count - 1, 1, kCrtColumns));
    return;
  }
  MouseColumn = kCrtColumns;
}

void TCrt::HandleMouse(MouseAction action, plat::MouseButton button, plat::Point pos, plat::ShiftState shift,
                       bool leftStillDown) {
  const bool left = button == plat::MouseButton::Left;
  CrtKeyCode code{};  // every action sets it or returns
  switch (action) {
    case MouseAction::Down:
      if (!left && button != plat::MouseButton::Right) return;
      code = left ? kCrtMouseDown : kCrtRightMouseDown;
      ShiftHeld = shift & plat::kShift;
      if (left) leftButtonDown_ = true;
      break;
    case MouseAction::DoubleClick:
      if (!left && button != plat::MouseButton::Right) return;
      code = left ? kCrtMouseDoubleClick : kCrtRightDoubleClick;
      break;
    case MouseAction::Move:
      // A drag needs both a button press seen here and the button still being down. The second
      // catches a release that did not arrive as an event.
      if (!leftButtonDown_ || !leftStillDown) return;
      code = kCrtMouseDrag;
      ShiftHeld = shift & plat::kShift;
      break;
    case MouseAction::Up:
      if (left) leftButtonDown_ = false;
      return;
  }
  StoreCode(code);
  // Compared below, so that a drag raises an event only on reaching another cell; for movement
  // within one cell the stored code is withdrawn.
  const uint16_t oldColumn = MouseColumn, oldLine = MouseLine;
  LocateMouse(pos);
  if (code == kCrtMouseDrag && MouseColumn == oldColumn && MouseLine == oldLine) {
    keyWaiting_ = false;
    return;
  }
  RaiseTaste(true);
}

}  // namespace output
