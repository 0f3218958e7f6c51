#include "masterdata/articlemask.h"

#include <gtest/gtest.h>

#include "forms/widentry.h"
#include "foundation/isamretry.h"
#include "foundation/startconfig.h"
#include "masterdata/articlecopy.h"
#include "masterdata/articledialogs.h"
#include "masterdata/articlefile.h"
#include "masterdata/tests/masknetwork.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/controls.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using foundation::Real48;

class ArticleMaskTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    OpenArticleFile();
  }
  static void Store(const std::string& number, const std::string& text, long double purchase) {
    ClearArticleRecord();
    articleState().main.text1 = text;
    articleState().main.purchasePrice = Real48(purchase);
    ASSERT_TRUE(SaveArticle(number));
  }
  static std::string TextOf(const std::string& number) {
    FindArticleByNumber(number);
    return articleState().found ? articleState().main.text1.str() : "<fehlt>";
  }
  static bool Exists(const std::string& number) {
    IsamRef ref = 0;
    return FindArticleNumber(number, ref);
  }
};

void SetReal(forms::TEntryForm& f, int tag, long double v) {
  f.FieldByTag(tag)->SetFieldAsExtended(v);
}
void SetText(forms::TEntryForm& f, int tag, const std::string& v) {
  f.FieldByTag(tag)->SetFieldText(v);
}
long double RealOf(forms::TEntryForm& f, int tag) {
  return f.FieldByTag(tag)->GetFieldAsExtended();
}
// Enabled state of the scheme's controls: 100, 12-14, 15-19.
std::string Enabled(forms::TEntryForm& f) {
  std::string e;
  for (int tag : {100, 12, 13, 14, 15, 16, 17, 18, 19})
    e += dynamic_cast<plat::Control*>(f.FindTag(tag))->enabled() ? '1' : '0';
  return e;
}
int FocusedTag(plat::Form& f) {
  return f.activeControl() ? f.activeControl()->tag() : -1;
}

TEST(ArticlePrices, MarkupSalesAndListPrice) {
  EXPECT_EQ(SalesPriceOf(Real48(10.0L), Real48(25.0L)), Real48(12.5L));
  EXPECT_EQ(MarkupOf(Real48(10.0L), Real48(15.0L)), Real48(50.0L));
  EXPECT_EQ(MarkupOf(Real48(0.0L), Real48(15.0L)), Real48(0.0L));
  EXPECT_EQ(PurchaseOfListPrice(Real48(100.0L), Real48(30.0L)), Real48(70.0L));
  EXPECT_EQ(SalesPriceOf(Real48(70.0L), Real48(20.0L)), Real48(84.0L));
  EXPECT_EQ(DiscountRateOf(Real48(100.0L), Real48(70.0L)), Real48(30.0L));
  EXPECT_TRUE(PackingUnitStorable(Real48(2.31L)));
  EXPECT_FALSE(PackingUnitStorable(Real48(2.32L)));
}

