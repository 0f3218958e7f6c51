#pragma once
// The conversion run's own state: the error flag that any failed area sets,
// the new files staged so far, the old files they were made from, and the
// hooks through which the converters log, ask and show progress. The hooks
// default to the program's printing and message boxes; tests replace them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/shortstrtype.h"

namespace euroconv {

using foundation::ShortStr;

// The failure of one area, with the reason for the log (code page 437).
class AreaFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when the user stops the conversion after a failed area; it ends the
// converter sequence.
class ConversionStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A new file written under its staging name beside the target; the commit
// renames it.
struct StagedFile {
  std::string target;   // the new file's path on disk
  std::string staging;  // where its bytes are now
  // What was written: the journal names it, so that finishing an
  // interrupted commit can prove each file whole before an old one goes.
  int64_t size = 0;
  uint32_t digest = 0;  // the CRC-32 of its bytes
};

// An old file as it was when it was read for its conversion; before the
// commit it must still be so, else a change made meanwhile would be lost.
struct SourceState {
  std::string path;
  int64_t size = 0;
  int64_t mtimeNs = 0;
};

// The log job and the questions; see printhooks.h for the print engine's part.
struct ConversionHooks {
  std::function<void(const ShortStr&)> printLine;
  std::function<bool(const ShortStr&)> askYesNo;
  // The progress window (centred on its owner) and its line 1.
  std::function<void(const ShortStr&)> windowOpen;
  std::function<void()> windowClose;
  std::function<void(const ShortStr&)> progressLine;
  // The progress meter of a converter.
  std::function<void(const ShortStr&)> meterOpen;
  std::function<void(int32_t)> meterTotal, meterPosition;
  std::function<void()> meterClose;
  // The driver's: TFUserNrLog (true on OK), ShowInfoCenteredMain, and the
  // free bytes of the file system a directory lies on (nullopt: unknown).
  std::function<bool()> confirmStations;
  std::function<void(const ShortStr&)> showInfo;
  std::function<std::optional<uint64_t>(const std::string&)> freeBytes;
  // The invoice book's part (bookings): takes its lock "rabuch" and replays
  // a pending "rabuch.jnl", before the file list is built; the holder keeps
  // the lock to the end of the run. nullptr: the run ends. Unset: nothing
  // to take.
  std::function<std::shared_ptr<void>()> holdInvoiceBook;
  // The stock booking's part: finishes or drops an intended booking
  // "prot.jnl" left behind, before the file list is built. false: the run
  // ends. Unset: nothing to finish.
  std::function<bool()> finishStockBooking;
  // Called before every step that changes a file on disk (tests end the
  // process there to prove that any step may be the last).
  std::function<void()> ioStep;
};

struct ConversionState {
  bool conversionErrorFlag = false;  // ConversionErrorFlag
  std::vector<StagedFile> staged;
  std::vector<SourceState> sources;
  // Old files outside the file list that the commit deletes (STUNDEN.DAT
  // once taken over into STUNDEN2.DAT).
  std::vector<std::string> obsolete;
  ConversionHooks hooks;
};
ConversionState& conversionState();
// The hooks of the program: the log job of the print engine, the centred
// question box and the progress window and meter.
ConversionHooks DefaultHooks();
// Fresh state with the default hooks.
void ResetConversionState();

// The hooks, each doing nothing while unset.
void LogLine(const ShortStr& line);
void ShowProgressLine(const ShortStr& text);
void WindowOpen(const ShortStr& caption);
void WindowClose();
void MeterOpen(const ShortStr& caption);
void MeterTotal(int32_t total);
void MeterPosition(int32_t position);
void MeterClose();
void IoStep();

}  // namespace euroconv
