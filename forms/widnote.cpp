/*
 * Implements a notebook of pages with tabs in one or more rows, along the top or the right side.
 * Relayout turns the page count, size and tab settings into a layout, a row for each page and the
 * tab rectangles, which painting and mouse handling then read. Mouse, arrow keys and accelerators
 * all change the page through SetPageIndex, where OnPageChange may refuse. The row of the active
 * page is drawn next to the body, so a change of row needs a new layout.
 */
#include "forms/widnote.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <span>

#include "forms/widexcpt.h"
#include "platform/canvas.h"
#include "platform/io/codepage.h"
#include "platform/form.h"

namespace forms {

// ---- tab rows ---------------------------------------------------------------------

TWidTabLayout LayoutTabRows(int pages, int extent, int tabWidth, int tabIndent, int rowCount) {
  // Starts with a single row holding all pages at the requested width and indent. A positive
  // rowCount fixes the rows and narrows the tabs; otherwise the width is kept and rows are added.
  TWidTabLayout l{1, pages, tabWidth, tabIndent};
  if (rowCount > 0) {
    l.rows = rowCount;
    // Rounds up, so 7 pages in 3 rows give 3 tabs per row.
    l.tabsPerRow = pages / rowCount + (pages % rowCount ? 1 : 0);
    // Gives up the indent when the shifts of the rows alone would use the whole extent and leave
    // no room for tabs.
    if (extent <= (l.rows - 1) * l.tabIndent) l.tabIndent = 0;
    // A narrow notebook never drives the width below one pixel.
    while (l.tabWidth > 1 && (l.rows - 1) * l.tabIndent + l.tabsPerRow * l.tabWidth > extent) --l.tabWidth;
  } else {
    // Adds rows until the widest row fits or each row holds one tab. For 10 pages of width 50,
    // indent 5 and extent 219: one row needs 500, two need 5 + 250, three need 10 + 200 and fit.
    while ((l.rows - 1) * l.tabIndent + l.tabsPerRow * l.tabWidth > extent && l.rows < pages) {
      ++l.rows;
      l.tabsPerRow = (pages + l.rows - 1) / l.rows;
    }
  }
  while (l.tabsPerRow * l.rows < pages) ++l.tabsPerRow;
  return l;
}

int FitTabWidth(const TWidTabLayout& l, int pages, int extent, int tabWidth) {
  if (pages == 0 || l.tabsPerRow == 0) return tabWidth;
  // Reserves at least 20 pixels per tab, even when the notebook is smaller. Three tabs in one row
  // give (220 - 1) / 3 = 73 for an extent of 220, and 59 / 3 = 19 for an extent of 40.
  extent = std::max(extent, (l.rows - 1) * l.tabIndent + l.tabsPerRow * 20);
  return std::max((extent - 1 - (l.rows - 1) * l.tabIndent) / l.tabsPerRow, 1);
}

char CaptionAccelerator(const std::string& caption) {
  // Stops one character before the end, so a trailing '&' marks nothing. A doubled '&' is a
  // literal one and is skipped: "A && &B" gives 'B'. The result is 0 without a mark and keeps the
  // caption's case.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return 0;
}

namespace {
std::string Folded(std::string s) {
  // The cast to unsigned char matters for characters above 127, because std::tolower is undefined
  // for negative values other than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// The caption without its accelerator mark.
std::string PlainCaption(const std::string& caption) {
  std::string out;
  bool marked = false;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && !marked) {
      if (i + 1 < caption.size() && caption[i + 1] == '&')
        ++i;
      else {
        marked = true;
        continue;
      }
    }
    out.push_back(caption[i]);
  }
  // Returns a blank in place of an empty text, for example for the caption "&".
  return out.empty() ? " " : out;
}
}  // namespace

// ---- pages ----------------------------------------------------------------------------

TWidNotebookPage::TWidNotebookPage(TWidNotebook* notebook) : plat::Control(notebook) {
  setParent(notebook);
  // Pages start hidden; SetPageIndex shows the one that becomes active.
  setVisible(false);
}

