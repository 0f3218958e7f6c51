#pragma once
// Message boxes centred over a form instead of the screen.

#include <string>

#include "platform/application.h"
#include "platform/control.h"
#include "platform/messagebox.h"

namespace forms {

// Builds the message box, centres it over the form (each coordinate only
// when it stays 0 or more), shows it and returns the button chosen.
plat::ModalResult MessageDlgCentered(plat::Control* form, const std::string& text, plat::MessageType type,
                                     int helpContext, plat::MessageButtons buttons);
void ShowInfoCentered(plat::Control* form, const std::string& text);
void ShowInfoCenteredMain(const std::string& text);
// Yes/No over the form; the control that had the focus gets it back. True for Yes.
bool ConfirmCentered(plat::Control* form, const std::string& text);

// The size a message box of this text takes (for the centring).
plat::Point MessageBoxSize(const std::string& text);

}  // namespace forms
