#pragma once
// The read-only memo window of an address.

#include <vector>

#include "forms/entryform.h"

namespace masterdata {

class TFAdressMemo : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TFAdressMemo(plat::Component* owner, const std::vector<std::string>& lines);
};

// With the memo option on, shows the current address's memo lines (15 up
// to the last that is not empty).
void ShowAddressMemo();

}  // namespace masterdata
