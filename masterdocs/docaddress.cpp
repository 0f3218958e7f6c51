#include "masterdocs/docaddress.h"

#include <algorithm>

#include "documents/addressblock.h"
#include "documents/commandtable.h"
#include "documents/docfile.h"
#include "documents/docnumber.h"
#include "documents/docservices.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/addressfile.h"
#include "masterdata/addressmask.h"
#include "masterdata/addressmaskform.h"
#include "masterdata/addressmemo.h"
#include "masterdata/browserform.h"
#include "masterdata/masterseams.h"
#include "masterdocs/storeentry.h"
#include "platform/application.h"

namespace masterdata {

using foundation::FitToLength;
using foundation::TrimBlanks;

namespace {

constexpr char kOpenMark = '\xAF';   // "»"
constexpr char kCloseMark = '\xAE';  // "«"
// The closing column is capped here, whether or not a closing mark was found.
constexpr int kLastPlaceholderColumn = 78;
// Span assumed for a placeholder whose closing mark is missing on the line.
constexpr int kUnboundedSpan = 40;
constexpr int kFirstMemoLine = 15, kLastMemoLine = 98;

plat::Component* MainWindow() {
  return plat::Application::instance().mainForm();
}

// The digits after the kind character, as the placeholder's number.
int PlaceholderDigits(const ShortStr& line, size_t kindIndex) {
  // Reads at most three digits and stops at the first other character: a kind followed by "12 "
  // gives 12, and no digit at all gives 0.
  int number = 0;
  for (size_t k = kindIndex + 1; k < line.size() && k < kindIndex + 4; ++k) {
    if (line[k] < '0' || line[k] > '9') break;
    number = number * 10 + (line[k] - '0');
  }
  return number;
}

// Writes `text` over the columns after the opening mark of line i.
void OverwriteAt(int line, int firstIndex, const ShortStr& text) {
  // The line is read afresh on every call, so several placeholders on one line keep each other's
  // text. Padding it to full width lets text land beyond the old end of the line; what does not
  // fit is dropped.
  ShortStr stored = documents::LineText(line);
  stored.resize(documents::kLineWidth, ' ');
  for (size_t k = 0; k < text.size() && firstIndex + k < stored.size(); ++k) stored[firstIndex + k] = text[k];
  documents::StoreLineText(line, stored);
}

void FillMemo(int line, int firstIndex, int width) {
  auto& store = documents::lineStore();
  const auto& lines = addressState().lines;
  for (int j = kFirstMemoLine; j <= kLastMemoLine; ++j) {
    const int target = line + j - kFirstMemoLine;
    if (target > store.LineCapacity) break;  // only the document's own lines
    const ShortStr memo = FitToLength(lines[j], width);
    OverwriteAt(target, firstIndex, memo);
    if (!TrimBlanks(memo).empty()) {
      // A free line that receives text must become a text line. The reverse below applies only
      // when the whole line is blank, not just the memo's columns, so other text on the line keeps
      // its type.
      if (documents::LineTypeOf(target) == documents::kFreeLine)
        documents::SetLineType(target, documents::kTextLine);
    } else if (TrimBlanks(documents::LineText(target)).empty() &&
               documents::LineTypeOf(target) == documents::kTextLine) {
      documents::SetLineType(target, documents::kFreeLine);
    }
  }
}

}  // namespace

std::vector<AddressPlaceholder>& addressPlaceholderTable() {
  static std::vector<AddressPlaceholder> table;
  return table;
}

void TakeAddressTermsIntoDocument(const ShortStr& key) {
  auto& a = addressState();
  UnpackAddressTerms(a.lines[7]);
  const AddressTerms& t = a.terms;
  auto& h = documents::lineStore().header;
  h.customerNumber = t.customerNumber.substr(0, 10);
  h.priceGroup = t.priceGroup > 6 ? 0 : t.priceGroup;
  h.defaultDiscountPercent = t.discount;
  h.paymentDays = t.dueDays;
  h.cashDiscountDays = t.discountDays;
  h.cashDiscountPerMille = t.discountPerMille;
  h.termsCode = t.paymentTerms.substr(0, 10);
  h.vatFlag = t.vat ? 1 : 0;
  h.createdDay = t.created;
  h.changedDay = t.changed;
  h.blocked = t.blocked ? 1 : 0;
  h.addressKey = key.substr(0, 20);
  // The notice does not stop anything: the terms are already in the header, and the caller carries
  // on with a blocked address.
  if (t.blocked) foundation::ShowNotice("Adresse gesperrt!");
}

// Expects the address to be loaded already; the key is only noted in the header and not looked up
// here.
void TakeOverAddressIntoDocument(const ShortStr& key) {
  auto& a = addressState();
  auto& block = documents::documentAddress();
  for (int i = 1; i <= documents::kAddressBlockLines; ++i) {
    block.current[i] = FitToLength(a.lines[i], documents::kAddressLineWidth);
    block.copy[i] = block.current[i];
  }
  TakeAddressTermsIntoDocument(key);
  const auto& ed = documents::editor();
  if (ed.CursorLine - ed.CursorRow + 1 != 1) documents::documentView().RedrawDocumentScreen();
  ShowAddressMemo();
}

void FormatDocumentAddressHead() {
  auto& c = documents::documentAddress().current;
  if (TrimBlanks(c[3]).empty()) {
    c[3] = c[2];
    c[2] = c[1];
    c[1] = ShortStr(documents::kAddressLineWidth, ' ');
  }
  for (int i = 1; i <= 5; ++i) c[i] = FitToLength(c[i], documents::kAddressLineWidth);
  for (int i = 1; i <= 4; ++i) documents::SetRecipientAddressLine(i, c[i]);
  documents::SetRecipientAddressLine(5, ShortStr(documents::kAddressLineWidth, ' '));
  documents::SetRecipientAddressLine(6, c[5]);
  if (documents::HasHeaderField(documents::kCustomerNumberField)) {
    documents::SetCustomerNumberField(documents::lineStore().header.customerNumber.str(), 6);
    documents::RedrawHeaderField(documents::kCustomerNumberField);
  }
}

void ChooseDocumentAddress(int mode, bool withDocument) {
  if (!OpenAddressFile()) return;
  ShortStr key;
  PickAddressKey(MainWindow(), mode, key);
  if (!key.empty()) {
    if (withDocument) {
      FindAddressByKey(key);
      const ShortStr document = TrimBlanks(addressState().lines[14]);
      if (!document.empty()) {
        // The address file is closed while the document is read and opened again afterwards. If
        // reopening fails, nothing is open and the function can leave at once.
        CloseAddressFile();
        (void)documents::ReadDocument(false, document);  // the reader tells its failure
        if (!OpenAddressFile()) return;
      }
    }
    // This lookup is needed even after the one above, because reading a document can make that
    // document's own address the current one. Taking the address over after the reading also lets
    // the chosen address replace the one in the document.
    FindAddressByKey(key);
    TakeOverAddressIntoDocument(key);
    FormatDocumentAddressHead();
  }
  CloseAddressFile();
}

void PickDocumentAddress() {
  if (!OpenAddressFile()) return;
  auto& g = browserGlobals();
  g.headerText = "Schl\x81ssel          ! Name + Titel";
  ShortStr key;
  const bool chosen = ShowBrowserListMain(
      [](int index, const std::vector<BrowserEntry>& page) {
        return FormatAddressListLine(1, page[index - 1].ref);
      },
      1, 5, 80, 20, ListColours{}, "Liste der Adressen", key, AddressFileBlock(), 0, false, 1);
  if (chosen && !key.empty()) {
    FindAddressByKey(key);
    // The placeholders take the chosen address itself, so they must be filled before the lookup of
    // the linked address replaces the shared lines.
    FillAddressPlaceholders();
    const ShortStr linked = TrimBlanks(addressState().lines[14]);
    if (!linked.empty()) {
      foundation::IsamReadLockFile(AddressFileBlock());
      IsamRef ref = 0;
      // Only the existence of the linked key matters here; the reference is not used. The status
      // is reset afterwards so that a miss does not linger as a file error.
      foundation::IsamFindKey(AddressFileBlock(), 1, ref, linked);
      const bool exists = foundation::IsamOK();
      foundation::IsamUnlockFile(AddressFileBlock());
      foundation::isamStatus().reset();
      if (exists) {
        FindAddressByKey(linked);
        TakeOverAddressIntoDocument(linked);
        FormatDocumentAddressHead();
      }
    }
  }
  CloseAddressFile();
  documents::documentView().ShowLinesFrom(documents::editor().CursorLine, false);
}

// Writes between the marks and leaves the marks in the document, but overwrites the kind and
// digits. The first fill therefore notes each number in the table, and later fills take it from
// there by position. This relies on the placeholders keeping their order between fills.
void FillAddressPlaceholders() {
  auto& store = documents::lineStore();
  auto& table = addressPlaceholderTable();
  const bool first = !store.AddressPlaceholdersFilled;
  if (first) table.clear();
  const auto& lines = addressState().lines;
  size_t ordinal = 0;
  for (int i = 1; i <= store.LineCapacity; ++i) {
    ShortStr work = documents::LineText(i);
    if (work.find(kOpenMark) == ShortStr::npos) continue;
    const ShortStr original = work;
    for (size_t open = work.find(kOpenMark); open != ShortStr::npos; open = work.find(kOpenMark)) {
      // Counted before the width check below, so a placeholder too narrow to fill still keeps its
      // place and later ones stay matched with the table.
      ++ordinal;
      const size_t closeFound = work.find(kCloseMark, open + 1);
      // Columns count from 1. An open mark at index 9 without a closing mark gives closing column
      // 50 and so a width of 39; at index 59 the sum of 100 is capped to 78, leaving 17.
      int closeColumn = closeFound == ShortStr::npos ? static_cast<int>(open) + 1 + kUnboundedSpan
                                                     : static_cast<int>(closeFound) + 1;
      closeColumn = std::min(closeColumn, kLastPlaceholderColumn);
      // Blanking the marks in the working copy moves the search on to the next placeholder; the
      // stored line is not touched by this.
      work[open] = ' ';
      if (closeFound != ShortStr::npos) work[closeFound] = ' ';
      const char kind = open + 1 < original.size() ? original[open + 1] : ' ';
      int number = 0;
      if (first && table.size() < kMaxAddressPlaceholders) {
        number = PlaceholderDigits(original, open + 1);
        table.push_back({kind, number});
      } else if (!first && ordinal <= table.size()) {
        number = table[ordinal - 1].number;
      } else {
        number = PlaceholderDigits(original, open + 1);
      }
      // The mark's column counted from 1 equals the index, counted from 0, of the character after
      // it, which is why it is passed on as the first index to write.
      const int openColumn = static_cast<int>(open) + 1;
      const int width = closeColumn - openColumn - 1;
      if (width <= 0) continue;
      if (number < 99) {
        OverwriteAt(i, openColumn, FitToLength(lines[std::clamp(number, 0, kAddressLineCount - 1)], width));
      } else {
        FillMemo(i, openColumn, width);
      }
    }
  }
  store.AddressPlaceholdersFilled = true;
}

void CopyDocumentAddressToClipboard() {
  const documents::FieldPlace p = documents::headerFields()[documents::kRecipientAddressField];
  auto& copy = documents::documentAddress().copy;
  const int recipientLines[5] = {1, 2, 3, 4, 6};
  for (int k = 0; k < 5; ++k) {
    ShortStr text;
    if (p.line > 0) {
      const ShortStr line = documents::LineText(p.line + recipientLines[k] - 1);
      if (p.column >= 1 && static_cast<size_t>(p.column) <= line.size()) text = line.substr(p.column - 1, 40);
    }
    copy[k + 1] = TrimBlanks(text).empty() ? ShortStr(40, ' ') : FitToLength(text, 40);
  }
  PutAddressLinesOnClipboard(&copy[1], 5);
}

bool TakeAddressByKey(const ShortStr& key, bool withLines) {
  const ShortStr trimmed = TrimBlanks(key).substr(0, 18);
  if (trimmed.empty() || !OpenAddressFile()) return false;
  FindAddressByKey(trimmed);
  const bool found = addressState().found;
  // Without the lines, only the header terms and key change and the address block stays as it is.
  if (found && withLines)
    TakeOverAddressIntoDocument(trimmed);
  else if (found)
    TakeAddressTermsIntoDocument(trimmed);
  CloseAddressFile();
  return found;
}

// Changes only the shared address state, not the document. The terms are unpacked only when the
// key was found.
void MakeDocumentAddressCurrent(const ShortStr& key) {
  const ShortStr trimmed = TrimBlanks(key);
  if (trimmed.empty() || !OpenAddressFile()) return;
  FindAddressByKey(trimmed.substr(0, 18));
  if (addressState().found) UnpackAddressTerms(addressState().lines[7]);
  CloseAddressFile();
}

}  // namespace masterdata

