/*
 * Drives the service mask through simulated keys, focus changes and clicks, and checks what ends
 * up on file. Each test first queues handlers on a plat::ModalScript for the forms and message
 * boxes it expects, then shows the mask; that call runs the handlers and returns when the mask
 * closes. Afterwards pending() must be 0, which proves that each scripted dialogue came up, and
 * the services are read back through the global serviceState(). MaskNetwork plays the other
 * stations, so that tests can see locks taken, refused and released.
 */
#include "masterdata/servicemask.h"

#include <gtest/gtest.h>

#include "forms/widentry.h"
#include "forms/widtcpic.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "masterdata/tests/masknetwork.h"
#include "masterdata/tests/masterfixture.h"
#include "output/crt.h"
#include "platform/drag.h"
#include "platform/menu.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::Real48;

// The record list's first line is chosen.
void ChooseFirstInList(plat::Form& f) {
  // The focus change has to be processed before the key is sent, or Enter would not reach the
  // list.
  static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
  plat::ui::pump();
  plat::ui::key(plat::VK_RETURN);
}

// A drag source that is both a control and a CrtSurface, as the table expects of a line dragged
// from the document screen.
struct ScreenProbe : plat::Control, output::CrtSurface {
  explicit ScreenProbe(plat::Component* owner) : plat::Control(owner) {}
};

class ServiceMaskTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    foundation::config().labourRates.rate1 = Real48(40.0L);
    foundation::config().labourRates.rate2 = Real48(60.0L);
    OpenServiceFile();
    OpenArticleFile();
    ClearArticleRecord();
    // The amounts expected in the tests rest on this price: four pieces of M1 make 10.
    articleState().main.purchasePrice = Real48(2.5L);
    articleState().main.text1 = "Rohr";
    ASSERT_TRUE(SaveArticle("M1"));
    // The number being edited is global, so one left from an earlier test would otherwise show up
    // in the next mask.
    ServiceEditNumber().clear();
  }
  static void StoreService(const std::string& number, const std::string& text) {
    ClearServiceRecord();
    serviceState().textTable[0] = text;
    ASSERT_TRUE(WriteServiceRecord(number));
  }
  // The marker "<fehlt>" keeps a service that is not on file apart from one whose first line is
  // blank. The call loads into serviceState() and replaces what was there.
  static std::string TextOf(const std::string& number) {
    FindServiceByNumber(number, false);
    return serviceState().found ? foundation::TrimBlanks(serviceState().textTable[0]) : "<fehlt>";
  }
  // One digit for each tag, in the order 100, 12 to 18. "11110001" thus means that the number
  // field and 12, 13, 14 and 18 are enabled while 15, 16 and 17 are not.
  static std::string Enabled(forms::TEntryForm& f) {
    std::string e;
    for (int tag : {100, 12, 13, 14, 15, 16, 17, 18})
      e += dynamic_cast<plat::Control*>(f.FindTag(tag))->enabled() ? '1' : '0';
    return e;
  }
};

