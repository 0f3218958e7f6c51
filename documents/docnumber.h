#pragma once
// Document numbers from nummer.dat: one 9-byte record (a length byte and up
// to 8 characters) per document type in the client directory, taken under
// the record lock "nummer". This unit is the file's only reader and writer;
// the master data take their customer numbers (record 3) through it too,
// by the master seams.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"
#include "masterdata/customernumber.h"

namespace documents {

using foundation::ShortStr;

using masterdata::kCustomerNumberRecord;
using masterdata::kNumberLockKey;
using masterdata::kNumberRecordSize;
inline constexpr int kNumberRecordCount = 10;
// The I/O code of a damaged nummer.dat.
inline constexpr int kNumberFileDamaged = 100;

// The client directory (path slot 11) + "nummer.dat".
ShortStr NumberFileName();

// The number a record holds, as text: packed records (10-character numbers)
// are unpacked; the customer number is always plain.
ShortStr DecodeNumberRecord(int record, const ShortStr& stored);
ShortStr EncodeNumberRecord(int record, const ShortStr& number);

// Reads a record (extending a file of fewer than ten records by ten records
// of "1" first); 0 or the I/O code (100 for a file that is no nummer.dat:
// a size that is no multiple of 9, a length byte above 8). Nothing is
// changed on failure. Only an empty file beside an empty invoice book (a
// new installation) is extended without a word: any other short file lost
// counters, which then start again at 1, and the notice says so first.
int ReadNumberRecord(int record, ShortStr& number);

// The invoice book as the numbering asks it, filled by the bookings at
// start: whether it holds an invoice of that number (trimmed); 0 or the DOS
// I/O code. Unfilled, no number is looked up.
struct NumberSeams {
  std::function<int(const ShortStr& number, bool& booked)> invoiceBooked;
};
NumberSeams& numberSeams();

// The notices of the numbering: nummer.dat short by counters, and an
// invoice number the invoice book already holds (none is given then).
ShortStr ShortNumberFileNotice(int64_t records);
ShortStr BookedInvoiceNumberNotice(const ShortStr& number);
// Writes a record, flushed to disk; 0 or the I/O code.
[[nodiscard]] int WriteNumberRecord(int record, const ShortStr& number);

// The number after `edited` for that record: `number` is the text to store
// and to write into the document. False with `error` set ("Die Nummer ist
// keine Zahl!" or "Die Nummer passt nicht in das Nummernfeld!") when the
// edited text is no number or its successor does not fit the field.
[[nodiscard]] bool NextNumberText(int record, const ShortStr& edited, ShortStr& number, ShortStr& error);

// Commands 171-177: the next number of the type letter into nummer.dat and
// the document.
void AssignDocumentNumber(char letter);
// Without the lock: reads, asks, stores and writes into the document;
// false when nothing was assigned.
[[nodiscard]] bool NextDocumentNumber(char letter);

// "Fortlaufend Nummerieren": the stored number for editing.
class TFNUMMER : public forms::TEntryForm {
 public:
  explicit TFNUMMER(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

// Enters the number commands into the command table.
void RegisterNumberCommands();

}  // namespace documents
