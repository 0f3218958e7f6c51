#pragma once
// The record-list browser's process-wide settings that the line callbacks of
// the file layers read.

namespace masterdata {

struct BrowserGlobals {
  bool displayToggle = true;  // BrowserDisplayToggle: flipped by the list's second-line button
};
BrowserGlobals& browserGlobals();
void ResetBrowserGlobals();

}  // namespace masterdata