TEST_F(ServiceMaskTest, ANewNumberIsEditedInTheTableAndStoredByEscape) {
  testing::MaskNetwork network({});
  plat::ModalScript script;
  script.onForm("TFLeistung", [&](plat::Form& f) {
    auto& m = dynamic_cast<TFLeistung&>(f);
    EXPECT_EQ(f.caption(), "Pflege der Leistungs-Stammdaten");
    EXPECT_EQ(Enabled(m), "11110001");
    plat::ui::typeInto(f, 100, "L1");
    // Leaving the number field is what opens the record: the number is locked on the network and
    // its field is disabled, with 12 to 14, until the record closes.
    plat::ui::focusTag(f, 101);
    EXPECT_TRUE(m.RecordOpen());
    EXPECT_EQ(Enabled(m), "00001111");
    EXPECT_TRUE(network.OwnLock("L1"));
    m.FieldByTag(103)->SetFieldText("Montage");
    // The table: state "table", the lists pick articles now.
    m.Table().setFocus();
    plat::ui::pump();
    EXPECT_TRUE(m.TableActive());
    // Compared with the open record outside the table, 12, 13 and 14 are back; only the number
    // field stays disabled.
    EXPECT_EQ(Enabled(m), "01111111");
    plat::ui::type("M1");
    plat::ui::key(plat::VK_TAB);  // past the text to the quantity
    EXPECT_EQ(m.Table().ActiveCol(), 2);
    plat::ui::type("4");
    plat::ui::key(plat::VK_TAB);  // on to the next row
    EXPECT_EQ(m.Table().ActiveRow(), 2);
    EXPECT_EQ(m.Table().ActiveCol(), 0);
    // Row 1 is the first article line, articleTable[0]. The article's text was filled in from its
    // number, with a trailing blank.
    EXPECT_EQ(m.Table().tbGetCellString(1, 1), "Rohr ");
    // 4 pieces at the purchase price of 2.50 give 10.
    EXPECT_DOUBLE_EQ(m.FieldByTag(111)->GetFieldAsExtended(), 10);
    EXPECT_DOUBLE_EQ(m.FieldByTag(109)->GetFieldAsExtended(), 10);
    // F2 in the table picks an article for the active row.
    plat::ui::key(plat::VK_F2);
    EXPECT_EQ(serviceState().articleTable[1].number, "M1");
    EXPECT_TRUE(m.TableActive());
    plat::ui::key(plat::VK_NEXT);  // swallowed in the table
    EXPECT_TRUE(m.RecordOpen());
    // A double click on the number being edited opens its article.
    auto* cell = dynamic_cast<forms::TWidTCBaseEntryField*>(m.findComponent("WidTCPictureField1"));
    // The double click needs a live editor in the cell, so the test stops here if the table shows
    // none.
    ASSERT_TRUE(cell && cell->EditorControl() && cell->EditorControl()->visible());
    plat::ui::doubleClick(*cell->EditorControl(), {4, 4});
    plat::ui::focusTag(f, 101);
    EXPECT_FALSE(m.TableActive());
    // The first Escape stores the service, closes the record and gives up its lock; the mask stays
    // open. It takes the second one to leave the mask.
    plat::ui::key(plat::VK_ESCAPE);
    EXPECT_FALSE(m.RecordOpen());
    EXPECT_FALSE(network.OwnLock("L1"));
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onForm("TBrowser", ChooseFirstInList);
  // Comes up through the double click in the table, and the article mask must already hold the
  // number from that cell.
  script.onForm("TFMaterial", [](plat::Form& f) {
    EXPECT_EQ(dynamic_cast<forms::TEntryForm&>(f).FieldByTag(100)->GetFieldText(), "M1");
    plat::ui::key(plat::VK_ESCAPE);
  });
  ShowNewServiceMask();
  EXPECT_EQ(script.pending(), 0u);
  FindServiceByNumber("L1", true);
  ASSERT_TRUE(serviceState().found);
  EXPECT_EQ(foundation::TrimBlanks(serviceState().textTable[0]), "Montage");
  EXPECT_EQ(serviceState().articleTable[0].number, "M1");
  EXPECT_EQ(serviceState().articleTable[0].quantity, Real48(4.0L));
  EXPECT_EQ(serviceState().articleTable[1].number, "M1");
  EXPECT_EQ(serviceState().record.price, Real48(10.0L));  // quantity 0 on the second line
}

TEST_F(ServiceMaskTest, PagesListsCopyRenameAndDelete) {
  StoreService("A", "Erste");
  StoreService("B", "Zweite");
  plat::ModalScript script;
  script.onForm("TFLeistung", [&](plat::Form& f) {
    auto& m = dynamic_cast<TFLeistung&>(f);
    plat::ui::key(plat::VK_F2);  // the list by number: the first one
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "A");
    EXPECT_EQ(f.activeControl()->tag(), 100);
    // With the number empty, paging forward starts at the first service; the next press goes on to
    // B.
    m.FieldByTag(100)->SetFieldText("");
    plat::ui::key(plat::VK_NEXT);
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "A");
    plat::ui::key(plat::VK_NEXT);
    EXPECT_EQ(m.FieldByTag(103)->GetFieldText(), "Zweite");
    plat::ui::focusTag(f, 103);
    // B is open from here on. The refused copy must leave both A and the open record as they are,
    // since the next two keys still work on B.
    plat::ui::key(plat::VK_F6);  // copy onto A: the question, No
    plat::ui::key(plat::VK_F6);  // copy to C
    // After renaming, the mask goes on with the record under its new number, so the delete that
    // follows hits D and not B.
    plat::ui::key(plat::VK_F7);  // rename B to D
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "D");
    plat::ui::key(plat::VK_F8);  // delete D: Yes
    EXPECT_FALSE(m.RecordOpen());
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "");
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onForm("TBrowser", ChooseFirstInList);
  // Queues a dialogue that asks for a number: it types the text and confirms with button 1. The
  // text is captured by value because the handler runs only later, while the mask is shown.
  const auto key = [&script](const char* form, const char* text) {
    script.onForm(form, [text](plat::Form& d) {
      plat::ui::typeInto(d, 100, text);
      plat::ui::clickTag(d, 1);
    });
  };
  // The two copy dialogues are answered in the order they are queued, so this sequence has to
  // match the keys pressed above.
  key("TKOPIE", "A");
  script.onMessage({.textContains = "existiert bereits"}, plat::ModalResult::No);
  key("TKOPIE", "C");
  key("TUMBENENN", "D");
  script.onMessage({.text = "Leistung l\xC3\xB6schen (J/N) ?"}, plat::ModalResult::Yes);
  ShowNewServiceMask();
  EXPECT_EQ(script.pending(), 0u);
  // A survived the refused copy and C holds the copy of B. B is gone through the rename, D through
  // the deletion.
  EXPECT_EQ(TextOf("A"), "Erste");
  EXPECT_EQ(TextOf("C"), "Zweite");
  EXPECT_EQ(TextOf("B"), "<fehlt>");
  EXPECT_EQ(TextOf("D"), "<fehlt>");
}

