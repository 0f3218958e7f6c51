/*
 * Asks whether the program may end and turns the answer into a bool for the caller. MayEndProgram
 * picks the short or the long form by a setting; the short one answers directly through
 * ExecuteForm, while the long one leaves its answer in Result, which decides whether SaveDocument
 * runs.
 */
#include "documents/enddialog.h"

#include "documents/docfile.h"
#include "documents/docsettings.h"
#include "forms/formcatalog.h"

namespace documents {

const forms::FormDecl& TFENDE2::Declaration() {
  using namespace forms;
  static const FormDecl d{
      "TFENDE2",
      "Programmende ?",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::Label("Wollen Sie die \xC4nderungen speichern?"), decl::Button(1, "&Ja", true),
       decl::Button(12, "&Nein"), decl::Button(2, "&Abbruch")}};
  return d;
}

TFENDE2::TFENDE2(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

// Result starts as kEndStay, so a form closed without either action means staying. Confirming
// changes just this starting value to kEndSave.
void TFENDE2::OkAction() {
  if (Result == kEndStay) Result = kEndSave;
  TEntryForm::OkAction();
}

void TFENDE2::F2Action() {
  Result = kEndWithoutSaving;
  TEntryForm::OkAction();
}

const forms::FormDecl& TFEnde::Declaration() {
  using namespace forms;
  static const FormDecl d{
      "TFEnde",
      "Programmende ?",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::Label("Haben Sie den Text gespeichert und wollen Sie das Programm verlassen ?"),
       decl::Button(1, "&Ja", true), decl::Button(2, "&Nein")}};
  return d;
}

TFEnde::TFEnde(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

bool MayEndProgram() {
  plat::Form* owner = plat::Application::instance().mainForm();
  if (settings().shortEndDialog) {
    auto form = std::make_unique<TFEnde>(owner);
    form->CenterOnOwner();
    return forms::ExecuteForm(std::move(form));
  }
  auto form = std::make_unique<TFENDE2>(owner);
  form->CenterOnOwner();
  form->Execute();
  // Result belongs to the form and is copied before the form is destroyed; saving starts after the
  // dialog is gone.
  const int result = form->Result;
  form.reset();
  if (result == kEndSave) return SaveDocument();
  return result == kEndWithoutSaving;
}

}  // namespace documents
