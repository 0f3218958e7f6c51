// Taking over a repair order that the repair-management program hands over
// in its order file, after asking it over DDE when wanted.

#include <cstring>

#include "documents/docerror.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "masterdocs/docaddress.h"
#include "output/dde.h"
#include "platform/application.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace masterdata {

using foundation::TrimBlanks;

// Tag 100 accepts 12 characters, the same limit that TakeOverRepairOrder passes to the input
// dialog; change the two together. The declaration is static, so the constructor can pass it to
// TEntryForm by reference.
const forms::FormDecl& TREPARATUR::Declaration() {
  using namespace forms;
  static const FormDecl d{"TREPARATUR",
                          "Reparatur-Auftrag bearbeiten",
                          0,
                          0,
                          plat::FormBorder::Dialog,
                          {decl::Field(100, "Reparatur-Nummer:", pftString, {.maxLength = 12}),
                           decl::Button(1, "&Ok", true), decl::Button(2, "&Abbruch")}};
  return d;
}

TREPARATUR::TREPARATUR(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

namespace {

// Zero-based byte offsets into the order record. A string's offset points at its length byte and
// its characters start one byte later.
constexpr int kOrderNumberAt = 4, kCustomerKeyAt = 347, kGuaranteeAt = 2472, kTextLinesAt = 2726;
// The address slots lie 41 bytes apart, one length byte plus 40 characters: 366 + 41 = 407.
constexpr int kAddressLinesAt[5] = {366, 407, 448, 489, 530};
// The last text slot starts at 2726 + 19 * 256 = 7590 and ends at byte 7845, so the record size
// has to reach at least that far.
constexpr int kTextLineSlot = 256, kTextLines = 20, kInsertedWidth = 70;

// A length-prefixed string of at most `max` characters at the offset; a
// length byte beyond the field is clamped to it.
ShortStr StringAt(const std::string& record, int offset, int max) {
  // The cast to an unsigned byte matters where char is signed: a length byte of 200 would
  // otherwise turn negative and slip under the clamp.
  const int length = std::min<int>(static_cast<uint8_t>(record[offset]), max);
  return record.substr(offset + 1, length);
}

// Asks the repair program to hand the order over; false when there is no
// conversation.
bool RequestOrderFromPartner(const ShortStr& number) {
  if (!output::DdeOpenConversation("WENKROT", "QOV")) {
    foundation::ShowNotice("Reparatur-Programm nicht gestartet!");
    return false;
  }
  if (output::DdePokeItem("WENKROT", "REQUEST " + number)) {
    foundation::DelayMs(300);
    // Polls until the partner answers "OK". After any other answer, or none, the user may give up;
    // that ends the wait but still returns true, and ReadOrderRecord then decides by the file's
    // content whether there is an order to take over.
    for (;;) {
      std::string answer;
      if (output::DdeRequestPlainItem("WENKROT", answer) && TrimBlanks(answer) == "OK") break;
      if (foundation::AskYesNo("Abbruch")) break;
    }
  }
  (void)output::DdeCloseConversation();  // the order comes by its file, not by this conversation
  return true;
}

// The order record of the hand-over file; false after a notice.
bool ReadOrderRecord(const ShortStr& number, RepairOrder& order) {
  const std::string path = plat::ResolvePath(
      foundation::config().pathTable[foundation::kNetworkUserDirectory] + kRepairHandOverFile);
  plat::File file;
  if (!plat::FileExists(path) || !file.open(path, plat::OpenMode::Read)) {
    foundation::ShowNotice(" Reparatur-Nummer nicht gefunden!");
    return false;
  }
  std::string record(kRepairRecordSize, '\0');
  // The size is tested first, so a file still too short for a whole record is reported as
  // incomplete instead of being decoded in part.
  const bool whole = file.size() >= kRepairRecordSize && file.readAt(0, record.data(), kRepairRecordSize);
  file.release();  // only read
  if (!whole) {
    foundation::ShowNotice(
        "Die Reparatur-\x9A"
        "bergabedatei ist unvollst\x84ndig!");
    return false;
  }
  order = DecodeRepairOrder(record);
  foundation::Extended wanted = 0;
  // An order of another number is an earlier hand-over, not this one.
  if (order.number == 0 ||
      (foundation::StrToReal(number, wanted) && static_cast<long double>(order.number) != wanted)) {
    foundation::ShowNotice(" Reparatur-Nummer nicht gefunden!");
    return false;
  }
  return true;
}

// Writes the digits over the commission field of the header line. Columns count from 1, so number
// 1234 at column 5 lands on indices 4 to 7; digits beyond the line's end are dropped.
void WriteProjectNumber(int32_t number) {
  const documents::FieldPlace p = documents::headerFields()[documents::kCommissionField];
  if (p.line == 0 || p.line > documents::lineStore().LineCapacity) return;
  const ShortStr text = foundation::IntToShortStr(number);
  ShortStr line = documents::LineText(p.line);
  // Widened with blanks first, so a short line still has the columns the digits go to.
  line.resize(documents::kLineWidth, ' ');
  for (size_t k = 0; k < text.size() && p.column - 1 + k < line.size(); ++k) line[p.column - 1 + k] = text[k];
  documents::StoreLineText(p.line, line);
  documents::RedrawHeaderField(documents::kCommissionField);
}

}  // namespace

// A record shorter than the full size gives a default order, which keeps the fixed offsets below
// within the string.
RepairOrder DecodeRepairOrder(const std::string& record) {
  RepairOrder order;
  if (record.size() < static_cast<size_t>(kRepairRecordSize)) return order;
  std::memcpy(&order.number, record.data() + kOrderNumberAt, sizeof order.number);
  order.customerKey = StringAt(record, kCustomerKeyAt, 18);
  for (int i = 0; i < 5; ++i) order.addressLines[i] = StringAt(record, kAddressLinesAt[i], 40);
  order.guarantee = record[kGuaranteeAt] != 0;
  // Reads the 20 slots, then drops blank ones from the end, so that TakeOverRepairOrder inserts no
  // empty tail. Blank lines between filled ones stay.
  for (int i = 0; i < kTextLines; ++i)
    order.textLines.push_back(StringAt(record, kTextLinesAt + i * kTextLineSlot, 255));
  while (!order.textLines.empty() && TrimBlanks(order.textLines.back()).empty()) order.textLines.pop_back();
  return order;
}

// Changes the document in a fixed sequence: address, project number, text lines. Cancelling, an
// empty number or a failed read returns before the first change.
void TakeOverRepairOrder(bool askPartner) {
  std::string number;
  if (!forms::InputStringDialogMain<TREPARATUR>(number, 12) || number.empty()) return;
  if (askPartner && !RequestOrderFromPartner(number)) return;
  RepairOrder order;
  if (!ReadOrderRecord(number, order)) return;
  if (order.guarantee) {
    foundation::ShowNotice("Hinweis: Auftrag Nr. " + foundation::IntToShortStr(order.number) +
                           "  ist als \"Garantie\" markiert!");
  }
  if (OpenAddressFile()) {
    const ShortStr key = TrimBlanks(order.customerKey);
    if (!key.empty()) {
      FindAddressByKey(key);
    } else {
      ClearAddressRecord();
    }
    // Has to follow the lookup or clearing above, which would overwrite these lines. The order's
    // own address thus replaces the one on file, while the rest of the found record is kept. The
    // record's lines are filled from index 1, the order's count from 0.
    for (int i = 0; i < 5; ++i) addressState().lines[i + 1] = order.addressLines[i];
    TakeOverAddressIntoDocument(key);
    FormatDocumentAddressHead();
    CloseAddressFile();
  }
  WriteProjectNumber(order.number);
  const int n = static_cast<int>(order.textLines.size());
  if (n == 0) return;
  const int at = documents::editor().CursorLine;
  // Room for the whole block is made at the cursor before any text is stored. If that fails, no
  // order text is written, but the address and project number are already in the document.
  if (!documents::InsertLines(at, n)) {
    documents::ShowDocError(documents::kErrLineCapacity);
    return;
  }
  for (int i = 0; i < n; ++i) {
    documents::StoreLineText(at + i, foundation::FitToLength(order.textLines[i], kInsertedWidth));
    documents::SetLineType(at + i, documents::kTextLine);
  }
  documents::documentView().RedrawFromCursorRow();
}

}  // namespace masterdata