namespace masterdata {

namespace {

// Command 193: the address of the document's customer in the address mask.
void ShowDocumentCustomerAddress() {
  if (!OpenAddressFile()) return;
  const ShortStr key = TrimBlanks(documents::lineStore().header.addressKey.str()).substr(0, 18);
  FindAddressByKey(key);
  UnpackAddressTerms(addressState().lines[7]);
  addressState().keyName = key;
  ShowAddressMaskFor(MainWindow(), true);
  CloseAddressFile();
}

}  // namespace

void InstallOpenDocumentSeams() {
  auto& seams = masterSeams();
  // The header is read at each call, so the seam follows whichever document is open at that
  // moment.
  seams.openDocumentAddressKey = [] { return ShortStr(documents::lineStore().header.addressKey.str()); };
  seams.numberFileName = documents::NumberFileName;
  seams.readNumberRecord = documents::ReadNumberRecord;
  seams.writeNumberRecord = documents::WriteNumberRecord;
}

// Commands and special functions are numbered separately: command 24 fills placeholders from the
// address list, while special function 24 takes an address together with its linked document.
void RegisterDocumentAddressCommands() {
  documents::SetCommand(21, [] { ChooseDocumentAddress(3, false); });
  documents::SetCommand(22, [] { ChooseDocumentAddress(1, false); });
  documents::SetSpecialFunction(24, [] { ChooseDocumentAddress(1, true); });
  documents::SetCommand(23, EnterManualAddress);
  documents::SetCommand(24, PickDocumentAddress);
  documents::SetCommand(25, CopyDocumentAddressToClipboard);
  documents::SetCommand(165, [] { TakeOverRepairOrder(true); });
  documents::SetSpecialFunction(76, [] { TakeOverRepairOrder(true); });
  documents::SetSpecialFunction(77, [] { TakeOverRepairOrder(false); });
  documents::SetCommand(193, ShowDocumentCustomerAddress);
  // Called with the address key of a document, this makes that address current without altering
  // the document.
  documents::services().takeOverDocumentAddress = MakeDocumentAddressCurrent;
  InstallStoreEntryDialog();
  InstallOpenDocumentSeams();
}

}  // namespace masterdata
