#pragma once
// TCrt: the character screen on which documents and record lists are shown.
// Up to 175 lines of 80 visible columns; every line carries a chain of
// attribute runs (font, marking, graphic objects). This is the screen's
// model: it keeps lines, runs, heights, the font table, the cursor and the
// key codes, and tells a surface what to repaint. The window that paints it
// is CrtView (crtview.h); without one the model measures on a plain grid,
// so documents read and write the font table with no window at all.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/shortstrtype.h"
#include "output/graphicseq.h"
#include "platform/graphics.h"
#include "platform/io/types.h"

namespace output {

using foundation::ShortStr;

inline constexpr int kCrtLines = 175;
inline constexpr int kCrtColumns = 80;
inline constexpr int kCrtLineChars = 200;
inline constexpr int kCrtFonts = 128;

// Attribute bits: font index and the marking.
inline constexpr uint8_t kCrtFontMask = 0x7F;
inline constexpr uint8_t kCrtMarked = 0x80;

// Key and mouse codes of the screen (CrtKeyCode): scan code × 256 + character.
using CrtKeyCode = uint16_t;
inline constexpr CrtKeyCode kCrtMouseDown = 0xEF00;
inline constexpr CrtKeyCode kCrtMouseDoubleClick = 0xEF01;
inline constexpr CrtKeyCode kCrtMouseDrag = 0xEC00;
inline constexpr CrtKeyCode kCrtRightMouseDown = 0xEE00;
inline constexpr CrtKeyCode kCrtRightDoubleClick = 0xEE01;
inline constexpr CrtKeyCode kCrtScrollTrack = 0xFFFF;

// One stretch of a line drawn with one attribute; the runs of a line cover
// columns 1..80 in order without gaps.
struct CrtAttributeRun {
  uint8_t start = 1;
  uint8_t length = kCrtColumns;
  uint8_t attribute = 0;
  uint16_t pixelWidth = 0;
  uint8_t graphic = 0;  // 1: drawn by the graphic rules, not as text
  int end() const { return start + length - 1; }
  [[nodiscard]] bool marked() const { return attribute & kCrtMarked; }
  int font() const { return attribute & kCrtFontMask; }
  [[nodiscard]] bool operator==(const CrtAttributeRun&) const = default;
};

struct CrtLine {
  ShortStr text = ShortStr(kCrtLineChars, ' ');  // in the window code page
  std::vector<CrtAttributeRun> runs{CrtAttributeRun{}};
  uint8_t height = 1;   // rows, from the tallest font of the line
  uint8_t covered = 0;  // a taller line below reaches over this one
};

struct CrtSize {
  int width = 0, height = 0;
  [[nodiscard]] bool operator==(const CrtSize&) const = default;
};

// What the screen needs of a window: text metrics and repaints. The plain
// surface measures on a grid derived from the font heights.
class CrtSurface {
 public:
  virtual ~CrtSurface() = default;
  virtual int TextWidth(const plat::Font& font, std::string_view ansiText);
  virtual int TextHeight(const plat::Font& font);
  [[nodiscard]] virtual bool IsFixedPitch(const plat::Font& font);
  virtual void Resize(int width, int height) {}
  // Lines first..last (1-based) must be painted again.
  virtual void InvalidateLines(int first, int last) {}
  virtual void InvalidateAll() {}
  // The window handles the messages waiting for it (TCrt.KeyPressed).
  virtual void ProcessOwnMessages() {}
  // A "#" in cross mode opens the menu bar.
  virtual void ActivateMenuBar() {}
};

class TCrt {
 public:
  TCrt();
  TCrt(const TCrt&) = delete;
  TCrt& operator=(const TCrt&) = delete;

  // The window that shows the screen (nullptr: the plain surface).
  void SetSurface(CrtSurface* surface);

  // ---- set-up ----
  // Applies Font.dat of the current directory to the font, makes it font 0
  // with its bold (1) and underlined (2) forms and measures the cell.
  void SetBaseFont(plat::Font& font);
  // Visible lines from a height in pixels, or as given (1..175); returns the
  // screen's size (79 columns wide, as the system sizes it).
  CrtSize SetPixelHeight(int height);
  CrtSize SetLineCount(int lines);
  int CharWidth() const { return charWidth_ & 0xFF; }
  int CharHeight() const { return charHeight_ & 0xFF; }
  int VisibleLines() const { return visibleLines_; }

  // ---- writing (texts in code page 437; lines and columns from 1) ----
  void WriteAt(const ShortStr& text, int line, int column);
  void WriteTextAttr(const ShortStr& text, int line, int column, int attribute);
  // Each column takes the attribute byte at the same place of `attributes`.
  void WriteColumnText(const ShortStr& text, int line, const ShortStr& attributes, int column);
  // Gives the columns the font (added to the table when new); returns its index.
  int WriteFontText(int length, int line, int start, const plat::Font& font);
  // Marks (highlight colours) or unmarks columns.
  void MarkRange(int length, int line, int start, bool marked);
  // The lists' form: attribute 31 shows the columns normal, any other marked.
  void MarkRangeAttribute(int length, int line, int start, int attribute);
  // The index of an equal font, or of a copy added to the table (0 when full).
  int AddFont(const plat::Font& font, bool force);

