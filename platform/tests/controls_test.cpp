// Standard controls, menus, the clipboard, the caret and window scroll bars.
#include "platform/controls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyleHints>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/form.h"
#include "platform/menu.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/road.h"

namespace plat {
namespace {

// A form with one control of each common kind, shared by several tests. Scripts address the
// controls by tag, the tests by the pointers, which nothing here deletes.
struct Dialog : Form {
  Dialog() : Form(nullptr) {
    // The modal script below finds the form by this class name, so the two strings must agree.
    setClassName("TDialog");
    setClientSize(320, 240);
    check = new CheckBox(this);
    check->setTag(100);
    check->setText("&Fett");
    check->setBounds(10, 10, 100, 20);
    combo = new ComboBox(this);
    combo->setTag(101);
    combo->setStyle(ComboStyle::DropDownList);
    combo->setItems({"Angebot", "Rechnung", "Gutschrift"});
    combo->setBounds(10, 40, 150, 24);
    group = new RadioGroup(this);
    group->setTag(102);
    group->setText("Druck");
    group->setItems({"&Drucker", "&Vorschau", "&Datei"});
    group->setBounds(10, 70, 150, 100);
    list = new ListBox(this);
    list->setTag(103);
    list->setItems({"eins", "zwei", "drei"});
    list->setBounds(170, 10, 140, 100);
    edit = new Edit(this);
    edit->setTag(104);
    edit->setBounds(170, 120, 140, 24);
    ok = new Button(this);
    ok->setTag(1);
    ok->setText("&Ok");
    // As the default button with a modal result, it lets the Return key end showModal with Ok.
    ok->setModalResult(ModalResult::Ok);
    ok->setDefault(true);
    ok->setBounds(170, 200, 70, 25);
  }
  CheckBox* check;
  ComboBox* combo;
  RadioGroup* group;
  ListBox* list;
  Edit* edit;
  Button* ok;
};

TEST(ControlsTest, StandardControlsTakeInputAndKeepTheirValues) {
  Dialog d;
  int groupClicks = 0, listClicks = 0;
  d.group->OnClick = [&](Control&) { ++groupClicks; };
  d.list->OnClick = [&](Control&) { ++listClicks; };
  // The script is set up before showModal, because that call does not return until the form
  // closes; the keys are sent from inside it.
  ModalScript script;
  script.onForm("TDialog", [&](Form& f) {
    ui::clickTag(f, 100);
    ui::focusTag(f, 101);
    // Nothing is chosen at first, so the first Down picks entry 0 and the second entry 1,
    // "Rechnung".
    ui::key(VK_DOWN);
    ui::key(VK_DOWN);
    ui::focusTag(f, 102);
    ui::key(VK_DOWN);    // the group moves its choice with the arrows
    ui::key('D', kAlt);  // an accelerator of the group: the first "&D"
    ui::key('V', kAlt);
    ui::focusTag(f, 103);
    EXPECT_EQ(d.list->itemIndex(), -1);  // entering selects nothing
    ui::key(VK_DOWN);
    // The literal is split after \xFC because the "c" that follows is a hex digit and would be
    // taken into the escape.
    ui::typeInto(f, 104,
                 "K\xFC"
                 "che");  // 1252: Küche
    ui::key(VK_RETURN);   // the default button
  });
  EXPECT_EQ(d.showModal(), ModalResult::Ok);
  EXPECT_TRUE(d.check->checked());
  EXPECT_EQ(d.combo->itemIndex(), 1);
  EXPECT_EQ(d.combo->text(), "Rechnung");
  EXPECT_EQ(d.group->itemIndex(), 1);
  // Three keys reach the group but two clicks are expected: Down chooses 0, Alt+D lands on 0 again
  // and Alt+V moves to 1. A key that leaves the choice as it is reports nothing.
  EXPECT_EQ(groupClicks, 2);
  EXPECT_EQ(d.list->itemIndex(), 0);
  EXPECT_GE(listClicks, 1);
  EXPECT_EQ(d.edit->text(),
            "K\xFC"
            "che");
}

// The tab stop follows the checked button, so Tab enters the group at its current choice. Checking
// b must therefore take both the mark and the tab stop from a.
TEST(ControlsTest, RadioButtonsOfOneParentExcludeEachOther) {
  Form f(nullptr);
  auto* a = new RadioButton(&f);
  auto* b = new RadioButton(&f);
  a->setChecked(true);
  EXPECT_TRUE(a->tabStop());
  b->setChecked(true);
  EXPECT_FALSE(a->checked());
  EXPECT_FALSE(a->tabStop());
  EXPECT_TRUE(b->tabStop());
}

TEST(ControlsTest, HiddenAndDisabledControlsCannotTakeTheFocus) {
  Dialog d;
  d.show();
  ui::pump();
  EXPECT_TRUE(d.edit->canFocus());
  d.edit->setEnabled(false);
  EXPECT_FALSE(d.edit->canFocus());
  d.group->hide();
  EXPECT_FALSE(d.group->canFocus());
  EXPECT_FALSE(d.group->visible());
  // Hiding does not take a control out of the form: its tag still finds it, while an unknown tag
  // gives null.
  EXPECT_EQ(d.findTag(102), d.group);
  EXPECT_EQ(d.findTag(999), nullptr);
  d.hide();
}

TEST(MenuTest, PopupMenusAreChosenByScriptAndItemsRunTheirCommand) {
  Form f(nullptr);
  PopupMenu menu(&f);
  std::vector<int> run;
  // Captions are bytes of the window code page, whereas the script below names the same item in
  // UTF-8. No split is needed after \xFC here, since "g" is not a hex digit.
  for (auto [caption, command] : {std::pair{"&Kopieren", 11}, {"&Einf\xFCgen", 12}}) {
    MenuItem* item = menu.items().add(caption, command);
    item->OnClick = [&run](MenuItem& i) { run.push_back(i.command()); };
  }
  menu.items().findCommand(12)->setEnabled(false);
  ModalScript script;
  // The answers are used up in order, one for each popup call. The empty one closes the menu
  // without a choice, which popup reports as null.
  script.onPopup("&Kopieren").onPopup("&Einfügen").onPopup("");
  EXPECT_EQ(menu.popup(0, 0)->command(), 11);
  EXPECT_EQ(menu.popup(0, 0)->command(), 12);  // chosen, but disabled: it does not run
  EXPECT_EQ(menu.popup(0, 0), nullptr);
  EXPECT_EQ(run, std::vector<int>{11});
}

TEST(MenuTest, MenuBarAcceleratorsRunItemsWithAlt) {
  Form f(nullptr);
  MainMenu bar(&f);
  int ended = 0;
  bar.items().add("&Ende", 10)->OnClick = [&](MenuItem&) { ++ended; };
  f.setMenu(&bar);
  // The edit gives the form a control that can take the focus, so Alt+E has to reach the menu bar
  // rather than end up as text.
  auto* edit = new Edit(&f);
  edit->setTabStop(true);
  f.show();
  ui::pump();
  ui::key('E', kAlt);
  EXPECT_EQ(ended, 1);
  f.hide();
}

// The program sets its items' states in bulk at start and after commands: a
// setting that changes nothing leaves the bar as it is instead of building
// all its menus anew; a real change still shows.
TEST(MenuTest, SettingAnItemToItsOwnStateLeavesTheBarAsItIs) {
  Form f(nullptr);
  MainMenu bar(&f);
  MenuItem* file = bar.items().add("&Datei", 0);
  MenuItem* item = file->add("&Neu", 11);
  item->setChecked(true);
  f.setMenu(&bar);
  f.show();
  ui::pump();
  ASSERT_FALSE(bar.rows().empty());
  ASSERT_FALSE(bar.rows()[0]->actions().empty());
  // A rebuilt bar would have new actions. QPointer turns null when its action is destroyed, so a
  // new action that happens to get the old address cannot pass for the same one.
  const QPointer<QAction> shown = bar.rows()[0]->actions()[0];
  // Each call repeats a state that already holds: enabled and visible are the defaults, and the
  // check mark and captions were set above.
  for (const auto& sameState : std::vector<std::function<void()>>{
           [&] { item->setEnabled(true); }, [&] { item->setVisible(true); }, [&] { item->setChecked(true); },
           [&] { item->setCaption("&Neu"); }, [&] { file->setEnabled(true); }}) {
    sameState();
    EXPECT_EQ(bar.rows()[0]->actions().value(0), shown.data());
  }
  file->setCaption("&Akte");
  // The action is fetched again because a real change may replace it, after which the earlier
  // pointer would be of no use.
  ASSERT_FALSE(bar.rows()[0]->actions().empty());
  EXPECT_EQ(bar.rows()[0]->actions()[0]->text(), QStringLiteral("&Akte"));
  f.hide();
}

// Captions of the actions on each row of the bar, "|" between rows.
std::string RowCaptions(MainMenu& bar) {
  // Each caption is followed by a space, also the last of a row, so two rows read "&Datei
  // |&Bearbeiten ". Removing the "|" gives the text of a single row.
  std::string text;
  for (QMenuBar* row : bar.rows()) {
    if (!text.empty()) text += "|";
    for (QAction* a : row->actions()) text += a->text().toStdString() + " ";
  }
  return text;
}

// A change inside a menu shows in that menu at once, when the user opens it
// by its key; the bar's other menus stay as they are, and the menus a change
// replaces go instead of piling up under the window.
TEST(MenuTest, AChangeInsideAMenuShowsAndReplacedMenusGo) {
  Form f(nullptr);
  MainMenu bar(&f);
  MenuItem* file = bar.items().add("&Datei", 0);
  MenuItem* fresh = file->add("&Neu", 11);
  MenuItem* queue = file->add("&Warteschlange", 12);
  bar.items().add("&Bearbeiten", 0)->add("&Kopieren", 21);
  f.setMenu(&bar);
  f.show();
  ui::pump();
  const auto menus = [&] {
    // A menu released with deleteLater remains a child of the window until its deferred delete is
    // delivered. Delivering those first keeps menus that are already on their way out from being
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f.widget()->findChildren<QMenu*>().size();
  };
  // The captions the open menu shows, " (aus)" after an item that is off.
  const auto shownItems = [] {
    // The text stays empty when no menu is open, so a key that fails to open one shows up as a
    // mismatch.
    std::string shown;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
      for (QAction* a : menu->actions())
        shown += a->text().toStdString() + (a->isEnabled() ? " " : " (aus) ");
    return shown;
  };
  // What the menu opened by Alt and its key shows; the menu is closed again.
  const auto opened = [&](char key) {
    road::Key(static_cast<uint16_t>(key), kAlt);
    ui::pump();
    // The captions must be read before Escape, since they come from the popup that is open at that
    // moment.
    const std::string shown = shownItems();
    road::Key(VK_ESCAPE);
    ui::pump();
    return shown;
  };
  // The number of menus before any change; after all the changes below it must be the same again.
  const qsizetype before = menus();
  // The second menu, "&Bearbeiten", is not touched by the test. Its action must survive the
  // changes made inside the first menu.
  const QPointer<QAction> edit = bar.rows()[0]->actions().value(1);
  ASSERT_TRUE(edit);
  EXPECT_EQ(opened('D'), "&Neu &Warteschlange ");

  queue->setVisible(false);
  EXPECT_EQ(opened('D'), "&Neu ");
  fresh->setEnabled(false);
  EXPECT_EQ(opened('D'), "&Neu (aus) ");
  EXPECT_EQ(bar.rows()[0]->actions().value(1), edit.data());
  // Every round is a real change, since the item starts out hidden. The last one, i = 9, hides it
  // again, which is why only "&Neu" is expected below.
  for (int i = 0; i < 10; ++i) queue->setVisible(i % 2 == 0);
  file->setCaption("&Akte");
  EXPECT_EQ(RowCaptions(bar), "&Akte &Bearbeiten ");
  // The new caption also moves the access key from D to A.
  EXPECT_EQ(opened('A'), "&Neu (aus) ");
  // A change while the menu is open shows in it.
  road::Key('A', kAlt);
  ui::pump();
  // The result is read straight from the open popup; the helper "opened" would close and reopen it
  // and so miss whether the open menu was updated.
  fresh->setEnabled(true);
  ui::pump();
  EXPECT_EQ(shownItems(), "&Neu ");
  road::Key(VK_ESCAPE);
  ui::pump();
  EXPECT_EQ(opened('B'), "&Kopieren ");
  EXPECT_EQ(menus(), before);
  f.hide();
}

// Menus that do not fit beside the others go on further rows, in order, and
// come back when the window is wide enough again.
TEST(MenuTest, MenusMoveBetweenRowsWithTheWindowsWidth) {
  Form f(nullptr);
  MainMenu bar(&f);
  for (const char* caption : {"&Datei", "&Bearbeiten", "&Ansicht", "&Extras", "&Fenster", "&Hilfe"})
    bar.items().add(caption, 0)->add("&Eintrag", 1);
  f.setMenu(&bar);
  f.setClientSize(1000, 200);
  f.show();
  ui::pump();
  const std::string oneRow = "&Datei &Bearbeiten &Ansicht &Extras &Fenster &Hilfe ";
  EXPECT_EQ(RowCaptions(bar), oneRow);
  f.setClientSize(120, 200);
  ui::pump();
  const std::string narrow = RowCaptions(bar);
  // How many menus fit in a row depends on the font, so only a lower bound is checked here, and
  // the order separately below.
  EXPECT_GE(bar.rows().size(), 3u) << narrow;
  std::string joined = narrow;
  joined.erase(std::remove(joined.begin(), joined.end(), '|'), joined.end());
  EXPECT_EQ(joined, oneRow);
  f.setClientSize(1000, 200);
  ui::pump();
  EXPECT_EQ(RowCaptions(bar), oneRow);
  f.hide();
}

TEST(ClipboardTest, TextAndPrivateFormats) {
  // A name registered twice must give the same number and another name a different one, so that
  // two parts of a program can agree on a format by name alone.
  const uint32_t clip = Clipboard::registerFormat("KELVO-CLIP");
  EXPECT_EQ(Clipboard::registerFormat("KELVO-CLIP"), clip);
  EXPECT_NE(Clipboard::registerFormat("KELVO-SOLVEK"), clip);
  EXPECT_EQ(Clipboard::formatName(clip), "KELVO-CLIP");
  // The same steps run on the in-memory store and on the desktop's clipboard, which must behave
  // alike.
  for (bool memory : {true, false}) {
    SCOPED_TRACE(memory ? "memory" : "desktop");
    Clipboard::useMemoryStore(memory);
    Clipboard::setText(
        "Gr\xF6\xDF"
        "e");
    EXPECT_EQ(Clipboard::text(), std::optional<std::string>("Gr\xF6\xDF"
                                                            "e"));
    EXPECT_FALSE(Clipboard::hasFormat(clip));
    // The zero in the middle shows that the bytes are kept by length and do not end at a
    // terminator.
    Clipboard::setDataWithText(clip, {1, 2, 0, 255}, "Zeile");
    EXPECT_EQ(Clipboard::data(clip), std::optional<Clipboard::Bytes>({1, 2, 0, 255}));
    EXPECT_EQ(Clipboard::text(), std::optional<std::string>("Zeile"));
    Clipboard::clear();
    EXPECT_FALSE(Clipboard::hasText());
  }
}

// Records what its vertical scroll bar reports and does nothing else with it. The caret tests use
// it as a plain control to own the caret.
struct Pad : CustomControl {
  using CustomControl::CustomControl;
  void onVScroll(ScrollCode code, int pos) override { codes.push_back({code, pos}); }
  std::vector<std::pair<ScrollCode, int>> codes;
};

TEST(CustomControlTest, ScrollBarsShowForARangeAndTheControlKeepsThePosition) {
  Form f(nullptr);
  auto* pad = new Pad(&f);
  pad->setBounds(0, 0, 200, 100);
  f.show();
  ui::pump();
  EXPECT_FALSE(pad->vertScrollBar().visible());
  const int fullWidth = pad->clientRect().width();
  pad->vertScrollBar().setRange(0, 50);
  EXPECT_TRUE(pad->vertScrollBar().visible());
  EXPECT_LT(pad->clientRect().width(), fullWidth);
  // A position beyond the range is held at its end: 70 becomes 50.
  pad->vertScrollBar().setPosition(70);
  EXPECT_EQ(pad->vertScrollBar().position(), 50);
  pad->vertScrollBar().simulate(ScrollCode::LineDown);
  // A single entry also means that setRange and setPosition told the control nothing; only the
  // simulated user action did.
  EXPECT_EQ(pad->codes.size(), 1u);
  pad->vertScrollBar().setRange(0, 0);
  EXPECT_FALSE(pad->vertScrollBar().visible());
  f.hide();
}

// The user's clicks and drags reach the bar itself, which tells the program.
TEST(ScrollBarControlTest, ClicksAndDragsMoveTheBarAndTellTheProgram) {
  Form f(nullptr);
  f.setClientSize(60, 440);
  auto* bar = new ScrollBarControl(&f, true);
  bar->setParent(&f);
  bar->setBounds(10, 10, 16, 400);
  bar->setRange(0, 1000);
  bar->setPageSize(20);
  std::vector<ScrollCode> told;
  bar->OnScroll = [&](ScrollCode code, int&) { told.push_back(code); };
  f.show();
  ui::pump();
  // The thumb is at the top, so a click at 370 of 400 falls below it and moves one page: 0 + 20 =
  // 20. Only the first code is checked, as others may follow it.
  ui::click(*bar, {8, 370});
  EXPECT_EQ(bar->position(), 20);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), ScrollCode::PageDown);
  bar->setPosition(500);
  told.clear();
  // At 500 of 1000 the thumb lies around the middle, so the press at 200 catches it. Dragging 120
  // of 400 pixels is about 300 of the range, which takes the position well past 700.
  ui::mouseDown(*bar, {8, 200});
  ui::mouseMove(*bar, {8, 320});
  ui::mouseUp(*bar, {8, 320});
  EXPECT_GT(bar->position(), 700);
  EXPECT_NE(std::find(told.begin(), told.end(), ScrollCode::ThumbPosition), told.end());
}

