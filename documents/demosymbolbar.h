#pragma once
// The demo installation's symbol bar: pictures a user knows (open, save,
// print, preview, costing, customer, article) drawn here, with their hints.

#include <string>

namespace documents {

// The contents of qov.sym.
std::string DemoSymbolBarFile();

}  // namespace documents
