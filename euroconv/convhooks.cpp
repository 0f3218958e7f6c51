// The conversion's hooks as the program has them: its log goes to the list
// job of the print engine, its questions to the centred box over the main
// window, its progress to the progress window and meter.
#include <sys/statvfs.h>

#include <cstdio>
#include <string>
#include <vector>

#include "docprint/docprint.h"
#include "euroconv/convstate.h"
#include "euroconv/eurovakert.h"
#include "euroconv/pendingstock.h"
#include "euroconv/printhooks.h"
#include "forms/anzeige.h"
#include "forms/msgdlg.h"
#include "foundation/bookjournal.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "foundation/sysinfo.h"
#include "output/printengine.h"
#include "platform/application.h"
#include "platform/io/paths.h"

namespace euroconv {

PrintHooks& printHooks() {
  static PrintHooks hooks;
  return hooks;
}

void ConnectPrintEngine() {
  output::InstallListPrinting();
  PrintHooks& hooks = printHooks();
  hooks.setShowPrintAbort = output::SetShowPrintAbort;
  hooks.beginListPrint = [] { return output::BeginListPrint(); };
  hooks.printLine = output::PrintLine;
  hooks.printText = output::PrintText;
  hooks.printCondensed = output::PrintCondensed;
  hooks.endPrintJob = output::EndPrintJob;
}

namespace {

void WriteOut(const ShortStr& line) {
  std::fputs(foundation::OemToAnsiStr(line).c_str(), stdout);
  std::fputc('\n', stdout);
}

// The invoice book may hold the journal of a booking whose station died:
// it is finished before the book is read for its conversion, under the lock
// that every booking station takes. A damaged journal ends the run; once it
// lies set aside, every later run names it and asks before it goes on.
std::shared_ptr<void> HoldInvoiceBook(const std::function<void(const ShortStr&)>& showInfo,
                                      const std::function<bool(const ShortStr&)>& askYesNo) {
  foundation::LockRecordByKey(foundation::kInvoiceBookLockKey);
  if (foundation::NetworkLockRefused()) {
    showInfo("Funktion wegen Netzwerk-Konflikt abgebrochen");
    return nullptr;
  }
  static int held = 0;
  std::shared_ptr<void> hold(&held,
                             [](void*) { foundation::UnlockRecordByKey(foundation::kInvoiceBookLockKey); });
  int code = 0;
  const std::string journal =
      foundation::config().pathTable[foundation::kClientDirectory] + foundation::kInvoiceBookJournalName;
  std::string keptAs;
  switch (foundation::ReplayFileJournal(journal, &code, &keptAs)) {
    case foundation::ReplayOutcome::Failed:
      showInfo("Das Journal des RA-Buchs kann nicht nachgetragen werden (Fehler " +
               ShortStr(std::to_string(code)) + ")!");
      return nullptr;
    case foundation::ReplayOutcome::Damaged:
      // A booking it may have held is missing from the book: converted now,
      // the book would go into euro without it.
      showInfo(foundation::InvoiceBookJournalDamagedNotice(keptAs));
      return nullptr;
    default:
      break;
  }
  // Every journal set aside counts, the later numbers as much as the first.
  const std::vector<std::string> setAside = foundation::DamagedJournalsSetAside(journal);
  if (setAside.empty()) return hold;
  const ShortStr question = setAside.size() == 1
                                ? "Das Journal des RA-Buchs war besch\x84"
                                  "digt und liegt unter " +
                                      setAside.front() + ", eine darin vermerkte Buchung fehlt im RA-Buch."
                                : foundation::IntToShortStr(static_cast<long long>(setAside.size())) +
                                      " Journale des RA-Buchs waren besch\x84"
                                      "digt und liegen unter " +
                                      setAside.front() + " bis " + setAside.back() +
                                      ", darin vermerkte Buchungen fehlen im RA-Buch.";
  if (!askYesNo(question + " Trotzdem auf EURO umstellen?")) return nullptr;
  return hold;
}

}  // namespace

void SetShowPrintAbort(bool show) {
  if (printHooks().setShowPrintAbort) printHooks().setShowPrintAbort(show);
}
bool BeginListPrint() {
  if (printHooks().beginListPrint) return printHooks().beginListPrint();
  const auto& engine = foundation::listPrint();
  return engine.beginListPrint ? engine.beginListPrint() : true;
}
void PrintLine(const ShortStr& line) {
  if (printHooks().printLine) return printHooks().printLine(line);
  const ShortStr text = printHooks().pendingText + line;
  printHooks().pendingText.clear();
  const auto& engine = foundation::listPrint();
  if (engine.printLine) return engine.printLine(text);
  WriteOut(text);
}
void PrintText(const ShortStr& text) {
  if (printHooks().printText) return printHooks().printText(text);
  printHooks().pendingText += text;
}
void PrintCondensed(bool on) {
  if (printHooks().printCondensed) printHooks().printCondensed(on);
}
void EndPrintJob() {
  if (printHooks().endPrintJob) return printHooks().endPrintJob();
  if (!printHooks().pendingText.empty()) PrintLine("");
  const auto& engine = foundation::listPrint();
  if (engine.endPrintJob) return engine.endPrintJob();
  std::fflush(stdout);
}

ConversionHooks DefaultHooks() {
  ConversionHooks hooks;
  hooks.printLine = [](const ShortStr& line) { PrintLine(line); };
  // The program's texts are in code page 437; the boxes show the window's.
  hooks.askYesNo = [](const ShortStr& text) {
    return forms::ConfirmCentered(plat::Application::instance().mainForm(), foundation::OemToAnsiText(text));
  };
  hooks.windowOpen = [](const ShortStr& caption) {
    forms::OpenProgressWindowAt(true, foundation::OemToAnsiStr(caption), 1);
  };
  hooks.windowClose = [] { forms::CloseProgressWindow(); };
  hooks.progressLine = [](const ShortStr& text) { forms::SetProgressLine(1, text); };
  hooks.meterOpen = [](const ShortStr& caption) {
    forms::OpenProgressMeter(foundation::OemToAnsiStr(caption));
  };
  hooks.meterTotal = [](int32_t total) { forms::SetProgressTotal(total); };
  hooks.meterPosition = [](int32_t position) { forms::UpdateProgressFromStep(position); };
  hooks.meterClose = [] { forms::CloseProgressMeter(); };
  hooks.confirmStations = ConfirmOtherStationsEnded;
  hooks.showInfo = [](const ShortStr& text) { forms::ShowInfoCenteredMain(foundation::OemToAnsiText(text)); };
  hooks.holdInvoiceBook = [showInfo = hooks.showInfo, askYesNo = hooks.askYesNo] {
    return HoldInvoiceBook(showInfo, askYesNo);
  };
  hooks.finishStockBooking = [showInfo = hooks.showInfo] { return FinishInstallationStockBooking(showInfo); };
  hooks.freeBytes = [](const std::string& directory) -> std::optional<uint64_t> {
    struct statvfs fs {};
    if (::statvfs(plat::ResolvePath(directory).c_str(), &fs) != 0) return std::nullopt;
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  };
  return hooks;
}

}  // namespace euroconv
