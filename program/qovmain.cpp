/*
 * Runs the program's main window. The constructor creates the controls and menus, plugs lambdas
 * that reach the window into the shared service and hook objects, and ends in FormCreate, which
 * fits the window to the screen. The first activation starts the program and reads the named
 * document or an offered rescue copy; later ones only set the focus. Keys, clicks and scrolling
 * then pass to the key handler, the dispatcher or the cursor moves. FirstActivationDone separates
 * start and close from the working time, resizing_ keeps the window's own size changes from
 * re-entering FormResize, and sessionEndAgreed_ spares a second end dialog.
 */
#include "program/qovmain.h"

#include <algorithm>
#include <utility>

#include "documents/cursormoves.h"
#include "documents/dispatcher.h"
#include "documents/docfile.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/enddialog.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "documents/markedrange.h"
#include "documents/maskfields.h"
#include "documents/qovmenu.h"
#include "documents/rescuecopy.h"
#include "documents/startup.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/sysinfo.h"
#include "output/crtview.h"
#include "output/grafik.h"
#include "output/symbolbar.h"
#include "platform/application.h"
#include "platform/filedialog.h"
#include "platform/fontdialog.h"
#include "platform/io/application_hooks.h"
#include "platform/io/codepage.h"
#include "platform/windowframe.h"

