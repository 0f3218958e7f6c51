/*
 * Fills the store's record from the open document's header and the document readers, then hands it
 * to the installed seam. A command letter chooses between making the entry and browsing, and a
 * seam left empty turns its step into nothing. Texts are cut to fit their fields before they are
 * assigned.
 */
#include "costing/customerhistory.h"

#include <cstring>

#include "documents/docfile.h"
#include "documents/headerreaders.h"
#include "documents/linestore.h"
#include "documents/totals.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/tpdir3.h"

namespace costing {

namespace {

using foundation::PadRightBlanks;
using foundation::TrimBlanks;

// The document's file name without directory and extension, 8 characters;
// "*" for a document never saved.
foundation::ShortStr DocumentFileKey() {
  const foundation::ShortStr name = TrimBlanks(documents::documentFile().DisplayName);
  if (name == "*" || name.empty()) return "*";
  const std::string found = output::FindFirstMatchingFile(
      foundation::config().pathTable[foundation::kDocumentDirectory] + name + ".qov");
  // When the result holds no separator, npos + 1 wraps to 0 and the whole text is kept. A name
  // ending in AB12.qov becomes AB12 followed by four blanks.
  std::string base = found.substr(found.find_last_of("\\/") + 1);
  if (const std::size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
  return PadRightBlanks(base.substr(0, 8), 8);
}

}  // namespace

CustomerHistorySeams& customerHistorySeams() {
  static CustomerHistorySeams seams;
  return seams;
}

CustomerHistoryRecord BuildHistoryEntry() {
  CustomerHistoryRecord r;
  // Zeroing wipes the member defaults as well, so fresh, kind and blanks have to be set again
  // below.
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.fresh = -1;
  r.kind = 2;
  const auto& header = documents::lineStore().header;
  r.customerName = TrimBlanks(header.addressKey.str()).substr(0, 18);
  r.customerNumber = TrimBlanks(header.customerNumber.str()).substr(0, 10);
  r.date = documents::GetDocumentDate();
  r.title = documents::GetDocumentTitle().substr(0, 12);
  r.number = documents::GetDocumentNumber().substr(0, 10);
  r.gross = foundation::Real48(documents::GetDocumentAmount(true));
  r.subject = documents::GetDocumentSubject().substr(0, 70);
  r.fileKey = DocumentFileKey();
  r.twoCharField = documents::GetDocumentTwoCharField().substr(0, 2);
  r.dateAgain = r.date;
  // The target is a bare character array without a length byte. The text is therefore cut and
  // padded to exactly 10 characters, or the copy would take bytes beyond its end.
  const foundation::ShortStr project = PadRightBlanks(documents::GetProjectNumber().substr(0, 10), 10);
  std::memcpy(r.projectNumber, project.data(), sizeof r.projectNumber);
  std::memset(r.blanks, ' ', sizeof r.blanks);
  return r;
}

void MakeHistoryEntry() {
  const CustomerHistoryRecord r = BuildHistoryEntry();
  if (const auto& save = customerHistorySeams().saveEntry) save(r);
}

void RunCustomerHistoryCommand(char letter) {
  if (letter == 'e') MakeHistoryEntry();
  if (letter == 'a' && customerHistorySeams().browse) customerHistorySeams().browse();
}

}  // namespace costing
