#include "forms/widnote.h"

#include <gtest/gtest.h>

#include "forms/widexcpt.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/testsupport/harness.h"

namespace forms {
namespace {

namespace ui = plat::ui;

TEST(NotebookLayout, RowsTabsPerRowAndNarrowNotebooks) {
  // Five pages at width 220: one row needs 325 > 219, two rows 203.
  TWidTabLayout l = LayoutTabRows(5, 219, 65, 8, 0);
  EXPECT_EQ(l.rows, 2);
  EXPECT_EQ(l.tabsPerRow, 3);
  // A fixed row count shrinks the width one pixel at a time.
  l = LayoutTabRows(6, 149, 65, 8, 2);
  EXPECT_EQ(l.tabsPerRow, 3);
  EXPECT_EQ(l.tabWidth, 47);
  // Never below one pixel on a notebook too narrow for its tabs.
  l = LayoutTabRows(6, 3, 65, 8, 2);
  EXPECT_EQ(l.tabIndent, 0);
  EXPECT_EQ(l.tabWidth, 1);
  // Fitting an aligned notebook without pages keeps the width.
  EXPECT_EQ(FitTabWidth(LayoutTabRows(0, 219, 65, 8, 0), 0, 220, 65), 65);
  EXPECT_EQ(FitTabWidth(LayoutTabRows(3, 299, 65, 8, 0), 3, 300, 65), 99);
}

TEST(NotebookLayout, Accelerators) {
  EXPECT_EQ(CaptionAccelerator("Ansp&rechpartner"), 'r');
  EXPECT_EQ(CaptionAccelerator("A&&B"), 0);
  EXPECT_EQ(CaptionAccelerator("Verbundene Adr."), 0);
}

struct NotebookFixture {
  plat::Form form{nullptr};
  TWidController* ctl = new TWidController(&form);
  TWidNotebook* nb = new TWidNotebook(&form);
  plat::Edit* other = new plat::Edit(&form);
  std::vector<std::string> events;
  NotebookFixture() {
    form.setClientSize(300, 250);
    nb->setParent(&form);
    other->setParent(&form);
    other->setBounds(0, 220, 100, 24);
    nb->setBounds(0, 0, 220, 185);
    nb->SetPages({"&Allgemein", "Ansp&rechpartner", "Verbundene Adr.", "Zusatzin&fo", "&Speziell"});
    nb->OnTabClick = [this](plat::Component&, int i) { events.push_back("click " + std::to_string(i)); };
    nb->OnPageChanged = [this](plat::Component&, int i) { events.push_back("changed " + std::to_string(i)); };
    form.show();
    ui::pump();
  }
  plat::Point TabCenter(int i) {
    const plat::Rect r = nb->Page(i)->TabRect;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST(Notebook, BackRowComesToTheFrontAndVetoesChangeNothing) {
  NotebookFixture f;
  EXPECT_EQ(f.nb->Rows(), 2);
  EXPECT_EQ(f.nb->ActiveRow(), 0);
  // Row 0 is drawn last, next to the body; row 1 behind it at the top.
  EXPECT_EQ(f.nb->Page(3)->TabRect.top, 0);
  EXPECT_GT(f.nb->Page(0)->TabRect.top, 0);
  ui::click(*f.nb, f.TabCenter(3));
  EXPECT_EQ(f.nb->PageIndex(), 3);
  EXPECT_EQ(f.nb->ActiveRow(), 1);
  EXPECT_GT(f.nb->Page(3)->TabRect.top, 0);
  EXPECT_TRUE(f.nb->Page(3)->visible());
  EXPECT_FALSE(f.nb->Page(0)->visible());
  f.events.clear();
  f.nb->OnPageChange = [](plat::Component&, int, bool& allow) { allow = false; };
  ui::click(*f.nb, f.TabCenter(4));
  EXPECT_EQ(f.nb->PageIndex(), 3);
  EXPECT_TRUE(f.events.empty());
  EXPECT_TRUE(f.nb->Page(3)->visible());
}

TEST(Notebook, DisabledTabsOnlyReportTheClickAndKeysWrap) {
  NotebookFixture f;
  f.nb->Page(1)->PageEnabled = false;
  ui::click(*f.nb, f.TabCenter(1));
  EXPECT_EQ(f.events, std::vector<std::string>{"click 1"});
  EXPECT_EQ(f.nb->PageIndex(), 0);
  EXPECT_THROW(f.nb->SetPageIndex(1), EInvalidPageIndex);
  f.nb->setFocus();
  ui::key(plat::VK_LEFT);  // from the first page to the last
  EXPECT_EQ(f.nb->PageIndex(), 4);
  ui::key(plat::VK_RIGHT);
  EXPECT_EQ(f.nb->PageIndex(), 0);
  ui::key(plat::VK_RIGHT);  // the disabled page is skipped
  EXPECT_EQ(f.nb->PageIndex(), 2);
  ui::key(plat::VK_UP);  // no page in the same place of another row
  EXPECT_EQ(f.nb->PageIndex(), 2);
  f.nb->SetPageIndex(3);
  ui::key(plat::VK_UP);  // the page one row back
  EXPECT_EQ(f.nb->PageIndex(), 0);
  ui::key(plat::VK_UP);  // else the same place in the last row
  EXPECT_EQ(f.nb->PageIndex(), 3);
}

TEST(Notebook, AcceleratorsSelectPagesAndPagesKeepTheirObjects) {
  NotebookFixture f;
  auto* onPage = new plat::Edit(f.nb->Page(3));
  onPage->setParent(f.nb->Page(3));
  f.other->setFocus();
  ui::key('F', plat::kAlt);
  EXPECT_EQ(f.nb->PageIndex(), 3);
  EXPECT_TRUE(onPage->focused());
  TWidNotebookPage* page3 = f.nb->Page(3);
  f.nb->SetPages({"zusatzin&fo", "&Allgemein"});
  EXPECT_EQ(f.nb->Page(0), page3);
  EXPECT_EQ(f.nb->PageCount(), 2);
  EXPECT_EQ(f.nb->PageIndex(), 0);
  // Disabling the last selectable page is refused.
  f.nb->Page(1)->PageEnabled = false;
  EXPECT_THROW(f.nb->SetPageEnabled(false), EInvalidPageIndex);
  EXPECT_TRUE(f.nb->Page(0)->PageEnabled);
}

// The old look in colours that tell the lines apart; the form is the parent.
struct OldLookFixture : NotebookFixture {
  OldLookFixture() {
    form.setColor(plat::clTeal);
    nb->setColor(plat::clSilver);
    nb->HighlightColor = plat::clAqua;
    nb->ShadowColor = plat::clPurple;
    nb->Style = TButtonStyle::bsWin31;
  }
};

TEST(Notebook, TheOldLookDrawsCutCornersBlackOutlinesAndOpensTheActiveTab) {
  OldLookFixture f;
  const plat::Image img = f.nb->paintToImage();
  auto at = [&](int x, int y) { return img.pixel(x, y); };
  // The active tab (page 0) in the front row, next to the body.
  const plat::Rect a = f.nb->Page(0)->TabRect;
  const int L = a.left, T = a.top, R = a.right - 1, B = a.bottom - 1, mid = T + 8;
  EXPECT_EQ(at(L, mid), plat::clBlack);
  EXPECT_EQ(at(L + 1, mid), plat::clAqua);
  EXPECT_EQ(at(L + 2, mid), plat::clAqua);  // the active tab's second line
  EXPECT_EQ(at(L + 3, mid), plat::clSilver);
  EXPECT_EQ(at(L + 10, T), plat::clBlack);
  EXPECT_EQ(at(L + 10, T + 1), plat::clAqua);
  EXPECT_EQ(at(R, mid), plat::clBlack);
  EXPECT_EQ(at(R - 1, mid), plat::clPurple);
  // Cut corners show the parent; the diagonal is black.
  EXPECT_EQ(at(L, T), plat::clTeal);
  EXPECT_EQ(at(L + 1, T + 1), plat::clTeal);
  EXPECT_EQ(at(L + 2, T + 2), plat::clBlack);
  EXPECT_EQ(at(R, T), plat::clTeal);
  // The active tab is open into the body; its neighbour is closed below.
  EXPECT_EQ(at(L + 10, B), plat::clSilver);
  EXPECT_EQ(at(L + 10, B + 1), plat::clSilver);
  const plat::Rect n = f.nb->Page(1)->TabRect;
  EXPECT_EQ(n.top, T);
  EXPECT_EQ(at(n.left + 10, n.bottom - 1), plat::clBlack);
  EXPECT_EQ(at(n.left + 10, n.bottom), plat::clAqua);
  EXPECT_EQ(at(n.left + 2, mid), plat::clSilver);  // one highlight line only
  // The back row of two is completed with a blank tab.
  const plat::Rect last = f.nb->Page(4)->TabRect;
  const int blank = last.left + f.nb->TabWidth();
  EXPECT_EQ(last.top, 0);
  EXPECT_EQ(at(blank, 8), plat::clBlack);
  EXPECT_EQ(at(blank + 1, 8), plat::clAqua);
  EXPECT_EQ(at(blank + f.nb->TabWidth() + 2, 8), plat::clTeal);
  // The old look leaves the page where the body frame leaves room for it.
  EXPECT_EQ(f.nb->Page(0)->bounds().left, 3);
  EXPECT_EQ(f.nb->Page(0)->bounds().top, f.nb->TabHeight() * f.nb->Rows() + 3);

  f.nb->Style = TButtonStyle::bsNew;
  const plat::Image now = f.nb->paintToImage();
  EXPECT_NE(now.pixel(L, mid), plat::clBlack);
  EXPECT_EQ(f.nb->Page(0)->bounds().left, 1);
}

TEST(Notebook, TheOldLookOfRightHandTabsFramesTheBodyFromTheActiveTab) {
  OldLookFixture f;
  f.nb->SetTabOrientation(TTabOrientation::toRight);
  const plat::Image img = f.nb->paintToImage();
  auto at = [&](int x, int y) { return img.pixel(x, y); };
  const plat::Rect a = f.nb->Page(0)->TabRect;
  const int L = a.left, T = a.top, R = a.right - 1, B = a.bottom - 1, mid = T + 10;
  const int E = f.nb->TabsPerRow() * f.nb->TabWidth();
  EXPECT_EQ(at(R, mid), plat::clBlack);
  EXPECT_EQ(at(R - 1, mid), plat::clPurple);
  EXPECT_EQ(at(R - 2, mid), plat::clPurple);  // the active tab's second line
  EXPECT_EQ(at(L + 5, T), plat::clBlack);
  EXPECT_EQ(at(L + 5, T + 1), plat::clAqua);
  EXPECT_EQ(at(R, T), plat::clTeal);
  EXPECT_EQ(at(R, B), plat::clTeal);
  // The body frame: black outside, highlight inside on the top and far side, open to the tab.
  EXPECT_EQ(at(0, E / 2), plat::clBlack);
  EXPECT_EQ(at(1, E / 2), plat::clAqua);
  EXPECT_EQ(at(L / 2, 0), plat::clBlack);
  EXPECT_EQ(at(L / 2, E), plat::clBlack);
  EXPECT_EQ(at(L, mid), plat::clSilver);
  EXPECT_EQ(at(L / 2, E / 2), plat::clSilver);  // the body's face
  EXPECT_EQ(at(L / 2, E + 3), plat::clTeal);    // the parent below it
}

}  // namespace
}  // namespace forms
