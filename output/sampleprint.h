#pragma once
// The printer slots and form layouts of the demo installation, written as
// the set-up tool would: Windows printing on the default printer, a PDF
// slot, and the forms "Ohne Kopf" and "Mit Kopf".

#include <string>

namespace output {

// Writes DRUCKPAR.NEU and FORMULAR.DAT into the network-users directory,
// built from the DRUCKPAR.DAT there.
[[nodiscard]] bool WriteSamplePrintSettings(const std::string& networkUsersDirectory);

}  // namespace output