// A move of the thumb repaints only where the thumb was and is: after each
// move, by the mouse or by the program, the window shows the bar as a fresh
// paint of it does.
TEST(ScrollBarControlTest, TheWindowShowsTheBarAsAFreshPaintAfterEveryMove) {
  Form f(nullptr);
  // The window has room for both bars: the vertical one ends at 410, the horizontal one at 440.
  f.setClientSize(460, 440);
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    auto* bar = new ScrollBarControl(&f, vertical);
    bar->setParent(&f);
    const int length = 400, across = 16;
    vertical ? bar->setBounds(10, 10, across, length) : bar->setBounds(40, 10, length, across);
    bar->setRange(0, 1000);
    bar->setPageSize(20);
    f.show();
    ui::pump();
    // Turns a distance along the bar into a point on its centre line, so the same steps serve both
    // directions.
    const auto at = [&](int along) { return vertical ? Point{across / 2, along} : Point{along, across / 2}; };
    const auto looksFresh = [&](const char* step) {
      // The comparison is made after every step, since a later move could paint over what an
      // earlier one left behind. An empty answer means no difference.
      EXPECT_EQ(road::FirstDifference(road::OnScreen(*bar), bar->grab()), "") << step;
    };
    looksFresh("shown");
    bar->setPosition(500);
    looksFresh("to the middle");
    ui::click(*bar, at(length - 30));
    // A page moves the thumb by less than 8 of the 400 pixels, whereas the jumps to the ends below
    // carry it across half the track or more. Small and large moves are both covered.
    EXPECT_EQ(bar->position(), 520);
    looksFresh("a page on");
    ui::click(*bar, at(30));
    ui::click(*bar, at(30));
    EXPECT_EQ(bar->position(), 480);
    looksFresh("two pages back");
    bar->setPosition(1000);
    looksFresh("to the end");
    bar->setPosition(0);
    looksFresh("to the start");
    bar->setPosition(500);
    looksFresh("to the middle again");
    ui::mouseDown(*bar, at(length / 2));
    ui::mouseMove(*bar, at(length / 2 + 120));
    // Checked while the button is still down, because letting go may repaint the bar.
    looksFresh("the thumb dragged");
    ui::mouseUp(*bar, at(length / 2 + 120));
    EXPECT_GT(bar->position(), 700);
    looksFresh("the thumb let go");
    // The next round builds its own bar on the same form, so this one must not stay beside it.
    delete bar;
  }
}

