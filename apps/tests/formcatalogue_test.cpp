// The program's catalogue of entry forms: every form class in the sources
// is registered, and every registered form builds offscreen and binds
// without an error. A form added without registering fails here.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "apps/tests/programcatalogue.h"
#include "forms/formcatalog.h"
#include "forms/widarray.h"
#include "forms/widentry.h"
#include "forms/widtable.h"
#include "platform/controls.h"
#include "platform/graphics.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/sourcescan.h"
#include "platform/windowframe.h"

namespace {

using apps::testing::ProgramCatalogue;

TEST(FormCatalogue, EveryFormClassOfTheProgramIsRegistered) {
  const forms::FormCatalog catalog = ProgramCatalogue();
  const std::set<std::string> classes =
      plat::testkit::DerivedClassesInSources(plat::testkit::SourceRoot(__FILE__, 2), "TEntryForm");
  // The scan must see the forms that exist, or it proves nothing.
  ASSERT_TRUE(classes.count("TNETZ") && classes.count("TAnzeige"));
  for (const std::string& cls : classes)
    EXPECT_TRUE(catalog.Knows(cls)) << cls << " derives from TEntryForm but is not in the catalogue";
}

TEST(FormCatalogue, EveryRegisteredFormBuildsAndBinds) {
  const forms::FormCatalog catalog = ProgramCatalogue();
  ASSERT_FALSE(catalog.Forms().empty());
  std::set<std::string> names;
  for (const forms::FormRegistration& r : catalog.Forms()) {
    EXPECT_TRUE(names.insert(r.cls).second) << r.cls << " registered twice";
    std::string problems;
    for (const std::string& p : forms::CheckCatalogueForm(r)) problems += "\n  " + p;
    EXPECT_EQ(problems, "") << r.cls;
  }
}

// The screen every form must fit, with a window manager's frame around the
// client area: borders and a title bar whose caption is set in a bold font
// beside the window's icon and its three buttons.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
constexpr plat::WindowFrame kFrame{4, 34, 4, 4};
constexpr int kTitleBarButtons = 110, kTitleFontHeight = -13;
// A table shows its columns beside its vertical scroll bar, within its border.
constexpr int kTableFrame = 21;
// A tool window's title bar has its close button only.
constexpr int kToolBarButtons = 30;

std::string Describe(const plat::Control& c) {
  std::string text;
  if (const auto* l = dynamic_cast<const plat::Label*>(&c)) text = " \"" + l->text() + "\"";
  const plat::Rect r = c.bounds();
  const auto* form = dynamic_cast<const plat::Form*>(&c);
  return (form ? form->className() : c.name()) + text + " at " + std::to_string(r.left) + "," +
         std::to_string(r.top) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

// Labels and the controls a user types into or clicks: what must not lie
// over one another.
bool IsLabelOrField(const plat::Control& c) {
  return dynamic_cast<const plat::Label*>(&c) || dynamic_cast<const plat::Button*>(&c) || c.tag() >= 100 ||
         dynamic_cast<const plat::CheckBox*>(&c) || dynamic_cast<const plat::ComboBox*>(&c);
}

bool Overlap(const plat::Rect& a, const plat::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether a user sees what the field is for: a caption (label, check box,
// button, group) left of it on its row or right above it, or the field is
// the next line of a labelled field right above it (a text of several
// lines under one label).
bool Labelled(const plat::Control& field, const plat::Control& parent) {
  const plat::Rect f = field.bounds();
  for (const plat::Control* c : parent.controls()) {
    if (c == &field || !c->visible()) continue;
    const plat::Rect r = c->bounds();
    if (dynamic_cast<const forms::TWidBaseEntryField*>(c) && r.left == f.left && r.bottom <= f.top &&
        r.bottom >= f.top - 8)
      return Labelled(*c, parent);
    if (c->text().empty()) continue;
    if (!dynamic_cast<const plat::Label*>(c) && !dynamic_cast<const plat::Button*>(c) &&
        !dynamic_cast<const plat::CheckBox*>(c) && !dynamic_cast<const plat::RadioButton*>(c))
      continue;
    const bool sameRow = r.top < f.bottom && f.top < r.bottom;
    const bool leftOf = sameRow && r.left < f.left && r.right <= f.left + 4;
    const bool above =
        r.left < f.right && f.left < r.right && r.bottom <= f.top + 4 && r.bottom >= f.top - 24;
    if (leftOf || above) return true;
  }
  return dynamic_cast<const plat::GroupBox*>(&parent) && !parent.text().empty();
}

// Every visible child inside its parent, no two labels or fields of one
// parent over one another, and every field that takes input labelled; the
// walk goes down into groups and pages.
void CheckChildren(const plat::Control& parent, std::vector<std::string>& problems) {
  const plat::Rect area = parent.clientRect();
  std::vector<const plat::Control*> shown;
  for (const plat::Control* c : parent.controls()) {
    if (!c->visible() || c->width() <= 0 || c->height() <= 0) continue;
    const plat::Rect r = c->bounds();
    if (r.left < area.left || r.top < area.top || r.right > area.right || r.bottom > area.bottom)
      problems.push_back(Describe(*c) + " outside " + Describe(parent));
    // The cells of tables and array editors have their column's heading.
    const bool inTable = dynamic_cast<const forms::TWidTableAncestor*>(&parent) ||
                         dynamic_cast<const forms::TWidBaseArrayEditor*>(&parent);
    if (dynamic_cast<const forms::TWidBaseEntryField*>(c) && c->enabled() && !inTable &&
        !Labelled(*c, parent))
      problems.push_back("no label: " + Describe(*c));
    if (const auto* table = dynamic_cast<const forms::TWidCustomTable*>(c)) {
      auto& columns = const_cast<forms::TWidCustomTable*>(table)->Columns();
      int width = 0;
      for (int32_t k = 0; k < columns.Count(); ++k)
        if (!columns.Items(k)->Hidden()) width += columns.Items(k)->Width();
      if (width + kTableFrame > c->width())
        problems.push_back("columns cut: " + Describe(*c) + " holds " + std::to_string(width) +
                           " pixels of columns");
    }
    if (IsLabelOrField(*c)) {
      for (const plat::Control* other : shown)
        if (Overlap(r, other->bounds())) problems.push_back(Describe(*c) + " over " + Describe(*other));
      shown.push_back(c);
    }
    CheckChildren(*c, problems);
  }
}

// Every form as it shows, offscreen on a 1024 x 768 screen: it fits the
// screen and opens inside it, frame and title bar included, when centred on
// a window filling the screen; its caption fits its title bar; its controls
// lie inside it, its labels and fields apart, and its fields labelled.
TEST(FormCatalogue, EveryRegisteredFormFitsA1024x768Screen) {
  plat::SetAssumedWindowFrame(kFrame);
  struct Reset {
    ~Reset() { plat::SetAssumedWindowFrame({}); }
  } reset;
  apps::testing::ForEachBuiltForm(
      kScreenWidth, kScreenHeight, kFrame, [](const forms::FormRegistration&, forms::TEntryForm& form) {
        std::vector<std::string> problems;
        if (form.width() + kFrame.left + kFrame.right > kScreenWidth ||
            form.height() + kFrame.top + kFrame.bottom > kScreenHeight)
          problems.push_back("larger than the screen: " + Describe(form));
        // Wide enough for its caption in the title bar's bold font beside the
        // title bar's icon and buttons.
        plat::Font title = form.font();
        title.setHeight(kTitleFontHeight);
        title.setStyle(plat::fsBold);
        const int buttons =
            form.borderStyle() == plat::FormBorder::ToolWindow ? kToolBarButtons : kTitleBarButtons;
        if (form.width() < plat::TextWidth(title, form.caption()) + buttons)
          problems.push_back("caption cut: " + Describe(form) + " \"" + form.caption() + "\"");
        form.CenterOnOwner();
        if (form.left() - kFrame.left < 0 || form.top() - kFrame.top < 0 ||
            form.left() + form.width() + kFrame.right > kScreenWidth ||
            form.top() + form.height() + kFrame.bottom > kScreenHeight)
          problems.push_back("frame placed outside the screen: " + Describe(form));
        // Shown, so that every window has its real size.
        form.show();
        plat::ui::pump();
        CheckChildren(form, problems);
        form.hide();
        std::string text;
        for (const std::string& p : problems) text += "\n  " + p;
        EXPECT_EQ(text, "");
      });
}

}  // namespace
