// The conversion run from the first question to the printed log, and the
// program's start-up.
#include "euroconv/convutil.h"
#include "euroconv/driver.h"
#include "euroconv/euroamount.h"
#include "euroconv/planconv.h"
#include "euroconv/printhooks.h"
#include "euroconv/staging.h"
#include "foundation/eurojournal.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "platform/io/paths.h"
#include "platform/io/safefile.h"

namespace euroconv {

namespace {

void ShowInfo(const ShortStr& text) {
  const auto& info = conversionState().hooks.showInfo;
  if (info) info(text);
}

ShortStr RateText() {
  return foundation::TrimBlanks(
      foundation::FormatRealPicture("#####.#####", foundation::config().currencyRate.value()));
}

// The national currency text of the rate question: in a further run the
// saved former one.
ShortStr NationalCurrency() {
  const auto& cfg = foundation::config();
  return foundation::TrimBlanks(cfg.options.euroMode ? cfg.currency.other2 : cfg.currency.current2);
}

// The chain stops at the first No, so a later question can rely on a Yes to those before it.
bool AskQuestions() {
  return AskYesNo("Wollen Sie wirklich auf EURO umstellen?") &&
         AskYesNo(
             "Die Umstellung auf EURO kann nicht mehr r\x81"
             "ckg\x84ngig gemacht werden!\r\r"
             "Weiter mit der Umstellung?") &&
         AskYesNo(
             "Haben Sie eine oder mehrere aktuelle Datensicherungen aller Trelmoskar-Daten? \r"
             "Diese Sicherung ist die einzige M\x94glichkeit, Fehler bei der Umstellung zu korrigieren!") &&
         AskYesNo("Soll die Konvertierung mit dem eingetragenen Wechselkurs\r1 EURO = " + RateText() + " " +
                  NationalCurrency() +
                  " durchgef\x81hrt werden?\r\r"
                  "Wenn nicht, bitte in der Parameterverwaltung den korrekten Kurs eintragen!");
}

// A failed run removes what it staged, never a live file.
void DeleteNewFiles() {
  WindowOpen("L\x94schen neue Dateien ...");
  LogLine("Beginn Loeschen der neuen Dateien");
  for (const StagedFile& s : conversionState().staged) {
    int err = 0;
    // A listed file that does not exist is passed over without a log line. One that cannot be
    // removed is logged and left behind; RemoveStagingFiles at the next start looks for such
    // remains.
    if (plat::FileExists(s.staging) && !plat::RemoveFile(s.staging, &err))
      LogLine("!!! Kann Datei \"" + s.staging + "\" nicht loeschen!");
    ShowProgressLine(s.target);
  }
  conversionState().staged.clear();
  LogLine("Ende Loeschen der neuen Dateien");
  WindowClose();
}

// The rule of 37 signs is as long as "TRELMOSKAR wurde auf EURO umgestellt!"; a longer or shorter
// text needs another length to stay evenly framed.
void LogBanner(const ShortStr& text) {
  LogLine("");
  LogLine(ShortStr(37, '='));
  LogLine(text);
  LogLine(ShortStr(37, '='));
  LogLine("");
}

// Steps 12 to 16 of the run, with the log job open.
void ConvertAndCommit(const ConversionFileList& list, const ConversionPaths& paths) {
  std::string reason;
  // A set is converted as its last whole change left it, never half changed.
  if (!UndoUnfinishedChanges(list, reason) || !OpenSetsAsProgramDoes(list, reason)) {
    // A reason may contain \r as a line break for the dialog. The log takes the part before the
    // first one, or the whole text when there is none.
    LogLine("!!! " + reason.substr(0, reason.find('\r')));
    ShowInfo(reason);
    return;
  }
  // Cleared before the converters run, because a flag left from an earlier run in the same program
  // would stop this one after RunConverters.
  conversionState().conversionErrorFlag = false;
  try {
    RunConverters(paths);
    CompleteFileSet(list);
    if (conversionState().conversionErrorFlag) throw ConversionStopped("Konvertierung allgemein");
    if (!ReadyToCommit(list, reason)) {
      // Logged here because the handler below does not look at the exception's text.
      LogLine("!!! " + reason);
      throw ConversionStopped("Konvertierung allgemein");
    }
  } catch (const std::exception&) {
    // The exception may have left a progress window open; it is closed before DeleteNewFiles opens
    // its own.
    WindowClose();
    ShowInfo("Beheben Sie die Fehler (siehe Protokoll) und starten Sie die Umstellung erneut!");
    DeleteNewFiles();
    return;
  }
  // The commit: from here on the conversion is done, finished now or at the
  // next start.
  const CommitPlan plan = PlanCommit(list, plat::ResolvePath(paths.system + "flag.dat"));
  // The written journal is the turning point. Before it, a failure drops the staged files and the
  // DM data stay in force. After it, the staged files must not be deleted, because RollForward
  // needs them now or at the next start.
  if (!WriteJournal(foundation::EuroJournalPath(), plan, InstallationDirsFromConfig(), reason)) {
    LogLine("!!! " + reason);
    ShowInfo("Beheben Sie die Fehler (siehe Protokoll) und starten Sie die Umstellung erneut!");
    DeleteNewFiles();
    return;
  }
  LogBanner("TRELMOSKAR wurde auf EURO umgestellt!");
  WindowOpen("L\x94schen alte Dateien ...");
  LogLine("Beginn Loeschen der alten Dateien");
  // A false result does not undo the commit: the journal lets the next start finish it, so the
  // message differs and DeleteNewFiles is not called.
  const bool finished = RollForward(foundation::EuroJournalPath(), plan, reason);
  if (!finished) LogLine("!!! " + reason);
  LogLine("Ende Loeschen der alten Dateien");
  WindowClose();
  conversionState().staged.clear();
  ShowInfo(finished ? ShortStr("Trelmoskar auf EURO umgestellt!")
                    : "Trelmoskar ist auf EURO umgestellt, aber nicht alle Dateien konnten ersetzt werden (" +
                          reason +
                          ").\rDie Umstellung wird beim n\x84"
                          "chsten Start von EUROVAK abgeschlossen.");
}

}  // namespace

// Asks and checks first, then opens the log and hands over to ConvertAndCommit. Each early return
// comes before the converters start, so it has no staged files to remove. The three lists are
// emptied first because they outlive a run and the menu can start another.
void RunEuroConversion() {
  auto& state = conversionState();
  state.staged.clear();
  state.sources.clear();
  state.obsolete.clear();
  if (!CheckOtherStations() || !AskQuestions()) return;
  // BuildFileList passes over files it does not find, so an unreachable folder would silently drop
  // its data from the conversion; hence this test comes before it.
  if (const std::string folder = UnreachableFolder(); !folder.empty()) {
    ShowInfo("Der Ordner \"" + folder +
             "\" ist nicht erreichbar!\rBitte pr\x81"
             "fen Sie die Pfade und Laufwerke und starten Sie die Umstellung erneut!");
    return;
  }
  // Lives to the end of the function, so what the hook hands out is held over the commit as well.
  // Without a hook the run goes on; a hook that gives null ends it.
  std::shared_ptr<void> invoiceBook;
  if (const auto& hold = state.hooks.holdInvoiceBook) {
    invoiceBook = hold();
    if (!invoiceBook) return;
  }
  if (const auto& finish = state.hooks.finishStockBooking; finish && !finish()) return;
  const ConversionPaths paths = ConversionPaths::FromConfig();
  const ConversionFileList list = BuildFileList(paths);
  if (AskYesNo("Wollen Sie sich eine Liste der umzustellenden Dateien ausdrucken lassen?"))
    PrintFileList(list);
  // Declared outside the condition so that it lasts until the run is over.
  AccessHold hold;
  if (!CheckFreeSpace(list) || !CheckExistingNewFiles(list) ||
      !CheckAccessRights(list, plat::ResolvePath(paths.system + "flag.dat"), hold) ||
      !AskYesNo("Trelmoskar wird jetzt auf EURO umgestellt, weiter?"))
    return;
  SetShowPrintAbort(false);
  if (!BeginListPrint()) return;
  LogLine("Umstellungsprotokoll DM --> EURO");
  LogLine(ShortStr(32, '='));
  LogLine("");
  ConvertAndCommit(list, paths);
  EndPrintJob();
}

// The order matters: the journal is dealt with before RemoveStagingFiles, which could otherwise
// take away staged files that a commit still needs. After a failed finish the program ends before
// that removal.
bool PrepareConversionProgram() {
  const ConversionPaths paths = ConversionPaths::FromConfig();
  const std::string journal = foundation::EuroJournalPath();
  if (plat::FileExists(journal)) {
    // A commit was interrupted: finished where every staged file proves
    // whole, else undone while the DM files are all there.
    std::string reason;
    switch (FinishInterruptedCommit(journal, InstallationDirsFromConfig(), ConversionDirectories(paths),
                                    reason)) {
      case CommitFinish::Completed:
        ShowInfo("Die unterbrochene Umstellung auf EURO wurde abgeschlossen.");
        break;
      case CommitFinish::RolledBack:
        ShowInfo("Die unterbrochene Umstellung auf EURO kann nicht abgeschlossen werden (" + reason +
                 ")!\rDie DM-Daten sind unver\x84ndert erhalten. Bitte f\x81hren Sie die Umstellung erneut "
                 "durch!");
        break;
      case CommitFinish::Failed:
        ShowInfo("Die unterbrochene Umstellung auf EURO kann nicht abgeschlossen werden (" + reason + ")!");
        return false;
    }
    // Setup loaded the flags before this call. They are read again because flag.dat is part of the
    // commit plan and the checks below go by the configuration.
    foundation::LoadFlags();
  } else if (plat::FileExists(JournalCopyPath(journal))) {
    // Its copy alone: the run ended before its commit, or after it.
    (void)plat::RemoveFile(JournalCopyPath(journal));  // one left is found again by the next run
  }
  plat::RemoveStaleTemporaryFiles(paths.system);
  // Staging files are strays only while no other station runs: another
  // eurovak may be converting.
  bool readable = false;
  // OtherStationLive must stand first, since it sets readable. With usernr.log unreadable it gives
  // false too, and the staging files then stay.
  if (!OtherStationLive(readable) && readable && RemoveStagingFiles(ConversionDirectories(paths)) > 0)
    ShowInfo("Die Reste einer abgebrochenen Umstellung wurden entfernt; die Daten sind unver\x84ndert.");
  if (!RateUsable()) {
    ShowInfo(
        "Mit dem eingetragenen Wechselkurs 1 EURO = " + RateText() +
        " kann nicht umgestellt werden!\rBitte in der Parameterverwaltung den korrekten Kurs eintragen!");
    return false;
  }
  if (foundation::config().options.euroMode) {
    // Below 0 the check failed, above 0 it is the number of corrected bookings, and 0 shows
    // nothing. A failure does not end the start.
    const int corrected = CheckSiteBookings(paths.site);
    if (corrected < 0) ShowInfo("Konnte Baustellen-Buchungen nicht umstellen!");
    if (corrected > 0) ShowInfo(std::to_string(corrected) + " Baustellenbuchung(en) korrigiert !");
    if (!AskYesNo(
            "Trelmoskar wurde bereits auf EURO umgestellt!\rEine weitere Konvertierung ist nur sinnvoll, "
            "wenn Pfade ge\x84ndert wurden!\r\rWeiterer Durchlauf?"))
      return false;
  }
  return true;
}

}  // namespace euroconv