TEST(CaretTest, TheCaretIsCreatedHiddenAndShowsByCount) {
  Form f(nullptr);
  auto* pad = new Pad(&f);
  Caret& caret = Caret::instance();
  caret.create(*pad, 2, 14);
  EXPECT_EQ(caret.owner(), pad);
  EXPECT_FALSE(caret.visible());
  caret.show();
  caret.setPos(10, 4);
  EXPECT_TRUE(caret.visible());
  // The rectangle is the position plus the size given to create: 10 + 2 = 12 and 4 + 14 = 18.
  EXPECT_EQ(caret.rect(), (Rect{10, 4, 12, 18}));
  // Calls to hide add up: after two of them one show is not enough, and the caret appears again
  // only with the second.
  caret.hide();
  caret.hide();
  caret.show();
  EXPECT_FALSE(caret.visible());
  caret.show();
  EXPECT_TRUE(caret.visible());
  caret.setBlinkTime(300);
  EXPECT_EQ(caret.blinkTime(), 300);
  // There is one caret for the whole process, so a blink time left behind would carry over into
  // other tests. Zero gives it back to the desktop's setting.
  caret.setBlinkTime(0);
  delete pad;  // the caret goes with its owner
  EXPECT_EQ(caret.owner(), nullptr);
}

TEST(CaretTest, TheBlinkTimeIsTheDesktopsCursorFlashTime) {
  Caret& caret = Caret::instance();
  int desktop = caret.blinkTime();
  caret.setBlinkTime(250);
  EXPECT_EQ(caret.blinkTime(), 250);
  // The blink time is half of Qt's value, the time between two changes: 250 on and 250 off make
  // 500.
  EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 500);  // a whole on-off cycle
  caret.setBlinkTime(0);
  EXPECT_EQ(caret.blinkTime(), desktop);
}

