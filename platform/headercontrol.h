#pragma once
// A header control: one section per column title, side by side, shifted
// left by a horizontal offset so it follows a list scrolled sideways.

#include <vector>

#include "platform/control.h"

namespace plat {

class HeaderControl : public CustomControl {
 public:
  struct Section {
    AnsiString text;
    int width = 0;  // pixels
  };

  explicit HeaderControl(Component* owner);
  void setSections(std::vector<Section> sections);
  const std::vector<Section>& sections() const { return sections_; }
  // Pixels the sections are shifted to the left.
  void setOffset(int pixels);
  int offset() const { return offset_; }
  void paint(Canvas& canvas, const Rect& clip) override;

 private:
  std::vector<Section> sections_;
  int offset_ = 0;
};

}  // namespace plat