int TPageAccess::Count() const {
  return nb_.PageCount();
}
std::string TPageAccess::Get(int i) const {
  auto* p = nb_.Page(i);
  return p ? p->Caption() : std::string();
}
TWidNotebookPage* TPageAccess::Object(int i) const {
  return nb_.Page(i);
}
void TPageAccess::Put(int i, const std::string& caption) {
  if (auto* p = nb_.Page(i)) {
    p->setText(caption);
    nb_.invalidate();
  }
}
void TPageAccess::Insert(int i, const std::string& caption) {
  auto p = std::make_unique<TWidNotebookPage>(&nb_);
  p->setText(caption);
  // Positions outside the list are moved to its nearer end: inserting at 9 into three pages
  // appends.
  i = std::clamp(i, 0, Count());
  nb_.pages_.insert(nb_.pages_.begin() + i, std::move(p));
  // A negative index means that no page is active, so the first page inserted into an empty
  // notebook becomes the active one.
  if (nb_.pageIndex_ < 0) nb_.SetPageIndex(0);
  nb_.Relayout();
}
void TPageAccess::Delete(int i) {
  if (!nb_.Page(i)) return;
  nb_.pages_.erase(nb_.pages_.begin() + i);
  if (nb_.pageIndex_ >= Count()) nb_.pageIndex_ = Count() - 1;
  nb_.Relayout();
}
void TPageAccess::Clear() {
  nb_.pages_.clear();
  nb_.pageIndex_ = -1;
  nb_.Relayout();
}
void TPageAccess::Exchange(int i, int j) {
  if (!nb_.Page(i) || !nb_.Page(j)) return;
  std::swap(nb_.pages_[i], nb_.pages_[j]);
  nb_.Relayout();
}
int TPageAccess::IndexOf(const std::string& caption) const {
  // Compares without regard to case and returns the first of several equal captions.
  for (int i = 0; i < Count(); ++i)
    if (Folded(Get(i)) == Folded(caption)) return i;
  return -1;
}

// ---- notebook ----------------------------------------------------------------------------

TWidNotebook::TWidNotebook(plat::Component* owner) : TWidBase(owner) {
  setTabStop(true);
  setColor(plat::clBtnFace);
  ActiveTabFont = plat::Font("Courier New", -11, plat::fsBold);
  // The size is set before the pages because SetPages ends in Relayout, which reads width and
  // height.
  setBounds(0, 0, 220, 185);
  SetPages({"&First", "&Second", "&Third"});
}

TWidNotebook::~TWidNotebook() = default;

bool TWidNotebook::Selectable(int i) const {
  const TWidNotebookPage* p = Page(i);
  // The condition for becoming the active page. SetPageIndex throws when it fails; the key
  // searches skip such pages.
  return p && p->PageEnabled && p->TabVisible;
}

void TWidNotebook::SetPages(const std::vector<std::string>& captions) {
  // Moves the old pages aside so that those whose caption returns are reused with their controls.
  // Pages left over are destroyed further down.
  std::vector<std::unique_ptr<TWidNotebookPage>> old = std::move(pages_);
  pages_.clear();
  const int oldIndex = pageIndex_;
  for (const std::string& c : captions) {
    // A reused page leaves a null entry behind, which the test for p skips. A caption given twice
    // therefore takes a second old page or gets a new one.
    auto it = std::find_if(old.begin(), old.end(),
                           [&](const auto& p) { return p && Folded(p->Caption()) == Folded(c); });
    if (it != old.end()) {
      pages_.push_back(std::move(*it));
    } else {
      auto p = std::make_unique<TWidNotebookPage>(this);
      p->setText(c);
      pages_.push_back(std::move(p));
    }
  }
  old.clear();  // pages whose captions went
  // Without this reset SetPageIndex would see no change when the index stays the same, and the
  // page just hidden would not be shown again.
  pageIndex_ = -1;
  for (auto& p : pages_) p->setVisible(false);
  if (!pages_.empty()) SetPageIndex(Selectable(oldIndex) ? oldIndex : 0);
  Relayout();
}

std::string TWidNotebook::ActivePageName() const {
  const TWidNotebookPage* p = ActivePage();
  return p ? p->Caption() : std::string();
}

void TWidNotebook::SetActivePageName(const std::string& caption) {
  // An unknown caption is ignored, whereas an invalid index passed to SetPageIndex throws.
  const int i = access_.IndexOf(caption);
  if (i >= 0) SetPageIndex(i);
}

