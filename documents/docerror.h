#pragma once
// Errors of the document editor and the document functions, reported by
// number: a warning beep and "Fehler: " with the code's text.

#include <cstdint>
#include <string>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

enum DocumentErrorCode {
  kErrLineOccupied = 1,
  kErrNextLineOccupied = 2,
  kErrPositionLine = 3,
  kErrPrinterNotReady = 4,
  kErrBadFileName = 5,
  kErrFileMissing = 6,
  kErrTooManyPositions = 7,
  kErrDisk = 9,
  kErrDiskFull = 11,
  kErrNetworkBarrier = 12,
  kErrTitleComposition = 13,
  kErrCursorPlacement = 14,
  kErrNoMemory = 15,
  kErrBadSearchText = 20,
  kErrVatFlag = 21,
  kErrNumberMissing = 22,
  kErrOldVersion = 30,
  kErrInsidePosition = 31,
  kErrLayoutMismatch = 32,
  kErrNetworkConflict = 40,
  kErrLineCapacity = 50,
  kErrPositionCapacity = 51,
};

// The text of a code (code page 437); code 9 carries the last I/O code.
ShortStr DocErrorText(int code);
void ShowDocError(int code);
// The same, with a sentence after the error text.
void ShowDocError(int code, const ShortStr& followUp);

// A document file that is no whole document (its size no whole number of
// records, or fewer lines than its header counts): the file is damaged, not
// the disk. Beeps and names the file.
void ShowDamagedDocument(const ShortStr& path);

// The last I/O code, which error 9 shows.
int32_t& LastIoCode();
// Keeps the I/O result of the last file operation; when it is not 0 shows
// error 9 with it and returns true.
bool CheckIoResult();
// The same for a result the caller holds.
bool CheckIoResult(int ioResult);

}  // namespace documents
