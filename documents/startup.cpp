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
#include "documents/rescuecopy.h"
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
      (void)groups.Append(entry);  // the empty table takes the defaults
    }
  }
  if (settings().metalPriceCount == 1) {
    CostingGroupEntry entry;
    entry.key.assign(kCopperGroupKey);
    entry.value = settings().copperQuote;
    (void)groups.Append(entry);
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

void DeriveDocumentSwitches(const ShortStr& line, const ShortStr* before) {
  namespace pos = foundation::optionpos;
  auto& s = settings();
  const foundation::Options& o = foundation::config().options;
  auto at = [&](int position) { return foundation::OptionCharAt(line, position); };
  // The character itself, a blank beyond the line's end.
  auto characterAt = [&](int position) { return at(position) ? at(position) : ' '; };
  // A flip changes the switches of its position only; a read sets them all.
  auto changed = [&](int position) {
    return !before || foundation::OptionCharAt(*before, position) != at(position);
  };
  // The image of the line, each position by its test ("0" where the
  // table tests for "0").
  s.optionOn = {};
  for (int p : pos::kOnAtZero) s.optionOn[p] = at(p) == '0';
  for (int p : pos::kOnAtOne) s.optionOn[p] = at(p) == '1';
  s.optionOn[pos::kThree] = at(pos::kThree) == '1' && at(pos::kExtendedLayout) != '1';
  if (const char c = at(pos::kRuleStyle); changed(pos::kRuleStyle) && c >= '0' && c <= '9') s.RuleStyle = c;
  if (changed(pos::kCarryOverPerTitle)) s.CarryOverPerTitle = characterAt(pos::kCarryOverPerTitle);
  if (changed(pos::kAccountingSplit)) s.AccountingSplitSetting = characterAt(pos::kAccountingSplit);
  if (changed(pos::kInvoiceCheck)) s.InvoiceCheckOption = characterAt(pos::kInvoiceCheck);
  if (changed(pos::kMetalMode)) s.metalPriceCount = o.metalMode;
  if (changed(pos::kCustomerHistory)) s.customerHistory = s.optionOn[pos::kCustomerHistory];
  if (changed(pos::kAutoBackup)) s.autoBackup = s.optionOn[pos::kAutoBackup];
  if (changed(pos::kCostingGroups)) s.costingGroups = s.optionOn[pos::kCostingGroups];
  if (changed(pos::kTenDigitNumbers)) s.numberLength = s.optionOn[pos::kTenDigitNumbers] ? 10 : 8;
  if (changed(pos::kDefaultSaveName)) s.defaultSaveName = s.optionOn[pos::kDefaultSaveName];
  // The presets dialog may choose the dialogs otherwise later on.
  if (changed(pos::kSystemFileDialogs)) s.windowsDialogs = o.systemFileDialogs;
  if (changed(pos::kPieceRateLabour)) s.pieceRateCaption = o.pieceRateLabour;
  if (changed(pos::kExtendedDatabase)) s.PrintOptionFlag50 = s.optionOn[pos::kExtendedDatabase];
  if (changed(pos::kNumberFieldProtection)) s.NumberFieldProtection = s.optionOn[pos::kNumberFieldProtection];
  if (changed(pos::kBackspaceOnlyMoves)) s.BackspaceOnlyMoves = s.optionOn[pos::kBackspaceOnlyMoves];
  if (changed(pos::kFourDigitYear)) s.fourDigitYear = o.fourDigitYear;
}

void InitializeDocument(bool programStart) {
  // At the program's start StartProgram has just read them.
  if (!programStart) foundation::LoadPathConfig();
  // The option line derives the document settings as it is read.
  foundation::optionLineSeams().deriveUpperSwitches = DeriveDocumentSwitches;
  foundation::LoadFlags();
  foundation::LoadPrintSettings();
  foundation::LoadLabourRates();
  if (!LoadDocumentCapacities()) return;
  foundation::CheckSystemDate();
  Run(startupHooks().loadAddressFieldCaptions);
  if (!LoadOwnCompanyLines()) return;
  // The fixed initial values of every initialisation.
  auto& s = settings();
  s.specificationText = false;
  s.suppressQuestions = false;
  documentFile().RescueFlag = false;
  s.InvoiceBookMode = 2;
  s.TimeFactor = 1;
  // Per-user option 4: positions are written through "Neue Position
  // schreiben", which also sets the alternative.
  settings().UsePositionDialog = foundation::config().userOptions[foundation::useroption::kAlternativeLayout];
  settings().FieldsFollowLines = foundation::config().userOptions[foundation::useroption::kFieldsFollowLines];
  const bool extendedLayout = settings().optionOn[foundation::optionpos::kExtendedLayout];
  if (settings().metalPriceCount > 0) LoadMetalPrices();
  // The invoice-book files are only named here (config().names); their
  // readers open them when booking.
  if (programStart) {
    foundation::StartNetwork();
    // Temporary files of an interrupted save are removed once per program start.
    Run(startupHooks().removeStaleTemporaryFiles);
  }
  SetUpCostingGroups();
  // The print of the labour values serves piece-rate labour only.
  if (startupHooks().showLabourValuesItem) startupHooks().showLabourValuesItem(settings().pieceRateCaption);

  // The document defaults and an empty line store.
  auto& f = documentFile();
  const ShortStr lockedKey = f.LockedKey;
  ResetDocumentFileState();
  documentFile().LockedKey = lockedKey;
  documentFile().FileName = "*       ";
  editor().TextEndColumn = 59;
  AllocateLineStore(settings().lineCapacity, settings().positionCapacity);
  lineStore().ExtendedLayout = extendedLayout;
  lineStore().UnitPriceOnly = settings().optionOn[foundation::optionpos::kUnitPriceOnly];
  ResetMarks();
  EndExclusiveLineCorrection();
  Run(startupHooks().clearScreen);

  ResetMaskFields();
  if (!LoadDocumentMask()) return;
  documentView().RedrawDocumentScreen();
  startupState().lastBackupTick = plat::TickCount();
  MarkDocumentUnchanged();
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
  (void)RecalculateAllSums();  // an overflow is told by its notice
  // Written without asking: never through a link in the shared quotes
  // directory. A copy that had to take another name is named at the next
  // start.
  const ShortStr target = RescueCopyTarget();
  const bool written = WriteRecordFile(target, BuildDocumentRecords(), plat::LinkHandling::Refuse);
  f.RescueFlag = false;
  if (written) {
    LastRescueCopy() = target;
    if (target != foundation::ResolveExistingPath(RescueFileName())) NoteRescueCopy(target);
  }
  return written;
}

void AutoBackup() {
  WriteLine(editor().CursorLine);
  forms::OpenProgressWindow("Sicherung", 1);
  forms::SetProgressLine(1, "Moment Bitte!");
  (void)SaveRescueCopy();  // a failed write is told
  startupState().lastBackupTick = plat::TickCount();
  ReadLine(editor().CursorLine);
  forms::CloseProgressWindow();
}

void AutoBackupIfDue() {
  if (BackupDue()) AutoBackup();
}

void RegisterStartupCommands() {
  foundation::optionLineSeams().deriveUpperSwitches = DeriveDocumentSwitches;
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