  void ScrollUp(int n);
  void ScrollDown(int n);
  void ClearScreen();
  // One default run on all 175 lines (texts stay), fonts 3..127 freed.
  void ResetScreen();
  void GotoXY(int line, int column, bool visible);
  int CursorLine() const { return cursorLine_; }
  int CursorColumn() const { return cursorColumn_; }
  [[nodiscard]] bool CursorVisible() const { return cursorVisible_; }

  // ---- keys and mouse ----
  void SetPendingKey(CrtKeyCode code);
  [[nodiscard]] bool KeyPressed();
  CrtKeyCode ReadKey();
  CrtKeyCode PendingKey() const { return pendingKey_; }
  // The window's key-down (also system keys); true when the screen took the key.
  [[nodiscard]] bool HandleKeyDown(const plat::KeyEvent& e);
  // A typed character in the window code page; scanCode 0x53 for the
  // keypad's decimal key. Characters without a code page 437 form are ignored.
  void HandleChar(char ansi, uint8_t scanCode);
  enum class MouseAction { Down, DoubleClick, Move, Up };
  void HandleMouse(MouseAction action, plat::MouseButton button, plat::Point pos, plat::ShiftState shift,
                   bool leftStillDown);

  std::function<void(TCrt&)> OnTaste;
  bool Crossmode = false;

  // ---- fields the document code, the lists and the printer use directly ----
  bool ShowControlChars = false;
  std::array<plat::Font, kCrtFonts> Fonts{};
  uint8_t HighestFont = 0;
  uint16_t MouseColumn = 0;
  uint16_t MouseLine = 0;
  bool ShiftHeld = false;
  bool EventRunning = false;
  // Option flag 47: Alt+F4 is a key code instead of closing the window.
  bool AltF4AsKey = false;

  // ---- for the view and tests ----
  const CrtLine& Line(int line) const { return lines_[std::clamp(line, 1, kCrtLines) - 1]; }
  [[nodiscard]] bool FixedFontMode() const { return fixedFontMode_; }
  // In fixed-font mode the base font and its two variants (fonts 0-2) advance
  // exactly one cell per character: a base font whose own advance is not a
  // whole number of pixels would otherwise drift off the grid, and rows in
  // font 1 (bold, or the red of marked list entries) would stand beside the
  // others.
  [[nodiscard]] bool DrawnOnGrid(const CrtAttributeRun& run) const {
    return fixedFontMode_ && (run.font() <= 2 || run.font() > HighestFont);
  }
  // The font a run's attribute is drawn in (attributes above the highest font: font 0).
  const plat::Font& FontOf(uint8_t attribute) const;

  [[nodiscard]] bool LeftButtonDown() const { return leftButtonDown_; }

 private:
  CrtLine& LineRef(int line) { return lines_[line - 1]; }
  CrtSurface& Surface() { return *surface_; }
  // Cuts and converts a text for writing at the column; false when nothing is written.
  [[nodiscard]] bool PrepareText(ShortStr& text, int column) const;
  ShortStr ConvertForDisplay(const ShortStr& text) const;
  void PutText(CrtLine& line, const ShortStr& text, int column);
  void ResetRuns(CrtLine& line);
  // Gives columns start.. the attribute; true when the runs changed (their
  // widths are then measured by the caller, once for all its changes).
  [[nodiscard]] bool SetRange(CrtLine& line, int start, int length, uint8_t attribute, bool markOnly,
                              bool graphic);
  bool MarkGraphicObjects(CrtLine& line, const ShortStr& text, int column);
  void MeasureRuns(CrtLine& line);
  void MergeRuns(CrtLine& line);
  int LineHeightOf(const CrtLine& line) const;
  void UpdateHeight(int line, int& oldHeight, int& newHeight);
  void RecomputeCovered();
  void Redraw(int line, int oldHeight, int newHeight);
  void StoreCode(CrtKeyCode code);
  void RaiseTaste(bool markRunning);
  void LocateMouse(plat::Point pos);
  CrtSize ApplyVisibleLines(int lines);

  std::array<CrtLine, kCrtLines> lines_;
  CrtSurface plainSurface_;
  CrtSurface* surface_ = &plainSurface_;
  bool fixedFontMode_ = false;
  int cursorColumn_ = 1, cursorLine_ = 1;
  bool cursorVisible_ = false;
  int visibleLines_ = 0;
  uint16_t charHeight_ = 0, charWidth_ = 0;
  CrtKeyCode pendingKey_ = 0;
  bool keyWaiting_ = false;
  bool leftButtonDown_ = false;
};

// Reads the 50-byte font record of Font.dat into the font; false (font
// unchanged) for a missing file, a wrong size, a face name without NUL or a
// zero height.
[[nodiscard]] bool ApplyFontFile(const std::string& path, plat::Font& font);

// The key code of a key-down (Page Up .. Down, Insert, Delete, F-keys and
// Alt+F-keys); 0 when the key stores nothing; `takes` tells whether the
// screen handles the key at all (else the window's default handling runs).
struct CrtKeyDown {
  CrtKeyCode code = 0;
  bool takes = false;
  bool navigation = false;  // records the shift state
};
CrtKeyDown TranslateKeyDown(uint16_t vk, plat::ShiftState shift, bool altF4AsKey);

}  // namespace output