// The key scheme on the article mask, step by step: state, enabled controls,
// focus and the record lock.
TEST_F(ArticleMaskTest, KeySchemeStatesKeysAndLock) {
  Store("A1", "Erster", 1);
  Store("A2", "Zweiter", 2);
  testing::MaskNetwork network({});
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    auto& m = dynamic_cast<TMatMaske&>(f);
    EXPECT_EQ(f.caption(), "Pflege der Artikel-Stammdaten");
    EXPECT_EQ(m.MaskState(), 0);
    EXPECT_EQ(Enabled(m), "111100010");
    // A data field without a number: back to the number.
    plat::ui::focusTag(f, 102);
    EXPECT_EQ(FocusedTag(f), 100);
    EXPECT_EQ(m.MaskState(), 0);
    // F2 lists by number: the chosen article is shown, the focus on the number.
    plat::ui::key(plat::VK_F2);
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "A2");
    EXPECT_EQ(FocusedTag(f), 100);
    m.FieldByTag(100)->SetFieldText("");
    // PageDown from the empty number shows the first article; state stays 0.
    plat::ui::key(plat::VK_NEXT);
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "A1");
    EXPECT_EQ(m.FieldByTag(102)->GetFieldText(), "Erster");
    plat::ui::key(plat::VK_NEXT);
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "A2");
    // Entering a field opens the record: state 1, locked.
    plat::ui::focusTag(f, 102);
    EXPECT_EQ(m.MaskState(), 1);
    EXPECT_EQ(Enabled(m), "000011111");
    EXPECT_TRUE(network.OwnLock("A2"));
    // Purchase 10.00 and markup 25 give 12.50; sales 15.00 gives 50.00.
    SetReal(m, 104, 10);
    plat::ui::focusTag(f, 105);
    SetReal(m, 105, 25);
    plat::ui::focusTag(f, 106);
    EXPECT_DOUBLE_EQ(RealOf(m, 106), 12.5);
    SetReal(m, 106, 15);
    plat::ui::focusTag(f, 107);
    EXPECT_DOUBLE_EQ(RealOf(m, 105), 50);
    // F2 in state 1 does nothing.
    plat::ui::key(plat::VK_F2);
    EXPECT_EQ(m.MaskState(), 1);
    // PageUp saves, releases and steps back.
    plat::ui::key(plat::VK_PRIOR);
    EXPECT_EQ(m.MaskState(), 0);
    EXPECT_FALSE(network.OwnLock("A2"));
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "A1");
    plat::ui::key(plat::VK_PRIOR);  // before the first: cleared
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "");
    // A new number: a new article, then Escape stores it and clears.
    plat::ui::typeInto(f, 100, "N1");
    plat::ui::focusTag(f, 104);
    EXPECT_EQ(m.MaskState(), 1);
    EXPECT_DOUBLE_EQ(RealOf(m, 104), 0);
    EXPECT_DOUBLE_EQ(RealOf(m, 108), 1);
    SetText(m, 102, "Neu");
    plat::ui::key(plat::VK_ESCAPE);
    EXPECT_EQ(m.MaskState(), 0);
    EXPECT_EQ(FocusedTag(f), 100);
    EXPECT_EQ(m.FieldByTag(102)->GetFieldText(), "");
    EXPECT_FALSE(network.OwnLock("N1"));
    plat::ui::key(plat::VK_ESCAPE);  // state 0: closes
  });
  script.onForm("TBrowser", [](plat::Form& f) {
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
    plat::ui::key(plat::VK_DOWN);
    plat::ui::key(plat::VK_RETURN);
  });
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(TextOf("N1"), "Neu");
  FindArticleByNumber("A2");
  EXPECT_EQ(articleState().main.salesPrice, Real48(15.0L));
  EXPECT_EQ(articleState().markup, Real48(50.0L));
}