void TWidNotebook::SetPageIndex(int index) {
  if (index != pageIndex_) {
    // Checked before the event, so handlers are asked only about pages that can become active.
    if (!Selectable(index)) throw EInvalidPageIndex();
    // A refusal is silent and leaves the index as it was; callers that need to know compare
    // pageIndex_ afterwards, as onMouseDown does.
    if (!DoOnPageChange(index)) return;
    TWidNotebookPage* next = Page(index);
    // The new page is shown in front before the old one is hidden, so the body is not left without
    // a page in between.
    next->setVisible(true);
    next->bringToFront();
    // The old page is hidden only while it is selectable. SetPageEnabled relies on this and
    // enables the page again for the moment of the change. Focus inside the notebook is given up
    // first, so that it does not stay on a control being hidden.
    if (TWidNotebookPage* old = ActivePage(); old && Selectable(pageIndex_)) {
      if (plat::Form* f = form(); f && f->activeControl() && contains(f->activeControl()))
        f->setActiveControl(nullptr);
      old->setVisible(false);
    }
    const int oldRow = activeRow_;
    pageIndex_ = index;
    activeRow_ = next->Row;
    if (EchoPageHelp) setHelpContext(next->helpContext());
    if (EchoPageHint) setHint(next->hint());
    // After an arrow key the notebook itself takes the focus, so the next arrow key reaches it
    // too.
    if (keyboardChange_) setFocus();
    // The drawn position of each row depends on the active row, so the tab rectangles are stale
    // once that changes.
    if (oldRow != activeRow_) Relayout();
    invalidate();
    // Raised last, so the handler sees the new index, row and layout.
    DoOnPageChanged(pageIndex_);
  }
  // Also reached when the index did not change: asking for the current page throws if that page is
  // no longer selectable.
  if (!Selectable(pageIndex_)) throw EInvalidPageIndex();
}

void TWidNotebook::SetPageEnabled(bool on) {
  TWidNotebookPage* p = ActivePage();
  if (!p) return;
  p->PageEnabled = on;
  invalidate();
  if (on) return;
  // Looks backwards with wrap-around for a page to move to, since a disabled page should not stay
  // active. Without one the page is enabled again and the call throws, so the last selectable page
  // cannot be disabled this way.
  const int prev = NextSelectable(pageIndex_, -1);
  if (prev < 0) {
    p->PageEnabled = true;
    invalidate();
    throw EInvalidPageIndex();
  }
  p->PageEnabled = true;  // the page being left counts as selectable once more
  SetPageIndex(prev);
  p->PageEnabled = false;
}

void TWidNotebook::SetPageName(const std::string& caption) {
  access_.Put(pageIndex_, caption);
}

void TWidNotebook::SetTabWidth(int w) {
  if (w < 0) return;
  // A width of 0 becomes 1, because FitTabWidth and the layout work with at least one pixel per
  // tab.
  tabWidth_ = std::max(w, 1);
  Relayout();
}
void TWidNotebook::SetTabHeight(int h) {
  if (h < 0) return;
  tabHeight_ = h;
  TabAutoHeight = false;
  Relayout();
}
void TWidNotebook::SetTabIndent(int i) {
  // The indent may be at most half a tab, rounded up: 38 for a width of 75.
  if (i < 0 || i > tabWidth_ - tabWidth_ / 2) return;
  tabIndent_ = i;
  Relayout();
}
void TWidNotebook::SetTabRowCount(int n) {
  // 0 leaves the number of rows to LayoutTabRows. Values above the page count are ignored.
  if (n >= 0 && n <= PageCount()) tabRowCount_ = n;
  Relayout();
}
void TWidNotebook::SetTabOrientation(TTabOrientation o) {
  // Both fonts are checked before anything changes, since captions on the right are drawn rotated;
  // a throw leaves the orientation as it was.
  if (o == TTabOrientation::toRight && !(font().isTrueType() && ActiveTabFont.isTrueType()))
    throw EInvalidTabFont();
  orientation_ = o;
  Relayout();
}

void TWidNotebook::setFont(const plat::Font& f) {
  if (orientation_ == TTabOrientation::toRight && !f.isTrueType()) {
    plat::Font courier = f;
    courier.setName("Courier New");
    // Sets the substitute before throwing, so a caller that catches the exception still has a font
    // under the name Courier New.
    TWidBase::setFont(courier);
    throw EInvalidTabFont();
  }
  TWidBase::setFont(f);
  Relayout();
}

// The steps depend on each other: the layout gives the rows, the rows give activeRow_, and the tab
// rectangles need both. Call it after any change to pages, size, fonts or tab settings.
void TWidNotebook::Relayout() {
  const bool top = orientation_ == TTabOrientation::toTop;
  const int extent = (top ? width() : height()) - 1;
  layout_ = LayoutTabRows(PageCount(), extent, tabWidth_, tabIndent_, tabRowCount_);
  if (Aligned) {
    tabWidth_ = FitTabWidth(layout_, PageCount(), extent + 1, tabWidth_);
    // The fitted width changes what fits in a row, so the layout is computed a second time with
    // it.
    layout_ = LayoutTabRows(PageCount(), extent, tabWidth_, tabIndent_, tabRowCount_);
  }
  // Takes over the width and indent that the layout settled on, because TabRectAt, PlacePages and
  // painting read these members.
  tabWidth_ = layout_.tabWidth;
  tabIndent_ = layout_.tabIndent;
  for (int i = 0; i < PageCount(); ++i) pages_[i]->Row = layout_.tabsPerRow ? i / layout_.tabsPerRow : 0;
  if (const TWidNotebookPage* p = ActivePage()) activeRow_ = p->Row;
  PlacePages();
  ComputeTabRects();
  invalidate();
}

