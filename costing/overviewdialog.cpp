/*
 * Shows 22 costing values in one dialog and four working-time values in a second, and carries a
 * typed change straight into the calculation. Both forms work on copies in fields_ that are bound
 * by tag: a modified control is read into them, the values go to ApplyOverviewEdit or
 * ApplyTimeValueEdit, and the recomputed values return to the controls. The second form runs over
 * the first and reports a rescaling through a callback, which makes the first fetch its values
 * again. After showing, each form copies its fields into the variables its caller passed by
 * reference.
 */
#include "costing/overviewdialog.h"

#include <memory>

#include "costing/costingformtools.h"
#include "costing/dialogsupport.h"
#include "costing/documentcosting.h"
#include "costing/foreigncurrency.h"
#include "documents/masterlookup.h"
#include "forms/widgetdecl.h"
#include "platform/application.h"

namespace costing {

namespace {

constexpr const char* kAmount = "########.##";
constexpr const char* kPercent = "#####.##";

// Tags 100 to 121 have to follow the order of OverviewValues, because the form binds field i to
// tag 100 + i. An amount declared with false is read-only; the mark-ups can be typed.
forms::FormDecl MakeOverviewDeclaration() {
  using namespace forms::decl;
  auto amount = [](int tag, const char* label, bool editable) {
    return Field(tag, label, forms::pftReal, {.mask = kAmount, .readOnly = !editable, .unit = "DM"});
  };
  auto markup = [](int tag) { return Field(tag, "Auf %", forms::pftReal, {.mask = kPercent}); };
  return forms::FormDecl{
      "TK_UEBERSICHT",
      "Kalkulations\xFC"
      "bersicht ",
      0,
      0,
      plat::FormBorder::Dialog,
      {amount(100, "Lohn EK", false),
       markup(101),
       amount(102, "Lohn VK", true),
       amount(103, "Material EK", false),
       markup(104),
       amount(105, "Material VK", true),
       amount(106, "Ger\xE4te EK", false),
       markup(107),
       amount(108, "Ger\xE4te VK", true),
       amount(109, "Fremd EK", false),
       markup(110),
       amount(111, "Fremd VK", true),
       amount(112, "Gesamt EK", false),
       markup(113),
       amount(114, "Gesamt VK", true),
       Field(115, "Zeit", forms::pftReal, {.mask = "#######", .unit = "Stunden"}),
       forms::decl::Beside(Field(116, "", forms::pftReal, {.mask = "#####", .unit = "min"})),
       amount(117, "Zu-/Abschl\xE4ge", false),
       amount(118, "Deckungsbeitrag", true),
       amount(119, "Deckungsbeitrag/Std", true),
       amount(120, "Gesamt-Summe", false),
       Field(121, "%-Auf. zu EK", forms::pftReal, {.mask = kAmount, .readOnly = true}),
       Button(1, "&Ende", true),
       Button(15, "&WT")}};
}

forms::FormDecl MakeTimeValuesDeclaration() {
  using namespace forms::decl;
  auto field = [](int tag, const char* label) {
    return Field(tag, label, forms::pftReal, {.mask = "###.##"});
  };
  return forms::FormDecl{"TZEITWERTE",
                         "Umrechnung Zeitwerte",
                         0,
                         0,
                         plat::FormBorder::Dialog,
                         {field(100, "Wochen"), field(101, "Tage"), field(102, "Tage mit"),
                          field(103, "Mann"), Button(1, "&OK", true)}};
}

}  // namespace

const forms::FormDecl& TK_UEBERSICHT::Declaration() {
  static const forms::FormDecl d = MakeOverviewDeclaration();
  return d;
}

TK_UEBERSICHT::TK_UEBERSICHT(plat::Component* owner, OverviewParams& params)
    : TEntryForm(owner, Declaration()), params_(params) {
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i] = StoredValue(params_.values[i]);
}

// Binding goes by position, so fields_[14] belongs to tag 114, "Gesamt VK". The tags given to
// ConnectEuroMouseDown are exactly the amounts declared editable; a change in the declaration must
// be repeated here.
void TK_UEBERSICHT::BeforeShow() {
  for (int i = 0; i < static_cast<int>(fields_.size()); ++i)
    BindReal(static_cast<uint16_t>(100 + i), fields_[i]);
  ReplaceCurrencyInLabels(*this);
  ConnectEuroMouseDown(*this, {102, 105, 108, 111, 114, 118, 119});
}

