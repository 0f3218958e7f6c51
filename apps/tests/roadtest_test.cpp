// qov under a user's hands: the demo installation, demo.qov open, and
// nothing but keys and clicks sent where the window system sends them.
// No hook answers a dialog: message boxes, file choosers, menus and the
// program's forms open as windows and are answered by keys and clicks;
// the test looks at what the screen shows (document lines, field texts,
// the window that has the focus).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/tests/qovdemotest.h"
#include "apps/tests/qovsession.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "forms/widentry.h"
#include "output/crtview.h"
#include "output/tests/pdf_tools.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/filedialog.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/road.h"
#include "platform/io/testsupport/tempdir.h"
#include "program/qovmain.h"

namespace {

namespace road = plat::road;

class RoadTest : public apps::testing::QovRoadTest {
 protected:
  void SetUp() override {
    if (!output::PdfToolsInstalled()) GTEST_SKIP() << "pdftotext is not installed";
    QovRoadTest::SetUp();
  }

  // The document's lines as the screen holds them.
  static std::string Document() {
    std::string text;
    for (int i = 1; i <= documents::HighestUsedLine(); ++i) text += documents::LineText(i) + "\n";
    return text;
  }
  static int LineWith(const std::string& what) {
    for (int i = 1; i <= documents::HighestUsedLine(); ++i)
      if (documents::LineText(i).find(what) != std::string::npos) return i;
    return 0;
  }
  // The text the focused entry field shows.
  static std::string FocusedFieldText() {
    auto* field = dynamic_cast<forms::TWidBaseEntryField*>(plat::Application::instance().focusedControl());
    if (!field) return "(no entry field has the focus)";
    const std::string& text = field->Text();
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') + 1 - first);
  }
  // The character screen of the active window (a list's lines).
  static std::string ActiveScreen() {
    plat::Form* form = plat::Application::instance().activeForm();
    auto* view = form ? dynamic_cast<output::CrtView*>(form->findComponent("Crt1")) : nullptr;
    if (!view) return {};
    std::string text;
    for (int i = 1; i <= view->Crt().VisibleLines(); ++i) text += view->Crt().Line(i).text + "\n";
    return text;
  }
  static bool TitleIs(const std::string& title) { return road::ActiveTitle() == title; }
};

// The bar shows every menu at the window's 80 columns, on a second row
// where one is too short; an open menu takes the arrows and its digits.
TEST_F(RoadTest, EveryMenuShownAndWalkedByKeys) {
  documents::TFQov& w = Start(root_ + "ANGEBOTE/demo.qov");
  std::vector<std::string> shown;
  for (const auto& row : road::MenuBarRows(w)) shown.insert(shown.end(), row.begin(), row.end());
  for (const char* menu : {"Datei", "Position", "Kalkulation", "Inhalt", "Diverse", "Zeile", "Sprung",
                           "$Buche", "Nummer", "RA-Buch", "-", "=", "Hilfe"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), menu), shown.end()) << menu << " hidden";
  EXPECT_GE(road::MenuBarRows(w).size(), 2u) << "80 columns hold the menus on two rows";

  road::Walk walk;
  walk.act("Alt+V opens Diverse", [] { road::Key('V', plat::kAlt); })
      .until("the menu open", [] { return road::MenuOpen(); })
      .act("Down", [] { road::Key(plat::VK_DOWN); })
      .check([] { EXPECT_EQ(road::OpenMenuItem(), "Exklusivkorrektur"); })
      .act("Down", [] { road::Key(plat::VK_DOWN); })
      .check([] { EXPECT_EQ(road::OpenMenuItem(), "Jumbo"); })
      .act("Right opens its sub-menu", [] { road::Key(plat::VK_RIGHT); })
      .check([] { EXPECT_EQ(road::OpenMenuItem(), "Einlesen"); })
      .act("Left back, Escape closes",
           [] {
             road::Key(plat::VK_LEFT);
             road::Key(plat::VK_ESCAPE);
             road::Key(plat::VK_ESCAPE);
           })
      .until("the menu closed", [] { return !road::MenuOpen(); })
      .act("Alt+V, 2: the article mask",
           [] {
             road::Key('V', plat::kAlt);
             road::Key('2');
           })
      .until("the article mask", [] { return road::ActiveFormClass() == "TFMaterial"; })
      // An article found through the word index by a word of its text.
      .act("Alt+I: search in the text", [] { road::Key('I', plat::kAlt); })
      .until("the search", [] { return TitleIs("Suche im Text der Artikel"); })
      .act("Heiz, Return",
           [] {
             road::Type("Heiz");
             road::Key(plat::VK_RETURN);
           })
      .until("what it found", [] { return TitleIs("Gefundene Datens\xC3\xA4tze"); })
      .act("Return takes the first", [] { road::Key(plat::VK_RETURN); })
      .until("the article mask", [] { return road::ActiveFormClass() == "TFMaterial"; })
      .check([] {
        auto* form = plat::Application::instance().activeForm();
        ASSERT_NE(form, nullptr);
        auto* number = dynamic_cast<forms::TWidBaseEntryField*>(form->findTag(100));
        auto* name = dynamic_cast<forms::TWidBaseEntryField*>(form->findTag(102));
        ASSERT_TRUE(number && name);
        EXPECT_EQ(number->Text().substr(0, 8), "A0000003");
        EXPECT_EQ(name->Text().substr(0, 16), "Heizk\xF6rper 25 mm");
      })
      .act("Escape", [] { road::Key(plat::VK_ESCAPE); })
      .until("back in the document", [&] { return MainWindowActive(); });
  EXPECT_TRUE(walk.run());
}

