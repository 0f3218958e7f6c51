#include "masterdata/browserstate.h"

namespace masterdata {

BrowserGlobals& browserGlobals() {
  static BrowserGlobals globals;
  return globals;
}

void ResetBrowserGlobals() {
  browserGlobals() = BrowserGlobals{};
}

}  // namespace masterdata
