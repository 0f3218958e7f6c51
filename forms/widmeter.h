/*
 * Declares a percentage bar whose value changes through SetPercent, while its look is set through
 * public fields that paint reads at the next repaint.
 */
#pragma once
// The percentage meter of the progress window.

#include <cstdint>
#include <string>

#include "forms/widbase.h"

namespace forms {

enum class TMeterOrientation : uint8_t { moHorizontal, moVertical };

class TWidCustomMeter : public TWidBase {
 public:
  explicit TWidCustomMeter(plat::Component* owner);
  uint8_t Percent() const { return percent_; }
  // Values outside 0..100 are taken as the nearer end.
  void SetPercent(int percent);
  const std::string& PercentText() const { return text_; }
  bool ShowPercent = true;
  TMeterOrientation Orientation = TMeterOrientation::moHorizontal;
  plat::Color UsedColor = plat::clNavy, UsedShadow = plat::clBlue, UnusedColor = plat::clWhite,
              UnusedShadow = plat::clSilver, DividerColor = plat::clBlack;
  void paint(plat::Canvas& canvas, const plat::Rect& clip) override;

 private:
  uint8_t percent_ = 0;
  // Has to agree with percent_ from the start, because SetPercent returns early for an unchanged
  // value and would not write the text for an initial 0.
  std::string text_ = "0%";
};

class TWidMeter : public TWidCustomMeter {
 public:
  using TWidCustomMeter::TWidCustomMeter;
};

}  // namespace forms
