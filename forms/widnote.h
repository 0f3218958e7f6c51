#pragma once
// The notebook: a stack of pages of which one shows, chosen by tabs that the
// control draws itself in one or more rows along the top or down the right
// edge. Accelerators in the captions select pages; a handler may refuse a
// page change.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/widbase.h"
#include "platform/control.h"

namespace forms {

enum class TTabOrientation { toTop, toRight };
enum class TButtonStyle { bsAutoDetect, bsWin31, bsNew };

// The tab rows of a notebook: how many rows, how many tabs per row, and the
// tab width and indent they leave.
struct TWidTabLayout {
  int rows = 1;
  int tabsPerRow = 0;
  int tabWidth = 65;
  int tabIndent = 8;
};
// extent: the notebook's length along the tabs minus one; rowCount 0 lays
// out automatically.
TWidTabLayout LayoutTabRows(int pages, int extent, int tabWidth, int tabIndent, int rowCount);
// The TabWidth of an aligned notebook fitted to its extent along the tabs;
// without pages the width stays as it is.
int FitTabWidth(const TWidTabLayout& layout, int pages, int extent, int tabWidth);

class TWidNotebook;

class TWidNotebookPage : public plat::Control {
 public:
  explicit TWidNotebookPage(TWidNotebook* notebook);
  int32_t Row = 0;
  bool PageEnabled = true;
  plat::Color TabTextColor = plat::clBtnText;
  bool TabVisible = true;
  plat::Rect TabRect;
  plat::AnsiString Caption() const { return text(); }
};

// The Pages property: a string-list view of the page list.
class TPageAccess {
 public:
  explicit TPageAccess(TWidNotebook& nb) : nb_(nb) {}
  int Count() const;
  std::string Get(int i) const;
  TWidNotebookPage* Object(int i) const;
  void Put(int i, const std::string& caption);
  void Insert(int i, const std::string& caption);
  void Add(const std::string& caption) { Insert(Count(), caption); }
  void Delete(int i);
  void Clear();
  void Exchange(int i, int j);
  void Move(int from, int to) { Exchange(from, to); }
  int IndexOf(const std::string& caption) const;

 private:
  TWidNotebook& nb_;
};

class TWidNotebook : public TWidBase {
 public:
  explicit TWidNotebook(plat::Component* owner);
  ~TWidNotebook() override;

  TPageAccess& Pages() { return access_; }
  // Assigning a list of captions keeps the pages whose captions remain
  // (compared without case) and their controls.
  void SetPages(const std::vector<std::string>& captions);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TWidNotebookPage* Page(int i) const { return i >= 0 && i < PageCount() ? pages_[i].get() : nullptr; }
  int PageIndex() const { return pageIndex_; }
  void SetPageIndex(int index);
  TWidNotebookPage* ActivePage() const { return Page(pageIndex_); }
  std::string ActivePageName() const;
  void SetActivePageName(const std::string& caption);
  [[nodiscard]] bool Selectable(int i) const;
  // The active page's properties.
  void SetPageEnabled(bool on);
  void SetPageName(const std::string& caption);

  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int w);
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int h);
  int TabIndent() const { return tabIndent_; }
  void SetTabIndent(int i);
  int TabRowCount() const { return tabRowCount_; }
  void SetTabRowCount(int n);
  TTabOrientation TabOrientation() const { return orientation_; }
  void SetTabOrientation(TTabOrientation o);
  bool TabAutoHeight = true;
  TButtonStyle Style = TButtonStyle::bsAutoDetect;
  bool ConserveResources = false;
  bool ShadowedText = false;
  bool EchoPageHint = false, EchoPageHelp = false;
  int DefaultPageIndex = 0;
  plat::Color HighlightColor = plat::clBtnHighlight, ShadowColor = plat::clBtnShadow,
              TextShadowColor = plat::clBtnShadow;
  plat::Font ActiveTabFont;
  // Whether the notebook fills its parent (its tab width follows it).
  bool Aligned = false;

  std::function<void(plat::Component&, int index, const std::string& title, const plat::Rect& r, bool enabled,
                     bool active)>
      OnDrawTab;
  std::function<void(plat::Component&, int index)> OnMouseOverTab, OnPageChanged, OnTabClick;
  std::function<void(plat::Component&, int index, bool& allowChange)> OnPageChange;
  std::function<void(plat::Component&, uint16_t command)> OnUserCommand;

  // The layout now (tests and painting).
  int Rows() const { return layout_.rows; }
  int TabsPerRow() const { return layout_.tabsPerRow; }
  int ActiveRow() const { return activeRow_; }
  // Lays the tab rows out and places the pages.
  void Relayout();

  void paint(plat::Canvas& canvas, const plat::Rect& clip) override;
  void onKeyDown(plat::KeyEvent& e) override;
  void onMouseDown(plat::MouseEvent& e) override;
  void onMouseMove(plat::MouseEvent& e) override;
  [[nodiscard]] bool onDialogChar(char ch) override;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
  void onResize() override { Relayout(); }
  void setFont(const plat::Font& f) override;
  plat::DialogCodes dialogCodes() const override { return plat::kWantArrows; }

 protected:
  [[nodiscard]] virtual bool DoOnDrawTab(int index, const std::string& title, const plat::Rect& r,
                                         bool enabled, bool active);
  virtual void DoOnMouseOverTab(int index);
  [[nodiscard]] virtual bool DoOnPageChange(int index);
  virtual void DoOnPageChanged(int index);
  virtual void DoOnTabClick(int index);
  virtual void DoOnUserCommand(uint16_t command);

 private:
  friend class TPageAccess;
  void PlacePages();
  void ComputeTabRects();
  // The rectangle of the j-th tab of a row.
  plat::Rect TabRectAt(int row, int j) const;
  int VisibleTabsInRow(int row) const;
  void DrawBlankTabs(plat::Canvas& canvas);
  int NextSelectable(int from, int step) const;
  int OtherRowPage() const;
  void FocusFirstControlOn(TWidNotebookPage& page);
  void DrawTab(plat::Canvas& canvas, TWidNotebookPage& page, int index);
  // bsWin31 draws the old look; auto-detection and bsNew the new one.
  [[nodiscard]] bool NewLook() const;
  plat::Color Background() const;
  void DrawOldTopFrame(plat::Canvas& canvas);
  void DrawOldTab(plat::Canvas& canvas, const plat::Rect& tab, bool active);
  void DrawNewTab(plat::Canvas& canvas, const plat::Rect& tab);

  std::vector<std::unique_ptr<TWidNotebookPage>> pages_;
  TPageAccess access_{*this};
  int pageIndex_ = -1;
  int tabWidth_ = 65, tabHeight_ = 20, tabIndent_ = 8, tabRowCount_ = 0;
  TTabOrientation orientation_ = TTabOrientation::toTop;
  TWidTabLayout layout_;
  int activeRow_ = 0;
  bool keyboardChange_ = false;
};

// The accelerator of a caption ("&" marks it, "&&" is a plain "&"), or 0.
char CaptionAccelerator(const std::string& caption);

}  // namespace forms