// "Datei speichern" and "Datei lesen" take the typed name; Qt's chooser
// speaks German and leaves the question over an existing file to the
// program, which asks it once.
TEST_F(RoadTest, FileSavedAndReadByTypedNames) {
  Start(root_ + "ANGEBOTE/demo.qov");
  const std::string demo = Document();
  ASSERT_NE(LineWith("Summe"), 0) << demo;
  road::Walk walk;
  const auto save = [&](const std::string& name) {
    walk.act("Alt+D, S: Datei speichern",
             [] {
               road::Key('D', plat::kAlt);
               road::Key('S');
             })
        .until("the save chooser", [] { return TitleIs("Datei speichern"); })
        .check([] {
          const std::string text = road::ActiveWindowText();
          EXPECT_NE(text.find("Speichern"), std::string::npos) << text;
          EXPECT_NE(text.find("Dateiname"), std::string::npos) << text;
        })
        .act("the name typed over the proposal",
             [name] {
               road::Key('A', plat::kCtrl);
               road::Type(name);
             })
        .check([name] { EXPECT_EQ(road::FocusedLineText(), name); })
        .act("Return", [] { road::Key(plat::VK_RETURN); });
  };
  walk.check([&] { EXPECT_TRUE(MainWindowActive()) << road::ActiveTitle(); });
  save("strasse.qov");
  walk.until("back in the document", [&] { return MainWindowActive(); }).check([&] {
    EXPECT_TRUE(plat::FileExists(root_ + "ANGEBOTE/strasse.qov"));
  });
  // Once more over the same file: one question, the program's own; Escape
  // says no, "j" yes.
  const auto question = [] {
    return road::ActiveWindowText().find(
               "Datei existiert bereits!! \xC3\x9C"
               "berschreiben?") != std::string::npos;
  };
  const auto stamp = [this] { return std::filesystem::last_write_time(root_ + "ANGEBOTE/strasse.qov"); };
  std::filesystem::file_time_type saved;
  save("strasse.qov");
  walk.until("the program's question", question)
      .act("Escape",
           [&] {
             saved = stamp();
             road::Key(plat::VK_ESCAPE);
           })
      .until("back in the document", [&] { return MainWindowActive(); })
      .check([&] { EXPECT_EQ(stamp(), saved) << "no means the file stays"; });
  save("strasse.qov");
  walk.until("the program's question", question)
      .act("j", [] { road::Type("j"); })
      .until("back in the document", [&] { return MainWindowActive(); });
  // A new document, then the saved one read by its typed name.
  walk.act("Alt+D, N: Neu",
           [] {
             road::Key('D', plat::kAlt);
             road::Key('N');
           })
      .until("the question whether to save", [] { return TitleIs("Programmende ?"); })
      .act("n: not saved", [] { road::Type("n"); })
      .until("a new document", [&] { return MainWindowActive() && LineWith("Summe") == 0; });
  walk.act("Alt+D, L: Datei lesen",
           [] {
             road::Key('D', plat::kAlt);
             road::Key('L');
           })
      .until("the open chooser", [] { return TitleIs("Datei lesen"); })
      .act("the name typed", [] { road::Type("strasse.qov"); })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .check([&] { EXPECT_EQ(Document(), demo); });
  EXPECT_TRUE(walk.run());
}

