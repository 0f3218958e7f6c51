/*
 * Holds the one shared recipient address block, blank from its first use; a reset overwrites the
 * same object, so references to it stay valid.
 */
#include "documents/addressblock.h"

namespace documents {

namespace {
DocumentAddressBlock Blank() {
  DocumentAddressBlock b;
  b.current.fill(ShortStr(kAddressLineWidth, ' '));
  b.copy.fill(ShortStr(kAddressLineWidth, ' '));
  return b;
}

DocumentAddressBlock& storage() {
  static DocumentAddressBlock b = Blank();
  return b;
}
}  // namespace

DocumentAddressBlock& documentAddress() {
  return storage();
}

void ResetDocumentAddress() {
  storage() = Blank();
}

}  // namespace documents
