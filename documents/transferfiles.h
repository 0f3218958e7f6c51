#pragma once
// The transfer files exchanged with the measurement program and the order
// preparation in the "Netzuser" directory (path slot 8): qovtosolvek.tmp
// goes out with the quote's titles and positions; solvektoqov.tmp and
// bestell.tmp come in as lines of #-tags that build or complete the open
// document at the cursor.

#include <functional>
#include <string>
#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline const char kMeasurementOutFile[] = "qovtosolvek.tmp";
inline const char kMeasurementInFile[] = "solvektoqov.tmp";
inline const char kOrderFile[] = "bestell.tmp";

// What the order dialog gives mode 'b'.
struct PurchaseOrderChoice {
  ShortStr supplierKey;    // the supplier's address key
  ShortStr articlePrefix;  // the supplier's article prefix
};

// What the transfer needs of other parts of the program; an entry left
// empty does nothing (the dialog: cancel).
struct TransferServices {
  // The purchase-order dialog in mode 'b' (supplier and article prefix).
  std::function<bool(PurchaseOrderChoice&)> runCreatePurchaseOrderDialog;
  // "#dr": books the printed invoice with the two booking parameters.
  std::function<bool(const ShortStr&, const ShortStr&)> bookInvoice;
  // "#dr", "#db": the customer-history entry of the open document.
  std::function<void()> makeHistoryEntry;
  // "#pf": inserts the text-block file of that name at the cursor.
  std::function<void(const ShortStr&)> importTextBlock;
  // "#?s": the unpacked terms of the address with that key into the
  // document header, and the address head rewritten.
  std::function<void(const ShortStr&)> takeAddressTerms;
  // Mode 'b': the supplier's address (lines and terms) into the document.
  std::function<void(const ShortStr&)> takeAddressIntoDocument;
  std::function<void()> formatDocumentAddressHead;
  // "#zc": shows the document from the cursor and clears it to the text end.
  std::function<void()> showFromCursorAndClear;
};
TransferServices& transferServices();
void ResetTransferServices();

// "Artikel/Leistung Nr.: " + number + " existiert nicht im Stamm!" CR
// "Bitte erst anlegen!"
void ShowMissingMaster(const ShortStr& number);

// Menus 1251 ('k'), 1252 ('n'), 1253 ('a') and 1254 ('b').
void RunAutomatic(char mode);
// Mode 'a': the dialog "Aufmaß aus Angebot erzeugen", then qovtosolvek.tmp.
void WriteMeasurementFile();
// Writes qovtosolvek.tmp (with quantities when asked); false, with no new
// file, when a master record is missing or a write failed.
[[nodiscard]] bool WriteMeasurementFileWith(bool withQuantities);

// The lines of an incoming transfer file: CR LF or LF, each cut to its
// width (80, quantity lines 255), the rest of an over-long line skipped.
class TransferReader {
 public:
  // False with the DOS code in ioCode() when the file cannot be read.
  [[nodiscard]] bool Open(const std::string& path, const ShortStr& displayName);
  // The next line cut to `width`; false at the end of the file.
  [[nodiscard]] bool Next(ShortStr& line, int width = 80);
  // Back to the first line.
  void Rewind() {
    next_ = 0;
    line_ = 0;
  }
  int lineNumber() const { return line_; }
  int ioCode() const { return ioCode_; }
  const ShortStr& name() const { return name_; }

 private:
  std::vector<uint8_t> bytes_;
  std::size_t next_ = 0;
  int line_ = 0;
  int ioCode_ = 0;
  ShortStr name_;
};

// A tag line as it is compared: trailing blanks stripped.
ShortStr TagOf(const ShortStr& line);
// Whether the line is the supplement mark "#°" (code page 437 0xF8, or the
// UTF-8 form).
[[nodiscard]] bool IsSupplementMark(const ShortStr& tag);

// A number of a transfer line: blank is 0, a decimal comma reads as a
// point; false for anything else.
[[nodiscard]] bool ParseTransferNumber(const ShortStr& text, foundation::Extended& value);
// The notice for a number that does not read; the import stops there.
void ReportInvalidNumber(const TransferReader& reader);
// The decimals a quantity is written with: 0 without ".", 2 with at most
// two digits after it, else 3.
int TransferDecimals(const ShortStr& text);

// The quantity sections after "#massen" (read up to "#ende"); false when a
// damaged number stopped them. Mode 'b' pairs every quantity with an
// article number and passes over other suppliers' articles.
[[nodiscard]] bool ApplyTransferQuantities(TransferReader& reader, const ShortStr& orderPrefix,
                                           bool orderMode);
[[nodiscard]] bool InsertSupplements(TransferReader& reader);

}  // namespace documents