// A copy of the demo whose first line record carries the kind byte of an
// attached text, read by its typed name: refused as a damaged document
// named in the message, not as a fault of the disk; the open document stays.
TEST_F(RoadTest, ADocumentWithADamagedLineIsRefusedByName) {
  std::string bytes = plat::testkit::ReadFileBytes(root_ + "ANGEBOTE/demo.qov");
  constexpr std::size_t kFirstLineKind = 2 * 82;  // after the header and the document header
  ASSERT_GT(bytes.size(), kFirstLineKind + 82);
  bytes[kFirstLineKind] = static_cast<char>(203);
  plat::testkit::WriteFileBytes(root_ + "ANGEBOTE/kaputt.qov", bytes);
  Start(root_ + "ANGEBOTE/demo.qov");
  const std::string demo = Document();
  std::string message;
  road::Walk walk;
  walk.act("Alt+D, L: Datei lesen",
           [] {
             road::Key('D', plat::kAlt);
             road::Key('L');
           })
      .until("the open chooser", [] { return TitleIs("Datei lesen"); })
      .act("the name typed", [] { road::Type("kaputt.qov"); })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("the message", [] { return road::ActiveWindowText().find("kaputt") != std::string::npos; })
      .check([&] { message = road::ActiveWindowText(); })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .check([&] { EXPECT_EQ(Document(), demo); });
  EXPECT_TRUE(walk.run());
  EXPECT_NE(message.find("Die Datei kaputt.qov ist besch\xC3\xA4"
                         "digt"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.find("Diskettenfehler"), std::string::npos) << message;
}

// A quote made by keys alone: the customer by F3, a service by F7 from the
// contents directory, an article by Shift+F7, the service costed with Tab
// and typed values, a question and a notice answered by keys.
TEST_F(RoadTest, QuoteWrittenAndCostedByKeys) {
  Start("");
  ASSERT_NE(LineWith("ANGEBOT"), 0) << Document();
  int serviceLine = 0, articleLine = 0;
  const auto toLine = [](int line) {
    for (int guard = 0; guard < 200 && documents::editor().CursorLine != line; ++guard)
      road::Key(documents::editor().CursorLine < line ? plat::VK_DOWN : plat::VK_UP);
    ASSERT_EQ(documents::editor().CursorLine, line);
  };
  road::Walk walk;
  walk.act("F3", [] { road::Key(plat::VK_F3); })
      .until("the address list", [] { return TitleIs("Liste Adressen"); })
      .act("Return takes the first address", [] { road::Key(plat::VK_RETURN); })
      .until("the customer in the document",
             [&] { return MainWindowActive() && LineWith("Bauer Haustechnik"); });

  // The service from the contents directory ("*" opens it): its groups
  // opened by Return, the service marked by Return, the lists left by Escape.
  walk.act("to the first position line", [&] { toLine(serviceLine = LineWith(" Pos   Menge") + 2); })
      .act("F7", [] { road::Key(plat::VK_F7); })
      .until("the number asked", [] { return TitleIs("Auswahl von Bausteinen"); })
      .act("*", [] { road::Type("*"); })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("the contents directory", [] { return TitleIs("Inhaltsverzeichnis der Leistungen/Artikel"); })
      .act("Return opens the first group", [] { road::Key(plat::VK_RETURN); })
      .until("its groups", [] { return TitleIs("Unterverzeichnis: Heizung"); })
      .act("Return opens its first group", [] { road::Key(plat::VK_RETURN); })
      .until("its entries", [] { return TitleIs("Unterverzeichnis: Wartung und Montage"); })
      .act("Return opens the services", [] { road::Key(plat::VK_RETURN); })
      .until("the services listed", [] { return ActiveScreen().find("L1001") != std::string::npos; })
      .act("Return marks the first", [] { road::Key(plat::VK_RETURN); })
      .until("Escape out of the directory, the number proposed",
             [] {
               if (TitleIs("Auswahl von Bausteinen")) return true;
               road::Key(plat::VK_ESCAPE);
               return false;
             })
      .check([] { EXPECT_EQ(FocusedFieldText(), "L1001"); })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .act("the quantity typed", [] {
        road::Type("2");
        road::Key(plat::VK_RETURN);
      });

  // The article by its number (Shift+F7), its quantity typed on its line.
  walk.act("to an empty line below",
           [&] {
             articleLine = documents::HighestUsedLine() + 3;
             toLine(articleLine);
           })
      .act("Shift+F7", [] { road::Key(plat::VK_F7, plat::kShift); })
      .until("the number asked", [] { return TitleIs("Auswahl von Bausteinen"); })
      .act("the number typed", [] { road::Type("A0000003"); })
      .check([] { EXPECT_EQ(FocusedFieldText(), "A0000003"); })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .act("the quantity typed", [] {
        road::Type("5");
        road::Key(plat::VK_RETURN);
      });
  walk.check([&] {
    EXPECT_NE(documents::LineText(serviceLine).find("Brenner einstellen"), std::string::npos) << Document();
    EXPECT_NE(documents::LineText(serviceLine).find("46.62"), std::string::npos) << Document();
    EXPECT_NE(documents::LineText(articleLine).find("Heizk\x94rper"), std::string::npos) << Document();
    EXPECT_NE(documents::LineText(articleLine).find("15.85"), std::string::npos) << Document();
  });

  // The service costed by hand: a value typed right after Tab replaces the
  // field's text, and the sums follow on screen.
  walk.act("to the service", [&] { toLine(serviceLine); })
      .act("Shift+F1", [] { road::Key(plat::VK_F1, plat::kShift); })
      .until("the individual costing", [] { return road::ActiveFormClass() == "TK_Individual"; })
      .check([] { EXPECT_EQ(FocusedFieldText(), "45.00"); })
      .act("90 minutes", [] { road::Type("90"); })
      .act("Tab, Tab",
           [] {
             road::Key(plat::VK_TAB);
             road::Key(plat::VK_TAB);
           })
      .check([] { EXPECT_EQ(FocusedFieldText(), "62.00") << "the labour share of 90 minutes"; })
      // Each key after the program has handled the last, as a typist's come.
      .act("Tab to the material's EK", [] { road::Key(plat::VK_TAB); })
      .act("10 typed", [] { road::Type("10"); })
      .act("Tab to its mark-up", [] { road::Key(plat::VK_TAB); })
      .act("50 typed", [] { road::Type("50"); })
      .act("Tab", [] { road::Key(plat::VK_TAB); })
      .check([] { EXPECT_EQ(FocusedFieldText(), "15.00") << "10.00 and 50 %"; })
      .act("Shift+Tab back to the mark-up", [] { road::Key(plat::VK_TAB, plat::kShift); })
      .act("100 typed", [] { road::Type("100"); })
      .act("Tab", [] { road::Key(plat::VK_TAB); })
      .check([] { EXPECT_EQ(FocusedFieldText(), "20.00") << "10.00 and 100 %"; })
      // A quick typist: Tab and the digits before the program has caught up.
      .act("Shift+Tab, Shift+Tab to the EK, 12 and Tab, 25 typed at once",
           [] {
             road::Key(plat::VK_TAB, plat::kShift);
             road::Key(plat::VK_TAB, plat::kShift);
             road::Type("12");
             road::Key(plat::VK_TAB);
             road::Type("25");
           })
      .act("Tab", [] { road::Key(plat::VK_TAB); })
      .check([] { EXPECT_EQ(FocusedFieldText(), "15.00") << "12.00 and 25 %"; })
      // The mark-up entered by a click: its text selected, replaced by what is typed.
      .act("a click into the mark-up",
           [] {
             auto* form = plat::Application::instance().activeForm();
             ASSERT_NE(form, nullptr);
             road::ClickControl(*dynamic_cast<plat::Control*>(form->findTag(104)));
           })
      .act("40 typed", [] { road::Type("40"); })
      .act("Tab", [] { road::Key(plat::VK_TAB); })
      .check([] { EXPECT_EQ(FocusedFieldText(), "16.80") << "12.00 and 40 %"; })
      .act("Ende ends the costing", [] { road::Click("Ende"); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .check([&] {
        EXPECT_NE(documents::LineText(serviceLine).find("78.80    157.60"), std::string::npos) << Document();
      });

  // The costing overview: the labour's VK doubled takes the positions along.
  walk.act("Alt+K, \xC3\x9C, B: the overview on screen",
           [] {
             road::Key('K', plat::kAlt);
             road::Type("\xC3\x9C");
             road::Key('B');
           })
      .until("the overview", [] { return road::ActiveFormClass() == "TK_UEBERSICHT"; })
      .check([] { EXPECT_EQ(FocusedFieldText(), "84.00") << "the labour's EK"; })
      .act("Tab, Tab to the labour's VK",
           [] {
             road::Key(plat::VK_TAB);
             road::Key(plat::VK_TAB);
           })
      .check([] { EXPECT_EQ(FocusedFieldText(), "124.00"); })
      .act("248 typed", [] { road::Type("248"); })
      .act("Tab", [] { road::Key(plat::VK_TAB); })
      .act("Alt+E ends it", [] { road::Key('E', plat::kAlt); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .check([&] {
        EXPECT_NE(documents::LineText(serviceLine).find("140.80    281.60"), std::string::npos) << Document();
        EXPECT_NE(documents::LineText(articleLine).find("15.85"), std::string::npos) << "the material stays";
      });
  EXPECT_TRUE(walk.run());
}

// The demo quote numbered as an invoice, looked at in the preview (its
// buttons clicked while the main window waits), printed into the PDF slot
// and booked; the questions and notices answered by keys.
TEST_F(RoadTest, InvoicePreviewedPrintedAndBooked) {
  Start(root_ + "ANGEBOTE/demo.qov");
  const std::string pdf = home_.path() + "qov-druck.pdf";
  road::Walk walk;
  walk.act("Alt+N, R: numbered as an invoice",
           [] {
             road::Key('N', plat::kAlt);
             road::Key('R');
           })
      .until("the numbering", [] { return TitleIs("Fortlaufend Nummerieren"); })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .check([&] { EXPECT_NE(LineWith("RECHNUNG                 Nr.: 5001"), 0) << Document(); });
  // The print dialog: the form chosen by a click, the preview by its key.
  const auto printDialog = [&](uint16_t outputKey) { PrintInvoiceOn(walk, "Mit Kopf", outputKey); };
  printDialog('V');
  walk.until("the preview", [] { return TitleIs("Druck-Vorschau"); })
      // Clicked as a user does, again when the first click came before the
      // preview had finished its pages.
      .until("Weiter clicked, the document active again",
             [&] {
               if (MainWindowActive()) return true;
               if (TitleIs("Druck-Vorschau")) {
                 EXPECT_TRUE(road::Click("Weiter"));
               }
               return false;
             })
      .check([&] { EXPECT_FALSE(plat::FileExists(pdf)) << "the preview prints nothing"; });
  printDialog('D');
  walk.until("the booking",
             [] {
               return TitleIs(
                   "\xC3\x9C"
                   "bernahme RA-Buch");
             })
      .act("Alt+J", [] { road::Key('J', plat::kAlt); })
      .until("the notice", [&] { return !MainWindowActive() && road::ActiveFormClass().empty(); })
      .check([] { EXPECT_EQ(road::ActiveTitle(), "Hinweis"); })
      .act("Space", [] { road::Key(plat::VK_SPACE); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .check([&] {
        const std::string printed = output::PdfText(pdf);
        for (const char* text : {"RECHNUNG", "Nr.: 5001", "Hans Meier", "Heizk\xC3\xB6rper Typ 22", "1884.30",
                                 "358.02", "2242.32"})
          EXPECT_NE(printed.find(text), std::string::npos) << text << " not in\n" << printed;
      });
  printDialog('D');
  walk.until("the booking",
             [] {
               return TitleIs(
                   "\xC3\x9C"
                   "bernahme RA-Buch");
             })
      .act("Alt+J", [] { road::Key('J', plat::kAlt); })
      .until("the question", [&] { return !MainWindowActive() && road::ActiveFormClass().empty(); })
      .check([] {
        EXPECT_NE(road::ActiveWindowText().find("Rechnungsnummer ist in RA-Buch schon vorhanden!"),
                  std::string::npos);
      })
      .act("Alt+J", [] { road::Key('J', plat::kAlt); })
      .until("the notice", [&] { return road::ActiveWindowText().find("ist erfolgt") != std::string::npos; })
      .act("Return", [] { road::Key(plat::VK_RETURN); })
      .until("back in the document", [&] { return MainWindowActive(); });
  // The book printed as a list into the PDF slot: the invoice in it once.
  walk.act("Alt+R, D: the book",
           [] {
             road::Key('R', plat::kAlt);
             road::Key('D');
           })
      .until("its output", [] { return TitleIs("RA-Buch ausgeben"); })
      .act("Alt+B, Alt+O",
           [] {
             road::Key('B', plat::kAlt);
             road::Key('O', plat::kAlt);
           })
      .until("the printer", [] { return TitleIs("Ausgabe auf ..."); })
      .act("Alt+D, Tab to the printers, P chooses the PDF slot",
           [] {
             road::Key('D', plat::kAlt);
             road::Key(plat::VK_TAB);
             road::Type("P");
           })
      .act("Alt+O", [] { road::Key('O', plat::kAlt); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .check([&] {
        const std::string book = output::PdfText(pdf);
        EXPECT_NE(book.find("Rechnungs-Ausgangsbuch"), std::string::npos) << book;
        const auto first = book.find(" 5001 ");
        ASSERT_NE(first, std::string::npos) << book;
        EXPECT_EQ(book.find(" 5001 ", first + 1), std::string::npos) << "booked twice, listed once\n" << book;
      });
  EXPECT_TRUE(walk.run());
}

}  // namespace