void TWidNotebook::PlacePages() {
  plat::Rect r;
  // The depth taken by all tab rows plus a margin of 3: two rows of height 20 take 43 pixels from
  // the top or the right.
  const int body = tabHeight_ * layout_.rows + 3;
  if (orientation_ == TTabOrientation::toTop)
    r = {3, body, 3 + layout_.tabsPerRow * tabWidth_ - 5, height() - 2};
  else
    r = {3, 3, width() - body - 2 + 3, 3 + layout_.tabsPerRow * tabWidth_ - 5};
  // The new look without a 3-D frame.
  if (NewLook()) r = {r.left - 2, r.top - 2, r.right, r.bottom};
  // Pages share one rectangle. Bounds are set only when they differ, because paint calls this too
  // and should not move pages that are already in place.
  for (auto& p : pages_)
    if (p->bounds() != r) p->setBounds(r);
}

plat::Rect TWidNotebook::TabRectAt(int row, int j) const {
  const int rows = layout_.rows;
  // Rotates the rows so that the active one gets the last position, next to the body. With 3 rows
  // and row 1 active, row 2 is drawn at 0, row 0 at 1 and row 1 at 2. The second modulo makes
  // negative remainders positive.
  const int k = ((row - (activeRow_ + 1)) % rows + rows) % rows;  // drawn position
  // The active row has no indent; each row farther from the body is shifted by one more
  // tabIndent_.
  const int indent = (rows - 1 - k) * tabIndent_;
  if (orientation_ == TTabOrientation::toTop) {
    const int x = indent + j * tabWidth_;
    return {x, k * tabHeight_, std::min(x + tabWidth_, width() - 1), (k + 1) * tabHeight_};
  }
  const int y = indent + j * tabWidth_;
  // Position 0 lies at the right edge and higher positions move left towards the body. The length
  // is cut at the control's lower edge.
  return {width() - (k + 1) * tabHeight_, y, width() - k * tabHeight_, std::min(y + tabWidth_, height() - 1)};
}

int TWidNotebook::VisibleTabsInRow(int row) const {
  return static_cast<int>(std::count_if(pages_.begin(), pages_.end(),
                                        [&](const auto& p) { return p->Row == row && p->TabVisible; }));
}

void TWidNotebook::ComputeTabRects() {
  // Clears all rectangles first, so a hidden tab does not keep an old one that would still react
  // to the mouse. Visible tabs then close up within their row.
  for (auto& p : pages_) p->TabRect = {};
  for (int r = 0; r < layout_.rows; ++r) {
    int j = 0;
    for (auto& p : pages_)
      if (p->Row == r && p->TabVisible) p->TabRect = TabRectAt(r, j++);
  }
}

void TWidNotebook::DrawBlankTabs(plat::Canvas& canvas) {
  // A row with fewer tabs than the others is completed with empty tabs.
  for (int r = 0; r < layout_.rows; ++r)
    for (int j = VisibleTabsInRow(r); j < layout_.tabsPerRow; ++j) {
      const plat::Rect t = TabRectAt(r, j);
      // Clipping at the control's edge can leave a tab with no area, which is skipped.
      if (t.right <= t.left || t.bottom <= t.top) continue;
      if (NewLook())
        DrawNewTab(canvas, t);
      else
        DrawOldTab(canvas, t, false);
    }
}

// ---- events ---------------------------------------------------------------------------------

bool TWidNotebook::DoOnDrawTab(int index, const std::string& title, const plat::Rect& r, bool enabled,
                               bool active) {
  // False tells DrawTab that no handler drew the caption and that it must do so itself.
  if (!OnDrawTab) return false;
  OnDrawTab(*this, index, title, r, enabled, active);
  return true;
}
void TWidNotebook::DoOnMouseOverTab(int index) {
  if (OnMouseOverTab) OnMouseOverTab(*this, index);
}
bool TWidNotebook::DoOnPageChange(int index) {
  // Without a handler the change is allowed; a handler can refuse through the argument.
  bool allow = true;
  if (OnPageChange) OnPageChange(*this, index, allow);
  return allow;
}
void TWidNotebook::DoOnPageChanged(int index) {
  if (OnPageChanged) OnPageChanged(*this, index);
}
void TWidNotebook::DoOnTabClick(int index) {
  if (OnTabClick) OnTabClick(*this, index);
}
void TWidNotebook::DoOnUserCommand(uint16_t command) {
  if (OnUserCommand) OnUserCommand(*this, command);
}

