/*
 * Hands out consecutive numbers from counters kept in 9-byte records, one counter per type letter.
 * A command enters through AssignDocumentNumber, which holds the record lock for the whole run.
 * NextDocumentNumber then reads the counter, lets the user edit it unless questions are
 * suppressed, adds one, checks an invoice number against the seam, stores the result and only then
 * writes it into the document. A record thus holds the number last given, not the next one. The
 * functions that read and write records take no lock themselves, so a caller must hold it from the
 * read to the write.
 */
#include "documents/docnumber.h"

#include <cstdint>
#include <cstring>

#include "documents/commandtable.h"
#include "documents/docerror.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "forms/widvalues.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/text6bit.h"
#include "platform/io/file.h"

namespace documents {
namespace {

struct NumberType {
  char letter;
  int record;
  const char* title;  // the word for the title field, nullptr: none
};

// The second value is the record index in nummer.dat, so changing it would make a type continue
// another type's counter. The titles are all padded to 20 characters.
constexpr NumberType kTypes[] = {
    {'a', 0, "ANGEBOT             "},
    {'r', 1, "RECHNUNG            "},
    {'b', 2, "BESTELLUNG          "},
    {'k', kCustomerNumberRecord, nullptr},
    {'o', 5, nullptr},
    {'l', 6, "LIEFERSCHEIN        "},
    {'s', 7, nullptr},
};

const NumberType* TypeOf(char letter) {
  for (const auto& t : kTypes)
    if (t.letter == letter) return &t;
  return nullptr;
}

// Ten characters do not fit the 8 data bytes of a record as plain text, but at 6 bits each they
// take 60 bits, which do. Changing numberLength to or from 10 therefore changes how the existing
// records are read.
bool Packed(int record) {
  return settings().numberLength == 10 && record != kCustomerNumberRecord;
}

int FieldWidth(int record) {
  return record == kCustomerNumberRecord ? 8 : settings().numberLength;
}

ShortStr Trimmed(ShortStr s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// Releases "nummer" however the numbering ends.
class NumberLock {
 public:
  // The constructor tries once; on failure held() is false and the destructor releases nothing, so
  // a lock held elsewhere stays untouched.
  NumberLock() : held_(services().lockRecordByKey(kNumberLockKey) == 0) {}
  ~NumberLock() {
    if (held_) services().unlockRecordByKey(kNumberLockKey);
  }
  NumberLock(const NumberLock&) = delete;
  NumberLock& operator=(const NumberLock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// The 9-byte image of a record's text.
void RecordBytes(const ShortStr& stored, uint8_t (&bytes)[kNumberRecordSize]) {
  // Clearing first leaves zeros behind a short text instead of stray stack bytes in the file.
  std::memset(bytes, 0, sizeof bytes);
  const size_t n = std::min<size_t>(stored.size(), kNumberRecordSize - 1);
  bytes[0] = static_cast<uint8_t>(n);
  std::memcpy(bytes + 1, stored.data(), n);
}

// Opens nummer.dat and checks its layout; 0 or the I/O code.
int OpenNumberFile(plat::File& file, int64_t& size) {
  if (!file.open(NumberFileName(), plat::OpenMode::ReadWrite)) return file.dosError();
  size = file.size();
  if (size < 0) return file.dosError();
  if (size % kNumberRecordSize != 0) return kNumberFileDamaged;
  // Looks at the length byte of each record, at offsets 0, 9, 18 and so on, so one bad record
  // refuses the whole file before anything is written to it.
  for (int64_t offset = 0; offset < size; offset += kNumberRecordSize) {
    uint8_t length = 0;
    // A short read may leave the DOS code at 0, which callers would take for success; it is
    // reported as damage instead.
    if (!file.readAt(offset, &length, 1)) return file.dosError() ? file.dosError() : kNumberFileDamaged;
    if (length > kNumberRecordSize - 1) return kNumberFileDamaged;
  }
  return 0;
}

int WriteRecordAt(plat::File& file, int record, const ShortStr& number) {
  uint8_t bytes[kNumberRecordSize];
  RecordBytes(EncodeNumberRecord(record, number), bytes);
  if (!file.writeAt(int64_t{record} * kNumberRecordSize, bytes, sizeof bytes)) return file.dosError();
  return 0;
}

// Closes the file even after an earlier failure, and keeps the first error code rather than one
// from the close.
int Finish(plat::File& file, int code) {
  if (code == 0 && !file.flush()) code = file.dosError();
  if (!file.close() && code == 0) code = file.dosError();
  return code;
}

// Whether the invoice book beside nummer.dat holds anything: a new
// installation has none.
bool InvoiceBookHoldsRecords() {
  const auto& config = foundation::config();
  plat::File book;
  // A book that cannot be opened counts as holding nothing.
  return book.open(config.pathTable[foundation::kClientDirectory] + config.names.invoiceBook,
                   plat::OpenMode::Read) &&
         book.size() > 0;
}

}  // namespace

NumberSeams& numberSeams() {
  static NumberSeams seams;
  return seams;
}

ShortStr ShortNumberFileNotice(int64_t records) {
  const ShortStr what = records == 0 ? ShortStr("ist leer, obwohl das RA-Buch Eintr\x84ge enth\x84lt")
                                     : "hat nur " + std::to_string(records) + " von " +
                                           std::to_string(kNumberRecordCount) + " Z\x84hlern";
  return "Die Nummerndatei " + NumberFileName() + " " + what +
         ": die fehlenden Z\x84hler beginnen wieder bei 1. Bitte jede neue Nummer pr\x81"
         "fen!";
}

ShortStr BookedInvoiceNumberNotice(const ShortStr& number) {
  return "Rechnungs-Nr. " + number +
         " ist im RA-Buch schon vorhanden! Keine Nummer vergeben - bitte den Z\x84hler korrigieren.";
}


ShortStr NumberFileName() {
  return foundation::config().pathTable[foundation::kClientDirectory] + "nummer.dat";
}

ShortStr DecodeNumberRecord(int record, const ShortStr& stored) {
  return Packed(record) ? ShortStr(foundation::UnpackText6Bit(stored)) : stored;
}

ShortStr EncodeNumberRecord(int record, const ShortStr& number) {
  if (!Packed(record)) return foundation::FitToLength(number, 8);
  return foundation::PackText6Bit(foundation::FitToLength(number, 10), 8);
}

int ReadNumberRecord(int record, ShortStr& number) {
  plat::File file;
  int64_t size = 0;
  if (const int code = OpenNumberFile(file, size)) return code;
  int code = 0;
  if (size / kNumberRecordSize < kNumberRecordCount) {
    // Told whether or not questions are suppressed: the counters it lacks
    // would hand out numbers given before.
    const bool newInstallation = size == 0 && !InvoiceBookHoldsRecords();
    if (!newInstallation) foundation::ShowNotice(ShortNumberFileNotice(size / kNumberRecordSize));
    const int first = static_cast<int>(size / kNumberRecordSize);
    // Appends ten records whatever the old count: a file of 4 gets records 4 to 13. Existing
    // counters keep their values, and indexes 0 to 9 all exist afterwards.
    for (int r = first; r < first + kNumberRecordCount && code == 0; ++r) code = WriteRecordAt(file, r, "1");
    if (code == 0 && !file.flush()) code = file.dosError();
  }
  uint8_t bytes[kNumberRecordSize] = {};
  if (code == 0 && !file.readAt(int64_t{record} * kNumberRecordSize, bytes, sizeof bytes))
    code = file.dosError() ? file.dosError() : kNumberFileDamaged;
  if (code == 0) {
    // The length byte is at most 8 here: OpenNumberFile has checked the old records and
    // RecordBytes limits the new ones.
    number = DecodeNumberRecord(record, ShortStr(reinterpret_cast<const char*>(bytes + 1), bytes[0]));
  }
  if (!file.close() && code == 0) code = file.dosError();
  return code;
}

int WriteNumberRecord(int record, const ShortStr& number) {
  plat::File file;
  int64_t size = 0;
  if (const int code = OpenNumberFile(file, size)) return code;
  return Finish(file, WriteRecordAt(file, record, number));
}

bool NextNumberText(int record, const ShortStr& edited, ShortStr& number, ShortStr& error) {
  const ShortStr digits = Trimmed(edited);
  // With at most 18 digits neither std::stoull nor the addition of one can overflow 64 bits. Blank
  // text is refused here too, as it trims to nothing.
  bool isNumber = !digits.empty() && digits.size() <= 18;
  for (char c : digits) isNumber = isNumber && c >= '0' && c <= '9';
  if (!isNumber) {
    error = "Die Nummer ist keine Zahl!";
    return false;
  }
  const uint64_t next = std::stoull(digits) + 1;
  ShortStr text = std::to_string(next);
  const int width = FieldWidth(record);
  // Keeps leading zeros: "0099" becomes 100 and is filled up to "0100", while "99" simply grows to
  // "100". Customer numbers are not filled up, so "0099" gives "100" there.
  if (record != kCustomerNumberRecord && text.size() < digits.size())
    text.insert(0, digits.size() - text.size(), '0');
  // Tested before FitToLength: with a width of 8, "99999999" would become nine digits and is
  // refused.
  if (static_cast<int>(text.size()) > width) {
    error = "Die Nummer passt nicht in das Nummernfeld!";
    return false;
  }
  number = foundation::FitToLength(text, width);
  return true;
}

bool NextDocumentNumber(char letter) {
  const NumberType* type = TypeOf(letter);
  if (!type) return false;
  ShortStr stored;
  if (const int code = ReadNumberRecord(type->record, stored)) {
    LastIoCode() = code;
    ShowDocError(kErrDisk);
    return false;
  }
  std::string edited = Trimmed(stored);
  if (!settings().suppressQuestions) {
    // Cancelling leaves the counter as it was. The next number follows from the edited text, not
    // from the stored one, so entering 500 gives 501.
    if (!forms::InputStringDialogMain<TFNUMMER>(edited, 10)) return false;
  }
  ShortStr number, error;
  if (!NextNumberText(type->record, edited, number, error)) {
    foundation::ShowNotice(error);
    return false;
  }
  // An invoice number is never given twice: one the book holds is refused.
  if (letter == 'r' && numberSeams().invoiceBooked) {
    bool booked = false;
    // Asked before the counter is written, so a refused number or a failed lookup changes neither
    // the counter nor the document.
    if (const int code = numberSeams().invoiceBooked(Trimmed(number), booked)) {
      LastIoCode() = code;
      ShowDocError(kErrDisk);
      return false;
    }
    if (booked) {
      foundation::ShowNotice(BookedInvoiceNumberNotice(Trimmed(number)));
      return false;
    }
  }
  // The counter goes to disk before the document is touched; if this write fails, the document
  // shows no number that was not recorded.
  if (const int code = WriteNumberRecord(type->record, number)) {
    LastIoCode() = code;
    ShowDocError(kErrDisk);
    return false;
  }
  // For customer numbers only the counter advances; nothing is written into the document.
  if (letter == 'k') return true;
  const ShortStr shown = Trimmed(number);
  if (type->title) WriteAtField(kTitleField, type->title);
  if (letter == 'o') {
    WriteAtField(kCommissionField, shown);
  } else {
    WriteAtField(kDocumentNumberField, shown);
  }
  const auto& ed = editor();
  documentView().ShowLinesFrom(std::max(1, ed.CursorLine - ed.CursorRow + 1), false);
  return true;
}

void AssignDocumentNumber(char letter) {
  // Held until the function returns, also while the dialog is open, so no other holder of this
  // lock can read the same counter in between.
  NumberLock lock;
  if (!lock.held()) {
    ShowDocError(kErrNetworkBarrier);
    return;
  }
  (void)NextDocumentNumber(letter);  // it tells why none was given
}

const forms::FormDecl& TFNUMMER::Declaration() {
  using namespace forms;
  // The umlauts here are in the Windows code page (\xE4), unlike those of the notices above, which
  // use the DOS code page (\x84).
  static const FormDecl d{"TFNUMMER",
                          "Fortlaufend Nummerieren",
                          0,
                          0,
                          plat::FormBorder::Dialog,
                          {decl::Field(100, "&\xC4ndern Z\xE4hler:", pftString, {.maxLength = 10}),
                           decl::Button(1, "&+1", true), decl::Button(2, "&Abbruch")}};
  return d;
}

TFNUMMER::TFNUMMER(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

void RegisterNumberCommands() {
  // The position fixes the command: 'a' is 171, 'r' 172, up to 's' at 177. This order differs from
  // the record order in kTypes.
  const char letters[] = "arbkols";
  for (int i = 0; i < 7; ++i) {
    const char letter = letters[i];
    SetCommand(171 + i, [letter] { AssignDocumentNumber(letter); });
  }
}

}  // namespace documents