// The scheme as a table: from number entry (number "A1" typed) or record
// editing (A1 open), a key or button leads to a state, a focus, a number and
// the record lock.
TEST_F(ArticleMaskTest, KeySchemeTable) {
  Store("A1", "Erster", 1);
  Store("A2", "Zweiter", 2);
  testing::MaskNetwork network({});
  struct Case {
    int state;     // before
    uint16_t key;  // 0: the button `button`
    int button;
    int stateAfter, focusAfter;  // focus -1: not checked
    const char* number;
    bool locked;
  } cases[] = {
      {0, plat::VK_F5, 0, 0, -1, "A1", false},  // record actions do nothing
      {0, plat::VK_F9, 0, 0, -1, "A1", false},
      {0, plat::VK_F10, 0, 0, -1, "A1", false},
      {0, plat::VK_NEXT, 0, 0, -1, "A2", false},     // steps, stays in state 0
      {0, 0, 21, 0, -1, "", false},                  // "&<" before A1: cleared
      {1, plat::VK_ESCAPE, 0, 0, 100, "A1", false},  // saved, unlocked, number kept
      {1, plat::VK_NEXT, 0, 0, -1, "A2", false},     // saved, then the next one
      {1, plat::VK_F2, 0, 1, 102, "A1", true},       // lists do nothing
      {1, plat::VK_F10, 0, 1, 102, "A1", true},
      {1, plat::VK_F8, 0, 0, 100, "A1", false},  // asked (No): kept, unlocked
      {1, 0, 18, 0, 100, "A1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " key " + std::to_string(c.key) + " button " +
                 std::to_string(c.button));
    plat::ModalScript script;
    script.alwaysAnswer({.textContains = "Artikel l\xC3\xB6schen"}, plat::ModalResult::No);
    script.onForm("TFMaterial", [&](plat::Form& f) {
      auto& m = dynamic_cast<TMatMaske&>(f);
      plat::ui::typeInto(f, 100, "A1");
      if (c.state == 1) plat::ui::focusTag(f, 102);
      ASSERT_EQ(m.MaskState(), c.state);
      EXPECT_EQ(Enabled(m), c.state == 0 ? "111100010" : "000011111");
      if (c.key)
        plat::ui::key(c.key);
      else
        plat::ui::clickTag(f, c.button);
      EXPECT_EQ(m.MaskState(), c.stateAfter);
      if (c.focusAfter >= 0) {
        EXPECT_EQ(FocusedTag(f), c.focusAfter);
      }
      EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), c.number);
      EXPECT_EQ(network.OwnLock("A1"), c.locked);
      if (m.MaskState() == 1) plat::ui::key(plat::VK_ESCAPE);
      plat::ui::key(plat::VK_ESCAPE);
    });
    ShowArticleMask(nullptr, false);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(Exists("A1"));
  }
}

TEST_F(ArticleMaskTest, ClosingWhileEditingAsksAndKeepsTheStoredArticle) {
  Store("A1", "Erster", 1);
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    plat::ui::typeInto(f, 100, "A1");
    plat::ui::focusTag(f, 102);
    SetText(dynamic_cast<forms::TEntryForm&>(f), 102, "Verworfen");
    f.close(plat::ModalResult::Cancel);  // No: stays open
    EXPECT_TRUE(f.inModalRun());
    f.close(plat::ModalResult::Cancel);  // Yes: closes without saving
  });
  script.onMessage({.textContains = "verwerfen"}, plat::ModalResult::No);
  script.onMessage({.textContains = "verwerfen"}, plat::ModalResult::Yes);
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(TextOf("A1"), "Erster");
}

TEST_F(ArticleMaskTest, DeleteStoresFirstAndAsks) {
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    auto& m = dynamic_cast<TMatMaske&>(f);
    plat::ui::typeInto(f, 100, "D1");
    plat::ui::focusTag(f, 102);
    plat::ui::key(plat::VK_F8);  // not stored yet: stored, then asked; No keeps it
    EXPECT_EQ(m.MaskState(), 0);
    EXPECT_TRUE(Exists("D1"));
    plat::ui::key(plat::VK_F8);  // in state 0 on the number: Yes deletes
    EXPECT_EQ(m.FieldByTag(100)->GetFieldText(), "");
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onMessage({.text = "Artikel l\xC3\xB6schen (J/N) ?"}, plat::ModalResult::No);
  script.onMessage({.text = "Artikel l\xC3\xB6schen (J/N) ?"}, plat::ModalResult::Yes);
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_FALSE(Exists("D1"));
}

// A "*" typed in front of the number loads the article of the number; the
// change is stored on that article and no second one comes up under "*".
TEST_F(ArticleMaskTest, AStarInFrontOfTheNumberChangesTheArticleOfTheNumber) {
  Store("KR15", "Kupferrohr", 2);
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    plat::ui::typeInto(f, 100, "*KR15");
    plat::ui::focusTag(f, 103);
    EXPECT_EQ(dynamic_cast<forms::TEntryForm&>(f).FieldByTag(102)->GetFieldText(), "Kupferrohr");
    plat::ui::type("hart");
    plat::ui::key(plat::VK_ESCAPE);  // stores and returns to the number
    plat::ui::key(plat::VK_ESCAPE);
  });
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  CloseMasterFiles();
  OpenArticleFile();
  FindArticleByNumber("KR15");
  ASSERT_TRUE(articleState().found);
  EXPECT_EQ(articleState().main.text2, "hart");
  EXPECT_EQ(foundation::isam::UsedKeys(ArticleFileBlock(), 1), 1);
}

