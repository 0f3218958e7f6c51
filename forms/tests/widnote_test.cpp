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

}  // namespace
}  // namespace forms
