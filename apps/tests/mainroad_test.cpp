// The main road of one request on the demo installation, as a user goes it:
// qov starts on the installation qovdemo writes, the master-data masks
// open, a new quote gets the customer and positions from the demo's
// services and articles, is costed, numbered, saved, printed as an invoice
// into the PDF printer slot, booked into the outgoing-invoice book and the
// customer history, and the book's list shows it once. Everything runs
// through the program's own commands (the dispatcher by command number), its
// keys, forms and message boxes answered through the platform's test hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/tests/qovdemotest.h"
#include "apps/tests/qovsession.h"
#include "costing/costingservices.h"
#include "costing/costingstate.h"
#include "documents/addressblock.h"
#include "documents/commandtable.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/doccommands.h"
#include "documents/docfile.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "documents/markedrange.h"
#include "documents/masterlookup.h"
#include "documents/positionwriter.h"
#include "documents/presetforms.h"
#include "documents/sonderfunktion.h"
#include "documents/startup.h"
#include "documents/textsearch.h"
#include "documents/titles.h"
#include "documents/transferfiles.h"
#include "forms/entryform.h"
#include "forms/netz.h"
#include "forms/widentry.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "masterdata/browserstate.h"
#include "masterdata/masterseams.h"
#include "masterdata/serialfile.h"
#include "masterdata/storefile.h"
#include "output/crtview.h"
#include "output/printdialogs.h"
#include "output/tests/pdf_tools.h"
#include "platform/io/codepage.h"
#include "platform/io/paths.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"
#include "program/demoinstallation.h"
#include "program/jumbo.h"
#include "program/qovcommands.h"
#include "program/qovmain.h"