// With a "*" in front of the number the mask works on the article of the
// number: it shows and locks that number, a rename to it or to itself with
// a "*" is no rename (never the overwrite question that would delete the
// article), a rename to a "*" number stores the number without it, and F8
// on a typed "*" number deletes the article of the number.
TEST_F(ArticleMaskTest, AStarInFrontOfTheNumberRenamesAndDeletesTheArticleOfTheNumber) {
  Store("R1", "Alt", 1);
  Store("D1", "Weg", 1);
  testing::MaskNetwork network({});
  bool lockedR1 = false;
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    auto& form = dynamic_cast<forms::TEntryForm&>(f);
    plat::ui::typeInto(f, 100, "*R1");
    plat::ui::focusTag(f, 102);
    EXPECT_EQ(form.FieldByTag(100)->GetFieldText(), "R1");
    lockedR1 = network.OwnLock("R1");
    plat::ui::key(plat::VK_F7);  // to "R1": the same number
    plat::ui::key(plat::VK_F7);  // to "*R1": the same number
    plat::ui::key(plat::VK_F7);  // to "*R3"
    EXPECT_EQ(form.FieldByTag(100)->GetFieldText(), "R3");
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::typeInto(f, 100, "*D1");
    plat::ui::key(plat::VK_F8);
    plat::ui::key(plat::VK_ESCAPE);
  });
  for (const char* typed : {"R1", "*R1", "*R3"}) {
    script.onForm("TUMBENENN", [typed](plat::Form& f) {
      plat::ui::typeInto(f, 100, typed);
      plat::ui::clickTag(f, 1);
    });
  }
  script.onMessage({.text = "Artikel l\xC3\xB6schen (J/N) ?"}, plat::ModalResult::Yes);
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_TRUE(lockedR1);
  CloseMasterFiles();
  OpenArticleFile();
  EXPECT_FALSE(Exists("R1"));
  EXPECT_FALSE(Exists("D1"));
  EXPECT_EQ(TextOf("R3"), "Alt");
  EXPECT_EQ(foundation::isam::UsedKeys(ArticleFileBlock(), 1), 1);
}

TEST_F(ArticleMaskTest, PackingUnitWithHundredths32IsRefused) {
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    auto& m = dynamic_cast<TMatMaske&>(f);
    plat::ui::typeInto(f, 100, "P1");
    plat::ui::focusTag(f, 102);
    SetReal(m, 108, 2.32L);
    plat::ui::key(plat::VK_ESCAPE);
    EXPECT_EQ(m.MaskState(), 1);  // not stored, still editing
    EXPECT_EQ(FocusedTag(f), 108);
    SetReal(m, 108, 2.31L);
    plat::ui::key(plat::VK_ESCAPE);
    EXPECT_EQ(m.MaskState(), 0);
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onMessage({.textContains = ",32"}, plat::ModalResult::Ok);
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  FindArticleByNumber("P1");
  EXPECT_EQ(articleState().packingUnit, Real48(2.31L));
  // The field refuses what the record cannot hold.
  TFMaterial mask(nullptr);
  auto& model = mask.FieldByTag(108)->Model();
  EXPECT_EQ(model.RangeLoText(), "0");
}

