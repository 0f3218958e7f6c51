#include "masterdata/masterseams.h"

namespace masterdata {

MasterSeams& masterSeams() {
  static MasterSeams seams;
  return seams;
}

void StartProgressInfo(const foundation::ShortStr& caption, long step) {
  if (masterSeams().startProgressInfo) masterSeams().startProgressInfo(caption, step);
}

void StepProgressInfo(long value) {
  if (masterSeams().stepProgressInfo) masterSeams().stepProgressInfo(value);
}

void EndProgressInfo() {
  if (masterSeams().endProgressInfo) masterSeams().endProgressInfo();
}

void ShowProgressText(const foundation::ShortStr& text) {
  if (masterSeams().showProgressText) masterSeams().showProgressText(text);
}

}  // namespace masterdata
