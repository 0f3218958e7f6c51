#pragma once
// Gives a form's button, found by its name, an action of its own (buttons
// whose Tag has no role in the entry form).

#include <functional>
#include <string>

#include "platform/controls.h"
#include "platform/form.h"

namespace forms {

inline void OnNamedButton(plat::Form& form, const std::string& name, std::function<void()> action) {
  if (auto* b = dynamic_cast<plat::Button*>(form.findComponent(name)))
    b->OnClick = [action = std::move(action)](plat::Control&) { action(); };
}

}  // namespace forms