void TK_UEBERSICHT::AfterShow() {
  for (size_t i = 0; i < fields_.size(); ++i) params_.values[i] = fields_[i].value();
}

void TK_UEBERSICHT::F5Action() {
  ShowTimeConversion();
}

// The distribution dialog is a service that may not be set. The fields are refilled in either
// case.
void TK_UEBERSICHT::F6Action() {
  if (const auto& distribute = costingServices().dialogs.distributeCostTypes) distribute(this);
  RefillFields();
}

// The controls are read first, so that the typed value is in `values` when the tag tells
// ApplyOverviewEdit which one changed. One edit can alter other values, so all 22 are copied back
// and shown.
void TK_UEBERSICHT::PostEdit(plat::Control& control) {
  if (!IsModifiedField(control)) return;
  TransferFields(forms::kControlsToFields);
  OverviewValues values{};
  for (size_t i = 0; i < fields_.size(); ++i) values[i] = fields_[i].value();
  ApplyOverviewEdit(values, control.tag());
  // The sums were read again from the master files; the dialog goes on
  // waiting for the user without holding them.
  documents::PauseMasterReads();
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i] = StoredValue(values[i]);
  TransferFields(forms::kFieldsToControls);
}

void TK_UEBERSICHT::ShowTimeConversion() {
  TimeValues values = TimeValuesOfTotals();
  // The form keeps a reference to `values`, which therefore has to outlive it. The result is not
  // read here: the overview changes only through the callback.
  forms::ExecuteForm(std::make_unique<TZEITWERTE>(this, values, [this] { RefillFields(); }));
}

void TK_UEBERSICHT::RefillFields() {
  OverviewValues values{};
  FillOverviewValues(values);
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i] = StoredValue(values[i]);
  TransferFields(forms::kFieldsToControls);
}

const forms::FormDecl& TZEITWERTE::Declaration() {
  static const forms::FormDecl d = MakeTimeValuesDeclaration();
  return d;
}

TZEITWERTE::TZEITWERTE(plat::Component* owner, TimeValues& values, std::function<void()> rescaled)
    : TEntryForm(owner, Declaration()), values_(values), rescaled_(std::move(rescaled)) {
  fields_ = {StoredValue(values_.weeks), StoredValue(values_.days), StoredValue(values_.daysWithMen),
             StoredValue(values_.men)};
}

void TZEITWERTE::BeforeShow() {
  for (int i = 0; i < 4; ++i) BindReal(static_cast<uint16_t>(100 + i), fields_[i]);
}

void TZEITWERTE::AfterShow() {
  FromFields();
}

// The order weeks, days, days with men, men is the order of tags 100 to 103; ToFields and the
// constructor must keep the same one.
void TZEITWERTE::FromFields() {
  values_.weeks = fields_[0].value();
  values_.days = fields_[1].value();
  values_.daysWithMen = fields_[2].value();
  values_.men = fields_[3].value();
}

void TZEITWERTE::ToFields() {
  fields_ = {StoredValue(values_.weeks), StoredValue(values_.days), StoredValue(values_.daysWithMen),
             StoredValue(values_.men)};
  TransferFields(forms::kFieldsToControls);
}

// ToFields runs even when nothing was rescaled, because an edit can still have changed the other
// time values. The callback is optional and is called only after a rescaling, when the form
// underneath would otherwise show outdated sums.
void TZEITWERTE::PostEdit(plat::Control& control) {
  if (!IsModifiedField(control)) return;
  TransferFields(forms::kControlsToFields);
  FromFields();
  const bool rescaled = ApplyTimeValueEdit(values_, control.tag());
  ToFields();
  if (rescaled && rescaled_) rescaled_();
  documents::PauseMasterReads();
}

void ShowCostingOverviewDialog(OverviewParams& params) {
  // Held in a named local so that it lasts until the dialog has ended.
  NoCentring centring;
  forms::ExecuteForm(std::make_unique<TK_UEBERSICHT>(plat::Application::instance().mainForm(), params));
}

}  // namespace costing
