/*
 * Supplies the shared parts of the small costing forms: declarations for their layout, currency
 * words replaced in labels, radio buttons gathered in a box, and two helpers for field input. The
 * label and radio helpers work on controls that already exist, so the form must be built before
 * they are called.
 */
#include "costing/dialogsupport.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "forms/widvalues.h"
#include "foundation/helpers.h"
#include "platform/controls.h"
#include "platform/io/textaccess.h"

namespace costing {

namespace {

// Lets the currency replacement work on a control. It holds only a reference, so it must not
// outlive that control.
class ControlText : public plat::TextAccess {
 public:
  explicit ControlText(plat::Control& control) : control_(control) {}
  plat::AnsiString text() const override { return control_.text(); }
  void setText(const plat::AnsiString& text) override { control_.setText(text); }
  void repaint() override { control_.invalidate(); }

 private:
  plat::Control& control_;
};

constexpr int kGroupMargin = 4, kGroupTop = 4;

}  // namespace

forms::FormDecl DialogDecl(const char* cls, const char* caption, std::vector<forms::CtlDecl> controls) {
  return forms::FormDecl{cls, caption, 0, 0, plat::FormBorder::Dialog, std::move(controls)};
}

forms::CtlDecl RealFieldDecl(int tag, const char* label, const char* mask, const char* unit, bool disabled) {
  return forms::decl::Field(tag, label, forms::pftReal, {.mask = mask, .disabled = disabled, .unit = unit});
}

void ReplaceCurrencyInLabels(forms::TEntryForm& form, int times) {
  for (plat::Component* c : form.components()) {
    auto* label = dynamic_cast<plat::Label*>(c);
    if (!label) continue;
    ControlText text(*label);
    for (int i = 0; i < times; ++i) foundation::ReplaceCurrencyInControl(text);
  }
}

void GroupRadioButtons(forms::TEntryForm& form, std::initializer_list<int> tags) {
  std::vector<plat::RadioButton*> radios;
  int left = INT_MAX, top = INT_MAX, right = 0, bottom = 0;
  for (int tag : tags) {
    // A tag that is missing or belongs to another kind of control is skipped.
    auto* r = dynamic_cast<plat::RadioButton*>(form.FindTag(tag));
    if (!r) continue;
    radios.push_back(r);
    left = std::min(left, r->left());
    top = std::min(top, r->top());
    right = std::max(right, r->left() + r->width());
    bottom = std::max(bottom, r->top() + r->height());
  }
  if (radios.empty()) return;
  auto* group = new plat::GroupBox(&form);
  group->setParent(&form);
  // Buttons spanning 20 to 120 across and 50 to 90 down give a box at 16, 46 that is 108 wide and
  // 48 high.
  group->setBounds(left - kGroupMargin, top - kGroupTop, right - left + 2 * kGroupMargin,
                   bottom - top + kGroupTop + kGroupMargin);
  for (plat::RadioButton* r : radios) {
    // The bounds are read before the parent changes and then shifted by the box's corner, because
    // they count from the parent: a button at 20, 50 in a box at 16, 46 goes to 4, 4 and keeps its
    // place on the form.
    const plat::Rect b = r->bounds();
    r->setParent(group);
    r->setBounds(b.left - group->left(), b.top - group->top(), b.right - b.left, b.bottom - b.top);
  }
}

bool IsModifiedField(plat::Control& control) {
  auto* field = dynamic_cast<forms::TWidBaseEntryField*>(&control);
  // A control that is not an entry field counts as unmodified.
  return field && field->GetFieldModified();
}

bool CommaAsPointInField100(forms::TEntryForm& form, plat::CharEvent& e) {
  const plat::Control* active = form.activeControl();
  if (e.ch != ',' || !active || active->tag() != 100) return false;
  e.ch = '.';
  return true;
}

}  // namespace costing
