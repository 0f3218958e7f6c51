/*
 * Lets the user enter a new mark-up for one costing group. ShowCostingGroupDialog builds the form
 * over the caller's params, BeforeShow binds the controls, and PostEdit passes an edited mark-up
 * to params.apply and shows the line it returns. The form holds params by reference, so params
 * must outlive it.
 */
#include "costing/groupdialog.h"

#include "platform/application.h"

namespace costing {

namespace {

constexpr int kGroupTextLength = 42;
constexpr int kValuesTextLength = 30;

forms::FormDecl MakeDeclaration() {
  using namespace forms::decl;
  // The literals are split after \xFC because a hex escape takes in every hex digit that follows,
  // and the b and e of the next word would become part of it.
  return forms::FormDecl{
      "TK_WAR",
      "Kalkulation \xFC"
      "ber Kalkulations-Gruppen",
      0,
      0,
      plat::FormBorder::Dialog,
      {Text("F\xFCr alle Leistungen / Artikel, deren Anfangsnummern mit der Gruppen-Nr. \xFC"
            "bereinstimmen, wird Material-VK = Material-EK+Aufschlag% gesetzt."),
       Field(100, "Gruppen-Nr.", forms::pftString, {.maxLength = kGroupTextLength, .readOnly = true}),
       Field(101, "EK / Auf% / VK", forms::pftString, {.maxLength = kValuesTextLength, .readOnly = true}),
       Field(102, "Aufschlag Neu", forms::pftReal, {.mask = "#####.##"}), Button(1, "&OK", true)}};
}

}  // namespace

const forms::FormDecl& TK_WAR::Declaration() {
  static const forms::FormDecl d = MakeDeclaration();
  return d;
}

TK_WAR::TK_WAR(plat::Component* owner, GroupDialogParams& params)
    : TEntryForm(owner, Declaration()), params_(params), markup_(params.newMarkup) {}

void TK_WAR::BeforeShow() {
  BindString(100, params_.groupText, kGroupTextLength);
  BindString(101, params_.valuesText, kValuesTextLength);
  BindReal(102, markup_);
  HideTag(101, params_.valuesHidden);
}

void TK_WAR::PostEdit(plat::Control& control) {
  if (control.tag() != 102) return;
  TransferFields(forms::kControlsToFields);
  params_.newMarkup = markup_.value();
  if (params_.apply) {
    // apply returns both texts in one line: characters 0 to 41 are the group, 42 to 71 the values.
    // A line of 42 characters or fewer leaves the values empty.
    const ShortStr line = params_.apply(params_.newMarkup);
    params_.groupText = line.substr(0, kGroupTextLength);
    params_.valuesText =
        line.size() > kGroupTextLength ? line.substr(kGroupTextLength, kValuesTextLength) : "";
  }
  TransferFields(forms::kFieldsToControls);
}

void ShowCostingGroupDialog(GroupDialogParams& params) {
  auto form = std::make_unique<TK_WAR>(plat::Application::instance().mainForm(), params);
  form->CenterOnOwner();
  forms::ExecuteForm(std::move(form));
}

}  // namespace costing
