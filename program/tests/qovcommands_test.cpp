#include "program/qovcommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "costing/costingservices.h"
#include "costing/customerhistory.h"
#include "costing/invoicebookcommands.h"
#include "costing/invoicebooking.h"
#include "costing/projectlist.h"
#include "costing/tests/installed_services.h"
#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/doccommands.h"
#include "documents/docfile.h"
#include "documents/docsettings.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "documents/sampleinstall.h"
#include "documents/sonderfunktion.h"
#include "documents/startup.h"
#include "documents/tests/doc_fixture.h"
#include "forms/widentry.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "platform/io/paths.h"

namespace documents {
namespace {

class QovCommandsTest : public testing::DocumentTest {
 protected:
  void TearDown() override {
    testing::UndoProgramInstallation();
    testing::DocumentTest::TearDown();
  }
};

// The option letters and special function 15 change what the running
// program does, not only the flag line the next start reads: every reader
// of the flipped option sees the new mode at once, and a second flip brings
// the old one back.
TEST_F(QovCommandsTest, AFlippedOptionReachesEveryReaderOfIt) {
  namespace pos = foundation::optionpos;
  InstallQovCommands();
  const struct Case {
    const char* what;
    std::function<void()> flip;
    int position;
    std::function<std::vector<bool>()> readers;  // each true when it sees the option on
  } cases[] = {
      {"letter w (1277)", [] { ExecuteCommand(1277); }, pos::kLetterW,
       [] { return std::vector<bool>{settings().optionOn[pos::kLetterW]}; }},
      {"letter r (1274)", [] { ExecuteCommand(1274); }, pos::kLetterR,
       [] { return std::vector<bool>{settings().optionOn[pos::kLetterR]}; }},
      {"letter k (1282)", [] { ExecuteCommand(1282); }, pos::kLetterK,
       [] { return std::vector<bool>{settings().optionOn[pos::kLetterK]}; }},
      {"letter i (1286)", [] { ExecuteCommand(1286); }, pos::kLetterI,
       [] { return std::vector<bool>{settings().optionOn[pos::kLetterI]}; }},
      {"letter c", [] { ToggleDocumentSetting('c'); }, pos::kLetterC,
       [] { return std::vector<bool>{!settings().optionOn[pos::kLetterC]}; }},  // on when '0'
      {"special function 15 \"Akkord\"", [] { RunSpecialFunction(15); }, pos::kPieceRateLabour,
       [] {
         // The position, factor and service costing read the foundation's
         // switch, the caption the document's.
         return std::vector<bool>{foundation::config().options.pieceRateLabour, settings().pieceRateCaption,
                                  settings().optionOn[pos::kPieceRateLabour]};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    foundation::ApplyOptionLine(ShortStr(80, '0'));
    const std::vector<bool> before = c.readers();
    c.flip();
    EXPECT_EQ(foundation::config().optionFlags[c.position - 1], '1');
    for (bool seen : c.readers()) EXPECT_TRUE(seen);
    for (bool seen : before) EXPECT_FALSE(seen);
    c.flip();
    EXPECT_EQ(foundation::config().optionFlags, ShortStr(80, '0'));
    EXPECT_EQ(c.readers(), before);
  }
}

// A flip leaves what a dialog made of another position's switch since the
// start: the presets' file dialogs stay as chosen.
TEST_F(QovCommandsTest, AFlipKeepsTheSwitchesOfThePositionsThatStayed) {
  InstallQovCommands();
  foundation::ApplyOptionLine(ShortStr(80, '0'));
  ASSERT_TRUE(settings().windowsDialogs);  // position 29 at '0'
  settings().windowsDialogs = false;
  RunSpecialFunction(15);
  EXPECT_FALSE(settings().windowsDialogs);
  EXPECT_TRUE(settings().pieceRateCaption);
}

// The program's master files answer the costing and start-up, and the
// master files report through the program's windows.
TEST_F(QovCommandsTest, TheMasterFilesArePluggedIn) {
  ResetStartup();
  InstallQovCommands();
  const auto& lookup = masterLookup();
  EXPECT_TRUE(lookup.findArticle && lookup.findService && lookup.findBom && lookup.contents);
  const auto& pickers = costing::costingServices().pickers;
  EXPECT_TRUE(pickers.groupList && pickers.takeFirstMark && pickers.askNumber && pickers.contentsDirectory);
  const auto& seams = masterdata::masterSeams();
  EXPECT_TRUE(seams.startProgressInfo && seams.stepProgressInfo && seams.endProgressInfo &&
              seams.showProgressText && seams.openLongTextWindow && seams.showLongTextLines &&
              seams.closeLongTextWindow && seams.showStoreEntryDialog && seams.openDocumentAddressKey &&
              seams.numberFileName && seams.readNumberRecord && seams.writeNumberRecord);
  EXPECT_TRUE(startupHooks().loadAddressFieldCaptions && startupHooks().contentsLabourGroup);
}

// The position menus, the conversions and the automatic transfer are built.
TEST_F(QovCommandsTest, ThePositionCommandsAreEntered) {
  InstallQovCommands();
  for (int command : {61, 62, 63, 64, 65, 67, 71, 72, 73, 74, 1251, 1252, 1253, 1254, 1297, 1298})
    EXPECT_NE(FindOperation(OperationKind::Command, command), nullptr) << command;
  EXPECT_NE(FindOperation(OperationKind::SpecialFunction, 12), nullptr);
}

// The costing, booking, site and list commands are entered as known
// numbers, and the costing dialogs they open are the program's own forms.
TEST_F(QovCommandsTest, TheCostingAndBookingCommandsAreEntered) {
  InstallQovCommands();
  for (int command :
       {39,  81,  82,  83,  84,  85,  93,   94,   95,   101,  102,  103,  105,  106,  107,  108,
        109, 161, 162, 181, 182, 183, 1041, 1042, 1631, 1632, 1633, 1634, 1635, 1636, 1641, 1642}) {
    EXPECT_TRUE(IsKnownCommand(command)) << command;
    EXPECT_NE(FindOperation(OperationKind::Command, command), nullptr) << command;
  }
  for (int function : {7, 10, 17, 18, 21, 22, 30, 31, 32, 33, 34, 36})
    EXPECT_NE(FindOperation(OperationKind::SpecialFunction, function), nullptr) << function;
  const auto& d = costing::costingServices().dialogs;
  EXPECT_TRUE(d.overview && d.positionCosting && d.distributeCostTypes && d.foreignCurrencyEntry &&
              d.endPrice && d.rounding && d.percentSurcharge && d.absoluteSurcharge && d.rangeSurcharge &&
              d.rangePosition && d.percentCosting && d.titleCosting && d.labourCosting && d.materialCosting &&
              d.setPrice);
  const auto& pickers = costing::costingServices().pickers;
  EXPECT_TRUE(pickers.pickArticle && pickers.showArticleMask);
  EXPECT_TRUE(costing::bookingDialogs().invoiceBook);
  const auto& book = costing::invoiceBookCommandDialogs();
  EXPECT_TRUE(book.printBook && book.removeInvoice && book.showList);
  EXPECT_TRUE(costing::customerHistorySeams().saveEntry && costing::customerHistorySeams().browse);
}

// Commands 191 and 192 open the service and article masks on the position
// under the cursor, or empty on another line.
TEST_F(QovCommandsTest, TheMasterMasksOpenOnThePositionUnderTheCursor) {
  InstallQovCommands();
  for (int slot : {foundation::kMasterDataDirectory, foundation::kAddressDirectory})
    foundation::config().pathTable[slot] = dir_.path();
  foundation::isamSettings().stationNumber = 1;
  ASSERT_EQ(foundation::isam::StartEngine(foundation::isam::kRegionLocks, 30), 30);
  masterdata::OpenArticleFile();
  masterdata::ClearArticleRecord();
  masterdata::articleState().main.text1 = "Ventil";
  ASSERT_TRUE(masterdata::SaveArticle("A1"));
  const int line = 14;
  SetLineType(line, kShortPosition);
  SetPositionNumber(line, "1");
  const int index = PositionIndexOfLine(line);
  ReadPositionRecord(index);
  lineStore().CurrentPositionRecord.kind = kArticlePosition;
  lineStore().CurrentPositionRecord.number = "A1";
  WritePositionRecord(index);
  GoToLine(line);
  plat::ModalScript script;
  script.onForm("TFMaterial", [](plat::Form& f) {
    auto& mask = dynamic_cast<forms::TEntryForm&>(f);
    EXPECT_EQ(mask.FieldByTag(100)->GetFieldText(), "A1");
    EXPECT_EQ(mask.FieldByTag(102)->GetFieldText(), "Ventil");
    plat::ui::key(plat::VK_ESCAPE);
  });
  EXPECT_TRUE(ExecuteCommand(192));
  GoToLine(3);
  script.onForm("TFLeistung", [](plat::Form& f) {
    EXPECT_EQ(dynamic_cast<forms::TEntryForm&>(f).FieldByTag(100)->GetFieldText(), "");
    plat::ui::key(plat::VK_ESCAPE);
  });
  EXPECT_TRUE(ExecuteCommand(191));
  EXPECT_EQ(script.pending(), 0u);
  for (auto& file : foundation::masterDataGlobals().files)
    if (file.fileBlock) foundation::IsamCloseFile(file.fileBlock);
  masterdata::ResetArticleState();
  masterdata::ResetServiceState();
  foundation::ResetMasterDataGlobals();
  foundation::isam::StopEngine();
  foundation::isamSettings() = foundation::IsamEngineSettings{};
}

// The project list opens the chosen document with the document reader.
TEST_F(QovCommandsTest, TheProjectListOpensTheChosenDocument) {
  InstallQovCommands();
  auto& quotes = foundation::config().pathTable[foundation::kDocumentDirectory];
  quotes = dir_.path() + "ANGEBOTE/";
  EXPECT_TRUE(plat::CreateDirectories(quotes));
  ASSERT_TRUE(WriteSampleDocument(quotes + "muster.qov"));
  settings().BarcodeSwitch = true;
  costing::projectListSeams().openDocument(quotes + "muster.qov");
  EXPECT_EQ(documentFile().DisplayName, "muster");
  int positions = 0;
  for (int line = 1; line <= lineStore().LineCapacity; ++line) positions += IsPositionLine(line);
  EXPECT_EQ(positions, 3);
  EXPECT_FALSE(settings().BarcodeSwitch);
}

// Every editor hook whose work exists is plugged once the commands are in;
// the scroll bar's come with the window, the test print with printing.
TEST_F(QovCommandsTest, TheEditorHooksReachTheirWork) {
  InstallQovCommands();
  const EditorHooks& h = editorHooks();
  for (bool plugged : {static_cast<bool>(h.backupDue), static_cast<bool>(h.autoBackup),
                       static_cast<bool>(h.backupNow), static_cast<bool>(h.mayEndDocument),
                       static_cast<bool>(h.initializeDocument), static_cast<bool>(h.showSystemInformation),
                       static_cast<bool>(h.squareMetresToPieces), static_cast<bool>(h.exclusiveKey)})
    EXPECT_TRUE(plugged);
  EXPECT_TRUE(h.testPrint);
  EXPECT_TRUE(commandServices().saveTextAsRtf) << "the program's services come with the commands";
}

// "Grafik" (16): the chosen picture stands at the cursor as picture lines;
// free lines below count, lines are inserted for the rest; without room
// error 50 and nothing written.
TEST_F(QovCommandsTest, APictureStandsAtTheCursorAsPictureLines) {
  InstallQovCommands();
  const std::string picture = PictureFile("haus.jpg");  // 5 x 2 screen cells
  SetLine(4, kTextLine, ShortStr(16, ' ') + "darunter");
  editor().CursorLine = 3;
  editor().CursorRow = 3;
  editor().CursorColumn = 20;
  plat::ModalScript script;
  script.onFileDialog([&](const plat::FileDialogRequest&) -> plat::FileDialogResult { return picture; });
  ASSERT_TRUE(ExecuteCommand(16));
  EXPECT_EQ(LineTypeOf(3), kPictureLine);
  EXPECT_EQ(LineTypeOf(4), kPictureLine);
  EXPECT_EQ(static_cast<unsigned char>(LineText(3)[20]), 255) << "from the cursor column";
  EXPECT_EQ(LineText(3).substr(0, 20), ShortStr(20, ' '));
  EXPECT_EQ(foundation::TrimBlanks(LineText(5)), "darunter") << "one line inserted for the second row";

  // No room: the last lines of the document are taken.
  const int capacity = lineStore().LineCapacity;
  for (int line = 6; line <= capacity; ++line) SetLine(line, kTextLine, "x");
  editor().CursorLine = 1;
  editor().CursorRow = 1;
  SetLine(2, kTextLine, "y");
  script.onFileDialog([&](const plat::FileDialogRequest&) -> plat::FileDialogResult { return picture; });
  script.onMessage({.textContains = "Zeilenanzahl reicht nicht aus!"}, plat::ModalResult::Ok);
  ASSERT_TRUE(ExecuteCommand(16));
  EXPECT_EQ(LineTypeOf(1), kFreeLine);
  EXPECT_EQ(foundation::TrimBlanks(LineText(2)), "y");
}

// The picture gets the width from the cursor column to column 77: at column
// 73 the five cells of the picture are scaled to four, and so to one row.
TEST_F(QovCommandsTest, APictureTakesTheWidthLeftUpToColumnSeventySeven) {
  InstallQovCommands();
  const std::string picture = PictureFile("haus.jpg");  // 5 x 2 screen cells
  editor().CursorLine = 3;
  editor().CursorRow = 3;
  editor().CursorColumn = 73;
  plat::ModalScript script;
  script.onFileDialog([&](const plat::FileDialogRequest&) -> plat::FileDialogResult { return picture; });
  ASSERT_TRUE(ExecuteCommand(16));
  EXPECT_EQ(LineTypeOf(3), kPictureLine);
  EXPECT_EQ(LineTypeOf(4), kFreeLine) << "scaled to four columns the picture keeps one row";
}

}  // namespace
}  // namespace documents
