/*
 * Shows read-only text in a fixed-width font with a caret, a selection, bookmarks and scroll bars,
 * and loads such text from a file into memory. Caret and selection are kept as character
 * positions, while scrolling and drawing work in display columns; the two differ once tabs are
 * expanded. Keys and mouse end up in MoveCaret or ScrollViewBy, and the latter keeps offsets,
 * scroll bars, window contents and caret in step. A derived viewer supplies the lines and has to
 * call SetLineCount after replacing them, because positions into the old text are dropped there.
 */
#include "forms/viewer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "forms/markerglyphs.h"
#include "forms/paralist.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/io/file.h"
#include "platform/timer.h"

namespace forms {

namespace {
constexpr uint32_t kMsgShowStatus = 0x7F02;
// Longest part of a file line that is kept, in bytes; the rest of a longer line is dropped.
constexpr int kMaxLine = 1023;
// Largest horizontal offset in columns, the same for every text however long its lines are.
constexpr int kHorzRange = 512;
}  // namespace

// ---- fixed fonts ----------------------------------------------------------------

const std::vector<std::string>& FixedFontList() {
  // Built once, on the first call, so fonts installed later do not appear until the program
  // restarts.
  static const std::vector<std::string> list = [] {
    std::vector<std::string> names = plat::Font::fixedPitchFamilies();
    // The Windows names the platform draws with an installed fixed family.
    for (const char* n : {"Courier New", "Fixedsys", "FixedSys", "Terminal"})
      if (std::find(names.begin(), names.end(), n) == names.end()) names.emplace_back(n);
    return names;
  }();
  return list;
}

bool IsFixedFontName(const std::string& name) {
  const auto& l = FixedFontList();
  // The comparison is case-sensitive, which is why the list carries both "Fixedsys" and
  // "FixedSys".
  return std::find(l.begin(), l.end(), name) != l.end();
}

TWidFixedFont::TWidFixedFont() {
  // front() needs a non-empty list; the names added by hand guarantee that even if the platform
  // reports no family.
  font_.setName(FixedFontList().front());
  font_.setPitch(plat::FontPitch::Fixed);
  font_.setSize(10);
}

void TWidFixedFont::SetName(const std::string& name) {
  // Unknown names are ignored silently here, whereas Assign from a platform font throws.
  if (name == font_.name() || !IsFixedFontName(name)) return;
  font_.setName(name);
  Changed();
}
void TWidFixedFont::SetSize(int points) {
  font_.setSize(points);
  Changed();
}
void TWidFixedFont::SetStyle(plat::FontStyles style) {
  font_.setStyle(style);
  Changed();
}
void TWidFixedFont::SetColor(plat::Color color) {
  font_.setColor(color);
  Changed();
}
void TWidFixedFont::Assign(const TWidFixedFont& source) {
  font_ = source.font_;
  Changed();
}
void TWidFixedFont::Assign(const plat::Font& source) {
  // Tested before anything is changed, so a refused font leaves the old one in place.
  if (!IsFixedFontName(source.name())) throw EInvalidFixedFont();
  font_ = source;
  Changed();
}

// ---- errors and the line list ---------------------------------------------------

namespace {
std::string ViewerIoMessage(int code) {
  switch (code) {
    case 2:
      return "Viewer: file not found";
    case 3:
      return "Viewer: path not found or invalid file name";
    case 4:
      return "Viewer: too many open files";
    case 5:
      return "Viewer: file access denied";
    default:
      return "Viewer triggered I/O error " + std::to_string(code);
  }
}
}  // namespace

EViewerIoError::EViewerIoError(int dosCode) : EViewerError(ViewerIoMessage(dosCode)), Code(dosCode) {}
void RaiseViewerIoError(int dosCode) {
  throw EViewerIoError(dosCode);
}

void TVwrStringList::Append(std::string_view line) {
  // The mask works as a remainder and needs kChunkLines to be a power of two. At each multiple a
  // new chunk starts and records its 64-bit base, so the line offsets can stay 32 bits wide.
  if ((count_ & (kChunkLines - 1)) == 0) {
    chunkBase_.push_back(text_.size());
    chunks_.push_back(std::make_unique<uint32_t[]>(kChunkLines));
  }
  // A chunk of lines of at most 64 KB each spans less than 4 GB.
  line = line.substr(0, 0xFFFF);
  chunks_.back()[count_ & (kChunkLines - 1)] = static_cast<uint32_t>(text_.size() - chunkBase_.back());
  ++count_;
  text_.append(line);
  // The terminator is part of the stored text, and Lines counts on exactly one extra byte per
  // line.
  text_.push_back('\0');
}

// The result points to one shared node, so the next call overwrites it; copy what must last. Its
// text pointer also dies when a later Append makes the buffer grow. An index outside the list
// gives null.
const TStringNode* TVwrStringList::Lines(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  const size_t b = Start(index);
  const size_t e = index + 1 < Count() ? Start(index + 1) : text_.size();
  node_.text = text_.data() + b;
  node_.length = static_cast<int32_t>(e - b - 1);
  return &node_;
}

// ---- the base viewer -------------------------------------------------------------

TWidBaseViewer::TWidBaseViewer(plat::Component* owner)
    : TWidBase(owner), HighlightColors(plat::clHighlight.value, plat::clHighlightText.value) {
  setColor(plat::clWindow);
  setTabStop(true);
  fixedFont_.OnChange = [this] {
    // Line and column counts depend on the font, so they are renewed before the repaint.
    Measure();
    invalidate();
  };
  // A negative line marks a bookmark that is not set.
  bookmarks_.fill({-1, -1});
  dragTimer_ = std::make_unique<plat::Timer>(this);
  dragTimer_->setInterval(50);
  dragTimer_->setEnabled(false);
  // While the button is held outside the window the selection follows on.
  dragTimer_->OnTimer = [this](plat::Timer&) {
    // The button may have been released without onMouseUp reaching this control, so the timer
    // looks at its state and ends the drag itself.
    if (!dragging_ || !primaryButtonDown()) {
      dragging_ = false;
      dragTimer_->setEnabled(false);
      return;
    }
    // A mouse that stands still sends no move events. PointToPosition answers with a line just
    // outside the window, so each tick scrolls one line further.
    DragTo(cursorPos());
  };
  Measure();
}

TWidBaseViewer::~TWidBaseViewer() = default;

void TWidBaseViewer::SetExpandTabs(bool on) {
  if (on == expandTabs_) return;
  expandTabs_ = on;
  invalidate();
}
void TWidBaseViewer::SetTabSize(uint8_t size) {
  if (size == tabSize_ || size == 0) return;
  tabSize_ = size;
  invalidate();
}

void TWidBaseViewer::Measure() {
  const plat::Font& f = fixedFont_.Font();
  lineHeight_ = std::max(12, plat::TextHeight(f) + 2);
  // The average over 52 letters is the cell width in a fixed font. The lower bounds here and above
  // keep later divisions away from zero.
  charWidth_ = std::max(1, plat::TextWidth(f, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 52);
  // Scroll bars that come or go change the client area: measure until the
  // counts stay.
  for (int round = 0; round < 3; ++round) {
    const plat::Rect r = clientRect();
    // Counts whole lines; a line cut off at the bottom is left out here, and paint draws it as one
    // extra row.
    const int32_t lines = std::max(1, r.height() / lineHeight_);
    const int32_t cols = std::max(1, (r.width() - kMargin) / charWidth_);
    const bool same = lines == visLines_ && cols == visCols_;
    visLines_ = lines;
    visCols_ = cols;
    UpdateScrollBars();
    // The first round cannot end the loop: even with equal counts, a new line count may just have
    // shown or hidden a bar, which the next clientRect reveals.
    if (same && round > 0) break;
  }
}

void TWidBaseViewer::onResize() {
  Measure();
  invalidate();
}

void TWidBaseViewer::SetLineCount(int32_t count) {
  lineCount_ = std::max(0, count);
  // Positions into the old text mean nothing in the new one. They are cleared before Measure,
  // which hands topLine_ and hOffset_ to the scroll bars.
  caret_ = anchor_ = selStart_ = selEnd_ = {};
  dispCol_ = 0;
  topLine_ = hOffset_ = 0;
  bookmarks_.fill({-1, -1});
  Measure();
  invalidate();
}

int32_t TWidBaseViewer::DisplayColumn(int32_t line, int32_t col) const {
  // Without tab expansion a character index already is its screen column. CharColumn is the way
  // back.
  return expandTabs_ ? DisplayColumnOf(LineText(line), col, tabSize_) : col;
}
int32_t TWidBaseViewer::CharColumn(int32_t line, int32_t displayCol) const {
  return expandTabs_ ? IndexAtDisplayColumn(LineText(line), displayCol, tabSize_) : displayCol;
}

void TWidBaseViewer::UpdateScrollBars() {
  const int32_t n = std::max(0, lineCount_ - visLines_);
  // Keeps the scroll range below 16384, so that a position fits the 16-bit value used in
  // onVScroll. With n = 100000 the factor is 6 + 1 = 7 and the range ends at 14285.
  vFactor_ = n / 16384 + 1;
  vertScrollBar().setRange(0, n / vFactor_);
  vertScrollBar().setPosition(topLine_ / vFactor_);
  horzScrollBar().setRange(0, lineCount_ > 0 ? kHorzRange : 0);
  horzScrollBar().setPosition(hOffset_);
}

void TWidBaseViewer::InvalidateLines(int32_t from, int32_t to) {
  if (from > to) std::swap(from, to);
  from = std::max(from, topLine_);
  // Takes in the line just below the last whole one, which may be partly visible.
  to = std::min(to, topLine_ + visLines_);
  if (from > to) return;
  const plat::Rect c = clientRect();
  invalidate(plat::Rect{0, (from - topLine_) * lineHeight_, c.right, (to - topLine_ + 1) * lineHeight_});
}

void TWidBaseViewer::PlaceCaret() {
  TWidController* ctl = Controller();
  (void)ctl;
  // Posted and not called, so OnShowStatus runs after the current event, when caret and view are
  // settled. It goes out even without focus, because the ownership test comes later.
  plat::Application::instance().postMessage(
      *this, plat::Message{.id = kMsgShowStatus, .w = dispCol_, .l = caret_.line});
  plat::Caret& sys = plat::Caret::instance();
  // The application has one caret; another control may hold it, and then its position must be left
  // alone.
  if (sys.owner() != this) return;
  const bool inView = caret_.line >= topLine_ && caret_.line < topLine_ + visLines_ && dispCol_ >= hOffset_ &&
                      dispCol_ <= hOffset_ + visCols_;
  if (showCaret_ && inView)
    sys.setPos((dispCol_ - hOffset_) * charWidth_ + kMargin, (caret_.line - topLine_) * lineHeight_);
  else
    sys.setPos(-100, -100);
}

void TWidBaseViewer::onMessage(plat::Message& m) {
  if (m.id == kMsgShowStatus) {
    if (OnShowStatus) OnShowStatus(*this, static_cast<int32_t>(m.l), static_cast<int32_t>(m.w));
    return;
  }
  TWidBase::onMessage(m);
}

void TWidBaseViewer::SetTopLine(int32_t line) {
  // Lines past the end need no test here, since ScrollViewBy limits them to the last full page.
  if (line < 0 || line == topLine_) return;
  ScrollViewBy(0, line - topLine_);
}

void TWidBaseViewer::ScrollViewBy(int32_t cols, int32_t lines) {
  // Summed in 64 bits, so a large step cannot overflow before it is limited.
  const int32_t newOff = std::clamp<int64_t>(int64_t{hOffset_} + cols, 0, kHorzRange);
  const int32_t newTop =
      std::clamp<int64_t>(int64_t{topLine_} + lines, 0, std::max(0, lineCount_ - visLines_));
  if (newOff == hOffset_ && newTop == topLine_) return;
  const int32_t dx = newOff - hOffset_, dy = newTop - topLine_;
  const bool topChanged = newTop != topLine_;
  // Stored before UpdateScrollBars and PlaceCaret, which both read the new offsets.
  hOffset_ = newOff;
  topLine_ = newTop;
  UpdateScrollBars();
  const plat::Rect c = clientRect();
  // Moving the pixels works for one direction at a time and for less than a page; otherwise
  // nothing useful would remain on screen and the whole window is repainted.
  if ((dx == 0) != (dy == 0) && std::abs(dy) < visLines_ && std::abs(dx) < visCols_) {
    // A vertical scroll takes the margin along, because bookmark signs belong to their lines. A
    // horizontal one leaves it standing.
    const plat::Rect area{dy ? 0 : kMargin, 0, c.right, c.bottom};
    scrollContents(-dx * charWidth_, -dy * lineHeight_, area);
  } else {
    invalidate();
  }
  PlaceCaret();
  // Called last, when offsets, bars and caret agree, so a handler may scroll again.
  if (topChanged && OnTopLineChanged) OnTopLineChanged(*this, topLine_);
}

void TWidBaseViewer::MoveCaretBy(int32_t dcol, int32_t dline, bool extend, bool keepRow) {
  MoveCaret(dcol, dline, extend, keepRow, false);
}

// The one place where the caret moves. It limits the target to the text, scrolls it into view and
// then either stretches the selection from anchor_ or collapses it onto the caret. With keepRow
// the view travels along, so that the caret stays on its screen row where the text allows.
void TWidBaseViewer::MoveCaret(int64_t dcol, int64_t dline, bool extend, bool keepRow, bool jump) {
  if (lineCount_ == 0) return;
  const ViewerPos old = caret_;
  const int32_t oldOff = hOffset_;
  const bool wasVisible = caret_.line >= topLine_ && caret_.line < topLine_ + visLines_;
  const int64_t target = int64_t{caret_.line} + dline;
  int32_t line = static_cast<int32_t>(std::clamp<int64_t>(target, 0, lineCount_ - 1));
  // A downward move from the last line ends here, so it neither changes the column nor drops a
  // selection.
  if (caret_.line == lineCount_ - 1 && dline > 0 && dcol == 0) return;
  line = ClampLine(line);
  int32_t col = caret_.col;
  // Vertical moves keep the on-screen column across tabs; jumps keep the
  // character column.
  if (expandTabs_ && !jump && line != caret_.line) col = CharColumn(line, dispCol_);
  // The upper limit lets callers pass INT32_MAX for the end of a line. The shortened column is
  // what counts from here on: going from column 80 through a line of 10 characters continues at
  // 10.
  col = static_cast<int32_t>(std::clamp<int64_t>(int64_t{col} + dcol, 0, LineLength(line)));
  caret_ = {line, col};
  dispCol_ = DisplayColumn(line, col);

  const bool inView = line >= topLine_ && line < topLine_ + visLines_;
  if (keepRow || !inView) {
    int32_t top = topLine_;
    if (keepRow && wasVisible)
      top = topLine_ + (line - old.line);
    else if (line < topLine_)
      top = line;
    else if (line >= topLine_ + visLines_)
      top = line - (visLines_ - 1);
    // Any top in this interval shows the target line. Its lower bound cannot exceed line, since
    // visLines_ is at least 1 and line at least 0.
    top = std::clamp(top, std::max(0, line - (visLines_ - 1)), line);
    top = std::min(top, std::max(0, lineCount_ - visLines_));
    top = std::max(top, line - (visLines_ - 1));
    int32_t off = hOffset_;
    // To the left the view goes all the way back to column 0; to the right it moves just far
    // enough to put the caret in the last whole column.
    if (dispCol_ < hOffset_)
      off = 0;
    else if (dispCol_ > hOffset_ + visCols_ - 1)
      off = dispCol_ - (visCols_ - 1);
    ScrollViewBy(off - hOffset_, top - topLine_);
  } else if (dispCol_ < hOffset_ || dispCol_ > hOffset_ + visCols_ - 1) {
    ScrollViewBy((dispCol_ < hOffset_ ? 0 : dispCol_ - (visCols_ - 1)) - hOffset_, 0);
  }

  // Nothing moved and the selection state already fits, so no repaint is needed; the position is
  // still reported. A plain move with a selection present goes on, because it has to clear it.
  if (caret_ == old && hOffset_ == oldOff && HasSelection() == extend) {
    PlaceCaret();
    return;
  }
  const ViewerPos oldStart = selStart_, oldEnd = selEnd_;
  if (extend) {
    // anchor_ stays put while the caret moves past it in either direction, so the two ends are
    // sorted anew each time.
    selStart_ = std::min(anchor_, caret_);
    selEnd_ = std::max(anchor_, caret_);
    // Lines between the old and the new caret are the ones whose highlight can have changed.
    InvalidateLines(std::min(old.line, caret_.line), std::max(old.line, caret_.line));
  } else {
    anchor_ = selStart_ = selEnd_ = caret_;
    if (oldStart != oldEnd) InvalidateLines(oldStart.line, oldEnd.line);
  }
  PlaceCaret();
}

void TWidBaseViewer::MoveCaretTo(int32_t line, int32_t col, bool extend) {
  if (lineCount_ == 0) return;
  const int32_t l = std::clamp(line, 0, lineCount_ - 1);
  // The column goes in as a difference from the present character column. It fits only because the
  // jump flag keeps MoveCaret from converting that column across tabs first.
  MoveCaret(int64_t{col} - caret_.col, int64_t{l} - caret_.line, extend, false, true);
}

void TWidBaseViewer::SetSelection(int32_t line1, int32_t col1, int32_t line2, int32_t col2,
                                  bool caretAtStart) {
  if (lineCount_ == 0) return;
  ViewerPos a{std::clamp(line1, 0, lineCount_ - 1), 0}, b{std::clamp(line2, 0, lineCount_ - 1), 0};
  a.col = std::clamp(col1, 0, LineLength(a.line));
  b.col = std::clamp(col2, 0, LineLength(b.line));
  if (b < a) std::swap(a, b);
  // The caret ends where the second move goes, so the starting point is the opposite end.
  const ViewerPos from = caretAtStart ? b : a, to = caretAtStart ? a : b;
  // The plain move sets the anchor, and the extending one then spans the selection; the order
  // cannot be swapped.
  MoveCaretTo(from.line, from.col, false);
  MoveCaretTo(to.line, to.col, true);
  invalidate();
}

void TWidBaseViewer::SelectAll() {
  if (lineCount_ == 0) return;
  SetSelection(0, 0, lineCount_ - 1, LineLength(lineCount_ - 1), false);
}

std::string TWidBaseViewer::SelectedText() const {
  std::string out;
  // HasSelection in the condition makes an empty selection give an empty string instead of one
  // pass over its line.
  for (int32_t l = selStart_.line; l <= selEnd_.line && HasSelection(); ++l) {
    std::string_view t = LineText(l);
    const size_t b = l == selStart_.line ? std::min<size_t>(selStart_.col, t.size()) : 0;
    const size_t e = l == selEnd_.line ? std::min<size_t>(selEnd_.col, t.size()) : t.size();
    // Lines are joined with CR LF whatever line break the file used.
    if (l > selStart_.line) out += "\r\n";
    if (e > b) out.append(t.substr(b, e - b));
    // Stops early on huge selections. The cut text is still long enough for CopyToClipboard to
    // refuse it, but other callers receive it shortened.
    if (out.size() >= 65521) break;
  }
  return out;
}

void TWidBaseViewer::CopyToClipboard() {
  if (!HasSelection()) return;
  const std::string text = SelectedText();
  // The added 1 is for the terminating zero, so 65519 characters are the most that can be copied.
  if (text.size() + 1 >= 65521) throw ERegionTooLarge();
  plat::Clipboard::setText(text);
}

void TWidBaseViewer::GotoBookmark(int index) {
  if (index < 0 || index >= 10 || bookmarks_[index].line < 0) return;
  MoveCaretTo(bookmarks_[index].line, bookmarks_[index].col, false);
}

void TWidBaseViewer::SetBookmark(int index, int32_t line, int32_t col) {
  if (index < 0 || index >= 10) return;
  const ViewerPos p{line, col};
  const ViewerPos old = bookmarks_[index];
  // Setting a bookmark again at the same place removes it.
  bookmarks_[index] = old == p ? ViewerPos{-1, -1} : p;
  // The old line is redrawn as well, or its sign would stay behind.
  if (old.line >= 0) InvalidateLines(old.line, old.line);
  InvalidateLines(line, line);
}

ViewerPos TWidBaseViewer::Bookmark(int index) const {
  return index >= 0 && index < 10 ? bookmarks_[index] : ViewerPos{-1, -1};
}

bool TWidBaseViewer::ProcessCommand(uint16_t cmd) {
  // One line less than the window, so a line of the previous page remains as context.
  const int32_t page = std::max(1, visLines_ - 1);
  // Without a visible caret the arrow commands scroll the view, while paging and the jumps to
  // either end still go through the caret position.
  if (!showCaret_) {
    switch (cmd) {
      case ccUp:
      case ccScrollUp:
        ScrollViewBy(0, -1);
        return true;
      case ccDown:
      case ccScrollDown:
        ScrollViewBy(0, 1);
        return true;
      case ccLeft:
        ScrollViewBy(-1, 0);
        return true;
      case ccRight:
        ScrollViewBy(1, 0);
        return true;
      case ccPrevPage:
        MoveCaretBy(0, -page, false, true);
        return true;
      case ccNextPage:
        MoveCaretBy(0, page, false, true);
        return true;
      case ccHome:
      case ccFirstPage:
        MoveCaretTo(0, 0, false);
        return true;
      case ccEnd:
      case ccLastPage:
        MoveCaretTo(lineCount_ - 1, INT32_MAX, false);
        return true;
      default:
        break;
    }
  } else {
    // Plain and extending commands share their cases below and differ in this flag alone. It
    // relies on the extending codes forming one unbroken block.
    const bool ext = (cmd >= ccExtendDown && cmd <= ccExtWordRight);
    switch (cmd) {
      case ccUp:
      case ccExtendUp:
        MoveCaretBy(0, -1, ext, false);
        return true;
      case ccDown:
      case ccExtendDown:
        MoveCaretBy(0, 1, ext, false);
        return true;
      case ccLeft:
      case ccExtendLeft:
        // At column 0 the caret wraps to the end of the previous line; INT32_MAX is cut to that
        // line's length.
        if (caret_.col > 0)
          MoveCaretBy(-1, 0, ext, false);
        else if (caret_.line > 0)
          MoveCaretTo(caret_.line - 1, INT32_MAX, ext);
        return true;
      case ccRight:
      case ccExtendRight:
        if (caret_.col < LineLength(caret_.line))
          MoveCaretBy(1, 0, ext, false);
        else if (caret_.line < lineCount_ - 1)
          MoveCaretTo(caret_.line + 1, 0, ext);
        return true;
      case ccHome:
      case ccExtendHome:
        MoveCaretTo(caret_.line, 0, ext);
        return true;
      case ccEnd:
      case ccExtendEnd:
        MoveCaretTo(caret_.line, INT32_MAX, ext);
        return true;
      case ccPrevPage:
      case ccExtendPgUp:
        MoveCaretBy(0, -page, ext, true);
        return true;
      case ccNextPage:
      case ccExtendPgDn:
        MoveCaretBy(0, page, ext, true);
        return true;
      case ccTopOfPage:
      case ccExtTopOfPage:
        // If the caret is scrolled out of sight, the view comes to the caret and the caret stays
        // where it is.
        if (caret_.line >= topLine_ && caret_.line < topLine_ + visLines_)
          MoveCaretBy(0, topLine_ - caret_.line, ext, false);
        else
          ScrollViewBy(0, caret_.line - topLine_);
        return true;
      case ccBotOfPage:
      case ccExtBotOfPage:
        if (caret_.line >= topLine_ && caret_.line < topLine_ + visLines_)
          MoveCaretBy(0, topLine_ + visLines_ - 1 - caret_.line, ext, false);
        else
          ScrollViewBy(0, caret_.line - (visLines_ - 1) - topLine_);
        return true;
      case ccFirstPage:
      case ccExtFirstPage:
        MoveCaretTo(0, 0, ext);
        return true;
      case ccLastPage:
      case ccExtLastPage:
        MoveCaretTo(lineCount_ - 1, INT32_MAX, ext);
        return true;
      case ccExtWordLeft: {
        std::string_view t = LineText(caret_.line);
        if (caret_.col == 0) {
          if (caret_.line > 0) MoveCaretTo(caret_.line - 1, INT32_MAX, true);
          return true;
        }
        // Goes back over blanks and then over the word before them: from index 5 in "foo  bar" it
        // passes 3 and stops at 0.
        int32_t c = std::min<int32_t>(caret_.col, static_cast<int32_t>(t.size()));
        while (c > 0 && (t[c - 1] == ' ' || t[c - 1] == '\t')) --c;
        while (c > 0 && t[c - 1] != ' ' && t[c - 1] != '\t') --c;
        MoveCaretTo(caret_.line, c, true);
        return true;
      }
      case ccExtWordRight: {
        std::string_view t = LineText(caret_.line);
        const int32_t n = static_cast<int32_t>(t.size());
        if (caret_.col >= n) {
          if (caret_.line < lineCount_ - 1) MoveCaretTo(caret_.line + 1, 0, true);
          return true;
        }
        // The mirror image: over the rest of the word and then the blanks, so from 0 in "foo  bar"
        // it stops at 5, where the next word begins.
        int32_t c = caret_.col;
        while (c < n && t[c] != ' ' && t[c] != '\t') ++c;
        while (c < n && (t[c] == ' ' || t[c] == '\t')) ++c;
        MoveCaretTo(caret_.line, c, true);
        return true;
      }
      case ccWordLeft:
      case ccWordRight:
        // Reported as handled, so the key goes no further.
        return true;  // word moves exist only as selection extensions
      case ccScrollUp:
        ScrollViewBy(0, -1);
        return true;
      case ccScrollDown:
        ScrollViewBy(0, 1);
        return true;
      case ccCopy:
        CopyToClipboard();
        return true;
      default:
        // The ten codes are consecutive, so the difference is the bookmark index 0 to 9.
        if (cmd >= ccGotoMarker0 && cmd <= ccGotoMarker9) {
          GotoBookmark(cmd - ccGotoMarker0);
          return true;
        }
        if (cmd >= ccSetMarker0 && cmd <= ccSetMarker9) {
          SetBookmark(cmd - ccSetMarker0, caret_.line, caret_.col);
          return true;
        }
        break;
    }
  }
  // User commands count as handled even when no handler is attached.
  if (cmd >= ccUserFirst) {
    if (OnUserCommand) OnUserCommand(*this, cmd);
    return true;
  }
  return false;
}

void TWidBaseViewer::onKeyDown(plat::KeyEvent& e) {
  if (e.vk == 0 || e.vk == plat::VK_SHIFT) return;
  const uint16_t cmd = RequireController().EntryCommands.TranslateKey(e.vk, e.shift);
  if (cmd == ccNone || cmd == kNoCommand || cmd == kSequenceBroken) return;
  // The first key of a sequence is consumed although no command has run yet. A command that
  // ProcessCommand does not know leaves the event unhandled for others.
  if (cmd == kSequencePending || ProcessCommand(cmd)) e.handled = true;
}

plat::DialogCodes TWidBaseViewer::dialogCodes() const {
  // Asks for the arrow keys, which a dialog would otherwise use to move the focus.
  return plat::kWantArrows;
}

void TWidBaseViewer::onEnter(plat::Control* from) {
  focused_ = true;
  plat::Caret::instance().create(*this, 2, lineHeight_);
  plat::Caret::instance().show();
  // Has to follow create, because PlaceCaret does not position a caret this control does not own.
  PlaceCaret();
  TWidBase::onEnter(from);
}

void TWidBaseViewer::onExit(plat::Control* to) {
  focused_ = false;
  // The new focus owner may have created its caret already, and that one must survive.
  if (plat::Caret::instance().owner() == this) plat::Caret::instance().destroy();
  TWidBase::onExit(to);
}

// Turns a window point into a text position. Points outside give the line or column just beyond
// the edge, and dragging relies on that to scroll. The column may lie past the end of the line;
// MoveCaret shortens it.
ViewerPos TWidBaseViewer::PointToPosition(plat::Point p) const {
  int32_t col;
  if (p.x < kMargin)
    col = std::max(0, hOffset_ - 1);
  else if ((p.x - kMargin) / charWidth_ >= visCols_)
    col = hOffset_ + visCols_;
  else
    col = (p.x - kMargin) / charWidth_ + hOffset_;
  int32_t line;
  // Tested separately because integer division rounds towards zero: -5 / 16 would give row 0 and
  // no scrolling upwards.
  if (p.y < 0)
    line = std::max(0, topLine_ - 1);
  else if (p.y / lineHeight_ >= visLines_)
    line = topLine_ + visLines_;
  else
    line = p.y / lineHeight_ + topLine_;
  line = std::clamp(line, 0, std::max(0, lineCount_ - 1));
  return {line, CharColumn(line, col)};
}

void TWidBaseViewer::SelectMarginLines(int32_t anchor, int32_t line) {
  // The caret goes to the end being dragged, so the view follows the mouse in both directions.
  if (line < anchor)
    SetSelection(line, 0, anchor, LineLength(anchor), true);
  else
    SetSelection(anchor, 0, line, LineLength(line), false);
}

void TWidBaseViewer::onMouseDown(plat::MouseEvent& e) {
  if (e.button != plat::MouseButton::Left || lineCount_ == 0) return;
  if (!focused()) setFocus();
  const ViewerPos p = PointToPosition(e.pos);
  dragInMargin_ = e.pos.x < kMargin;
  if (dragInMargin_) {
    const bool shift = e.shift & plat::kShift;
    // Shift on another line keeps the caret's line as the anchor and selects from there; in the
    // other cases the clicked line becomes the new anchor.
    if (!shift || p.line == caret_.line) {
      marginAnchor_ = p.line;
      SelectMarginLines(p.line, p.line);
    } else {
      marginAnchor_ = caret_.line;
      if (p.line > caret_.line)
        SetSelection(caret_.line, 0, p.line, LineLength(p.line), false);
      else
        SetSelection(p.line, 0, caret_.line, LineLength(caret_.line), true);
    }
  } else {
    MoveCaretTo(p.line, p.col, e.shift & plat::kShift);
  }
  dragging_ = true;
  captureMouse();
  // Keeps the selection growing while the mouse rests outside the window.
  dragTimer_->setEnabled(true);
}

void TWidBaseViewer::DragTo(plat::Point pt) {
  const ViewerPos p = PointToPosition(pt);
  if (dragInMargin_) {
    SelectMarginLines(marginAnchor_, p.line);
    // Lines outside the window scroll into view one at a time.
    if (pt.y < 0 || pt.y >= visLines_ * lineHeight_) MoveCaretBy(0, 0, true, false);
  } else {
    MoveCaretTo(p.line, p.col, true);
  }
}

void TWidBaseViewer::onMouseMove(plat::MouseEvent& e) {
  if (dragging_ && e.leftDown) DragTo(e.pos);
}

void TWidBaseViewer::onMouseUp(plat::MouseEvent& e) {
  if (!dragging_) return;
  dragging_ = false;
  dragTimer_->setEnabled(false);
  releaseMouse();
}

void TWidBaseViewer::onDblClick(plat::MouseEvent& e) {
  if (e.pos.x < kMargin || lineCount_ == 0) return;
  const ViewerPos p = PointToPosition(e.pos);
  std::string_view t = LineText(p.line);
  if (t.empty()) return;
  const int32_t n = static_cast<int32_t>(t.size());
  // Starts from the click, limited to the line, and walks back over blanks to the start of a word.
  // In "foo  bar" a click on index 4 goes back to 3 and then to 0.
  int32_t b = std::min(p.col, n);
  while (b > 0 && (t[b - 1] == ' ' || t[b - 1] == '\t')) --b;
  while (b > 0 && t[b - 1] != ' ' && t[b - 1] != '\t') --b;
  // Blanks behind the word belong to the selection, so the same click selects 0 to 5.
  int32_t en = b;
  while (en < n && t[en] != ' ' && t[en] != '\t') ++en;
  while (en < n && (t[en] == ' ' || t[en] == '\t')) ++en;
  SetSelection(p.line, b, p.line, en, false);
}

void TWidBaseViewer::onVScroll(plat::ScrollCode code, int pos) {
  switch (code) {
    case plat::ScrollCode::LineUp:
      ScrollViewBy(0, -1);
      break;
    case plat::ScrollCode::LineDown:
      ScrollViewBy(0, 1);
      break;
    case plat::ScrollCode::PageUp:
      // The scroll bar moves by the full window, without the line of overlap that the page keys
      // keep.
      ScrollViewBy(0, -visLines_);
      break;
    case plat::ScrollCode::PageDown:
      ScrollViewBy(0, visLines_);
      break;
    case plat::ScrollCode::ThumbPosition: {
      const int32_t maxTop = std::max(0, lineCount_ - visLines_);
      // The division by vFactor_ loses a remainder: 14285 * 7 is 99995, five lines short of
      // 100000. The end of the bar therefore leads straight to the last top line.
      const int32_t top = pos >= vertScrollBar().max() ? maxTop : static_cast<int16_t>(pos) * vFactor_;
      ScrollViewBy(0, top - topLine_);
      break;
    }
    default:
      break;  // tracking the thumb moves nothing
  }
}

void TWidBaseViewer::onHScroll(plat::ScrollCode code, int pos) {
  switch (code) {
    case plat::ScrollCode::LineUp:
      ScrollViewBy(-1, 0);
      break;
    case plat::ScrollCode::LineDown:
      ScrollViewBy(1, 0);
      break;
    case plat::ScrollCode::PageUp:
      ScrollViewBy(-10, 0);
      break;
    case plat::ScrollCode::PageDown:
      ScrollViewBy(10, 0);
      break;
    case plat::ScrollCode::ThumbPosition:
      // The bar works in columns without a divisor, so its position is the offset itself.
      hOffset_ = std::max(0, pos);
      UpdateScrollBars();
      invalidate();
      PlaceCaret();
      break;
    default:
      break;
  }
}

void TWidBaseViewer::DrawLine(plat::Canvas& canvas, int32_t line, const plat::Rect& rect) {
  std::string text(LineText(line));
  if (expandTabs_ && text.find('\t') != std::string::npos) text = forms::ExpandTabs(text, tabSize_);
  // Limited to the text length, because substr throws for a start beyond the end.
  const int32_t from = std::min<int32_t>(hOffset_, static_cast<int32_t>(text.size()));
  // One column more than fits whole, for the character cut off at the right edge.
  const std::string visible = text.substr(from, static_cast<size_t>(visCols_ + 1));
  // Selected display columns on this line.
  int32_t sb = 0, se = 0;
  if (HasSelection() && line >= selStart_.line && line <= selEnd_.line) {
    sb = line == selStart_.line ? DisplayColumn(line, selStart_.col) : 0;
    // A selection that goes on to the next line covers one column past the text, so that the line
    // break, and with it a selected empty line, can be seen.
    se = line == selEnd_.line ? DisplayColumn(line, selEnd_.col) : static_cast<int32_t>(text.size()) + 1;
  }
  canvas.setClipRect(rect);
  const int x0 = rect.left;
  canvas.setTransparentText(true);
  canvas.pen().color = plat::clWindowText;
  canvas.font().setColor(fixedFont_.Font().color());
  // The whole run is drawn in normal colours first; the selected part is then painted over with
  // its own background and text.
  DrawRun(canvas, x0, rect.top, visible);
  if (se > sb) {
    const int32_t a = std::max(sb - hOffset_, 0), b = std::min(se - hOffset_, visCols_ + 1);
    if (b > a) {
      canvas.brush().color = plat::Color(HighlightColors.BackColor());
      canvas.brush().style = plat::BrushStyle::Solid;
      canvas.fillRect(plat::Rect{x0 + a * charWidth_, rect.top, x0 + b * charWidth_, rect.bottom});
      canvas.font().setColor(plat::Color(HighlightColors.TextColor()));
      // The highlight may cover just the column behind the text, where there is nothing to draw
      // and substr would throw.
      if (a < static_cast<int32_t>(visible.size()))
        DrawRun(canvas, x0 + a * charWidth_, rect.top, std::string_view(visible).substr(a, b - a));
      canvas.font().setColor(fixedFont_.Font().color());
    }
  }
}

void TWidBaseViewer::DrawRun(plat::Canvas& canvas, int x, int y, std::string_view text) {
  // Passing the cell width keeps characters on the same grid that PointToPosition and the
  // highlight compute with.
  canvas.textOutFixed(x, y, std::string(text), charWidth_);
}

void TWidBaseViewer::paint(plat::Canvas& canvas, const plat::Rect& clip) {
  const plat::Rect c = clientRect();
  canvas.setFont(fixedFont_.Font());
  canvas.brush().color = MarginColor;
  canvas.fillRect(plat::Rect{0, clip.top, kMargin, clip.bottom});
  // Visits just the rows touched by the clip area, including the partly visible one at the bottom.
  for (int32_t row = clip.top / lineHeight_; row <= clip.bottom / lineHeight_ && row < visLines_ + 1; ++row) {
    const int32_t line = topLine_ + row;
    const plat::Rect r{kMargin, row * lineHeight_, c.right, (row + 1) * lineHeight_};
    canvas.brush().color = color();
    canvas.fillRect(r);
    // Rows behind the last line have had their background filled and need nothing else.
    if (line >= lineCount_) continue;
    DrawLine(canvas, line, r);
    // DrawLine narrowed the clip to the text area, and the bookmark sign lies in the margin
    // outside it.
    canvas.setClipRect(c);
    if (ShowBookmarks) {
      for (int i = 0; i < 10; ++i) {
        if (bookmarks_[i].line != line) continue;
        constexpr int s = kMarkerGlyphSize;
        const int y = lineHeight_ >= 14 ? r.top + (lineHeight_ - s) / 2 : r.top;
        // The ten signs sit side by side in one strip, so index i selects the square that starts
        // at i * s.
        canvas.copyRect(plat::Rect{2, y, 2 + s, y + s}, MarkerGlyphs(), plat::Rect{i * s, 0, (i + 1) * s, s});
        // If several bookmarks share a line, the lowest number is the one shown.
        break;
      }
    }
  }
}

// ---- the text-file viewer --------------------------------------------------------

void TWidCustomTextFileViewer::SetFileName(const std::string& name) {
  if (name == fileName_) return;
  fileName_ = name;
  if (isOpen_) {
    // Closing first means that a failed reload leaves the viewer closed and empty under the new
    // name.
    SetIsOpen(false);
    SetIsOpen(true);
  }
}

void TWidCustomTextFileViewer::SetIsOpen(bool open) {
  if (open == isOpen_) return;
  if (!open) {
    lines_.reset();
    isOpen_ = false;
    SetLineCount(0);
    return;
  }
  // Without a name the call has no effect and the viewer stays closed.
  if (fileName_.empty()) return;
  LoadFile();
  // Set after loading, so an exception from LoadFile leaves the viewer marked as closed.
  isOpen_ = true;
}

// The view points into the line list and ends with it. A closed viewer or a line outside the text
// gives an empty one.
std::string_view TWidCustomTextFileViewer::LineText(int32_t line) const {
  const TStringNode* n = lines_ ? lines_->Lines(line) : nullptr;
  return n ? std::string_view(n->text, static_cast<size_t>(n->length)) : std::string_view{};
}

int32_t TWidCustomTextFileViewer::ClampLine(int32_t line) const {
  return std::clamp(line, 0, std::max(0, LineCount() - 1));
}

void TWidCustomTextFileViewer::LoadFile() {
  plat::BusyCursor busy;
  plat::File f;
  // Read-only: other programs may go on writing the file.
  if (!f.open(fileName_, plat::OpenMode::Read)) RaiseViewerIoError(f.dosError());
  const int64_t size = f.size();
  if (size < 0) RaiseViewerIoError(f.dosError());
  fileSize_ = size;
  // The old text goes once the new file is open and its size known, so a failure up to here leaves
  // it untouched.
  lines_.reset();
  SetLineCount(0);
  auto list = std::make_unique<TVwrStringList>();
  // Each line break shrinks to one terminator, so the file size is a good estimate; the surplus
  // covers the lines added at the end.
  list->Reserve(static_cast<size_t>(size) + 1024);

  char line[kMaxLine + 1];
  int len = 0;
  bool over = false, afterCr = false, pending = false;
  auto finish = [&] {
    int n = len;
    line[n] = '\0';
    // LineLoaded sees each line before it is stored. The length is limited again afterwards, so
    // that memchr and Append stay inside the buffer.
    LineLoaded(line, kMaxLine, n);
    n = std::clamp(n, 0, kMaxLine);
    // Lines are zero-terminated: a NUL byte ends what is kept.
    const void* nul = std::memchr(line, 0, static_cast<size_t>(n));
    if (nul) n = static_cast<int>(static_cast<const char*>(nul) - line);
    list->Append(std::string_view(line, static_cast<size_t>(n)));
    len = 0;
    over = false;
    pending = false;
  };
  // Reading in blocks splits lines anywhere, so the line buffer and the flags above live outside
  // the loop.
  std::vector<char> buf(1 << 16);
  int64_t offset = 0;
  for (;;) {
    const int64_t got = f.readUpTo(offset, buf.data(), buf.size());
    if (got <= 0) break;  // the end, or a file that shrank or failed on the way
    offset += got;
    for (int64_t i = 0; i < got; ++i) {
      const char c = buf[static_cast<size_t>(i)];
      if (afterCr) {
        // Swallows the LF of a CR LF pair, even when the pair is split between two blocks. A lone
        // CR or LF ends a line as well: "a\r\nb\n\nc" gives a, b, an empty line and c.
        afterCr = false;
        if (c == '\n') continue;
      }
      if (c == '\r' || c == '\n') {
        afterCr = c == '\r';
        finish();
        continue;
      }
      // Marks text that no line break has closed yet, including characters dropped for being too
      // far right.
      pending = true;
      if (len < kMaxLine)
        line[len++] = c;
      else
        over = true;
    }
  }
  (void)over;
  // Stores a last line that ends without a line break.
  if (pending) finish();
  // Because of this line even an empty file has one line for the caret to stand on.
  list->Append({});  // the empty line behind the last one
  f.release();
  lines_ = std::move(list);
  // Comes after the list is in place, since the repaint it requests reads the lines through
  // LineText.
  SetLineCount(lines_->Count());
}

}  // namespace forms
