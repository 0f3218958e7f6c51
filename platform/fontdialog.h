#pragma once
// The system's font dialog.

#include <optional>

#include "platform/graphics.h"

namespace plat {

// The chosen font, or none when the user cancelled.
std::optional<Font> chooseFont(const Font& initial);

}  // namespace plat
