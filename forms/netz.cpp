/*
 * Waits for a record lock behind a dialog whose timer keeps calling Retry.
 * InstallLockConflictDialog hands this to the network state as its conflict handler.
 */
#include "forms/netz.h"

#include "foundation/network.h"
#include "platform/application.h"

namespace forms {

const FormDecl& TNETZ::Declaration() {
  static const FormDecl d{
      "TNETZ",
      "Netzwerk-Konflikt",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::Label(
           "Der gew\xFCnschte Datensatz bzw. die gew\xFCnschte Funktion wird derzeit durch einen anderen "
           "Netzwerk-Benutzer blockiert. Warten Sie, bis diese Meldung verschwindet oder dr\xFC"
           "cken Sie Abbruch!",
           0, "Label1"),
       decl::Button(1, "&Abbrechen", false, "Button1"), decl::Timer("Timer1", foundation::kLockRetryIntervalMs)}};
  return d;
}

TNETZ::TNETZ(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  if (auto* t = dynamic_cast<plat::Timer*>(findComponent("Timer1")))
    t->OnTimer = [this](plat::Timer&) { Timer1Timer(); };
}

void TNETZ::Timer1Timer() {
  // An unset Retry does nothing. Success ends the form through CancelAction, and
  // ShowLockConflictDialog returns nothing, so the lock code has to learn the outcome from its own
  // retry function.
  if (Retry && Retry()) CancelAction();
}

void ShowLockConflictDialog(const std::function<bool()>& retry) {
  auto form = std::make_unique<TNETZ>(plat::Application::instance().mainForm());
  form->Retry = retry;
  ExecuteForm(std::move(form));
}

void InstallLockConflictDialog() {
  foundation::networkState().conflictHandler = ShowLockConflictDialog;
}

}  // namespace forms