TEST_F(ServiceMaskTest, AServiceHeldElsewhereStaysOnTheNumber) {
  StoreService("H", "Gehalten");
  // Another station holds H from the start, so each attempt to lock it ends in the waiting
  // dialogue.
  testing::MaskNetwork network({"H"});
  plat::ModalScript script;
  script.onForm("TFLeistung", [&](plat::Form& f) {
    auto& m = dynamic_cast<TFLeistung&>(f);
    plat::ui::typeInto(f, 100, "H");
    // Moving on would open the record, but the lock is refused: the focus goes back to the number
    // and nothing is opened.
    plat::ui::focusTag(f, 103);
    EXPECT_FALSE(m.RecordOpen());
    EXPECT_EQ(f.activeControl()->tag(), 100);
    plat::ui::key(plat::VK_F8);  // the delete waits for the lock: given up
    plat::ui::key(plat::VK_ESCAPE);
  });
  const auto giveUp = [](plat::Form& f) { plat::ui::clickTag(f, 1); };
  // Queued twice, once for leaving the number field and once for the delete key.
  script.onForm("TNETZ", giveUp);
  script.onForm("TNETZ", giveUp);
  ShowServiceMaskForNumber(nullptr, "");
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(TextOf("H"), "Gehalten");
}

TEST_F(ServiceMaskTest, ClosingWithAServiceOpenAsksAndKeepsTheStoredService) {
  StoreService("S", "Gespeichert");
  testing::MaskNetwork network({});
  plat::ModalScript script;
  script.onForm("TFLeistung", [&](plat::Form& f) {
    auto& m = dynamic_cast<TFLeistung&>(f);
    plat::ui::typeInto(f, 100, "S");
    plat::ui::focusTag(f, 103);
    m.FieldByTag(103)->SetFieldText("Verworfen");
    // The text was changed but not stored, so closing asks whether to discard it. The answers are
    // queued below: No first, then Yes.
    f.close(plat::ModalResult::Cancel);  // No: stays open, still locked
    EXPECT_TRUE(f.inModalRun());
    EXPECT_TRUE(network.OwnLock("S"));
    f.close(plat::ModalResult::Cancel);  // Yes: closes without storing
  });
  script.onMessage({.textContains = "verwerfen"}, plat::ModalResult::No);
  script.onMessage({.textContains = "verwerfen"}, plat::ModalResult::Yes);
  ShowServiceMaskForNumber(nullptr, "");
  EXPECT_EQ(script.pending(), 0u);
  // Discarding must release the lock too, or the service would stay blocked for other stations.
  EXPECT_FALSE(network.OwnLock("S"));
  EXPECT_EQ(TextOf("S"), "Gespeichert");
}

