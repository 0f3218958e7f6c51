#pragma once
// Operations the master files call that other parts of the program provide
// (the progress window). Each is a replaceable function: the owner installs
// its implementation at start, tests install doubles; without one the call
// does nothing.

#include <functional>

#include "foundation/shortstrtype.h"

namespace masterdata {

struct MasterSeams {
  std::function<void(const foundation::ShortStr& caption, long step)> startProgressInfo;
  std::function<void(long value)> stepProgressInfo;
  std::function<void()> endProgressInfo;
  // The one text line of the progress window ("ausgabefenster").
  std::function<void(const foundation::ShortStr& text)> showProgressText;
};
MasterSeams& masterSeams();

void StartProgressInfo(const foundation::ShortStr& caption, long step);
void StepProgressInfo(long value);
void EndProgressInfo();
void ShowProgressText(const foundation::ShortStr& text);

}  // namespace masterdata