TEST(CaretTest, BitmapAndGreyCaretsInvertWhatTheyCover) {
  Form f(nullptr);
  auto* pad = new Pad(&f);
  pad->setBounds(0, 0, 20, 20);
  pad->setColor(clWhite);
  Caret& caret = Caret::instance();
  Image shape(2, 3, clBlack);
  // One light pixel in a dark bitmap, so that both effects can be seen side by side in the top
  // row.
  shape.setPixel(0, 0, clWhite);
  // The 9 by 9 passed here gives way to the bitmap's 2 by 3.
  caret.create(*pad, 9, 9, true, &shape);
  EXPECT_EQ(caret.width(), 2);  // a bitmap caret has the bitmap's size
  EXPECT_EQ(caret.height(), 3);
  EXPECT_FALSE(caret.gray());
  caret.show();
  caret.setPos(5, 6);
  Image shown = pad->grab();
  EXPECT_EQ(shown.pixel(5, 6), clBlack);  // a light bitmap pixel inverts
  EXPECT_EQ(shown.pixel(6, 6), clWhite);  // a dark one leaves the face alone

  // Creating the caret anew without a bitmap brings back the given size and hides it, so show has
  // to be called again.
  caret.create(*pad, 2, 4, true);
  caret.show();
  caret.setPos(1, 1);
  EXPECT_TRUE(caret.gray());
  shown = pad->grab();
  // The grey caret inverts by half: each white channel FF becomes 7F. It covers columns 1 and 2,
  // so column 3 stays white.
  EXPECT_EQ(shown.pixel(1, 1), (Color{0x7F7F7F}));
  EXPECT_EQ(shown.pixel(3, 1), clWhite);
  delete pad;
}

}  // namespace
}  // namespace plat

