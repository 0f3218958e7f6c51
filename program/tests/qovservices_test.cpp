/*
 * Tests that PlugProgramServices connects the document commands, the costing, the transfer files
 * and the dispatcher to the functions that do the work. The fixture sets up the editor, clears the
 * costing and browser state and plugs the services last, so a test starts with them connected.
 * Some tests look only at what a seam holds. The others run one to its visible result, with
 * scripted forms, temporary files or a DDE partner at the far end.
 */
#include "program/qovservices.h"

#include <gtest/gtest.h>

#include <fstream>

#include "costing/costingservices.h"
#include "costing/costingstate.h"
#include "costing/documentcosting.h"
#include "costing/groupcosting.h"
#include "costing/projectlist.h"
#include "docprint/docprint.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/doccommands.h"
#include "documents/docfile.h"
#include "documents/docservices.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "documents/startup.h"
#include "documents/tests/editor_fixture.h"
#include "documents/transferfiles.h"
#include "masterdata/addressfile.h"
#include "masterdata/browserstate.h"
#include "output/mailsend.h"
#include "output/olerich.h"
#include "output/printengine.h"
#include "output/symbolbar.h"
#include "platform/testsupport/ddepartner.h"

namespace documents::testing {
namespace {

using plat::testkit::DdePartner;
using plat::testkit::ReadFileBytes;

class QovServicesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    costing::ResetCostingState();
    masterdata::ResetBrowserGlobals();
    RegisterDocumentCommandOperations();
    // Read before PlugProgramServices, which puts the program's own chooser into this seam; read
    // afterwards, it would yield the plugged one.
    fixtureChooser_ = services().chooseFile;
    PlugProgramServices();
  }
  void TearDown() override {
    costing::ResetCostingState();
    masterdata::ResetBrowserGlobals();
    // The dispatcher and the startup hooks outlive the fixture object, so what was plugged here
    // would otherwise reach into the next test.
    ResetDispatcher();
    ResetStartupHooks();
    EditorTest::TearDown();
  }
  decltype(DocumentServices::chooseFile) fixtureChooser_;
  // True only if the seam stores exactly this function pointer: std::function::target returns null
  // when the stored type differs. A seam filled with a lambda that merely forwards to the function
  // therefore gives false, as does an empty one. F and Signature are deduced separately, so the
  // seam's signature need not match the function's to the letter.
  template <class Signature, class F>
  static bool Calls(const std::function<F>& seam, Signature* real) {
    // The template keyword is required because the type of seam depends on F; without it the <
    // would be parsed as a comparison.
    const auto* target = seam.template target<Signature*>();
    return target != nullptr && *target == real;
  }
};

TEST_F(QovServicesTest, PlainSeamsCallTheRealFunctions) {
  EXPECT_TRUE(
      Calls(commandServices().recalculateDocumentPrices, &costing::RecalculateDocumentPricesOrRefuse));
  EXPECT_TRUE(Calls(commandServices().isMailSystemInstalled, &output::IsMailSystemInstalled));
  EXPECT_TRUE(Calls(dispatcher().sendToMacroRecorder, &output::SendToMacroRecorder));
  // These seams are tested only for being filled, which says nothing about the function behind
  // them. The casts are needed because std::function converts to bool only explicitly.
  for (bool plugged : {static_cast<bool>(commandServices().sendDocumentsByMail),
                       static_cast<bool>(commandServices().openMasterFiles),
                       static_cast<bool>(commandServices().closeMasterFiles),
                       static_cast<bool>(commandServices().pickMasterNumber)})
    EXPECT_TRUE(plugged);
  // Every list goes to the print engine's list job.
  EXPECT_TRUE(Calls(commandServices().printLine, &output::PrintLine));
  EXPECT_TRUE(Calls(commandServices().endPrintJob, &output::EndPrintJob));
  EXPECT_TRUE(Calls(costing::costingServices().printer.line, &output::PrintLine));
  EXPECT_TRUE(Calls(costing::costingServices().printer.ensureLines, &output::EnsurePrintLines));
  EXPECT_TRUE(commandServices().beginListPrint && costing::costingServices().printer.begin &&
              services().printLines && editorHooks().testPrint);
  const TransferServices& t = transferServices();
  for (bool plugged :
       {static_cast<bool>(t.bookInvoice), static_cast<bool>(t.makeHistoryEntry),
        static_cast<bool>(t.importTextBlock), static_cast<bool>(t.takeAddressTerms),
        static_cast<bool>(t.takeAddressIntoDocument), static_cast<bool>(t.formatDocumentAddressHead),
        static_cast<bool>(t.showFromCursorAndClear)})
    EXPECT_TRUE(plugged) << "the automatic transfer reaches the bookings, text blocks and addresses";
  EXPECT_TRUE(commandServices().lookUpCustomerPrice && commandServices().bookPositionToCustomer);
}

// The position writer's costing and the transfer files' surcharge lines are
// the costing's own; the transfer files print through the document printout.
TEST_F(QovServicesTest, PositionCostingSurchargesAndTransferPrintArePlugged) {
  const DocumentCommandServices& c = commandServices();
  EXPECT_TRUE(Calls(c.copperSurchargeOfPosition, &costing::CopperSurchargeOfPosition));
  EXPECT_TRUE(Calls(c.printDocument, &output::PrintDocumentTo));
  for (bool plugged : {static_cast<bool>(c.costServiceFromBom), static_cast<bool>(c.insertAbsoluteSurcharge),
                       static_cast<bool>(c.insertPercentSurcharge)})
    EXPECT_TRUE(plugged);
  // Fatal on failure, because calling an empty std::function below would throw.
  ASSERT_TRUE(c.copperQuote);
  // The quote is set after the services were plugged, so the seam has to read the costing state
  // when it is called: 250 goes in here and 250 must come back.
  costing::costingState().copperQuote = foundation::Real48(250);
  EXPECT_EQ(c.copperQuote(), 250);
}