// ---- mouse and keys --------------------------------------------------------------------------

void TWidNotebook::FocusFirstControlOn(TWidNotebookPage& page) {
  plat::Control* first = nullptr;
  for (plat::Control* c : page.controls())
    if (c->tabStop() && c->canFocus()) {
      first = c;
      break;
    }
  // Falls back to the first control although it is no tab stop, and to the notebook when that
  // cannot take the focus or the page is empty.
  if (!first && !page.controls().empty()) first = page.controls().front();
  if (first && first->canFocus())
    first->setFocus();
  else
    setFocus();
}

void TWidNotebook::onMouseDown(plat::MouseEvent& e) {
  // Cleared before any page change, because SetPageIndex would otherwise move the focus to the
  // notebook after an earlier arrow key.
  keyboardChange_ = false;
  if (e.button != plat::MouseButton::Left) return;
  for (int i = 0; i < PageCount(); ++i) {
    TWidNotebookPage& p = *pages_[i];
    if (!p.TabRect.contains(e.pos)) continue;
    if (i == pageIndex_) {
      setFocus();
      DoOnTabClick(i);
      return;
    }
    // A click on a disabled tab is reported but changes nothing. Testing this first also keeps
    // SetPageIndex from throwing.
    if (!Selectable(i)) {
      DoOnTabClick(i);
      continue;
    }
    SetPageIndex(i);
    // After a refusal neither the focus moves nor is the click reported.
    if (pageIndex_ != i) return;  // refused
    FocusFirstControlOn(p);
    DoOnTabClick(i);
    return;
  }
}

void TWidNotebook::onMouseMove(plat::MouseEvent& e) {
  for (int i = 0; i < PageCount(); ++i)
    if (pages_[i]->TabRect.contains(e.pos)) {
      DoOnMouseOverTab(i);
      return;
    }
}

int TWidNotebook::NextSelectable(int from, int step) const {
  const int n = PageCount();
  // Tries each other page once and never returns the starting one; -1 means there is no other.
  for (int k = 1; k < n; ++k) {
    // The second modulo handles steps below zero: from page 0 of 4 with step -1, the remainder -1
    // becomes 3.
    const int i = ((from + step * k) % n + n) % n;
    if (Selectable(i)) return i;
  }
  return -1;
}

int TWidNotebook::OtherRowPage() const {
  if (layout_.rows <= 1) return -1;
  // One row back is the same column, tabsPerRow pages earlier; from the first row it wraps to the
  // last. With 3 rows of 4, page 6 leads to 2 and page 2 to 10. A place missing in a short last
  // row is not selectable and gives -1.
  const int back = pageIndex_ - layout_.tabsPerRow;
  if (Selectable(back)) return back;
  const int wrapped = pageIndex_ + (layout_.rows - 1) * layout_.tabsPerRow;
  return Selectable(wrapped) ? wrapped : -1;
}

void TWidNotebook::onKeyDown(plat::KeyEvent& e) {
  TWidController* ctl = Controller();
  const uint16_t cmd = ctl ? ctl->EntryCommands.TranslateKey(e.vk, e.shift) : kNoCommand;
  const bool top = orientation_ == TTabOrientation::toTop;
  int target = -1;
  bool known = true;
  // The keys along the tabs step from page to page and one key across them changes the row. For
  // tabs on the right the two directions swap.
  switch (cmd) {
    case ccLeft:
      target = top ? NextSelectable(pageIndex_, -1) : -1;
      break;
    case ccRight:
      target = top ? NextSelectable(pageIndex_, +1) : OtherRowPage();
      break;
    case ccUp:
      target = top ? OtherRowPage() : NextSelectable(pageIndex_, -1);
      break;
    case ccDown:
      target = top ? -1 : NextSelectable(pageIndex_, +1);
      break;
    case ccHome:
      // Page 0 is tested by itself because NextSelectable leaves out its starting page.
      target = Selectable(0) ? 0 : NextSelectable(0, +1);
      break;
    case ccEnd:
      target = Selectable(PageCount() - 1) ? PageCount() - 1 : NextSelectable(PageCount() - 1, -1);
      break;
    default:
      known = false;
      if (cmd >= ccUserFirst) DoOnUserCommand(cmd);
      break;
  }
  if (known) {
    // Set before the page change so that SetPageIndex keeps the focus on the notebook. A
    // recognised key counts as handled even when there is no page to go to.
    keyboardChange_ = true;
    if (target >= 0) SetPageIndex(target);
    e.handled = true;
  }
}