TEST_F(ServiceMaskTest, LongTextTimeSumPopupAndTableLook) {
  foundation::config().options.articleMinutes = true;
  plat::ModalScript script;
  script.onForm("TFLeistung", [&](plat::Form& f) {
    auto& m = dynamic_cast<TFLeistung&>(f);
    auto& items = m.PopupMenuArtikel().items().items();
    // The handler that sets the menu items is called directly, without showing the menu. It runs
    // again after the record opens because the item states depend on that.
    m.PopupMenuArtikel().OnPopup(m.PopupMenuArtikel());
    EXPECT_FALSE(items[0]->enabled());
    EXPECT_FALSE(items[5]->visible());
    plat::ui::typeInto(f, 100, "T1");
    plat::ui::focusTag(f, 103);
    m.PopupMenuArtikel().OnPopup(m.PopupMenuArtikel());
    EXPECT_TRUE(items[0]->enabled());
    EXPECT_TRUE(items[5]->visible());
    EXPECT_FALSE(items[6]->visible());
    items[0]->click();  // "Artikel&pflege" on an empty row: a new article
    // Opens the long text form scripted below; the line typed there comes back as the text in
    // field 103.
    plat::ui::key(plat::VK_F5);
    EXPECT_EQ(m.FieldByTag(103)->GetFieldText(), "Zeile eins");
    auto& line = serviceState().articleTable[1];  // not under the cell editor
    line.number = "M1";
    line.quantity = Real48(2.0L);
    line.price = Real48(2.5L);
    // Asks whether to take the time from the sum of the article times; the script answers Yes.
    plat::ui::key(plat::VK_F9);
    // A line dragged from the document screen over row 3 makes it active.
    ScreenProbe screen(&f);
    plat::beginDrag(screen);
    // Two pixels in from the corner put the drag point inside the cell instead of on its border.
    const plat::Rect row3 = m.Table().CellRect(3, 0);
    EXPECT_TRUE(plat::dragOver(m.Table(), {row3.left + 2, row3.top + 2}));
    EXPECT_EQ(m.Table().ActiveRow(), 3);
    plat::cancelDrag();
    // 0x402 frees what it is given.
    plat::Ref<plat::Component> freed(new plat::Component(nullptr));
    plat::Message free{kMsgFreeObject};
    free.wCtl = freed;
    m.onMessage(free);
    EXPECT_FALSE(freed);
    // Value 1 takes the always-editing option off the table, value 2 puts it back.
    plat::Message look{kMsgTableLook, 1};
    m.onMessage(look);
    EXPECT_FALSE(m.Table().Options() & forms::otoAlwaysEditing);
    look.w = 2;
    m.onMessage(look);
    EXPECT_TRUE(m.Table().Options() & forms::otoAlwaysEditing);
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onForm("TFMaterial2", [](plat::Form& f) {  // option 22 is on
    EXPECT_EQ(dynamic_cast<forms::TEntryForm&>(f).FieldByTag(100)->GetFieldText(), "");
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onForm("TLANGTEXT_L", [](plat::Form& f) {
    plat::ui::type("Zeile eins");
    plat::ui::clickTag(f, 10);
  });
  script.onMessage({.text = "Zeit aus Summe Artikelzeiten ermitteln?"}, plat::ModalResult::Yes);
  ShowNewServiceMask();
  EXPECT_EQ(script.pending(), 0u);
  FindServiceByNumber("T1", false);
  // The line put straight into the table counts: 2 pieces at 2.50 give 5.
  EXPECT_EQ(serviceState().record.materialCost, Real48(5.0L));
}

}  // namespace
}  // namespace masterdata
