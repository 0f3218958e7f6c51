#pragma once
// The text of a control, for helpers that rewrite it (currency words). The
// controls of the window layer offer it; tests use a plain holder.

#include "platform/io/codepage.h"

namespace plat {

class TextAccess {
 public:
  virtual ~TextAccess() = default;
  virtual AnsiString text() const = 0;
  virtual void setText(const AnsiString& text) = 0;
  virtual void repaint() = 0;
};

}  // namespace plat