bool TWidNotebook::onDialogChar(char ch) {
  if (!enabled() || PageCount() == 0) return false;
  const int n = PageCount();
  const char want = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Starts after the active page and reaches it last, so repeated use of an accelerator shared by
  // several tabs cycles through them.
  for (int k = 1; k <= n; ++k) {
    const int i = (pageIndex_ + k) % n;
    const char acc = CaptionAccelerator(pages_[i]->Caption());
    if (!acc || std::tolower(static_cast<unsigned char>(acc)) != want) continue;
    // The first matching caption decides: if its page is not selectable, the search ends there and
    // the character is left to others.
    if (!Selectable(i) || !canFocus()) return false;
    if (i != pageIndex_) {
      SetPageIndex(i);
      if (pageIndex_ == i) FocusFirstControlOn(*pages_[i]);
    } else {
      setFocus();
    }
    return true;
  }
  return false;
}

void TWidNotebook::onEnter(plat::Control* from) {
  TWidBase::onEnter(from);
  // The focus rectangle on the active tab is drawn only while the notebook has the focus, so
  // gaining or losing it needs a repaint.
  invalidate();
}

void TWidNotebook::onExit(plat::Control* to) {
  TWidBase::onExit(to);
  releaseMouse();
  invalidate();
}

// ---- painting ---------------------------------------------------------------------------------

namespace {

using Pts = std::initializer_list<plat::Point>;

void Poly(plat::Canvas& canvas, plat::Color c, Pts pts) {
  canvas.pen().color = c;
  canvas.polyline(std::span<const plat::Point>(pts.begin(), pts.size()));
}

void Face(plat::Canvas& canvas, plat::Color c, Pts pts) {
  canvas.brush().color = c;
  canvas.brush().style = plat::BrushStyle::Solid;
  // The pen takes the fill colour, so the polygon's outline belongs to the face and shows no
  // border.
  canvas.pen().color = c;
  canvas.polygon(std::span<const plat::Point>(pts.begin(), pts.size()));
}

}  // namespace

bool TWidNotebook::NewLook() const {
  // This system's controls are all of the new style, so auto-detection picks it.
  return Style != TButtonStyle::bsWin31;
}

plat::Color TWidNotebook::Background() const {
  // The corners cut off the tabs are painted in the parent's colour, which makes them look
  // transparent.
  return parent() ? parent()->color() : color();
}

void TWidNotebook::DrawOldTopFrame(plat::Canvas& canvas) {
  // The frame's top line lies on the last pixel row of the tabs, one row above the body: y is 39
  // for two rows of height 20.
  const int e = layout_.tabsPerRow * tabWidth_, y = layout_.rows * tabHeight_ - 1, h = height();
  canvas.brush().color = color();
  canvas.fillRect(plat::Rect{0, y, e + 1, h});
  Poly(canvas, plat::clBlack, {{e, y}, {0, y}, {0, h - 1}, {e, h - 1}, {e, y}});
  Poly(canvas, HighlightColor, {{e - 1, y + 1}, {1, y + 1}, {1, h - 1}});
  Poly(canvas, ShadowColor, {{1, h - 2}, {e - 1, h - 2}, {e - 1, y + 1}});
}