TEST_F(ArticleMaskTest, OptionsChooseTheLayoutAndItsFields) {
  auto& o = foundation::config().options;
  o.articleMinutes = o.furtherArticleFields = o.extendedArticleRecord = true;
  o.metalMode = 2;
  plat::ModalScript script;
  script.onForm("TFMaterial2", [](plat::Form& f) {
    auto& m = dynamic_cast<TMatMaske&>(f);
    const auto shown = [&m](int tag) {
      auto* c = dynamic_cast<plat::Control*>(m.FindTag(tag));
      return c && c->visible();
    };
    EXPECT_TRUE(shown(109));
    EXPECT_TRUE(shown(116));
    EXPECT_TRUE(shown(112));
    EXPECT_FALSE(shown(114));
    EXPECT_FALSE(shown(32));  // the list buttons only with option 50
    EXPECT_EQ(dynamic_cast<plat::Label*>(m.FindTag(210))->text(), "Gewicht/ME");
    EXPECT_EQ(dynamic_cast<plat::Label*>(m.FindTag(213))->text(), "qm");
    plat::ui::key(plat::VK_ESCAPE);
  });
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
}

// Runs the mask on `number` in state 1, presses `fkey` and answers the key dialog.
void RunOnArticle(plat::ModalScript& script, const std::string& number, uint16_t fkey,
                  const std::string& dialog, const std::string& newKey) {
  script.onForm("TFMaterial", [=](plat::Form& f) {
    plat::ui::typeInto(f, 100, number);
    plat::ui::focusTag(f, 102);
    plat::ui::key(fkey);
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onForm(dialog, [=](plat::Form& f) {
    plat::ui::typeInto(f, 100, newKey);
    plat::ui::clickTag(f, 1);
  });
}

TEST_F(ArticleMaskTest, CopyOntoAnExistingNumberNeedsTheConfirmation) {
  foundation::config().options.extendedArticleRecord = true;
  ClearArticleRecord();
  articleState().main.text1 = "Quelle";
  articleState().extension.stock = Real48(5.0L);
  articleState().extension.fixedPrices[0] = Real48(3.0L);
  ASSERT_TRUE(SaveArticle("Q"));
  Store("Z", "Ziel", 1);
  {
    plat::ModalScript script;
    RunOnArticle(script, "Q", plat::VK_F6, "TKOPIE", "Z");
    script.onMessage({.textContains = "existiert bereits"}, plat::ModalResult::No);
    ShowArticleMask(nullptr, false);
    EXPECT_EQ(script.pending(), 0u);
  }
  EXPECT_EQ(TextOf("Z"), "Ziel");
  EXPECT_EQ(TextOf("Q"), "Quelle");
  {
    plat::ModalScript script;
    RunOnArticle(script, "Q", plat::VK_F6, "TKOPIE", "Z");
    script.onMessage({.textContains = "existiert bereits"}, plat::ModalResult::Yes);
    ShowArticleMask(nullptr, false);
  }
  EXPECT_EQ(TextOf("Z"), "Quelle");
  EXPECT_EQ(articleState().extension.stock, Real48(0.0L));
  EXPECT_EQ(articleState().extension.fixedPrices[0], Real48(3.0L));
  EXPECT_EQ(TextOf("Q"), "Quelle");
  FindArticleByNumber("Q");
  EXPECT_EQ(articleState().extension.stock, Real48(5.0L));
}

// Copying from a number typed with a "*" in front copies the article of
// the number that was loaded, and no article comes up under "*".
TEST_F(ArticleMaskTest, CopyFromANumberWithAStarInFrontCopiesTheArticleOfTheNumber) {
  Store("Q", "Quelle", 1);
  plat::ModalScript script;
  RunOnArticle(script, "*Q", plat::VK_F6, "TKOPIE", "Z");
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(TextOf("Z"), "Quelle");
  EXPECT_EQ(TextOf("Q"), "Quelle");
  EXPECT_EQ(foundation::isam::UsedKeys(ArticleFileBlock(), 1), 2);
}

TEST_F(ArticleMaskTest, RenameMovesTheArticleAndItsLock) {
  Store("R1", "Alt", 1);
  testing::MaskNetwork network({});
  bool lockedNew = false, lockedOld = true;
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    plat::ui::typeInto(f, 100, "R1");
    plat::ui::focusTag(f, 102);
    plat::ui::key(plat::VK_F7);  // to the same number: nothing
    plat::ui::key(plat::VK_F7);  // to an empty number: nothing
    EXPECT_EQ(dynamic_cast<forms::TEntryForm&>(f).FieldByTag(100)->GetFieldText(), "R1");
    plat::ui::key(plat::VK_F7);
    EXPECT_EQ(dynamic_cast<forms::TEntryForm&>(f).FieldByTag(100)->GetFieldText(), "R2");
    lockedNew = network.OwnLock("R2");
    lockedOld = network.OwnLock("R1");
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onForm("TUMBENENN", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, " R1 ");
    plat::ui::clickTag(f, 1);
  });
  script.onForm("TUMBENENN", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "   ");
    plat::ui::clickTag(f, 1);
  });
  script.onForm("TUMBENENN", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "R2");
    plat::ui::clickTag(f, 1);
  });
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_TRUE(lockedNew);
  EXPECT_FALSE(lockedOld);
  EXPECT_FALSE(Exists("R1"));
  EXPECT_EQ(TextOf("R2"), "Alt");
}