namespace documents {
namespace {

constexpr int kStatusHeight = 20;
constexpr int kSymbolBarHeight = 29;
constexpr int kScrollBarWidth = 16;
// Opens the context popup once the mouse event that asked for it is over
// (the screen counts as busy while its mouse events run).
constexpr uint32_t kMsgContextPopup = plat::WM_USER + 1;

TFQov*& mainWindowStorage() {
  static TFQov* window = nullptr;
  return window;
}

plat::AnsiString Ansi(const char* utf8) {
  return plat::Utf8ToCp1252(utf8);
}

// The directory of a path, upper-cased, with a trailing '/'.
ShortStr UpperDirectory(const ShortStr& path) {
  // "docs/a.qov" gives "DOCS/"; a bare file name has no slash and gives the empty string.
  const size_t slash = path.find_last_of('/');
  return foundation::UpperStr(slash == ShortStr::npos ? ShortStr() : path.substr(0, slash + 1));
}

void PlugDocumentServices(TFQov& window) {
  auto& s = services();
  s.setCaption = [&window](const ShortStr& caption) {
    const plat::AnsiString text = foundation::ConvertOemToAnsi(caption);
    window.setCaption(text);
    plat::Application::instance().setTitle(text);
  };
  s.fileDialog = [](bool saving, const ShortStr& directory, const ShortStr& title) {
    plat::FileDialogRequest request;
    request.mode = saving ? plat::FileDialogMode::Save : plat::FileDialogMode::Open;
    request.title = plat::Cp437ToUtf8(title);
    request.directory = directory;
    request.filter = "Angebote und Rechnungen (*.qov)|*.qov|Alle Dateien|*";
    request.defaultSuffix = "qov";
    const plat::FileDialogResult chosen = plat::showFileDialog(request);
    // A choice carries code 0 and the path; a cancelled dialog returns a default-constructed
    // FileChoice.
    return chosen ? FileChoice{0, *chosen} : FileChoice{};
  };
}

}  // namespace

TFQov* MainWindow() {
  return mainWindowStorage();
}

TFQov::TFQov(plat::Component* owner, std::string documentArgument)
    : plat::Form(owner), documentArgument_(std::move(documentArgument)) {
  mainWindowStorage() = this;
  setClassName("TFQov");
  setName("FQov");
  setCaption(kMainWindowCaption);
  Panel2 = new plat::Panel(this);
  Panel2->setParent(this);
  Panel2->setHeight(kSymbolBarHeight);
  Crt1 = new output::CrtView(this, Crt);
  Crt1->setParent(this);
  ScrollBar1 = new plat::ScrollBarControl(this, true);
  ScrollBar1->setParent(this);
  ScrollBar1->OnScroll = [this](plat::ScrollCode code, int& position) { ScrollBar1Scroll(code, position); };
  Panel1 = new plat::Panel(this);
  Panel1->setParent(this);
  Panel1->setHeight(kStatusHeight);
  Panel1->setFont(plat::Font("MS Sans Serif", -11));
  BuildMenus();

  Crt.OnTaste = [this](output::TCrt& crt) {
    // Work after an agreed logout that did not happen asks again at the end.
    sessionEndAgreed_ = false;
    const output::CrtKeyCode key = crt.ReadKey();
    // The key is handled before the popup is posted, because FormContextPopup chooses its menu by
    // the mark and the cursor line as they stand after this key.
    HandleDocumentKey(key);
    if (key == output::kCrtRightMouseDown) {
      const plat::Point at = Crt1->clientToScreen(plat::Point{0, 0});
      plat::Message m;
      m.id = kMsgContextPopup;
      // The message carries screen coordinates: with cells 8 pixels wide, mouse column 10 lies 80
      // pixels right of the view's origin.
      m.w = at.x + crt.MouseColumn * crt.CharWidth();
      m.l = at.y + crt.MouseLine * crt.CharHeight();
      plat::Application::instance().postMessage(*this, m);
    }
  };
  // This call and the next hand out addresses inside the window's own Crt. FormDestroy sets both
  // back to nullptr, so that nobody keeps a pointer to a destroyed screen.
  SetCommandBusyFlag(&Crt.EventRunning);
  SetDocumentScreen(&Crt);
  documents::InstallDocumentScreenServices(Crt, output::GraphicTable());
  PlugDocumentServices(*this);
  startupHooks().clearScreen = [this] { Crt.ClearScreen(); };
  startupHooks().showCostingGroupsItem = [this](bool on) {
    if (plat::MenuItem* item = Item("KalkWarengruppen")) item->setVisible(on);
  };
  startupHooks().showLabourValuesItem = [this](bool on) {
    if (plat::MenuItem* item = Item("DruckenArbeitsWerte")) item->setVisible(on);
  };
  startupHooks().refreshStatus = [] {
    ShowLineStatus();
    ShowDocumentCursor(true);
  };
  startupHooks().endProcess = [this] { CloseConfirmed(); };
  editorHooks().scrollBarPosition = [this] { return ScrollBar1->position(); };
  editorHooks().setScrollBarPosition = [this](int position) { ScrollBar1->setPosition(position); };
  plat::setCommitDataHandler([this] { return MayEndProgramForSession(); });
  // Comes last because it measures and places the panels, the view and the scroll bar, and the
  // menu bar built by BuildMenus takes part in the height.
  FormCreate();
}

TFQov::~TFQov() {
  FormDestroy();
  // Cleared only while it still names this window, so that a window created later keeps its entry.
  if (mainWindowStorage() == this) mainWindowStorage() = nullptr;
}

// Answers the desktop's question at logout. Before the first activation there is nothing to ask
// about, and an earlier agreement still counts; a running command refuses the logout without
// showing the dialog. The agreement is kept for FormCloseQuery, which then closes without asking
// again, until the next key on the screen withdraws it.
bool TFQov::MayEndProgramForSession() {
  if (!FirstActivationDone || sessionEndAgreed_) return true;
  if (CommandBusy() || !MayEndProgram()) return false;
  // The document is released when the window really closes: another
  // program may still cancel the logout, and then work goes on.
  sessionEndAgreed_ = true;
  return true;
}

// Only BuildMenus' main-menu loop fills items_; the entries of the popups and of the system menu
// are not entered there.
plat::MenuItem* TFQov::Item(const std::string& name) const {
  const auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

// Works in two steps: the flat menu table is first cut into groups, one per top-level menu, so
// that the alternative layout can move whole menus; then the groups become menu items. The popups
// and the system menu follow.
void TFQov::BuildMenus() {
  MainMenu1 = new plat::MainMenu(this);
  const bool alternative = foundation::config().userOptions[foundation::useroption::kAlternativeLayout];
  // The alternative layout moves "Zeile" to position 9 and "Ende" to the end.
  std::vector<std::vector<const MainMenuEntry*>> heads;
  for (const auto& e : MainMenuTable()) {
    // A level 0 entry opens a new group and the deeper ones join the latest group, so the table
    // has to start with a level 0 entry.
    if (e.level == 0) heads.emplace_back();
    heads.back().push_back(&e);
  }
  if (alternative) {
    auto byName = [&](const char* name) {
      return std::find_if(heads.begin(), heads.end(),
                          [&](const auto& h) { return std::string(h[0]->name) == name; });
    };
    // Copied before the erase, which would destroy the group. The search result is used directly,
    // so the table must contain both "Zeilenmenu" and "Ende" as top-level names.
    auto rows = *byName("Zeilenmenu");
    heads.erase(byName("Zeilenmenu"));
    // Index 8 is the ninth place. With 12 menus, 11 remain after the erase and the group goes in
    // before the ninth of them; with fewer than 8 remaining it goes to the end.
    heads.insert(heads.begin() + std::min<size_t>(8, heads.size()), rows);
    auto end = *byName("Ende");
    heads.erase(byName("Ende"));
    heads.push_back(end);
  }
  // Holds the latest possible parent for each level. An entry is added under parents[level] and
  // then becomes parents[level + 1], so a level 2 entry lands under the level 1 entry read last
  // before it.
  plat::MenuItem* parents[3] = {&MainMenu1->items(), nullptr, nullptr};
  for (const auto& head : heads) {
    for (const MainMenuEntry* e : head) {
      plat::AnsiString caption = Ansi(e->caption);
      if (*e->shortcut) caption += std::string("\t") + e->shortcut;
      plat::MenuItem* item = parents[e->level]->add(caption, e->number);
      item->setName(e->name);
      item->setVisible(!e->hidden);
      if (e->number) item->OnClick = [](plat::MenuItem& i) { ExecuteCommand(i.command()); };
      items_[e->name] = item;
      if (e->level < 2) parents[e->level + 1] = item;
    }
  }
  if (alternative) {
    Item("Bearbeiten")->setVisible(true);
    Item("Adresse")->setCaption("&Adresse");
    Item("Alternative")->setVisible(false);
  }
  MainMenu1->OnMenuChar = [this](plat::MenuItem& menu, char ch) { return MenuCharItem(menu, ch); };
  setMenu(MainMenu1);

  PopupMenu1 = new plat::PopupMenu(this);
  // Matched to FormPopupTable by index: the two must keep the same order, and the table may have
  // no more rows than there are actions here.
  const std::vector<std::function<void()>> fontActions = {
      [this] { ApplyFontToMarkedRange(Crt.Fonts[0]); }, [this] { ApplyFontToMarkedRange(Crt.Fonts[1]); },
      [this] { ApplyFontToMarkedRange(Crt.Fonts[2]); },
      [this] {
        if (markState().count == 0) return;
        if (const auto font = plat::chooseFont(Crt.Fonts[0])) ApplyFontToMarkedRange(*font);
      }};
  for (size_t i = 0; i < FormPopupTable().size(); ++i) {
    const auto& e = FormPopupTable()[i];
    plat::MenuItem* item = PopupMenu1->items().add(Ansi(e.caption));
    item->setName(e.name);
    const auto action = fontActions[i];
    // Through the dispatcher's busy test and write-back, then the own handler.
    item->OnClick = [action](plat::MenuItem&) {
      if (CommandBusy()) return;
      if (!ExecuteCommand(0)) action();
    };
  }
  PopupMenu2 = new plat::PopupMenu(this);
  for (const auto& e : PositionPopupTable()) {
    plat::MenuItem* item = PopupMenu2->items().add(Ansi(e.caption), e.number);
    item->setName(e.name);
    if (e.number) {
      item->OnClick = [](plat::MenuItem& i) { ExecuteCommand(i.command()); };
    } else {
      // An entry without a number depends on the position: the record of the cursor's line is read
      // afresh, and its kind leads to command 192 for an article or 191 for any other kind.
      item->OnClick = [](plat::MenuItem&) {
        ReadPositionRecord(PositionIndexOfLine(editor().CursorLine));
        ExecuteCommand(lineStore().CurrentPositionRecord.kind == kArticlePosition ? 192 : 191);
      };
    }
  }
  SystemMenu = new plat::PopupMenu(this);
  foundation::AddInfoToSystemMenu(*SystemMenu);
  SystemMenu->items().add("-", foundation::kSystemMenuSeparator);
  SystemMenu->items().add("Maskenfelder drucken", kMaskFieldsCommand);
  // Runs after the last item is added, so that those from AddInfoToSystemMenu get the handler too.
  // SystemCommand ignores numbers it does not know.
  for (plat::MenuItem* item : SystemMenu->items().items())
    item->OnClick = [this](plat::MenuItem& i) { SystemCommand(i.command()); };
  setSystemMenu(SystemMenu);
}

void TFQov::FormCreate() {
  if (foundation::config().userOptions[foundation::useroption::kSymbolBar]) {
    output::BuildSymbolBar(1, *Panel2, [](output::tmyspeedbutton& button) {
      const output::tinfo2& e = *button.entry;
      SymbolBarCommand(e.identifier, e.specialFunction, e.macroText);
    });
  } else {
    // A height of 0 is enough to drop the bar, since the sizes below and in LayoutControls are all
    // computed from Panel2's height.
    Panel2->setHeight(0);
  }
  // The whole window, frame and title bar included, on the screen.
  const plat::Rect area = plat::AvailableClientArea();
  plat::Font font("Fixedsys", -12);
  Crt.SetBaseFont(font);
  resizing_ = true;
  setBounds(area);
  // The menu bar's share of the window (the client area follows a resize
  // only once the window is shown) is the one at the window's final width,
  // where the menus may take another number of rows: the second pass
  // measures it there.
  for (int pass = 0; pass < 2; ++pass) {
    const int menuHeight = std::max(0, height() - clientHeight());
    const int available =
        std::max(Crt.CharHeight(), area.height() - menuHeight - Panel1->height() - Panel2->height());
    // The rows share what the menu bar and the two panels leave of the screen area, but at least
    // one character height. The client width follows from the cell: 8 pixels give 80 * 8 + 16 =
    // 656.
    Crt.SetPixelHeight(available);
    // All 80 columns of a line are shown.
    setClientSize(output::kCrtColumns * Crt.CharWidth() + kScrollBarWidth,
                  Crt.VisibleLines() * Crt.CharHeight() + Panel1->height() + Panel2->height());
  }
  resizing_ = false;
  editor().ScreenRows = static_cast<uint8_t>(Crt.VisibleLines());
  // The fitted size is also the smallest one allowed: FormResize widens or heightens a smaller
  // window back to it.
  MinWidth = width();
  MinHeight = height();
  output::GraphicTable().SetCellSize(Crt.CharWidth(), Crt.CharHeight());
  Panel1->setColor(plat::clBtnFace);
  LayoutControls();
}

// Stacks symbol bar, screen and status line. The view gets whole character rows, while the scroll
// bar fills the full height between the panels. The lower bounds of 0 keep sizes from going
// negative in a very small window.
void TFQov::LayoutControls() {
  const int top = Panel2->height();
  const int rows = std::max(1, Crt.VisibleLines());
  Panel2->setBounds(0, 0, clientWidth(), top);
  Crt1->setBounds(0, top, std::max(0, clientWidth() - kScrollBarWidth), rows * Crt.CharHeight());
  Crt1->invalidate();
  ScrollBar1->setBounds(std::max(0, clientWidth() - kScrollBarWidth), top, kScrollBarWidth,
                        std::max(0, clientHeight() - top - Panel1->height()));
  Panel1->setBounds(0, std::max(0, clientHeight() - Panel1->height()), clientWidth(), Panel1->height());
}

void TFQov::onResize() {
  plat::Form::onResize();
  if (resizing_) return;
  FormResize();
}

// Before the first activation only the controls are placed, because the editor has no document yet
// to redraw. Afterwards the window is corrected to its minimum and to whole rows, and the screen's
// row count follows.
void TFQov::FormResize() {
  if (!FirstActivationDone) {
    LayoutControls();
    return;
  }
  resizing_ = true;
  if (width() < MinWidth || height() < MinHeight)
    setBounds(left(), top(), std::max(width(), MinWidth), std::max(height(), MinHeight));
  const int ch = std::max(1, Crt.CharHeight());
  // With 16-pixel rows and 500 pixels available, the remainder is 4: the client area shrinks to
  // fit 496, and 500 / 16 below gives the same 31 rows.
  const int available = clientHeight() - Panel2->height() - Panel1->height();
  // Whole character rows only: the window gives up the partial row.
  if (const int remainder = available % ch; remainder > 0 && available > ch)
    setClientSize(clientWidth(), clientHeight() - remainder);
  resizing_ = false;
  const int rows = std::min(available / ch, output::kCrtLines);
  if (rows >= 1) {
    auto& ed = editor();
    // The cursor's line is written back before the rows change and read again afterwards, so the
    // redraw in between shows its current text.
    WriteLine(ed.CursorLine);
    if (rows != ed.ScreenRows) {
      const int old = ed.ScreenRows;
      Crt.SetLineCount(rows);
      ed.ScreenRows = static_cast<uint8_t>(rows);
      ScrollBar1->setPageSize(rows);
      if (ed.CursorRow > rows) {
        ShowLinesFrom(std::max(1, ed.CursorLine - ed.CursorRow + 1), true);
      } else if (rows > old) {
        RedrawFromCursorRow();
      }
    }
    ReadLine(ed.CursorLine);
  }
  LayoutControls();
}

void TFQov::onMessage(plat::Message& m) {
  if (m.id == kMsgContextPopup) {
    FormContextPopup(static_cast<int>(m.w), static_cast<int>(m.l));
    return;
  }
  plat::Form::onMessage(m);
}

void TFQov::onActivate() {
  FormActivate();
}

void TFQov::FormActivate() {
  if (!FirstActivationDone) {
    plat::Application::instance().setMainForm(this);
    foundation::helperState().statusProc = [this](const ShortStr& text) {
      Panel1->setText(foundation::ConvertOemToAnsi(text));
      Panel1->update();
    };
    // Asked of the system once the window is up: the request may wait on
    // the system's session manager.
    plat::Application::instance().runWhenIdle(*this, [this] {
      // The window may have closed again by the time the program is idle, and after a repeated
      // start the inhibitor may already exist.
      if (!FirstActivationDone || inhibitor_) return;
      inhibitor_ = std::make_unique<plat::SleepInhibitor>(
          "qov", "F\xFCr Standby / Ruhezustand bitte dieses Programm beenden!");
    });
    // True before start-up runs, so that a resize or activation it causes
    // does not start it twice.
    FirstActivationDone = true;
    StartProgram();
    // The line capacity is read after StartProgram, once start-up has run.
    ScrollBar1->setRange(1, lineStore().LineCapacity);
    ScrollBar1->setPosition(1);
    ScrollBar1->setPageSize(editor().ScreenRows);
    if (!documentArgument_.empty()) {
      // Taken out of the member, so that the document named at the command line is read only once.
      const std::string argument = std::exchange(documentArgument_, std::string());
      settings().OutsideQuotesDirectory =
          UpperDirectory(argument) !=
          foundation::UpperStr(foundation::config().pathTable[foundation::kDocumentDirectory]);
      (void)ReadDocument(false, argument);  // the reader tells its failure
      ReadLine(editor().CursorLine);
      ShowDocumentCursor(true);
    } else if (OfferNotedRescueCopy()) {
      // The work an unexpected end kept, read back at the user's word.
      ReadLine(editor().CursorLine);
      ShowDocumentCursor(true);
    }
    if (plat::MenuItem* queue = Item("Warteschlange")) queue->setVisible(false);
  }
  Crt1->setFocus();
}

bool TFQov::onCloseQuery() {
  return FormCloseQuery();
}

// The tests are in order of cost to the user: a confirmed close or a window never activated passes
// silently, a running command refuses, and only then may the end dialog appear. Clearing
// FirstActivationDone after ShutDownDocument lets a second query pass without shutting down twice.
bool TFQov::FormCloseQuery() {
  if (closeConfirmed_) return true;
  if (!FirstActivationDone) return true;
  if (CommandBusy()) return false;
  if (!sessionEndAgreed_ && !MayEndProgram()) return false;
  ShutDownDocument();
  FirstActivationDone = false;
  return true;
}

void TFQov::CloseConfirmed() {
  // Set before close(), whose query then returns at its first test: neither the dialog nor
  // ShutDownDocument runs from there.
  closeConfirmed_ = true;
  FirstActivationDone = false;
  close();
}

// Called first in the destructor, while the members still exist, to take back pointers and lambdas
// that refer to them.
void TFQov::FormDestroy() {
  output::FreeSymbolBar();
  if (foundation::helperState().statusProc) foundation::helperState().statusProc = nullptr;
  plat::setCommitDataHandler({});
  SetDocumentScreen(nullptr);
  SetCommandBusyFlag(nullptr);
  // The screen's font table goes with the window.
  services().fonts = std::make_shared<PlainScreenFonts>();
  ResetStartupHooks();
  editorHooks().scrollBarPosition = nullptr;
  editorHooks().setScrollBarPosition = nullptr;
  inhibitor_.reset();
}

void TFQov::FormContextPopup(int screenX, int screenY) {
  plat::ProcessMessages();
  // A mark takes precedence: with marked text the font popup opens even on a position line.
  if (markState().count == 0 && IsPositionLine(editor().CursorLine)) {
    PopupMenu2->popup(screenX, screenY);
  } else {
    PopupMenu1->popup(screenX, screenY);
  }
}

void TFQov::ApplyFontToMarkedRange(const plat::Font& font) {
  if (markState().count == 0) return;
  const DocumentMark mark = NormalizedMark();
  const int index = Crt.AddFont(font, false);
  // Columns count from 0 here. A block from 5 to 9 covers five cells, passed to the screen as
  // length 5 from column 6; an end left of the start leaves just the start column. A mark that is
  // no block covers whole lines.
  const int first = mark.block ? mark.startColumn : 0;
  const int last = mark.block ? std::max(mark.startColumn, mark.endColumn) : kLineWidth - 1;
  const auto& ed = editor();
  const int top = ed.CursorLine - ed.CursorRow + 1;
  auto& store = lineStore();
  for (int line = mark.startLine; line <= mark.endLine && line <= store.LineCapacity; ++line) {
    const int row = line - top + 1;
    // Marked lines outside the visible rows are not drawn, but their attributes are still stored
    // below.
    if (row >= 1 && row <= ed.ScreenRows) Crt.WriteFontText(last - first + 1, row, first + 1, font);
    auto& attributes = store.AttachedLineData[line];
    // Attributes hold one byte per column, the font's index. A line without any gets a full row of
    // zeros first, so that the columns outside the mark have a value as well.
    if (!attributes) attributes = ShortStr(kLineWidth, '\0');
    for (int c = first; c <= last && c < kLineWidth; ++c) (*attributes)[c] = static_cast<char>(index);
  }
}

// The moves change the cursor's line, so the old line is written back first and the one reached is
// read at the end, with the cursor hidden meanwhile.
void TFQov::ScrollBar1Scroll(plat::ScrollCode code, int& position) {
  auto& ed = editor();
  ShowDocumentCursor(false);
  WriteLine(ed.CursorLine);
  switch (code) {
    case plat::ScrollCode::LineUp:
      CursorLineUp();
      break;
    case plat::ScrollCode::LineDown:
      CursorLineDown();
      break;
    case plat::ScrollCode::PageUp:
      PageUp();
      break;
    case plat::ScrollCode::PageDown:
      PageDown();
      break;
    case plat::ScrollCode::ThumbPosition:
      // The bar takes the position before the key is handled, so that the scrollBarPosition hook
      // already returns the new value.
      ScrollBar1->setPosition(position);
      Crt.SetPendingKey(output::kCrtScrollTrack);
      HandleDocumentKey(output::kCrtScrollTrack);
      break;
    default:
      break;
  }
  ReadLine(ed.CursorLine);
  ShowDocumentCursor(true);
}

void TFQov::SystemCommand(int id) {
  if (id == foundation::kInfoCommand) foundation::BuildSystemInfoText();
  if (id == kMaskFieldsCommand) PrintMaskFields();
}

// Counts from 0 over the visible items, separators included: 'y' means the second, '&' the fourth.
// If a separator or a submenu stands there, or the menu is too short, nullptr is returned.
plat::MenuItem* TFQov::MenuCharItem(plat::MenuItem& menu, char ch) {
  const int wanted = ch == '&' ? 3 : ch == 'y' ? 1 : -1;
  if (wanted < 0) return nullptr;
  int index = 0;
  for (plat::MenuItem* item : menu.items()) {
    if (!item->visible()) continue;
    if (index++ != wanted) continue;
    return item->isSeparator() || !item->items().empty() ? nullptr : item;
  }
  return nullptr;
}

}  // namespace documents