void TWidNotebook::DrawOldTab(plat::Canvas& canvas, const plat::Rect& tab, bool active) {
  const plat::Color bg = Background();
  // The rectangle's right and bottom edges are exclusive, while the points below name pixels
  // actually drawn.
  const int L = tab.left, T = tab.top, R = tab.right - 1, B = tab.bottom - 1;
  if (orientation_ == TTabOrientation::toTop) {
    Face(canvas, color(), {{L, B}, {L, T + 4}, {L + 4, T}, {R - 4, T}, {R, T + 4}, {R, B}});
    Poly(canvas, plat::clBlack, {{L, B}, {L, T + 4}, {L + 4, T}, {R - 4, T}, {R, T + 4}, {R, B + 1}});
    Poly(canvas, HighlightColor, {{L + 1, B}, {L + 1, T + 4}, {L + 4, T + 1}, {R - 3, T + 1}});
    if (active)
      Poly(canvas, HighlightColor, {{L + 2, B + 1}, {L + 2, T + 4}, {L + 4, T + 2}, {R - 3, T + 2}});
    Poly(canvas, ShadowColor, {{R - 1, T + 4}, {R - 1, B + 1}});
    if (active) {
      // The tab opens into the body: the frame's top lines give way under it.
      canvas.brush().color = color();
      canvas.fillRect(plat::Rect{L + 3, B, R - 1, B + 2});
      Poly(canvas, HighlightColor, {{L + 1, B}, {L + 1, B + 2}});
      Poly(canvas, ShadowColor, {{R - 1, B}, {R - 1, B + 2}});
    }
    // Painted after the outlines, to clear what lies outside the slanted corners.
    Face(canvas, bg, {{L, T}, {L + 3, T}, {L, T + 3}});
    Face(canvas, bg, {{R, T}, {R - 3, T}, {R, T + 3}});
    return;
  }
  // On the right side the active tab also draws the frame of the whole body, whose height is that
  // of a full column of tabs.
  const int E = layout_.tabsPerRow * tabWidth_;
  Face(canvas, color(),
       {{L + 1, T + 1}, {R - 4, T + 1}, {R - 1, T + 4}, {R - 1, B - 4}, {R - 4, B - 1}, {L + 1, B - 1}});
  Poly(canvas, plat::clBlack, {{L, T}, {R - 4, T}, {R, T + 4}, {R, B - 4}, {R - 4, B}, {L - 1, B}});
  Poly(canvas, HighlightColor, {{L + 1, T + 1}, {R - 3, T + 1}});
  if (active) Poly(canvas, HighlightColor, {{L - 1, T + 2}, {R - 3, T + 2}});
  Poly(canvas, ShadowColor,
       {{R - 5, T + 1}, {R - 4, T + 1}, {R - 1, T + 4}, {R - 1, B - 4}, {R - 4, B - 1}, {L, B - 1}});
  if (active) {
    Poly(canvas, ShadowColor, {{R - 4, T + 2}, {R - 2, T + 4}, {R - 2, B - 4}, {R - 4, B - 2}, {L, B - 2}});
    canvas.brush().color = color();
    canvas.pen().color = color();
    // Wipes the edge between tab and body with the face colour, so that the two look like one
    // surface; the frame lines follow on top.
    canvas.rectangle(plat::Rect{L - 2, T + 3, L + 1, B - 2});
    Poly(canvas, plat::clBlack, {{L, T}, {L, 0}, {0, 0}, {0, E}, {L, E}, {L, B}});
    Poly(canvas, ShadowColor, {{L - 1, T + 1}, {L - 1, 1}});
    Poly(canvas, ShadowColor, {{L - 2, T + 2}, {L - 2, 2}});
    Poly(canvas, ShadowColor, {{2, E - 1}, {L - 1, E - 1}, {L - 1, B - 3}});
    Poly(canvas, ShadowColor, {{3, E - 2}, {L - 2, E - 2}, {L - 2, B - 2}});
    canvas.setPixel(L - 2, B - 2, ShadowColor);
    Poly(canvas, ShadowColor, {{L, B - 1}, {L, B - 3}});
    Poly(canvas, HighlightColor, {{L - 1, 1}, {1, 1}, {1, E}});
    Poly(canvas, HighlightColor, {{L - 2, 2}, {2, 2}, {2, E - 1}});
    canvas.setPixel(L, T + 1, HighlightColor);
  }
  Face(canvas, bg, {{R, T}, {R - 3, T}, {R, T + 3}});
  Face(canvas, bg, {{R, B}, {R, B - 3}, {R - 3, B}});
}

void TWidNotebook::DrawNewTab(plat::Canvas& canvas, const plat::Rect& r) {
  canvas.brush().color = color();
  canvas.brush().style = plat::BrushStyle::Solid;
  canvas.fillRect(r);
  canvas.pen().color = HighlightColor;
  canvas.moveTo(r.left, r.bottom - 1);
  canvas.lineTo(r.left, r.top + 2);
  canvas.lineTo(r.left + 2, r.top);
  canvas.lineTo(r.right - 2, r.top);
  // Only the pen changes here. The line goes on from the end of the top edge, so the light and
  // dark parts join at the corner.
  canvas.pen().color = plat::clBlack;
  canvas.lineTo(r.right - 1, r.top + 2);
  canvas.lineTo(r.right - 1, r.bottom);
  canvas.pen().color = ShadowColor;
  canvas.moveTo(r.right - 2, r.top + 2);
  canvas.lineTo(r.right - 2, r.bottom);
}