// The outline picks its group in the master data's pick list and the
// costing overview runs over that group's range.
TEST_F(QovServicesTest, TheOutlinePicksInTheBrowserAndCostsTheChosenGroup) {
  SetLine(3, kTitleHead, ShortStr(16, ' ') + "Rohbau");
  SetPosition(4, "1", 1, "a", 10);
  SetLine(5, kOpenBracketLine, ShortStr(16, ' ') + "( ");
  SetPosition(6, "2", 1, "b", 5);
  SetLine(7, kCloseBracketLine, "");
  SetLine(8, kTitleSum, "");
  int overviews = 0;
  // Counts the calls instead of showing a form; the totals stay in the costing state for the
  // checks below.
  costing::costingServices().dialogs.overview = [&](costing::OverviewParams&) { ++overviews; };
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Gliederung");
    // The keys go to the focused control, so the list gets the focus and the messages are pumped
    // before typing. Down leaves the entry selected at the start, and Return takes the bracket.
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
    plat::ui::key(plat::VK_DOWN);
    plat::ui::key(plat::VK_RETURN);
  });
  RunCommandOperation(58);
  EXPECT_EQ(overviews, 1);
  const auto& totals = costing::costingState().totals;
  EXPECT_EQ(totals.firstPosition, 2);
  EXPECT_EQ(totals.lastPosition, 2);
  EXPECT_EQ(totals.firstLine, 5);
  EXPECT_EQ(totals.lastLine, 7);
}

TEST_F(QovServicesTest, TheRtfExportIsWrittenByTheRichEditControl) {
  const std::string text = dir_.path() + "export.txt";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the export reads it. Binary mode keeps the \r\n as written.
  std::ofstream(text, std::ios::binary) << "Angebot 4711\r\nM\xFCller  12,50\r\n";
  const std::string rtf = dir_.path() + "export.rtf";
  ASSERT_TRUE(commandServices().saveTextAsRtf(text, rtf));
  // The reference file is made by hand with the same control: load, set the font, save. Equal
  // bytes mean that the seam gives the same result as these three steps.
  output::TOLERichEdit rich;
  ASSERT_TRUE(rich.LoadFromFile(text));
  rich.SetFontForAll("courier new", 0);
  const std::string expected = dir_.path() + "expected.rtf";
  ASSERT_TRUE(rich.SaveToFile(expected));
  EXPECT_EQ(ReadFileBytes(rtf), ReadFileBytes(expected));
  // Without this check two files that both lack the font would also pass as equal.
  EXPECT_NE(ReadFileBytes(rtf).find("courier new"), std::string::npos);
  EXPECT_FALSE(commandServices().saveTextAsRtf(dir_.path() + "missing.txt", rtf));
}

TEST_F(QovServicesTest, TheMacroButtonsPokeTheRecorder) {
  // Declared ahead of the recorder, so it is still there when the recorder is destroyed at the end
  // of the inner block.
  plat::testkit::PrivateRuntimeDirectory runtime;
  {
    DdePartner recorder("RECORDER");
    SymbolBarCommand(kSymbolMacro, 0, "#PL");
    EXPECT_EQ(recorder.topics(), std::vector<std::string>{"Kelvo-Macro-Recorder"});
    EXPECT_EQ(recorder.pokes(), (std::vector<DdePartner::Poke>{{"kelvorecorder", "#PL"}}));
    // The partner still exists but refuses the data, which gives a different message from a
    // partner that is absent.
    recorder.refusePokes(true);
    SymbolBarCommand(kSymbolMacro, 0, "#AL");
    EXPECT_EQ(Boxes().back(), "Konnte Kelvo-Recorder nicht ansprechen!");
  }
  // The recorder ended with the block above, so the same command now finds no partner.
  SymbolBarCommand(kSymbolMacro, 0, "#PL");
  EXPECT_EQ(Boxes().back(), "Kelvo-Recorder nicht gefunden!");
}

// The program's own chooser offers the proposed name; a name in the quotes
// directory comes back as typed.
TEST_F(QovServicesTest, DocumentsAreChosenInTheProgramsOwnChooser) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TFDatei", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Datei w\xE4hlen");
    plat::ui::clickTag(f, 1);
  });
  // The title is passed with \x84, the DOS code for the umlaut, and the form shows \xE4, the
  // Windows code, so it is converted on the way. The proposed name comes back in capitals, without
  // directory or extension.
  FileChoice choice = services().chooseFile(Quotes() + "*.qov", "Datei w\x84hlen", "angebot");
  EXPECT_EQ(choice.code, 0);
  EXPECT_EQ(choice.name, "ANGEBOT");
  // Registered anew for the second call. Button 2 ends the chooser with code 254 where button 1
  // gave 0, so a caller has to look at the code before using the name.
  script.onForm("TFDatei", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
  choice = services().chooseFile(Quotes() + "*.qov", "Datei w\x84hlen", "");
  EXPECT_EQ(choice.code, 254);
}

}  // namespace
}  // namespace documents::testing
