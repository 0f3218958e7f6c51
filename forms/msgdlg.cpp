/*
 * Fills one request for the platform's message box; the info and confirm helpers go through the
 * same function with a fixed type and buttons. Texts arrive in code page 1252 and are turned into
 * UTF-8 for the box.
 */
#include "forms/msgdlg.h"

#include "platform/form.h"

namespace forms {

plat::ModalResult MessageDlgCentered(plat::Control* form, const std::string& text, plat::MessageType type,
                                     int helpContext, plat::MessageButtons buttons) {
  plat::MessageBoxRequest box;
  box.owner = form;
  box.text = plat::Cp1252ToUtf8(text);
  box.caption = type == plat::MessageType::Confirm   ? "Best\xE4tigen"
                : type == plat::MessageType::Info    ? "Information"
                : type == plat::MessageType::Warning ? "Warnung"
                : type == plat::MessageType::Error   ? "Fehler"
                                                     : "";
  // The captions above are written in code page 1252, where \xE4 is a single byte, so they need
  // the same conversion as the text.
  box.caption = plat::Cp1252ToUtf8(box.caption);
  box.type = type;
  box.buttons = buttons;
  box.helpContext = helpContext;
  // The box centres itself over the form by the size its text takes.
  return plat::MessageBox::show(box);
}

void ShowInfoCentered(plat::Control* form, const std::string& text) {
  MessageDlgCentered(form, text, plat::MessageType::Info, 0, plat::MessageButtons::Ok);
}

void ShowInfoCenteredMain(const std::string& text) {
  ShowInfoCentered(plat::Application::instance().mainForm(), text);
}

bool ConfirmCentered(plat::Control* form, const std::string& text) {
  // Taken before the box opens; afterwards the control may be gone or unable to take the focus,
  // hence both checks before setFocus.
  plat::Ref<plat::Control> focused = plat::Application::instance().focusedControl();
  plat::ModalResult r =
      MessageDlgCentered(form, text, plat::MessageType::Confirm, 0, plat::MessageButtons::YesNo);
  if (plat::Control* c = focused.get(); c && c->canFocus()) c->setFocus();
  return r == plat::ModalResult::Yes;
}

}  // namespace forms
