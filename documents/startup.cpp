#include "documents/startup.h"

#include <array>

#include "documents/commandtable.h"
#include "documents/costinggroups.h"
#include "documents/dispatcher.h"
#include "documents/doccommands.h"
#include "documents/docfile.h"
#include "documents/docnumber.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/enddialog.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "documents/markedrange.h"
#include "documents/maskfields.h"
#include "documents/maskfile.h"
#include "documents/startupfiles.h"
#include "forms/anzeige.h"
#include "foundation/docpaths.h"
#include "foundation/eurojournal.h"
#include "foundation/helpers.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/io/application_hooks.h"
#include "platform/io/file.h"
#include "platform/io/system.h"

namespace documents {
namespace {

StartupHooks DefaultHooks() {
  StartupHooks h;
  h.endProcess = [] { plat::Terminate(0); };
  h.removeStaleTemporaryFiles = [] { RemoveStaleDocumentTemporaryFiles(); };
  return h;
}

StartupHooks& hooksStorage() {
  static StartupHooks h = DefaultHooks();
  return h;
}

void Run(const std::function<void()>& hook) {
  if (hook) hook();
}

char At(const ShortStr& line, int position) {
  return position >= 1 && position <= static_cast<int>(line.size()) ? line[position - 1] : ' ';
}

// Reads the first two metal prices of edel.dat (6-byte reals) from the
// master-data directory; an unreadable file leaves them 0 after its notice.
void LoadMetalPrices() {
  auto& s = settings();
  const ShortStr name =
      foundation::config().pathTable[foundation::kMasterDataDirectory] + foundation::config().names.metalFile;
  plat::File file;
  std::array<uint8_t, 6> copper{}, silver{};
  if (!file.open(name, plat::OpenMode::Read) || !file.readAt(0, copper.data(), 6) ||
      !file.readAt(6, silver.data(), 6)) {
    foundation::ShowIoError(file.dosError() ? file.dosError() : 100, name);
    return;
  }
  s.copperQuote = foundation::Real48::fromBytes(copper);
  s.silverPrice = foundation::Real48::fromBytes(silver);
}

void SetUpCostingGroups() {
  auto& groups = costingGroups();
  if (!settings().costingGroups) {
    if (startupHooks().showCostingGroupsItem) startupHooks().showCostingGroupsItem(false);
    return;
  }
  ResetCostingGroups();
  if (startupHooks().contentsLabourGroup) {
    if (const auto labour = startupHooks().contentsLabourGroup()) {
      CostingGroupEntry entry;
      entry.key.assign(kLabourGroupKey);
      entry.kind = labour->first;
      entry.value = labour->second;
      groups.Append(entry);
    }
  }
  if (settings().metalPriceCount == 1) {
    CostingGroupEntry entry;
    entry.key.assign(kCopperGroupKey);
    entry.value = settings().copperQuote;
    groups.Append(entry);
  }
  if (startupHooks().showCostingGroupsItem) startupHooks().showCostingGroupsItem(true);
}

void ReleaseDocumentLock() {
  auto& f = documentFile();
  if (!f.LockedKey.empty()) services().unlockRecordByKey(f.LockedKey);
  f.LockedKey.clear();
}

}  // namespace

StartupHooks& startupHooks() {
  return hooksStorage();
}

StartupState& startupState() {
  static StartupState s;
  return s;
}

void ResetStartupHooks() {
  hooksStorage() = DefaultHooks();
}

void ResetStartup() {
  startupState() = StartupState{};
  hooksStorage() = DefaultHooks();
}

void InterpretOptionLine(const ShortStr& line) {
  auto& s = settings();
  s.optionOn = {};
  auto on = [&](int position, char value) {
    s.optionOn[position] = At(line, position) == value;
    return s.optionOn[position];
  };
  s.linkedModeA = At(line, 1) != '1';
  s.linkedModeB = At(line, 1) == '2';
  on(2, '1');
  s.secondOption2 = At(line, 2) != '2';
  s.optionOn[3] = At(line, 3) == '1' && At(line, 26) != '1';
  for (int p : {4, 5, 6, 45, 46}) on(p, '0');
  for (int p : {7, 8, 9, 13, 15, 20, 22, 24, 29, 37, 39, 47, 48, 65, 33}) on(p, '1');
  if (const char c = At(line, 16); c >= '0' && c <= '9') s.RuleStyle = c;
  s.CarryOverPerTitle = At(line, 17);
  s.AccountingSplitSetting = At(line, 30);
  s.InvoiceCheckOption = At(line, 38);
  const char metal = At(line, 18);
  s.metalPriceCount = metal >= '0' && metal <= '9' ? metal - '0' : 0;
  s.customerHistory = on(19, '1');
  lineStore().ExtendedLayout = on(26, '1');
  s.autoBackup = on(28, '1');
  s.costingGroups = on(31, '1');
  s.numberLength = on(32, '1') ? 10 : 8;
  s.defaultSaveName = on(35, '1');
  // Position 29 at '0' chooses the system's file dialogs over the own chooser.
  s.windowsDialogs = At(line, 29) == '0';
  s.pieceRateCaption = on(36, '1');
  s.directPrint = on(40, '0');
  s.PrintOptionFlag50 = on(50, '1');
  s.NumberFieldProtection = s.optionOn[37];
  s.BackspaceOnlyMoves = s.optionOn[45];
  lineStore().UnitPriceOnly = on(61, '1');
  s.fourDigitYear = on(66, '1');
  // The fixed initial values of every initialisation.
  s.specificationText = false;
  s.suppressQuestions = false;
  documentFile().RescueFlag = false;
  s.InvoiceBookMode = 2;
  s.TimeFactor = 1;
}

void InitializeDocument(bool programStart) {
  // At the program's start StartProgram has just read them.
  if (!programStart) foundation::LoadPathConfig();
  const ShortStr flags = foundation::LoadFlags();
  foundation::LoadPrintSettings();
  foundation::LoadLabourRates();
  if (!LoadDocumentCapacities()) return;
  foundation::CheckSystemDate();
  Run(startupHooks().loadAddressFieldCaptions);
  if (!LoadOwnCompanyLines()) return;
  InterpretOptionLine(flags);
  // Per-user option 4: positions are written through "Neue Position
  // schreiben", which also sets the alternative.
  settings().UsePositionDialog = foundation::config().userOptions[3];
  const bool extendedLayout = lineStore().ExtendedLayout;
  if (settings().metalPriceCount > 0) LoadMetalPrices();
  // The invoice-book files are only named here (config().names); their
  // readers open them when booking.
  if (programStart) {
    foundation::StartNetwork();
    // Temporary files of an interrupted save are removed once per program start.
    Run(startupHooks().removeStaleTemporaryFiles);
  }
  SetUpCostingGroups();

  // The document defaults and an empty line store.
  auto& f = documentFile();
  const ShortStr lockedKey = f.LockedKey;
  ResetDocumentFileState();
  documentFile().LockedKey = lockedKey;
  documentFile().FileName = "*       ";
  editor().TextEndColumn = 59;
  AllocateLineStore(settings().lineCapacity, settings().positionCapacity);
  lineStore().ExtendedLayout = extendedLayout;
  lineStore().UnitPriceOnly = settings().optionOn[61];
  ResetMarks();
  EndExclusiveLineCorrection();
  Run(startupHooks().clearScreen);

  ResetMaskFields();
  if (!LoadDocumentMask()) return;
  documentView().RedrawDocumentScreen();
  startupState().lastBackupTick = plat::TickCount();
}

void StartProgram() {
  // An unfinished euro conversion leaves the data half in DM, half in euro;
  // only eurovak may finish it.
  foundation::LoadPathConfig();
  if (foundation::EuroConversionPending()) {
    foundation::ShowNotice(foundation::kEuroConversionPendingText);
    Run(startupHooks().endProcess);
    return;
  }
  InitializeDocument(true);
  foundation::helperState().helpFile =
      foundation::config().pathTable[foundation::kSystemDirectory] + "Wqov.hlp";
  startupState().started = true;
  Run(startupHooks().refreshStatus);
}

void ShutDownDocument() {
  ReleaseDocumentLock();
  FreeAttachedLineData();
  services().graphics->ClearDocumentGraphics();
  if (foundation::networkState().networkMode) foundation::StopNetwork();
  startupState().started = false;
}

void EndProgram() {
  if (!MayEndProgram()) return;
  ShutDownDocument();
  Run(startupHooks().endProcess);
}

bool BackupDue() {
  // Unsigned difference: right across the tick count's wrap and midnight.
  return settings().autoBackup && plat::TickCount() - startupState().lastBackupTick > kBackupIntervalMs;
}

bool SaveRescueCopy() {
  auto& f = documentFile();
  // What was typed on the cursor line lives only in CurrentLine until the
  // cursor leaves the line; a command wrote it back before it began.
  const int cursorLine = editor().CursorLine;
  if (!dispatcher().commandRunning && cursorLine >= 1 && cursorLine <= lineStore().LineCapacity)
    WriteLine(cursorLine);
  f.RescueFlag = true;
  foundation::ShowStatusText("Text " + foundation::FileNameText(f.DisplayName) + " wird gespeichert...");
  // A sum too large for its column is reported but the copy is written all the same.
  RecalculateAllSums();
  const bool written =
      WriteRecordFile(foundation::ResolveExistingPath(RescueFileName()), BuildDocumentRecords());
  f.RescueFlag = false;
  return written;
}

void AutoBackup() {
  WriteLine(editor().CursorLine);
  forms::OpenProgressWindow("Sicherung", 1);
  forms::SetProgressLine(1, "Moment Bitte!");
  SaveRescueCopy();
  startupState().lastBackupTick = plat::TickCount();
  ReadLine(editor().CursorLine);
  forms::CloseProgressWindow();
}

void AutoBackupIfDue() {
  if (BackupDue()) AutoBackup();
}

void RegisterStartupCommands() {
  SetCommand(10, EndProgram);
  RegisterNumberCommands();
  auto& editorSide = editorHooks();
  editorSide.backupDue = BackupDue;
  editorSide.autoBackup = AutoBackup;
  editorSide.backupNow = AutoBackup;
  editorSide.mayEndDocument = MayEndProgram;
  editorSide.initializeDocument = InitializeDocument;
}

}  // namespace documents
