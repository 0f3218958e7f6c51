// What a user meets at the ends of the road on qov offscreen on the demo
// installation: the symbol bar's pictures and the status line once the
// document is read; by a user's hands alone, keys and clicks: Down and
// Enter on the last lines of a full document, the costing overview whose
// totals agree with the document, the costing by material factors, the
// print dialog's device as painted and special function 50; and eurovak's
// conversion with its file list and log shown in the text browser.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/tests/qovdemotest.h"
#include "apps/tests/qovsession.h"
#include "apps/tests/scratchhome.h"
#include "apps/tests/screenframe.h"
#include "costing/costingstate.h"
#include "documents/docrecords.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "euroconv/convstate.h"
#include "euroconv/eurovakert.h"
#include "euroconv/printhooks.h"
#include "forms/entryform.h"
#include "forms/lineentry.h"
#include "forms/widentry.h"
#include "foundation/network.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/crt.h"
#include "output/crtview.h"
#include "output/printdialogs.h"
#include "output/symbolbar.h"
#include "output/textbrow.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/filedialog.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/road.h"
#include "platform/io/testsupport/tempdir.h"
#include "program/demoinstallation.h"
#include "program/qovmain.h"

namespace {

using foundation::ShortStr;
namespace road = plat::road;

class RoadEndTest : public apps::testing::QovDemoTest {
 protected:
  // qov with the demo quote, the document screen focused.
  documents::TFQov& Start() { return QovDemoTest::Start(root_ + "ANGEBOTE/demo.qov"); }
  static const documents::EditorState& Cursor() { return documents::editor(); }
  // The button of the symbol bar with that hint.
  static plat::SpeedButton& Button(const std::string& hint) {
    for (const auto& b : output::SymbolBar()->buttons)
      if (b && b->hint() == hint) return *b;
    throw std::runtime_error("no button " + hint);
  }
  // The line's total in cents, the editor's current line left as it was.
  static long Total(int line) {
    const ShortStr current = documents::lineStore().CurrentLine;
    const long cents = std::lround(static_cast<double>(documents::GetLineTotal(line)) * 100);
    documents::lineStore().CurrentLine = current;
    return cents;
  }
};

// The demo's symbol bar: a picture of its own and a hint for each button.
TEST_F(RoadEndTest, TheSymbolBarShowsPicturesWithHints) {
  Start();
  ASSERT_NE(output::SymbolBar(), nullptr);
  std::vector<std::string> hints;
  std::vector<std::string> pictures;
  for (const auto& b : output::SymbolBar()->buttons) {
    ASSERT_TRUE(b);
    hints.push_back(b->hint());
    ASSERT_NE(b->entry, nullptr);
    const plat::Image& glyph = b->entry->bitmap;
    ASSERT_EQ(glyph.width(), 16) << b->hint();
    std::set<uint32_t> colours;
    for (int y = 0; y < glyph.height(); ++y)
      for (int x = 0; x < glyph.width(); ++x) colours.insert(glyph.pixel(x, y).value);
    EXPECT_GE(colours.size(), 3u) << b->hint() << ": a picture, not a coloured square";
    pictures.push_back(plat::WriteBmpMemory(glyph));
  }
  for (const char* hint : {"Datei lesen", "Datei speichern", "Angebot drucken",
                           "Kalkulations\xFC"
                           "bersicht",
                           "Kunde aus der Adressenliste", "Artikel als Position"})
    EXPECT_NE(std::find(hints.begin(), hints.end(), hint), hints.end()) << hint;
  EXPECT_EQ(std::set<std::string>(pictures.begin(), pictures.end()).size(), pictures.size())
      << "no two alike";
}

// The document read at the start: the status line shows the cursor's line,
// not the reading that is over.
TEST_F(RoadEndTest, TheStatusLineShowsTheLineOnceTheDocumentIsRead) {
  documents::TFQov& w = Start();
  EXPECT_EQ(w.Panel1->text().substr(0, 6), "Zeile:") << w.Panel1->text();
}

// The same with a user's hands alone: no hook answers a window, keys go
// where the window system sends them, and the screen is read as painted.
class RoadEndWalkTest : public RoadEndTest {
 protected:
  void SetUp() override {
    RoadEndTest::SetUp();
    if (HasFatalFailure()) return;
    plat::setModalHook(nullptr);
    plat::setMessageBoxHook(nullptr);
    plat::setPopupHook(nullptr);
    plat::setFileDialogHook(nullptr);
  }
  // qov on the demo quote, its window brought up as the window manager does.
  documents::TFQov& Start() {
    window_ = std::make_unique<documents::TFQov>(nullptr, root_ + "ANGEBOTE/demo.qov");
    plat::Application::instance().setMainForm(window_.get());
    window_->show();
    road::ActivateWindowOf(*window_);
    plat::ProcessMessages();
    return *window_;
  }
  bool MainWindowActive() const { return road::ActiveFormClass() == window_->className(); }
  // The text the focused entry field shows.
  static std::string FocusedFieldText() {
    auto* field = dynamic_cast<forms::TWidBaseEntryField*>(plat::Application::instance().focusedControl());
    if (!field) return "(no entry field has the focus)";
    return foundation::TrimBlanks(field->Text());
  }
  // Whether the field paints `text`: its picture is that of a field alike in
  // all but its text showing `text`.
  static bool Paints(forms::TWidPictureField& field, const std::string& text) {
    forms::TEingabe sheet(nullptr);
    forms::TWidPictureField* alike = sheet.FieldByTag(100);
    if (!alike) return false;
    sheet.setClientSize(field.width() + 16, field.height() + 16);
    alike->setFont(field.font());
    alike->SetDataType(field.DataType());
    alike->SetPictureMask(field.PictureMask());
    alike->SetMaxLength(field.MaxLength());
    alike->Model().ReadOnly = field.Model().ReadOnly;
    alike->setEnabled(field.enabled());
    alike->setBounds({8, 8, 8 + field.width(), 8 + field.height()});
    alike->SetFieldText(text);
    // Painted without showing: the dialog stays the active window.
    const plat::Image expected = alike->grab();
    return plat::WriteBmpMemory(field.grab()) == plat::WriteBmpMemory(expected);
  }
};

// The costing overview opened from the symbol bar and ended by its key: it
// shows the document's sale as the positions price it, and the cursor is
// where it was after.
TEST_F(RoadEndWalkTest, TheCostingOverviewAgreesWithTheDocumentAndKeepsTheCursor) {
  Start();
  long positions = 0;
  int firstPosition = 0;
  for (int line = 1; line <= documents::HighestUsedLine(); ++line) {
    if (!documents::IsNormalPositionType(documents::LineTypeOf(line))) continue;
    positions += Total(line);
    if (firstPosition == 0) firstPosition = line;
  }
  ASSERT_NE(firstPosition, 0);
  int line = 0, row = 0, column = 0;
  long shownSale = -1;
  road::Walk walk;
  walk.act("to the first position, three to the right",
           [&] {
             for (int guard = 0; guard < 200 && Cursor().CursorLine != firstPosition; ++guard)
               road::Key(Cursor().CursorLine < firstPosition ? plat::VK_DOWN : plat::VK_UP);
             for (int k = 0; k < 3; ++k) road::Key(plat::VK_RIGHT);
             line = Cursor().CursorLine, row = Cursor().CursorRow, column = Cursor().CursorColumn;
           })
      .act(
          "the symbol \"Kalkulations\xC3\xBC"
          "bersicht\" clicked",
          [] {
            road::ClickControl(
                Button("Kalkulations\xFC"
                       "bersicht"));
          })
      .until("the overview", [] { return road::ActiveFormClass() == "TK_UEBERSICHT"; })
      .check([&] {
        auto* form = plat::Application::instance().activeForm();
        ASSERT_NE(form, nullptr);
        auto* sale = dynamic_cast<forms::TWidBaseEntryField*>(form->findTag(114));
        ASSERT_NE(sale, nullptr);
        shownSale = std::lround(static_cast<double>(sale->GetFieldAsExtended()) * 100);
      })
      .act("Alt+E ends it", [] { road::Key('E', plat::kAlt); })
      .until("back in the document", [&] { return MainWindowActive(); });
  EXPECT_TRUE(walk.run());
  EXPECT_EQ(shownSale, positions) << "the overview's sale is the positions' total";
  EXPECT_EQ(Cursor().CursorLine, line);
  EXPECT_EQ(Cursor().CursorRow, row);
  EXPECT_EQ(Cursor().CursorColumn, column);
}

// Kalkulation -> Material-Faktoren on the first service, through the menu:
// a labour share typed in the dialog reprices the position, and the
// document's sum line follows at once.
TEST_F(RoadEndWalkTest, TheSumsFollowTheCostingByMaterialFactors) {
  Start();
  int service = 0, sum = 0;
  for (int line = 1; line <= documents::HighestUsedLine(); ++line) {
    const int type = documents::LineTypeOf(line);
    if (type == documents::kSumLine && sum == 0) sum = line;
    if (service == 0 && documents::IsNormalPositionType(type) &&
        documents::lineStore().positions[documents::PositionIndexOfLine(line)].kind ==
            documents::kServicePosition)
      service = line;
  }
  ASSERT_TRUE(service && sum);
  long before = 0;
  road::Walk walk;
  walk.act("to the first service",
           [&] {
             for (int guard = 0; guard < 200 && Cursor().CursorLine != service; ++guard)
               road::Key(Cursor().CursorLine < service ? plat::VK_DOWN : plat::VK_UP);
             ASSERT_EQ(Cursor().CursorLine, service);
             before = Total(service);
           })
      .act("Alt+K, F: Material-Faktoren",
           [] {
             road::Key('K', plat::kAlt);
             road::Key('F');
           })
      .until("the dialog", [] { return road::ActiveFormClass() == "TK_Matfaktor"; })
      .act("Tab, Tab to the labour share",
           [] {
             road::Key(plat::VK_TAB);
             road::Key(plat::VK_TAB);
           })
      .check([] {
        auto* form = plat::Application::instance().activeForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(plat::Application::instance().focusedControl(), form->findTag(102)) << "the labour share";
      })
      .act("100 typed, Tab",
           [] {
             road::Type("100");
             road::Key(plat::VK_TAB);
           })
      .act("Ende", [] { EXPECT_TRUE(road::Click("Ende")); })
      .until("back in the document", [&] { return MainWindowActive(); })
      .check([&] {
        ASSERT_NE(Total(service), before) << "the position was repriced";
        long positions = 0;
        for (int line = 1; line < sum; ++line)
          if (documents::IsNormalPositionType(documents::LineTypeOf(line))) positions += Total(line);
        EXPECT_EQ(Total(sum), positions) << "the sum line shows the new total";
      });
  EXPECT_TRUE(walk.run());
}

// Printing with the form "Mit Kopf" chosen by the arrow keys: the device
// field shows its printer, the demo's PDF slot.
TEST_F(RoadEndWalkTest, ThePrintDialogShowsThePrinterOfTheFormChosen) {
  Start();
  road::Walk walk;
  walk.act("the symbol \"Angebot drucken\" clicked", [] { road::ClickControl(Button("Angebot drucken")); })
      .until("the print dialog", [] { return road::ActiveTitle() == "Ausgabe auf ..."; })
      .act("the first form clicked, Down to \"Mit Kopf\"",
           [] {
             EXPECT_TRUE(road::ClickListEntry("Ohne Kopf"));
             road::Key(plat::VK_DOWN);
           })
      .check([] {
        auto& form = dynamic_cast<output::TDWAHL&>(*plat::Application::instance().activeForm());
        ASSERT_NE(form.FieldByTag(102), nullptr);
        EXPECT_TRUE(Paints(*form.FieldByTag(102), "PDF-Datei")) << "the device shown";
        EXPECT_FALSE(Paints(*form.FieldByTag(102), "Drucker")) << "the reading tells texts apart";
      })
      .act("Abbruch", [] { EXPECT_TRUE(road::Click("Abbruch")); })
      .until("back in the document", [&] { return MainWindowActive(); });
  EXPECT_TRUE(walk.run());
}

// Special function 50 by Ctrl+E and its number typed: the selection is
// asked for and answered by keys, and DRUCK.QOV holds the selected
// positions only.
TEST_F(RoadEndWalkTest, SpecialFunctionFiftyAsksForTheSelection) {
  Start();
  std::string first;
  int positions = 0;
  for (int line = 1; line <= documents::HighestUsedLine(); ++line) {
    if (!documents::IsNormalPositionType(documents::LineTypeOf(line))) continue;
    ++positions;
    const auto& record = documents::lineStore().positions[documents::PositionIndexOfLine(line)];
    if (first.empty()) first = foundation::TrimBlanks(record.number.str());
  }
  ASSERT_GT(positions, 1);
  road::Walk walk;
  walk.act("Ctrl+E", [] { road::Key('E', plat::kCtrl); })
      .until("the special functions", [] { return road::ActiveFormClass() == "TFSonderfunktion"; })
      .act("50, Return",
           [] {
             road::Type("50");
             road::Key(plat::VK_RETURN);
           })
      .until("the selection asked", [] { return road::ActiveFormClass() == "TEingabe"; })
      .act("the first position's number, Return",
           [&] {
             road::Type(first);
             road::Key(plat::VK_RETURN);
           })
      .until("the question",
             [] { return road::ActiveWindowText().find("Auswahl umkehren") != std::string::npos; })
      .act("n: not inverted", [] { road::Type("n"); })
      .until("back in the document", [&] { return MainWindowActive(); });
  ASSERT_TRUE(walk.run());
  const std::string bytes = plat::testkit::ReadFileBytes(plat::ResolvePath(root_ + "ANGEBOTE/DRUCK.QOV"));
  ASSERT_GE(bytes.size(), sizeof(documents::DocumentFileRecord));
  documents::DocumentFileRecord head;
  std::memcpy(&head, bytes.data(), sizeof head);
  EXPECT_EQ(+documents::As<documents::DocumentFileHeader>(head).positionCount, 1u)
      << "only the position selected";
}

// Down and Enter on the last lines of a full document, its last lines typed
// in: each key returns, the cursor goes down to the last line and stays
// there, and the screen shows the line the cursor stands on.
TEST_F(RoadEndWalkTest, DownAndEnterAtTheEndOfAFullDocumentStopAtTheLastLine) {
  Start();
  const int capacity = documents::lineStore().LineCapacity;
  constexpr int kTyped = 45;
  const output::TCrt& screen = *documents::documentScreen();
  auto shownUnderCursor = [&] { return screen.Line(Cursor().CursorRow).text.substr(0, 12); };
  road::Walk walk;
  // Walks the cursor by Down and Up to the line.
  const auto toLine = [&](std::string what, std::function<int()> line) {
    walk.act(std::move(what), [&, line] {
      for (int guard = 0; guard < 400 && Cursor().CursorLine != line(); ++guard)
        road::Key(Cursor().CursorLine < line() ? plat::VK_DOWN : plat::VK_UP);
      ASSERT_EQ(Cursor().CursorLine, line());
    });
  };
  walk.act("End: the end of the text, PgDn while it moves short of the lines to type", [&] {
    road::Key(plat::VK_END);
    for (int paged = 0; Cursor().CursorLine < capacity - kTyped && Cursor().CursorLine != paged;) {
      paged = Cursor().CursorLine;
      road::Key(plat::VK_NEXT);
    }
  });
  toLine("to the first line to type", [&] { return capacity - kTyped; });
  // Each line typed, then Down and Left back under its start; the last one
  // Up and Down again, so that it is stored as left.
  for (int line = capacity - kTyped; line <= capacity; ++line) {
    const std::string text = "Zeile " + std::to_string(line);
    walk.act(text + " typed, Down", [&, text, line] {
      ASSERT_EQ(Cursor().CursorLine, line);
      road::Type(text);
      if (line == capacity) road::Key(plat::VK_UP);
      road::Key(plat::VK_DOWN);
      if (line == capacity) return;
      for (std::size_t k = 0; k < text.size(); ++k) road::Key(plat::VK_LEFT);
    });
  }
  walk.check([&] {
    ASSERT_EQ(Cursor().CursorLine, capacity);
    // Every line down to the last holds its text: the document is full.
    for (int line = capacity - kTyped; line <= capacity; ++line)
      ASSERT_NE(documents::LineText(line).find("Zeile " + std::to_string(line)), std::string::npos) << line;
  });
  walk.act("PgUp three times", [] {
    for (int k = 0; k < 3; ++k) road::Key(plat::VK_PRIOR);
  });
  walk.act("Down line by line to the last", [&] {
    for (int step = 0; step < 400 && Cursor().CursorLine < capacity; ++step) {
      const int before = Cursor().CursorLine;
      road::Key(plat::VK_DOWN);
      ASSERT_EQ(Cursor().CursorLine, before + 1) << "Down from line " << before;
      EXPECT_EQ(shownUnderCursor(), documents::LineText(Cursor().CursorLine).substr(0, 12));
    }
  });
  walk.act("Down on the last line", [] { road::Key(plat::VK_DOWN); }).check([&] {
    EXPECT_EQ(Cursor().CursorLine, capacity) << "Down on the last line stays";
  });
  for (const int start : {capacity - 2, capacity - 1, capacity}) {
    // Up by pages, then down line by line to the start: the cursor stands in
    // the screen's last row, where Enter scrolls.
    walk.act("PgUp twice", [] {
      road::Key(plat::VK_PRIOR);
      road::Key(plat::VK_PRIOR);
    });
    toLine("Down to line " + std::to_string(start), [start] { return start; });
    walk.check([&] { ASSERT_EQ(Cursor().CursorRow, Cursor().ScreenRows); })
        .act("Enter", [] { road::Key(plat::VK_RETURN); })
        .check([&, start] {
          EXPECT_GE(Cursor().CursorLine, start) << "Enter from line " << start;
          EXPECT_EQ(shownUnderCursor(), documents::LineText(Cursor().CursorLine).substr(0, 12));
        });
  }
  EXPECT_TRUE(walk.run());
}

class EurovakLogTest : public ::testing::Test, protected apps::testing::ScratchHome {
 protected:
  void SetUp() override {
    foundation::ResetConfig();
    euroconv::ResetConversionState();
    euroconv::printHooks() = euroconv::PrintHooks{};
  }
  void TearDown() override {
    if (foundation::networkState().networkMode) foundation::StopNetwork();
    euroconv::ResetConversionState();
    euroconv::printHooks() = euroconv::PrintHooks{};
    plat::Application::instance().setMainForm(nullptr);
    foundation::ResetConfig();
    cwd_.reset();
  }
};

// The conversion of the DM demo by keys alone, every question answered
// "Ja", the file list and the log left on "Bildschirm", the destination the
// dialog offers: each opens in the text browser, which pages at once. On a
// 1280 x 1024 screen under a window manager with a title bar, the main
// window and the browser (as wide as the screen for the file list's long
// lines) open with their frames on the screen.
TEST_F(EurovakLogTest, TheLogPrintedToTheScreenIsShownInTheTextBrowser) {
  plat::setModalHook(nullptr);
  plat::setMessageBoxHook(nullptr);
  plat::setPopupHook(nullptr);
  plat::setFileDialogHook(nullptr);
  ASSERT_EQ(plat::testkit::WaitChild(plat::testkit::SpawnChild("qovdemo-dm", {root_})), 0);
  cwd_ = std::make_unique<plat::testkit::ScopedCurrentDirectory>(root_);
  euroconv::ConnectPrintEngine();
  apps::testing::ScreenWithFrames screen;
  euroconv::TFEurovakert window(nullptr);
  plat::Application::instance().setMainForm(&window);
  window.show();
  road::ActivateWindowOf(window);
  plat::ProcessMessages();
  window.onActivate();
  EXPECT_EQ(screen.FrameOffScreen(window), "");
  int widest = 0;
  const auto asked = [](const std::string& question) {
    return road::ActiveFormClass().empty() && road::ActiveWindowText().find(question) != std::string::npos;
  };
  const auto browser = []() -> output::TBrowserViewer& {
    auto* form = dynamic_cast<output::TTEXTBROW*>(plat::Application::instance().activeForm());
    if (!form) throw std::runtime_error("no text browser active");
    return *form->Viewer;
  };
  std::vector<std::vector<std::string>> shown;
  road::Walk walk;
  const auto yes = [&](const std::string& question) {
    walk.until(question, [&, question] { return asked(question); }).act("Alt+J", [] {
      road::Key('J', plat::kAlt);
    });
  };
  const auto toTheScreen = [&](const std::string& what) {
    walk.until("the output of " + what, [] { return road::ActiveFormClass() == "TDWAHLLIS"; })
        .act("Return: on the screen", [] { road::Key(plat::VK_RETURN); });
  };
  // The list on the screen: read, paged at once, left by Escape.
  const auto inTheBrowser = [&](const std::string& what) {
    walk.until(what + " in the text browser", [] { return road::ActiveFormClass() == "TTEXTBROW"; })
        .check([&] {
          plat::Form& form = *plat::Application::instance().activeForm();
          EXPECT_EQ(screen.FrameOffScreen(form), "") << what;
          widest = std::max(widest, form.width());
          auto& lines = shown.emplace_back();
          for (int32_t line = 0; line < browser().LineCount(); ++line)
            lines.emplace_back(browser().LineText(line));
        })
        .act("PgDn", [] { road::Key(plat::VK_NEXT); })
        .check([&, what] { EXPECT_GT(browser().TopLine(), 0) << what << ": the first key pages"; })
        .act("Escape", [] { road::Key(plat::VK_ESCAPE); });
  };
  walk.act("Alt+U: Umstellung auf Euro", [] { road::Key('U', plat::kAlt); });
  yes("Wollen Sie wirklich auf EURO umstellen?");
  yes("Weiter mit der Umstellung?");
  yes("Datensicherungen");
  yes("Wechselkurs");
  yes("Liste der umzustellenden Dateien");
  toTheScreen("the file list");
  inTheBrowser("the file list");
  yes("wird jetzt auf EURO umgestellt, weiter?");
  toTheScreen("the log");
  walk.until("the end of the conversion", [&] { return asked("Trelmoskar auf EURO umgestellt!"); })
      .act("Return", [] { road::Key(plat::VK_RETURN); });
  inTheBrowser("the log");
  walk.until("back in the main window", [] { return road::ActiveFormClass() == "TFEurovakert"; });
  EXPECT_TRUE(walk.run(10000));
  plat::Application::instance().setMainForm(nullptr);
  ASSERT_EQ(shown.size(), 2u) << "the file list and the log were shown";
  EXPECT_EQ(widest, 1280 - screen.kFrame.left - screen.kFrame.right) << "a browser as wide as the screen";
  const auto& log = shown[1];
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "Umstellungsprotokoll DM --> EURO");
  EXPECT_NE(std::find(log.begin(), log.end(), "TRELMOSKAR wurde auf EURO umgestellt!"), log.end());
}