TEST_F(ArticleMaskTest, FixedPricesSetPurchaseAndSales) {
  ClearArticleRecord();
  articleState().main.purchasePrice = Real48(50.0L);
  articleState().main.salesPrice = Real48(60.0L);
  ASSERT_TRUE(SaveArticle("F1"));
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    auto& m = dynamic_cast<TMatMaske&>(f);
    plat::ui::typeInto(f, 100, "F1");
    plat::ui::focusTag(f, 102);
    EXPECT_DOUBLE_EQ(RealOf(m, 105), 20);
    plat::ui::key(plat::VK_F9);
    EXPECT_DOUBLE_EQ(RealOf(m, 104), 70);
    EXPECT_DOUBLE_EQ(RealOf(m, 106), 84);
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onForm("TFestpreis2", [](plat::Form& f) {
    auto& d = dynamic_cast<forms::TEntryForm&>(f);
    SetReal(d, 100, 11);
    SetReal(d, 105, 100);
    plat::ui::focusTag(f, 106);
    SetReal(d, 106, 30);
    plat::ui::focusTag(f, 100);
    plat::ui::clickTag(f, 10);
  });
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  FindArticleByNumber("F1");
  EXPECT_EQ(articleState().main.purchasePrice, Real48(70.0L));
  EXPECT_EQ(articleState().main.salesPrice, Real48(84.0L));
  LoadArticleExtension(articleState().reference);
  EXPECT_EQ(articleState().extension.fixedPrices[0], Real48(11.0L));
  EXPECT_EQ(articleState().extension.listPrice, Real48(100.0L));
}

// Another station holds the record: nothing of it is opened, deleted or
// overwritten.
TEST_F(ArticleMaskTest, ARecordHeldElsewhereIsNeitherOpenedNorDeletedNorOverwritten) {
  Store("H", "Gehalten", 1);
  Store("Q", "Quelle", 1);
  testing::MaskNetwork network({"H"});
  plat::ModalScript script;
  script.onForm("TFMaterial", [&](plat::Form& f) {
    auto& m = dynamic_cast<TMatMaske&>(f);
    plat::ui::typeInto(f, 100, "H");
    plat::ui::focusTag(f, 102);  // conflict, given up
    EXPECT_EQ(m.MaskState(), 0);
    EXPECT_EQ(FocusedTag(f), 100);
    plat::ui::key(plat::VK_F8);  // conflict, given up: nothing asked
    SetText(m, 100, "Q");
    plat::ui::focusTag(f, 102);
    plat::ui::key(plat::VK_F6);  // copy onto H: conflict, given up
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::key(plat::VK_ESCAPE);
  });
  const auto giveUp = [](plat::Form& f) { plat::ui::clickTag(f, 1); };
  script.onForm("TNETZ", giveUp);
  script.onForm("TNETZ", giveUp);
  script.onForm("TKOPIE", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "H");
    plat::ui::clickTag(f, 1);
  });
  script.onForm("TNETZ", giveUp);
  ShowArticleMask(nullptr, false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(TextOf("H"), "Gehalten");
}

}  // namespace
}  // namespace masterdata
