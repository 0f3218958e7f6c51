/*
 * Keeps the single settings object, created on first use; a reset restores defaults in place.
 */
#include "documents/docsettings.h"

namespace documents {

namespace {
DocumentSettings& storage() {
  static DocumentSettings s;
  return s;
}
}  // namespace

DocumentSettings& settings() {
  return storage();
}

void ResetSettings() {
  storage() = DocumentSettings{};
}

}  // namespace documents