// eurovak's first question, under a window manager on a 1280 x 1024
// screen: the box opens centred over eurovak's window, not at the
// screen's edge; "Nein" leaves the installation as it was.
TEST_F(EurovakLogTest, TheConfirmationBoxOpensOverItsWindow) {
  plat::setModalHook(nullptr);
  plat::setMessageBoxHook(nullptr);
  plat::setPopupHook(nullptr);
  plat::setFileDialogHook(nullptr);
  ASSERT_EQ(plat::testkit::WaitChild(plat::testkit::SpawnChild("qovdemo-dm", {root_})), 0);
  cwd_ = std::make_unique<plat::testkit::ScopedCurrentDirectory>(root_);
  apps::testing::ScreenWithFrames screen;
  euroconv::TFEurovakert window(nullptr);
  plat::Application::instance().setMainForm(&window);
  window.show();
  road::ActivateWindowOf(window);
  plat::ProcessMessages();
  window.onActivate();
  plat::Rect box;
  const std::string question = "Wollen Sie wirklich auf EURO umstellen?";
  road::Walk walk;
  walk.act("Alt+U: Umstellung auf Euro", [] { road::Key('U', plat::kAlt); })
      .until("the question",
             [&] {
               return road::ActiveFormClass().empty() &&
                      road::ActiveWindowText().find(question) != std::string::npos;
             })
      .check([&] { box = road::ActiveWindowBounds(); })
      .act("Alt+N", [] { road::Key('N', plat::kAlt); })
      .until("back in the main window", [] { return road::ActiveFormClass() == "TFEurovakert"; });
  EXPECT_TRUE(walk.run(10000));
  plat::Application::instance().setMainForm(nullptr);
  ASSERT_FALSE(box.empty());
  const plat::Rect w = window.bounds();
  EXPECT_LE(std::abs((box.left + box.right) - (w.left + w.right)), 2)
      << "box from " << box.left << " to " << box.right << ", window from " << w.left << " to " << w.right;
  EXPECT_LE(std::abs((box.top + box.bottom) - (w.top + w.bottom)), 2)
      << "box from " << box.top << " to " << box.bottom << ", window from " << w.top << " to " << w.bottom;
}

}  // namespace
