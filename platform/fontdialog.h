#pragma once
// The system's font dialog. Requests go through the hook first, so tests
// answer without a window.

#include <functional>
#include <optional>

#include "platform/graphics.h"

namespace plat {

using FontDialogHook = std::function<std::optional<Font>(const Font& initial)>;
// An empty hook restores the real dialog. Returns the previous hook.
FontDialogHook setFontDialogHook(FontDialogHook hook);
// The chosen font, or none when the user cancelled.
std::optional<Font> chooseFont(const Font& initial);

}  // namespace plat
