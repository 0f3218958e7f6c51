#pragma once
// Message boxes centred over a form instead of the screen.

#include <string>

#include "platform/application.h"
#include "platform/control.h"
#include "platform/io/messagebox.h"

namespace forms {

// Builds the message box, shows it centred over the form (kept on the
// screen) and returns the button chosen.
plat::ModalResult MessageDlgCentered(plat::Control* form, const std::string& text, plat::MessageType type,
                                     int helpContext, plat::MessageButtons buttons);
void ShowInfoCentered(plat::Control* form, const std::string& text);
void ShowInfoCenteredMain(const std::string& text);
// Yes/No over the form; the control that had the focus gets it back. True for Yes.
[[nodiscard]] bool ConfirmCentered(plat::Control* form, const std::string& text);

}  // namespace forms
