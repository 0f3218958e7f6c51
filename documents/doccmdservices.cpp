/*
 * Keeps one process-wide set of replaceable services; resetting puts an empty set in its place.
 */
#include "documents/doccmdservices.h"

namespace documents {

DocumentCommandServices& commandServices() {
  static DocumentCommandServices services;
  return services;
}

void ResetCommandServices() {
  commandServices() = DocumentCommandServices{};
}

}  // namespace documents
