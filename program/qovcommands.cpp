#include "program/qovcommands.h"

#include "costing/bookingcommands.h"
#include "costing/costingcommands.h"
#include "costing/masterfilelookup.h"
#include "costing/projectlist.h"
#include "costing/sitelistcommands.h"
#include "docprint/docprint.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/doccombine.h"
#include "documents/doccommands.h"
#include "documents/docfile.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "documents/positionedit.h"
#include "documents/sonderfunktion.h"
#include "documents/startup.h"
#include "documents/textblocks.h"
#include "documents/totals.h"
#include "forms/netz.h"
#include "forms/widintl.h"
#include "foundation/helpers.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "foundation/sysinfo.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/articlemask.h"
#include "masterdata/masterseams.h"
#include "masterdata/servicemask.h"
#include "masterdocs/masterdatacommands.h"
#include "output/grafik.h"
#include "platform/application.h"
#include "program/ddeexchange.h"
#include "program/jumbo.h"
#include "program/qovservices.h"

namespace documents {
namespace {

// The position record under the cursor; false on any other line.
bool CursorPosition(PositionRecord& record) {
  const int line = editor().CursorLine;
  if (!IsPositionLine(line)) return false;
  ReadPositionRecord(PositionIndexOfLine(line));
  record = lineStore().CurrentPositionRecord;
  return true;
}

// The service and article masks, on the position under the cursor when it
// is one of their kind.
void RegisterMasterMaskCommands() {
  SetCommand(191, [] {
    PositionRecord r;
    if (CursorPosition(r) && r.kind == kServicePosition)
      masterdata::ShowServiceMaskForNumber(plat::Application::instance().mainForm(), r.number.str());
    else
      masterdata::ShowNewServiceMask();
  });
  SetCommand(192, [] {
    masterdata::OpenArticleFile();
    PositionRecord r;
    if (CursorPosition(r) && r.kind == kArticlePosition) {
      masterdata::FindArticleByNumber(r.number.str());
      masterdata::articleState().main.header.key = foundation::TrimBlanks(r.number.str());
    } else {
      masterdata::ClearArticleRecord();
    }
    masterdata::ShowArticleMask(plat::Application::instance().mainForm(), true);
  });
}

}  // namespace

void InstallQovCommands() {
  RegisterEditingOperations();
  RegisterStartupCommands();
  RegisterDocumentCommandOperations();
  masterdata::RegisterMasterDataCommands();
  RegisterMasterMaskCommands();
  costing::RegisterProjectListCommands();
  costing::RegisterCostingOperations();
  costing::RegisterSitesOrdersAndLists();
  RegisterExchangeOperations();
  RegisterPositionCommands();
  RegisterTextBlockOperations();
  RegisterJumboOperations();
  // The master files answer the costing's look-ups and start-up's
  // questions, the output windows show the master files' progress.
  costing::InstallMasterDataLookups();
  masterdata::InstallMasterSeams();
  startupHooks().loadAddressFieldCaptions = masterdata::LoadAddressFieldCaptions;
  startupHooks().contentsLabourGroup = costing::ContentsLabourGroup;
  costing::projectListSeams().openDocument = ReadDocumentFile;
  PlugProgramServices();
  output::RegisterPrintingOperations();
  costing::InstallBookingCommands();
  auto& d = dispatcher();
  d.beforeCommand = BeforeCommand;
  d.afterCommand = AfterCommand;
  editorHooks().showSystemInformation = foundation::BuildSystemInfoText;

  SetCommand(1, [] { foundation::ShowHelp(0, 0); });
  SetCommand(11, [] { (void)SaveDocument(); });  // the command tells its outcome
  SetCommand(12, [] { ReadDocumentFile(""); });
  SetCommand(13, [] { (void)CombineDocument(); });         // the command tells its outcome
  SetCommand(14, [] { (void)PrintDocumentCopy(false); });  // the command tells its outcome
  SetCommand(15, [] { (void)DeleteDocumentFile(); });      // the command tells its outcome
  // "Grafik": the chosen picture at the cursor, at most up to column 77.
  SetCommand(16, [] {
    output::DocumentGraphicTable& table = output::GraphicTable();
    table.PictureLineCallback = PictureLineCallback;
    table.ChooseDocumentGraphic(77 - editor().CursorColumn);
    table.PictureLineCallback = nullptr;
  });
  SetCommand(91, [] { InsertSumLine(false); });
  SetCommand(97, [] { InsertSumLine(true); });
  SetCommand(92, InsertVatLine);
  SetCommand(96, [] { InsertVatBreakdown(editor().CursorLine, false); });
  SetCommand(1244, [] { (void)ReorganizeProjectList(); });  // the command tells its outcome
  SetCommand(1295, [] { (void)RecalculateAllSums(); });     // an overflow is told by its notice
}

void PrepareQovStart() {
  foundation::LoadPathConfig();
  // The date fields take the current month and year where a mask has none.
  forms::InitWidgetLibrary();
  foundation::LoadUserFlags();
  foundation::InitMasterDataGlobals();
  forms::InstallLockConflictDialog();
  InstallQovCommands();
}

}  // namespace documents