namespace {

using foundation::ShortStr;

// Counts the places `what` stands in `text`.
int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class MainRoadTest : public apps::testing::QovDemoTest {
 protected:
  void SetUp() override {
    if (!output::PdfToolsInstalled()) GTEST_SKIP() << "pdftotext is not installed";
    QovDemoTest::SetUp();
    if (HasFatalFailure()) return;
  }

  // The cursor to that line with the arrow keys, as a user moves it.
  static void MoveTo(int line) {
    for (int guard = 0; guard < 200 && documents::editor().CursorLine != line; ++guard)
      plat::ui::key(documents::editor().CursorLine < line ? plat::VK_DOWN : plat::VK_UP);
    ASSERT_EQ(documents::editor().CursorLine, line);
  }
  // "Position schreiben" (F7 a service, Shift+F7 an article, the keys of
  // menus 61 and 65) with that number, then the quantity typed into the new
  // position line.
  static void WritePosition(plat::ModalScript& script, plat::ShiftState shift, const std::string& number,
                            const std::string& quantity) {
    script.onForm("TFPosition", [number](plat::Form& f) {
      plat::ui::typeInto(f, 100, number);
      plat::ui::clickTag(f, 1);
    });
    plat::ui::key(plat::VK_F7, shift);
    plat::ui::type(quantity);
    plat::ui::key(plat::VK_RETURN);
  }
  // The line whose text holds `what`; 0 when none does.
  static int LineWith(const std::string& what) {
    for (int i = 1; i <= documents::HighestUsedLine(); ++i)
      if (documents::LineText(i).find(what) != std::string::npos) return i;
    return 0;
  }
  // The line's total and unit price in cents; the reading leaves the
  // editor's current line as it was.
  static long Cents(foundation::Extended (*read)(int), int line) {
    const ShortStr current = documents::lineStore().CurrentLine;
    const foundation::Extended value = read(line);
    documents::lineStore().CurrentLine = current;
    return std::lround(static_cast<double>(value) * 100);
  }
  static long Total(int line) { return Cents(documents::GetLineTotal, line); }
  static long UnitPrice(int line) { return Cents(documents::GetLineUnitPrice, line); }
  static std::string Document() {
    std::string text;
    for (int i = 1; i <= documents::HighestUsedLine(); ++i) text += documents::LineText(i) + "\n";
    return text;
  }
  static double Field(plat::Form& f, int tag) {
    return static_cast<double>(
        dynamic_cast<forms::TWidBaseEntryField&>(plat::ui::requireTag(f, tag)).GetFieldAsExtended());
  }
  // Chooses the entry of the list that holds `what`.
  template <class List>
  static void ChooseEntry(List& list, const std::string& what) {
    const auto items = list.items();
    const auto it = std::find_if(items.begin(), items.end(), [&](const std::string& item) {
      return item.find(what) != std::string::npos;
    });
    ASSERT_NE(it, items.end()) << what;
    list.setItemIndex(static_cast<int>(it - items.begin()));
  }
  // A form job of the document to the form "Mit Kopf", whose printer is the
  // demo's PDF slot.
  static void PrintWithHead(plat::ModalScript& script) {
    script.onForm("TDWAHL", [](plat::Form& f) {
      auto& form = dynamic_cast<output::TDWAHL&>(f);
      ChooseEntry(*form.ListBox1, "Mit Kopf");
      form.ListBox1->OnClick(*form.ListBox1);
      EXPECT_EQ(form.FieldByTag(102)->GetFieldText(), "PDF-Datei");
      plat::ui::click(plat::ui::requireTag(f, 104));
      plat::ui::clickTag(f, 1);
    });
  }
  // The outgoing-invoice book (182) printed as a list into the PDF slot.
  static void ListBook(plat::ModalScript& script) {
    script.onForm("TR_DRUCK2", [](plat::Form& f) {
      plat::ui::click(plat::ui::requireTag(f, 103));
      plat::ui::clickTag(f, 1);
    });
    script.onForm("TDWAHLLIS", [](plat::Form& f) {
      plat::ui::click(plat::ui::requireTag(f, 102));
      ChooseEntry(*dynamic_cast<output::TDWAHLLIS&>(f).LB, "PDF-Datei");
      plat::ui::clickTag(f, 1);
    });
    documents::ExecuteCommand(182);
  }
  // The demo's PDF slot writes "qov-druck.pdf" into the documents directory
  // (here the home directory, which has none).
  std::string PrintedText() const { return output::PdfText(home_.path() + "qov-druck.pdf"); }
};

TEST_F(MainRoadTest, QuoteCostedPrintedAsInvoiceBookedOnce) {
  plat::ModalScript script;
  documents::TFQov& w = Start();
  ASSERT_TRUE(w.FirstActivationDone);
  ASSERT_NE(LineWith("ANGEBOT"), 0) << "the empty document from the installation's mask";

  // The master data: the service and article masks open.
  script.onForm("TFLeistung", [](plat::Form& f) { plat::ui::clickTag(f, 10); });
  documents::ExecuteCommand(191);
  script.onForm("TFMaterial", [](plat::Form& f) { plat::ui::clickTag(f, 10); });
  documents::ExecuteCommand(192);

  // The customer from the address list (F3): the first address by name.
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Liste Adressen");
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
    plat::ui::key(plat::VK_RETURN);
  });
  plat::ui::key(plat::VK_F3);
  ASSERT_NE(LineWith("Bauer Haustechnik GmbH"), 0) << Document();
  EXPECT_EQ(documents::lineStore().header.addressKey.str(), "bauer12");

  // Two positions below the column heads: a service and an article.
  MoveTo(LineWith(" Pos   Menge") + 2);
  const int serviceLine = documents::editor().CursorLine;
  WritePosition(script, 0, "L1001", "2");
  ASSERT_TRUE(documents::IsPositionLine(serviceLine)) << Document();
  EXPECT_NE(documents::LineText(serviceLine).find("Brenner einstellen"), std::string::npos);
  EXPECT_EQ(Total(serviceLine), 9324) << "2 x 46.62 from the service: labour 31.00, material 15.62";
  MoveTo(documents::HighestUsedLine() + 3);
  const int articleLine = documents::editor().CursorLine;
  WritePosition(script, plat::kShift, "A0000003", "5");
  ASSERT_TRUE(documents::IsPositionLine(articleLine)) << Document();
  EXPECT_NE(documents::LineText(articleLine).find("Heizk\x94rper"), std::string::npos);
  EXPECT_EQ(Total(articleLine), 1585) << "5 x 3.17";

  // The service costed by its time (command 103): 45 minutes at 41.33 an
  // hour become 90, the labour share 31.00 becomes 62.00; the material
  // (15.62) stays.
  MoveTo(serviceLine);
  script.onForm("TK_Individual", [](plat::Form& f) {
    EXPECT_EQ(Field(f, 100), 45);
    EXPECT_EQ(Field(f, 102), 31);
    plat::ui::typeInto(f, 100, "90");
    plat::ui::key(plat::VK_TAB);
    EXPECT_EQ(Field(f, 102), 62);
    plat::ui::clickTag(f, 1);
  });
  plat::ui::key(plat::VK_F1, plat::kShift);
  EXPECT_EQ(UnitPrice(serviceLine), 7762);
  EXPECT_EQ(Total(serviceLine), 15524);

  // The positions booked into the customer's article lines (special
  // function 9) give their prices back (8).
  script.onMessage({.text = "Positionen auf Kundenstamm buchen?"}, plat::ModalResult::Yes);
  documents::RunSpecialFunction(9);
  script.onMessage({.text = "Preise aus Kundenstamm uebernehmen?"}, plat::ModalResult::Yes);
  documents::RunSpecialFunction(8);
  EXPECT_EQ(UnitPrice(serviceLine), 7762);
  EXPECT_EQ(UnitPrice(articleLine), 317);
  ASSERT_TRUE(masterdata::OpenCustomerSerialFile());
  foundation::Real48 price;
  EXPECT_TRUE(masterdata::LookUpCustomerPrices("bauer12", 'L', "L1001", price));
  EXPECT_EQ(std::lround(static_cast<double>(price.value()) * 100), 7762);
  masterdata::CloseCustomerSerialFile();

  // The customer's address mask, and in it the pictures of the address.
  script.onForm("TAdressMaske", [](plat::Form& f) {
    EXPECT_EQ(dynamic_cast<forms::TEntryForm&>(f).FieldByTag(102)->GetFieldText(), "Bauer Haustechnik GmbH");
    plat::ui::focusTag(f, 101);
    plat::ui::clickTag(f, 24);
    plat::ui::clickTag(f, 10);  // the address stored, back to the key
    plat::ui::clickTag(f, 10);
  });
  script.onForm("TFBitmap", [](plat::Form& f) { plat::ui::clickTag(f, 10); });
  documents::ExecuteCommand(193);

  // The costing overview takes a changed labour VK into the positions at
  // once: doubled, and back.
  for (const char* labour : {"248", "124"}) {
    script.onForm("TK_UEBERSICHT", [labour](plat::Form& f) {
      plat::ui::typeInto(f, 102, labour);
      plat::ui::key(plat::VK_TAB);
      plat::ui::clickTag(f, 1);
    });
    documents::ExecuteCommand(1041);
    // The labour of both pieces and their material, 2 x 15.62.
    EXPECT_EQ(Total(serviceLine), std::atoi(labour) * 100 + 3124) << labour;
    EXPECT_EQ(Total(articleLine), 1585) << "the material stays";
  }

  // Sum and VAT (F1, F2), the next invoice number, saved.
  MoveTo(documents::HighestUsedLine() + 3);
  plat::ui::key(plat::VK_F1);
  plat::ui::key(plat::VK_F2);
  plat::ui::key(plat::VK_F1);  // the gross total below the VAT
  const int sumLine = LineWith("Summe");
  const int vatLine = LineWith("Mehrwertsteuer 19.00%");
  ASSERT_TRUE(sumLine && vatLine) << Document();
  EXPECT_EQ(Total(sumLine), 17109);  // 155.24 + 15.85
  EXPECT_EQ(Total(vatLine), 3251);   // 19 % of 171.09 = 32.5071
  EXPECT_EQ(Total(vatLine + 1), 20360) << Document();
  script.onForm("TFNUMMER", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  documents::ExecuteCommand(172);
  script.onFileDialog([this](const plat::FileDialogRequest& r) -> plat::FileDialogResult {
    EXPECT_EQ(r.title, "Datei speichern");
    return root_ + "ANGEBOTE/strasse.qov";
  });
  documents::ExecuteCommand(11);
  ASSERT_TRUE(plat::FileExists(root_ + "ANGEBOTE/strasse.qov"));

  // Printed as an invoice into the PDF slot, then booked.
  PrintWithHead(script);
  script.onForm("TFRABuch", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  script.onMessage({.caption = "Hinweis", .text = "Buchung in Fibu-Stapeldatei/RA-Buch ist erfolgt"},
                   plat::ModalResult::Ok);
  documents::ExecuteCommand(32);
  const std::string invoice = PrintedText();
  EXPECT_NE(invoice.find("RECHNUNG"), std::string::npos) << invoice;
  EXPECT_NE(invoice.find("Muster-Handwerk GmbH"), std::string::npos) << invoice;
  EXPECT_NE(invoice.find("Bauer Haustechnik GmbH"), std::string::npos) << invoice;
  EXPECT_NE(invoice.find("5001"), std::string::npos) << invoice;
  EXPECT_NE(invoice.find("Brenner einstellen"), std::string::npos) << invoice;
  EXPECT_NE(invoice.find("155.24"), std::string::npos) << invoice;
  EXPECT_NE(invoice.find("171.09"), std::string::npos) << invoice;
  EXPECT_NE(invoice.find("32.51"), std::string::npos) << invoice;
  EXPECT_NE(invoice.find("203.60"), std::string::npos) << invoice;

  // The customer history gets its entry (1641).
  documents::ExecuteCommand(1641);
  ASSERT_TRUE(masterdata::OpenStoreFiles());
  const auto hits = masterdata::CollectStoreHits("bauer12", ' ');
  ASSERT_EQ(hits.size(), 1u);
  const ShortStr entry = masterdata::StoreListLine(hits[0].ref);
  masterdata::CloseStoreFiles();
  EXPECT_NE(entry.find("RECHNUNG"), std::string::npos) << entry;
  EXPECT_NE(entry.find("5001"), std::string::npos) << entry;
  EXPECT_NE(entry.find("203.60"), std::string::npos) << entry;

  // The saved quote read back after a new document: the same lines.
  const std::string printed = Document();
  script.onForm("TFENDE2", [](plat::Form& f) { plat::ui::clickTag(f, 12); });
  documents::ExecuteCommand(127);
  EXPECT_EQ(LineWith("Brenner einstellen"), 0) << "a new, empty document";
  script.onFileDialog([this](const plat::FileDialogRequest& r) -> plat::FileDialogResult {
    EXPECT_EQ(r.title, "Datei lesen");
    return root_ + "ANGEBOTE/strasse.qov";
  });
  documents::ExecuteCommand(12);
  EXPECT_EQ(Document(), printed);

  // Printed and booked a second time: the book keeps one entry of it.
  PrintWithHead(script);
  script.onForm("TFRABuch", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  script.onMessage({.textContains = "Rechnungsnummer ist in RA-Buch schon vorhanden!"},
                   plat::ModalResult::Yes);
  script.onMessage({.caption = "Hinweis", .text = "Buchung in Fibu-Stapeldatei/RA-Buch ist erfolgt"},
                   plat::ModalResult::Ok);
  documents::ExecuteCommand(32);
  EXPECT_EQ(PrintedText(), invoice);
  ListBook(script);
  const std::string book = PrintedText();
  EXPECT_NE(book.find("Rechnungs-Ausgangsbuch"), std::string::npos) << book;
  EXPECT_EQ(Occurrences(book, " 5001 "), 1) << book;
  EXPECT_NE(book.find("203.60"), std::string::npos) << book;

  // "Beenden" with "Ja": the quote saved under its name, the station and the
  // document's lock released, the window gone.
  script.onForm("TFENDE2", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  script.onFileDialog([this](const plat::FileDialogRequest&) -> plat::FileDialogResult {
    return root_ + "ANGEBOTE/strasse.qov";
  });
  script.onMessage({.textContains = "Datei existiert bereits!!"}, plat::ModalResult::Yes);
  documents::ExecuteCommand(10);
  EXPECT_FALSE(w.visible());
  EXPECT_FALSE(foundation::networkState().networkMode);
  EXPECT_EQ(script.pending(), 0u);
}

// Every command of the menus and every special function on the demo's
// saved quote, each dialog and question cancelled as soon as it shows: no
// form may fail to bind (that ends the program), nothing may throw or end
// the program.
TEST_F(MainRoadTest, EveryCommandOpensItsDialogsOnTheDemoQuote) {
  documents::TFQov& w = Start(root_ + "ANGEBOTE/demo.qov");
  ASSERT_TRUE(w.FirstActivationDone);
  const int sumLine = LineWith("Summe");
  ASSERT_NE(sumLine, 0) << Document();
  std::vector<std::string> seen;
  const auto oldModal = plat::setModalHook([&](plat::Form& f) {
    seen.push_back(f.className());
    f.close(plat::ModalResult::Cancel);
  });
  const auto oldMessage = plat::setMessageBoxHook([&](const plat::MessageBoxRequest& r) {
    seen.push_back(r.text);
    for (const char* binding : {"Feld fehlt! ", "Feld falsch! ", "Feldl\xC3\xA4nge falsch! "})
      EXPECT_EQ(r.text.rfind(binding, 0), std::string::npos) << r.text;
    switch (r.buttons) {
      case plat::MessageButtons::YesNo:
        return plat::ModalResult::No;
      case plat::MessageButtons::Ok:
        return plat::ModalResult::Ok;
      default:
        return plat::ModalResult::Cancel;
    }
  });
  const auto oldFile = plat::setFileDialogHook([](const plat::FileDialogRequest&) { return std::nullopt; });
  const auto oldPopup = plat::setPopupHook([](plat::PopupMenu&) { return nullptr; });
  auto run = [&](const std::string& what, const std::function<void()>& f) {
    seen.clear();
    // On the first position, as a user works.
    int line = 1;
    while (line < documents::HighestUsedLine() && !documents::IsPositionLine(line)) ++line;
    documents::editor().CursorLine = line;
    documents::ReadLine(line);
    try {
      f();
    } catch (const plat::testkit::Terminated&) {
      ADD_FAILURE() << what << " ended the program";
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << " threw " << e.what();
    }
    std::string trail;
    for (const auto& shown : seen) trail += " | " + shown;
    SCOPED_TRACE(what + trail);
    EXPECT_FALSE(documents::CommandBusy());
    if (std::getenv("ROAD_TRAIL")) std::printf("%s%s\n", what.c_str(), trail.c_str());
  };
  for (int number : documents::KnownCommandNumbers())
    if (number != 10)
      run("command " + std::to_string(number), [number] { documents::ExecuteCommand(number); });
  for (int number = 1; number <= 99; ++number)
    run("function " + std::to_string(number), [number] { documents::RunSpecialFunction(number); });
  plat::setModalHook(oldModal);
  plat::setMessageBoxHook(oldMessage);
  plat::setFileDialogHook(oldFile);
  plat::setPopupHook(oldPopup);
}

// Every print of the demo quote and every list of the program reaches the
// demo's PDF printer slot with text in it; the bookings after the prints
// are cancelled.
TEST_F(MainRoadTest, EveryPrintAndListReachesThePdfSlot) {
  documents::TFQov& w = Start(root_ + "ANGEBOTE/demo.qov");
  ASSERT_TRUE(w.FirstActivationDone);
  std::vector<std::string> seen;
  const auto oldModal = plat::setModalHook([&](plat::Form& f) {
    seen.push_back(f.className());
    if (auto* form = dynamic_cast<output::TDWAHL*>(&f)) {
      ChooseEntry(*form->ListBox1, "Mit Kopf");
      form->ListBox1->OnClick(*form->ListBox1);
      plat::ui::click(plat::ui::requireTag(f, 104));
      plat::ui::clickTag(f, 1);
    } else if (auto* list = dynamic_cast<output::TDWAHLLIS*>(&f)) {
      plat::ui::click(plat::ui::requireTag(f, 102));
      ChooseEntry(*list->LB, "PDF-Datei");
      plat::ui::clickTag(f, 1);
    } else if (f.className() == "TR_DRUCK2") {
      plat::ui::click(plat::ui::requireTag(f, 103));
      plat::ui::clickTag(f, 1);
    } else if (f.className() == "TM_LISTE" || f.className() == "TL_SELEKTION") {
      plat::ui::clickTag(f, 1);
    } else {
      f.close(plat::ModalResult::Cancel);
    }
  });
  const auto oldMessage = plat::setMessageBoxHook([&](const plat::MessageBoxRequest& r) {
    seen.push_back(r.text);
    return r.buttons == plat::MessageButtons::Ok ? plat::ModalResult::Ok : plat::ModalResult::No;
  });
  const std::string pdf = home_.path() + "qov-druck.pdf";
  for (int command : {31, 32, 33, 34, 35, 37, 38, 39, 310, 311, 312, 313, 314, 81, 1042, 182, 1242}) {
    std::remove(pdf.c_str());
    seen.clear();
    documents::ExecuteCommand(command);
    std::string trail;
    for (const auto& shown : seen) trail += " | " + shown;
    SCOPED_TRACE("command " + std::to_string(command) + trail);
    EXPECT_FALSE(output::PdfText(pdf).empty());
  }
  plat::setModalHook(oldModal);
  plat::setMessageBoxHook(oldMessage);
}

}  // namespace