void TWidNotebook::DrawTab(plat::Canvas& canvas, TWidNotebookPage& page, int index) {
  const plat::Rect r = page.TabRect;
  const bool active = index == pageIndex_;
  const bool top = orientation_ == TTabOrientation::toTop;
  if (NewLook())
    DrawNewTab(canvas, r);
  else
    DrawOldTab(canvas, r, active);
  // Works on a copy, so the page's text colour does not get into the notebook's own fonts.
  plat::Font f = active ? ActiveTabFont : font();
  f.setColor(page.TabTextColor);
  canvas.setFont(f);
  // Centres the line of text across the tab, one pixel further in: a height of 24 with text of 14
  // gives 6.
  const int off = (tabHeight_ - canvas.textHeight("Wy") + 2) / 2;
  plat::Rect cap = top ? plat::Rect{r.left + 4, r.top + off, r.left + 4 + tabWidth_ - 8, r.bottom}
                       : plat::Rect{r.left + off, r.top + 4, r.right, r.top + 4 + tabWidth_ - 8};
  // The tab's shape is already drawn at this point; a handler replaces the caption and the focus
  // rectangle.
  if (DoOnDrawTab(index, page.Caption(), cap, page.PageEnabled, active)) return;
  const std::string text = page.Caption();
  canvas.setTransparentText(true);
  auto draw = [&](int dx, int dy, plat::Color c) {
    canvas.font().setColor(c);
    plat::Rect rr{cap.left + dx, cap.top + dy, cap.right + dx, cap.bottom + dy};
    if (top)
      canvas.drawText(rr, text, plat::dtCenter | plat::dtSingleLine);
    else
      canvas.textOutRotated(rr.right - off, rr.top, 2700, PlainCaption(text));
  };
  if (!page.PageEnabled) {
    // Two copies, the second shifted up and left over the first, give the engraved look of a
    // disabled caption.
    draw(0, 0, HighlightColor);
    draw(-2, -1, ShadowColor);
  } else if (ShadowedText) {
    draw(0, 0, TextShadowColor);
    draw(-2, -1, page.TabTextColor);
  } else {
    draw(0, 0, page.TabTextColor);
  }
  canvas.setTransparentText(false);
  if (active && focused()) canvas.drawFocusRect({r.left + 3, r.top + 3, r.right - 3, r.bottom - 1});
}

void TWidNotebook::paint(plat::Canvas& canvas, const plat::Rect&) {
  const plat::Rect c = clientRect();
  canvas.brush().color = color();
  canvas.brush().style = plat::BrushStyle::Solid;
  canvas.fillRect(c);
  // The body frame below takes its rectangle from the first page, so there must be one.
  if (pages_.empty()) return;
  PlacePages();
  if (!NewLook()) {
    // Outside the body the parent shows; the old look frames the body itself.
    canvas.brush().color = Background();
    canvas.fillRect(c);
    if (orientation_ == TTabOrientation::toRight) {
      // The active tab frames the body; its face comes first.
      canvas.brush().color = color();
      canvas.fillRect(
          plat::Rect{0, 0, width() - layout_.rows * tabHeight_ + 1, layout_.tabsPerRow * tabWidth_ + 1});
    }
    DrawBlankTabs(canvas);
    // The active tab is left out here and drawn after the frame, because it has to cover the
    // frame's line where it opens into the body.
    for (int i = 0; i < PageCount(); ++i)
      if (pages_[i]->TabVisible && i != pageIndex_) DrawTab(canvas, *pages_[i], i);
    // Drawn over the tabs of the front row, so it closes them below.
    if (orientation_ == TTabOrientation::toTop) DrawOldTopFrame(canvas);
    if (const TWidNotebookPage* p = ActivePage(); p && p->TabVisible)
      DrawTab(canvas, *pages_[pageIndex_], pageIndex_);
    return;
  }
  DrawBlankTabs(canvas);
  for (int i = 0; i < PageCount(); ++i)
    if (pages_[i]->TabVisible) DrawTab(canvas, *pages_[i], i);
  // The body frame.
  const plat::Rect body = pages_[0]->bounds();
  canvas.pen().color = HighlightColor;
  // Runs one pixel outside the page's left and top edges, since the page itself would cover lines
  // within its bounds.
  canvas.moveTo(body.left - 1, body.bottom);
  canvas.lineTo(body.left - 1, body.top - 1);
  canvas.lineTo(body.right, body.top - 1);
  canvas.pen().color = plat::clBlack;
  canvas.lineTo(body.right, body.bottom);
  canvas.lineTo(body.left - 1, body.bottom);
}

}  // namespace forms