#include "platform/drag.h"

namespace plat {
namespace {

// Logs every question and drop with its x coordinate, so that a test can check the order of calls.
// It refuses itself as a source, whatever "takes" says.
class DropTarget : public Control {
 public:
  using Control::Control;
  bool takes = true;
  std::vector<std::string> seen;
  void onDragOver(Control* source, Point at, bool& accept) override {
    seen.push_back("over " + std::to_string(at.x));
    accept = takes && source != this;
  }
  void onDragDrop(Control*, Point at) override { seen.push_back("drop " + std::to_string(at.x)); }
};

class DragSource : public Control {
 public:
  using Control::Control;
  // Starts as the source itself, so a null later proves that onEndDrag was called with no target
  // and was not simply left out.
  Control* endedOn = this;
  void onEndDrag(Control* target, Point) override { endedOn = target; }
};

TEST(InProcessDrag, OverAndDropAskTheTargetAndTellTheSource) {
  Form form(nullptr);
  auto* source = new DragSource(&form);
  auto* target = new DropTarget(&form);
  source->setParent(&form);
  target->setParent(&form);
  // With no drag under way the target is not even asked: "over 1" is missing from the log checked
  // below.
  EXPECT_FALSE(dragOver(*target, {1, 1}));  // no drag yet
  beginDrag(*source);
  EXPECT_TRUE(dragging());
  EXPECT_EQ(dragSource(), source);
  EXPECT_TRUE(dragOver(*target, {3, 4}));
  EXPECT_TRUE(dragDrop(*target, {5, 6}));
  EXPECT_FALSE(dragging());
  // The drop asks the target once more at its own point before it delivers, hence "over 5" ahead
  // of "drop 5".
  EXPECT_EQ(target->seen, (std::vector<std::string>{"over 3", "over 5", "drop 5"}));
  EXPECT_EQ(source->endedOn, target);
  // A refusing target gets no drop; the source hears of a drop nowhere.
  target->takes = false;
  beginDrag(*source);
  EXPECT_FALSE(dragDrop(*target, {7, 7}));
  // The last entry is the question, not a drop, so the refusal at the point of release was
  // respected.
  EXPECT_EQ(target->seen.back(), "over 7");
  EXPECT_EQ(source->endedOn, nullptr);
}

}  // namespace
}  // namespace plat
