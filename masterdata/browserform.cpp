/*
 * Builds and runs the modal pick-list window. Button clicks, keys and scroll bar moves end up in
 * RunCommand, which hands them to the list and then either closes the window or copies the list's
 * new state to the controls. The front-end functions at the end each create a window, size it,
 * open a list or an array in it, run it and read the outcome from browserGlobals(). Button
 * captions and header text must be in those globals before the call, because the constructor and
 * SetUpWindow read them once.
 */
#include "masterdata/browserform.h"

#include <algorithm>
#include <cstdint>

#include "foundation/helpers.h"
#include "masterdata/masterseams.h"
#include "platform/application.h"

namespace masterdata {

using foundation::ShortStr;

namespace {

// Pixel sizes of the fixed parts; the list area takes its size from the character screen.
constexpr int kPanelHeight = 33;
constexpr int kFooterHeight = 20;
constexpr int kHeaderHeight = 18;
constexpr int kScrollWidth = 16;

forms::FormDecl BrowserDecl() {
  forms::FormDecl d;
  d.cls = "TBrowser";
  d.caption = "Browser";
  d.clientWidth = 660;
  d.clientHeight = 400;
  d.border = plat::FormBorder::Dialog;
  return d;
}

// One button of the top panel. captionSlot indexes the globals' buttonCaptions, and an empty
// caption there hides the button, so a caller offers a function just by setting its text.
struct ButtonSpec {
  const char* name;
  int command;
  int captionSlot;  // -1: a fixed caption
  const char* caption;
};
constexpr ButtonSpec kButtons[] = {
    {"Ende", kBrowserEnd, -1, "&Ende"},
    {"Hilfe", kBrowserHelp, -1, "&Hilfe"},
    {"Button3", 22, 2, ""},
    {"Button4", 23, 3, ""},
    {"Button5", 24, 4, ""},
    {"Button6", 25, 5, ""},
    {"Button8", kBrowserToggle, 7, ""},
};

}  // namespace

TBrowser::TBrowser(plat::Component* owner) : TEntryForm(owner, BrowserDecl()) {
  setName("Browser");
  panel1_ = new plat::Panel(this);
  panel1_->setName("Panel1");
  panel1_->setParent(this);
  search_ = new plat::Label(this);
  search_->setName("Suchstring");
  search_->setParent(panel1_);
  search_->setText("Such:");
  // Only a visible button advances the position, so hidden ones leave no gap. With just slot 2
  // set, Ende stands at 4, Hilfe at 78 and Button3 at 152.
  int left = 4;
  for (const auto& entry : kButtons) {
    auto* button = new plat::Button(this);
    button->setName(entry.name);
    button->setParent(panel1_);
    button->setText(entry.captionSlot < 0
                        ? entry.caption
                        : foundation::ConvertOemToAnsi(browserGlobals().buttonCaptions[entry.captionSlot]));
    button->setVisible(entry.captionSlot < 0 || !browserGlobals().buttonCaptions[entry.captionSlot].empty());
    button->setBounds(left, 4, 70, 25);
    if (button->visible()) left += 74;
    const int command = entry.command;
    // The focus goes back to the list area after a click, as keys are read there. The pointer is
    // tested because view_ is created after the buttons.
    button->OnClick = [this, command](plat::Control&) {
      RunCommand(false, command);
      if (view_) view_->setFocus();
    };
  }
  header_ = new plat::HeaderControl(this);
  header_->setName("Header1");
  header_->setParent(this);
  view_ = new output::CrtView(this, crt_);
  view_->setName("Crt1");
  view_->setParent(this);
  plat::Font listFont("FIXEDSYS", -16);
  crt_.SetBaseFont(listFont);
  // Font 1 of the list area writes marked entries in red.
  plat::Font marked = crt_.Fonts[0];
  marked.setColor(plat::Color(255));
  crt_.Fonts[1] = marked;
  scroll_ = new plat::ScrollBarControl(this, true);
  scroll_->setName("ScrollBar1");
  scroll_->setParent(this);
  scroll_->OnScroll = [this](plat::ScrollCode code, int& position) { Scrolled(code, position); };
  panel2_ = new plat::Panel(this);
  panel2_->setName("Panel2");
  panel2_->setParent(this);
  panel2_->setText("ESC f\xFCr Ende * Markieren mit Enter * Bewegen mit Cursor * Springen mit Nummer");
  // Takes all waiting keys, but stops once a command has closed the window, so later keys do not
  // run on a finished list.
  crt_.OnTaste = [this](output::TCrt& crt) {
    while (crt.KeyPressed() && visible()) RunCommand(true, crt.ReadKey());
  };
  // The declared size until a list sets its own.
  PlaceParts(660 - kScrollWidth, 400 - kPanelHeight - kFooterHeight, 0);
}

// The key handler captures this window, so it is detached before the members go. A long-text
// window still open is closed along with its list.
TBrowser::~TBrowser() {
  crt_.OnTaste = nullptr;
  if (list_.longTextOpen() && masterSeams().closeLongTextWindow) masterSeams().closeLongTextWindow();
}

// Stacks the parts from top to bottom. A list of 640 by 320 with an 18 pixel header starts at y
// 51, the footer at 371, and the client area becomes 656 by 391.
void TBrowser::PlaceParts(int listWidth, int listHeight, int headerHeight) {
  const int width = listWidth + kScrollWidth;
  panel1_->setBounds(0, 0, width, kPanelHeight);
  search_->setBounds(width - 160, 8, 155, 18);
  header_->setBounds(0, kPanelHeight, listWidth, headerHeight);
  view_->setBounds(0, kPanelHeight + headerHeight, listWidth, listHeight);
  scroll_->setBounds(listWidth, kPanelHeight + headerHeight, kScrollWidth, listHeight);
  panel2_->setBounds(0, kPanelHeight + headerHeight + listHeight, width, kFooterHeight);
  setClientSize(width, kPanelHeight + headerHeight + listHeight + kFooterHeight);
}

void TBrowser::SetUpWindow(const ShortStr& caption, int firstRow, int lastRow) {
  auto& g = browserGlobals();
  firstRow_ = firstRow;
  // A last row above the first still gives one line; rows 5 to 20 give 16.
  lastRow_ = std::max(firstRow, lastRow);
  const int lines = lastRow_ - firstRow_ + 1;
  const output::CrtSize size = crt_.SetLineCount(lines);
  const int headerHeight = g.headerText.empty() ? 0 : kHeaderHeight;
  PlaceParts(size.width, size.height, headerHeight);
  header_->setVisible(headerHeight > 0);
  // One section per '!'-separated title, as wide as its characters.
  std::vector<plat::HeaderControl::Section> sections;
  // The <= lets a trailing '!' produce an empty last section. "Nr!Name" gives "Nr", then from is
  // 3, no further '!' is found, the title runs to the end and from becomes 8, which ends the loop.
  for (std::size_t from = 0; !g.headerText.empty() && from <= g.headerText.size();) {
    const std::size_t bang = std::min(g.headerText.find('!', from), g.headerText.size());
    const ShortStr title = g.headerText.substr(from, bang - from);
    // The first section is 2 pixels wider; at 8 pixels a character "Nr" takes 18 and "Name" after
    // it 32.
    const int width = static_cast<int>(title.size()) * crt_.CharWidth() + (sections.empty() ? 2 : 0);
    sections.push_back({foundation::ConvertOemToAnsi(title), width});
    from = bang + 1;
  }
  header_->setSections(std::move(sections));
  setText(foundation::ConvertOemToAnsi(caption));
  // A help context set before the run is dropped here.
  g.helpContext = 0;
  // The window holds nothing but the list's lines, so its rows count from 1 whatever firstRow was.
  list_.SetRows(1, lines);
}

void TBrowser::OpenList(BrowserLineCallback callback, foundation::IsamFileBlock* fb, int listNumber,
                        bool startKeyFlag, int keyNumber) {
  list_.OpenList(std::move(callback), fb, listNumber, startKeyFlag, keyNumber);
  AfterCommand();
  // The list is opened before showModal, so the telling is posted and waits for the message loop.
  if (list_.DamageUntold())
    plat::Application::instance().postMessage(*this, plat::Message{kTellDamageMessage});
}

void TBrowser::OpenArray(BrowserLineCallback callback, int32_t total, int listNumber) {
  list_.OpenArray(std::move(callback), total, listNumber);
  AfterCommand();
}

// The window closes with Ok however the run ended; callers tell a choice from a leave by the
// globals' result code.
void TBrowser::RunCommand(bool fromKey, int code) {
  if (list_.HandleCommand(fromKey, code)) {
    close(plat::ModalResult::Ok);
    return;
  }
  AfterCommand();
}

// Copies the list's state to the controls after opening and after each command that did not end
// the run. The list counts its horizontal offset in characters, the header in pixels: 10
// characters of 8 pixels shift it by 80.
void TBrowser::AfterCommand() {
  header_->setOffset(list_.horizontalOffset() * crt_.CharWidth());
  scroll_->setRange(1, list_.scrollMax());
  scroll_->setPageSize(std::max(1, list_.rowsPerPage()));
  scroll_->setPosition(list_.scrollPosition());
  search_->setText(foundation::ConvertOemToAnsi("Such: " + list_.searchText()));
}

void TBrowser::Scrolled(plat::ScrollCode code, int& position) {
  switch (code) {
    case plat::ScrollCode::LineUp:
      RunCommand(false, kBrowserUp);
      break;
    case plat::ScrollCode::LineDown:
      RunCommand(false, kBrowserDown);
      break;
    case plat::ScrollCode::PageUp:
      RunCommand(false, kBrowserPageUp);
      break;
    case plat::ScrollCode::PageDown:
      RunCommand(false, kBrowserPageDown);
      break;
    case plat::ScrollCode::Top:
      RunCommand(false, kBrowserFirst);
      break;
    case plat::ScrollCode::Bottom:
      RunCommand(false, kBrowserLast);
      break;
    case plat::ScrollCode::ThumbTrack:
      // The jump command carries no position, so the target must be set before it runs.
      list_.SetScrollTarget(position);
      RunCommand(false, kBrowserJump);
      break;
    default:
      return;
  }
  // The list decides where it really stands, so its own position replaces the one the scroll bar
  // proposed.
  position = list_.scrollPosition();
}

bool TBrowser::onKeyPreview(plat::KeyEvent&) {
  return false;  // every key belongs to the list area
}

// No key counts as a dialog key, so Enter and Esc reach the list as commands.
bool TBrowser::isDialogKey(const plat::KeyEvent&, plat::Control*) {
  return false;
}

void TBrowser::onMessage(plat::Message& m) {
  if (m.id == kLongTextClosedMessage) {
    list_.LongTextClosed();
    return;
  }
  if (m.id == kTellDamageMessage) {
    // Asked again on arrival, since the damage may have been told between posting and now.
    if (list_.DamageUntold()) list_.TellDamage();
    return;
  }
  TEntryForm::onMessage(m);
}

void TBrowser::onActivate() {
  TEntryForm::onActivate();
  if (view_) view_->setFocus();
}

namespace {

// Runs a set-up browser and leaves the run's outcome in the globals.
void RunBrowser(std::unique_ptr<TBrowser> browser) {
  browser->CenterOnOwner();
  browser->showModal();
  // The cursor row is read while the window still exists; the reset below destroys the list with
  // it.
  browserGlobals().savedRow = browser->List().cursor();
  browser.reset();
  // Search prefix and header text hold for one run, so the next list does not inherit them. Button
  // captions are left to the callers to clear.
  browserGlobals().searchPrefix.clear();
  browserGlobals().headerText.clear();
}

}  // namespace

bool ShowBrowserList(plat::Component* owner, BrowserLineCallback callback, int, int firstRow, int,
                     int lastRow, const ListColours&, const ShortStr& caption, ShortStr& resultKey,
                     foundation::IsamFileBlock* fb, int listNumber, bool startKeyFlag, int keyNumber) {
  // Zeroed so that the code of an earlier run cannot pass for this one's. The unnamed parameters
  // have no effect.
  browserGlobals().resultCode = 0;
  auto browser = std::make_unique<TBrowser>(owner);
  browser->SetUpWindow(caption, firstRow, lastRow);
  browser->OpenList(std::move(callback), fb, listNumber, startKeyFlag, keyNumber);
  RunBrowser(std::move(browser));
  resultKey = browserGlobals().resultKey;
  return true;
}

bool RunMasterList(plat::Component* owner, BrowserLineCallback callback, int firstRow, int lastRow,
                   const ShortStr& caption, foundation::IsamFileBlock* fb, int keyNumber, ShortStr& key) {
  auto& g = browserGlobals();
  // Slot 7 labels Button8, the toggle command; it is cleared after the run so that other lists do
  // not show it.
  g.buttonCaptions[7] = "Zeile 2";
  ShowBrowserList(owner, std::move(callback), 1, firstRow, 80, lastRow, ListColours{}, caption, key, fb, 0,
                  false, keyNumber);
  g.buttonCaptions[7].clear();
  g.longTextAvailable = false;
  // Only code 9 counts as chosen; a run ended with 15 gives false. key is overwritten in either
  // case.
  return g.resultCode == 9;
}

bool ShowBrowserListMain(BrowserLineCallback callback, int ignored, int firstRow, int columns, int lastRow,
                         const ListColours& colours, const ShortStr& caption, ShortStr& resultKey,
                         foundation::IsamFileBlock* fb, int listNumber, bool startKeyFlag, int keyNumber) {
  return ShowBrowserList(plat::Application::instance().mainForm(), std::move(callback), ignored, firstRow,
                         columns, lastRow, colours, caption, resultKey, fb, listNumber, startKeyFlag,
                         keyNumber);
}

bool ShowBrowserArray(plat::Component* owner, BrowserLineCallback callback, int32_t total, int, int firstRow,
                      int, int lastRow, const ListColours&, const ShortStr& caption, int32_t& resultOrdinal,
                      int listNumber) {
  // Only the result code is reset here, so callers must check it before they use the ordinal.
  browserGlobals().resultCode = 0;
  auto browser = std::make_unique<TBrowser>(owner);
  browser->SetUpWindow(caption, firstRow, lastRow);
  browser->OpenArray(std::move(callback), total, listNumber);
  RunBrowser(std::move(browser));
  resultOrdinal = browserGlobals().arrayResult;
  return true;
}

int PickListLine(plat::Component* owner, const ShortStr& caption, const std::vector<ShortStr>& lines,
                 const ShortStr& buttonCaption, int firstRow, int lastRow) {
  // The lambda may refer to lines because the run is modal and ends before this call returns.
  return PickListLine(
      owner, caption, lines.size(), [&lines](std::size_t i) { return lines[i]; }, buttonCaption, firstRow,
      lastRow);
}

int PickListLine(plat::Component* owner, const ShortStr& caption, std::size_t count,
                 const PickLineMaker& line, const ShortStr& buttonCaption, int firstRow, int lastRow) {
  // Nothing to pick counts as leaving the list, and no window opens.
  if (count == 0) return -1;
  // Ordinals are 32-bit, so lines beyond INT32_MAX are not offered.
  const auto total = static_cast<int32_t>(std::min<std::size_t>(count, INT32_MAX));
  auto& g = browserGlobals();
  g.buttonCaptions[2] = buttonCaption;
  g.longTextAvailable = false;
  const auto shown = [&line, total](int index, const std::vector<BrowserEntry>& page) {
    const IsamRef ordinal = page[index - 1].ref;
    return ordinal >= 1 && ordinal <= total ? line(static_cast<std::size_t>(ordinal - 1)) : ShortStr();
  };
  int32_t ordinal = 0;
  ShowBrowserArray(owner, shown, total, 1, firstRow, 80, lastRow, ListColours{}, caption, ordinal, 0);
  g.buttonCaptions[2].clear();
  // 22 is the command of Button3, whose caption was set above.
  if (g.resultCode == 22) return -2;
  if (g.resultCode != kBrowserChoose || ordinal < 1 || ordinal > total) return -1;
  return ordinal - 1;
}

}  // namespace masterdata
