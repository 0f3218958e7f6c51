#pragma once
// Keys posted to a control as if typed: a key-down of a virtual key or a
// character in the window code page, each with the window system's second
// message parameter (repeat count, scan code in bits 16-23). The control
// handles them when the message loop comes round, as its own keys. And the
// floating tool window that posts them: always on top, never taking the
// focus from the window it types into.

#include <cstdint>

namespace plat {

class Control;
class Form;

void PostKeyDown(Control& target, uint16_t vk, uint32_t lParam);
void PostCharacter(Control& target, char ansi, uint32_t lParam);

// Makes the form a tool window that stays above the others and takes
// neither the focus nor activation (its buttons included).
void MakeFloatingToolWindow(Form& form);

}  // namespace plat
