#include "forms/msgdlg.h"

#include <algorithm>
#include <sstream>

#include "forms/formgeometry.h"
#include "platform/form.h"

namespace forms {

plat::Point MessageBoxSize(const std::string& text) {
  int lines = 0;
  size_t longest = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line); ++lines) longest = std::max(longest, line.size());
  lines = std::max(lines, 1);
  return {std::clamp(static_cast<int>(longest) * 7 + 110, 220, 640), lines * 16 + 100};
}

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
  box.caption = plat::Cp1252ToUtf8(box.caption);
  box.type = type;
  box.buttons = buttons;
  box.helpContext = helpContext;
  if (form) {
    plat::Point size = MessageBoxSize(text);
    plat::ScreenInfo screen = plat::Application::instance().screen();
    // The box's own coordinate: centred on the screen.
    int ownLeft = (screen.width - size.x) / 2, ownTop = (screen.height - size.y) / 2;
    FormPlacement p = CenteredMessagePlacement(form->left(), form->top(), form->width(), form->height(),
                                               ownLeft, ownTop, size.x, size.y);
    box.position = plat::Point{p.left, p.top};
  }
  return plat::MessageBox::show(box);
}

void ShowInfoCentered(plat::Control* form, const std::string& text) {
  MessageDlgCentered(form, text, plat::MessageType::Info, 0, plat::MessageButtons::Ok);
}

void ShowInfoCenteredMain(const std::string& text) {
  ShowInfoCentered(plat::Application::instance().mainForm(), text);
}

bool ConfirmCentered(plat::Control* form, const std::string& text) {
  plat::Ref<plat::Control> focused = plat::Application::instance().focusedControl();
  plat::ModalResult r =
      MessageDlgCentered(form, text, plat::MessageType::Confirm, 0, plat::MessageButtons::YesNo);
  if (plat::Control* c = focused.get(); c && c->canFocus()) c->setFocus();
  return r == plat::ModalResult::Yes;
}

}  // namespace forms
