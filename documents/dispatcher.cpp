#include "documents/dispatcher.h"

#include <algorithm>
#include <array>

#include "documents/commandtable.h"
#include "documents/docsettings.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"

namespace documents {
namespace {

DispatcherState& state() {
  static DispatcherState s;
  return s;
}

bool Among(int code, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Writes the current line back on entry; re-reads it and drops the busy
// flag on every exit, also when the command throws, so that no failed
// command leaves every later one (Speichern too) dropped.
class CommandScope {
 public:
  CommandScope() {
    *state().busyFlag = true;
    state().commandRunning = true;
    if (state().beforeCommand) state().beforeCommand();
  }
  ~CommandScope() {
    try {
      if (state().afterCommand) state().afterCommand();
    } catch (...) {
      // The command's own exception (if any) is the one to report.
    }
    *state().busyFlag = false;
    state().commandRunning = false;
  }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;
};

void RunHook(const std::function<void()>& hook) {
  if (hook) hook();
}

}  // namespace

DispatcherState& dispatcher() {
  return state();
}

void ResetDispatcher() {
  state() = DispatcherState{};
  state().busyFlag = &state().ownBusyFlag;
}

void SetCommandBusyFlag(bool* flag) {
  state().busyFlag = flag ? flag : &state().ownBusyFlag;
}

bool CommandBusy() {
  return *state().busyFlag;
}

bool ExecuteCommand(int code) {
  if (CommandBusy()) return true;
  state().currentCommand = code;
  foundation::helperState().helpContext = code;
  bool known = false;
  {
    CommandScope scope;
    try {
      known = RunCommandOperation(code);
    } catch (...) {
      // A print that reached the device before the failure books nothing.
      state().DocumentPrinted = false;
      throw;
    }
    RunAfterPrintSteps(code);
  }
  return known;
}

void NoteDocumentPrinted(int deviceKind) {
  if (!Among(deviceKind, {0, 11, 13})) state().DocumentPrinted = true;
}

void RunAfterPrintSteps(int code) {
  auto& s = state();
  if (!s.DocumentPrinted) return;
  // The flag is cleared however the bookings end.
  struct ClearPrinted {
    ~ClearPrinted() { state().DocumentPrinted = false; }
  } clear;
  const bool printCommand = (code >= 31 && code <= 39) || (code >= 310 && code <= 314);
  if (printCommand && code != 36 && settings().customerHistory) RunHook(s.afterPrint.makeHistoryEntry);
  if (code == 312 && StockProgramInstalled()) RunHook(s.afterPrint.askBookPurchaseOrder);
  if (Among(code, {32, 310, 311, 313})) RunHook(s.afterPrint.bookInvoice);
}

bool StockProgramInstalled() {
  const ShortStr& dir = foundation::config().pathTable[foundation::kSystemDirectory];
  return foundation::FileExistsShort(dir + "sarnok") || foundation::FileExistsShort(dir + "sarnok.exe");
}

void SymbolBarCommand(int code, int specialFunction, const ShortStr& macroText) {
  if (code == kSymbolSpecialFunction) {
    if (CommandBusy()) return;
    CommandScope scope;
    RunSpecialFunctionOperation(specialFunction);
  } else if (code == kSymbolMacro) {
    if (state().sendToMacroRecorder) {
      state().sendToMacroRecorder(macroText);
    } else {
      foundation::ShowNotice("Kelvo-Recorder nicht gefunden!");
    }
  } else {
    ExecuteCommand(code);
  }
}

}  // namespace documents
