/*
 * Drives the address mask, its copy, rename, memo and link helpers the way a user would, and
 * checks the result in the stored file, in the shared address state or in the messages shown.
 * Dialog handlers are registered on a modal script first and run only inside the later call that
 * opens the form, so each test reads as preparation, handler, call, checks. The mask and the
 * helpers work on one global address record; a lookup overwrites it, which is why stored lines are
 * read back after the mask has closed.
 */
#include "masterdata/addressmask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/helpers.h"
#include "foundation/startconfig.h"
#include "masterdata/addressmaskform.h"
#include "masterdata/tests/addressfixture.h"
#include "platform/clipboard.h"
#include "platform/io/profile.h"
#include "platform/shell.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

constexpr auto kAnswer = plat::ModalScript::OtherMessages::Answer;

class AddressMaskTest : public testing::AddressFileTest {
 protected:
  static bool Enabled(plat::Form& f, int tag) { return plat::ui::requireTag(f, tag).enabled(); }
  // Opens the file itself and leaves the shared record overwritten by the lookup, so call it only
  // when the mask is closed and the file is not in use. The marker "<fehlt>" keeps a missing
  // address apart from one whose line is merely empty.
  static std::string Line(const std::string& key, int line) {
    EXPECT_TRUE(OpenAddressFile());
    FindAddressByKey(key);
    const std::string text = addressState().found ? addressState().lines[line] : "<fehlt>";
    CloseAddressFile();
    return text;
  }
};

TEST_F(AddressMaskTest, EnteringAFieldEditsTheKeyAndEscapeStoresTheNewAddress) {
  plat::ModalScript script(kAnswer);
  script.onForm("TAdressMaske", [](plat::Form& f) {
    auto& mask = dynamic_cast<TAdressMaske&>(f);
    EXPECT_TRUE(Enabled(f, 12));
    EXPECT_FALSE(Enabled(f, 15));
    plat::ui::focusTag(f, 102);  // without a key the focus goes back to it
    // Runs the waiting messages, so the refused focus change is finished before the state is
    // checked.
    plat::ui::pump();
    EXPECT_FALSE(mask.EditState);
    plat::ui::typeInto(f, 100, "Neu");
    plat::ui::focusTag(f, 102);
    EXPECT_TRUE(mask.EditState);
    EXPECT_FALSE(Enabled(f, 12));
    EXPECT_FALSE(Enabled(f, 100));
    EXPECT_TRUE(Enabled(f, 15));
    EXPECT_TRUE(Enabled(f, 16));
    plat::ui::type("Erika Muster");
    plat::ui::key(plat::VK_ESCAPE);  // stores and returns to the key
    EXPECT_FALSE(mask.EditState);
    EXPECT_TRUE(addressState().keyName.empty());
    plat::ui::key(plat::VK_ESCAPE);  // closes
  });
  // The handler above runs inside this call, which returns once the second Escape has closed the
  // form. An empty script afterwards shows that the mask did open.
  ShowAddressMask(false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(Line("neu", 2), "Erika Muster");
  EXPECT_EQ(Line("neu", 0), "neu");
}

// Walks from an empty key: down gives "anna", down "bert", up "anna", down "bert" again, and one
// more down runs past the last key. That last step has to clear the lines too, or Bert's name
// would stay under an empty key.
TEST_F(AddressMaskTest, PageKeysStepThroughTheKeysAndPastTheLastShowAnEmptyAddress) {
  Store("anna", {"Frau", "Anna"});
  Store("bert", {"Herrn", "Bert"});
  plat::ModalScript script(kAnswer);
  script.onForm("TAdressMaske", [](plat::Form& f) {
    auto& mask = dynamic_cast<TAdressMaske&>(f);
    plat::ui::focusTag(f, 100);
    mask.PageDownAction();
    EXPECT_EQ(addressState().keyName, "anna");
    mask.PageDownAction();
    EXPECT_EQ(addressState().lines[2], "Bert");
    mask.PageUpAction();
    EXPECT_EQ(addressState().keyName, "anna");
    mask.PageDownAction();
    mask.PageDownAction();
    EXPECT_TRUE(addressState().keyName.empty());
    EXPECT_TRUE(addressState().lines[2].empty());
    plat::ui::key(plat::VK_ESCAPE);
  });
  ShowAddressMask(false);
}

TEST_F(AddressMaskTest, DeleteSavesTheEditFirstAndAsksOnlyForAStoredKey) {
  Store("anna", {"Frau", "Anna"});
  plat::ModalScript script(kAnswer);
  script.onForm("TAdressMaske", [](plat::Form& f) {
    auto& mask = dynamic_cast<TAdressMaske&>(f);
    plat::ui::typeInto(f, 100, "anna");
    plat::ui::focusTag(f, 104);
    plat::ui::type("Weg 9");
    mask.F8Action();  // answered No: the edit is stored all the same
    EXPECT_FALSE(mask.EditState);
    plat::ui::key(plat::VK_ESCAPE);
  });
  script.onMessage({.textContains = "Adresse löschen (J/N) ?"}, plat::ModalResult::No);
  ShowAddressMask(false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(Line("anna", 4), "Weg 9");

  // A new script for the second visit to the mask. This time F8 is pressed in the search state,
  // with only a key typed, and the deletion leaves the key empty, ready for the next one.
  plat::ModalScript second(kAnswer);
  second.onForm("TAdressMaske", [](plat::Form& f) {
    auto& mask = dynamic_cast<TAdressMaske&>(f);
    plat::ui::typeInto(f, 100, "anna");
    mask.F8Action();
    EXPECT_TRUE(addressState().keyName.empty());
    plat::ui::typeInto(f, 100, "niemand");
    mask.F8Action();  // not stored: no question
    plat::ui::key(plat::VK_ESCAPE);
  });
  second.onMessage({.textContains = "Adresse löschen (J/N) ?"}, plat::ModalResult::Yes);
  ShowAddressMask(false);
  EXPECT_EQ(second.pending(), 0u);
  EXPECT_EQ(Line("anna", 2), "<fehlt>");
}

// Calls the copy directly, without the mask, so the test itself opens the file and sets the key
// name the mask would have set. No has to come before Yes: after a confirmed copy "bert" already
// holds "Anna", and the refused copy could no longer be told from it.
TEST_F(AddressMaskTest, CopyOntoAStoredKeyNeedsTheConfirmation) {
  Store("anna", {"Frau", "Anna"});
  Store("bert", {"Herrn", "Bert"});
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey("anna");
  addressState().keyName = "anna";
  for (auto answer : {plat::ModalResult::No, plat::ModalResult::Yes}) {
    plat::ModalScript script(kAnswer);
    script.onForm("TUMBENENN_A", [](plat::Form& f) {
      EXPECT_EQ(f.text(), "Datensatz kopieren");
      plat::ui::typeInto(f, 100, "bert");
      plat::ui::clickTag(f, 1);
    });
    script.onMessage({.textContains = "Überschreiben (J/N)?"}, answer);
    CopyAddressRecord(nullptr);
    // Looking up "bert" replaces the shared record, so its image is set aside and put back before
    // the key name is checked. The next round also needs "anna" as the source of its copy.
    const auto kept = SaveAddressImage();
    FindAddressByKey("bert");
    EXPECT_EQ(addressState().lines[2], answer == plat::ModalResult::Yes ? "Anna" : "Bert");
    RestoreAddressImage(kept);
    EXPECT_EQ(addressState().keyName, "anna");  // the mask stays on the address it showed
  }
  CloseAddressFile();
}

// The rename works on the address already loaded and gets the record lock from its caller.
// Afterwards the shared record stands under the new key with its lines intact, and the file knows
// "anna2" but no longer "anna".
TEST_F(AddressMaskTest, RenameMovesTheAddressItsStoreEntriesAndSerialLines) {
  Store("anna", {"Frau", "Anna"});
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey("anna");
  addressState().keyName = "anna";
  plat::ModalScript script(kAnswer);
  script.onForm("TUMBENENN_A", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "anna2");
    plat::ui::clickTag(f, 1);
  });
  MasterRecordLock lock;
  EXPECT_TRUE(RenameAddressRecord(nullptr, lock));
  EXPECT_EQ(addressState().keyName, "anna2");
  EXPECT_EQ(addressState().lines[2], "Anna");
  CloseAddressFile();
  EXPECT_EQ(Line("anna", 2), "<fehlt>");
  EXPECT_EQ(Line("anna2", 2), "Anna");
}

TEST_F(AddressMaskTest, LinkedAddressLabelsNameTheAddressOrStayEmpty) {
  Store("anna", {"Frau", "Anna & Co", "GmbH", "Weg 1", "11111 Ort"});
  ASSERT_TRUE(OpenAddressFile());
  EXPECT_EQ(LinkedAddressLabel("anna"), "Anna && Co GmbH 11111 Ort");
  EXPECT_EQ(LinkedAddressLabel("weg"), "");
  CloseAddressFile();
}

TEST_F(AddressMaskTest, TheMemoTakesAnInsertOnlyWhileItsLastLineIsFree) {
  auto& lines = addressState().lines;
  lines[15] = "eins";
  lines[16] = "zwei";
  EXPECT_TRUE(InsertMemoRow(0));
  EXPECT_EQ(lines[16], "eins");
  DeleteMemoRow(0);
  EXPECT_EQ(lines[15], "eins");
  EXPECT_EQ(lines[98], std::string(40, ' '));
  lines[98] = "voll";
  EXPECT_FALSE(InsertMemoRow(3));
  EXPECT_EQ(lines[15], "eins");
}

// The option picks the DDE partner: off, the number goes to RIZEZOZ under the topic OPLISTE; on,
// it goes to DEZA, where OPLISTE is the item instead. The blanks around " 4711 " are cut off
// before sending.
TEST_F(AddressMaskTest, OpenItemsGoToTheBookkeepingProgramOfTheOption) {
  plat::testkit::PrivateRuntimeDirectory runtime;
  plat::testkit::DdePartner rizezoz("RIZEZOZ");
  plat::testkit::DdePartner deza("DEZA");
  ShowOpenItems(" 4711 ");
  foundation::config().options.openItemsFromAccounting = true;
  ShowOpenItems("4712");
  // The configuration is shared by the whole process, so the option is switched back for the tests
  // that follow.
  foundation::config().options.openItemsFromAccounting = false;
  EXPECT_EQ(rizezoz.topics(), std::vector<std::string>{"OPLISTE"});
  EXPECT_EQ(rizezoz.pokes(), (std::vector<plat::testkit::DdePartner::Poke>{{"RIZEZOZ", "4711"}}));
  EXPECT_EQ(deza.topics(), std::vector<std::string>{"DEZA"});
  EXPECT_EQ(deza.pokes(), (std::vector<plat::testkit::DdePartner::Poke>{{"OPLISTE", "4712"}}));
}

// The stored text uses the DOS character set and the clipboard the Windows one, so the ü goes in
// as 0x81 and comes out as 0xFC. The empty third line is kept as a line of its own, and each line,
// the last included, ends with CR LF.
TEST_F(AddressMaskTest, AltZPutsTheAddressLinesOnTheClipboardInTheEditState) {
  Store("anna", {"Frau", "Anna M\x81ller", "", "Weg 1", "11111 Ort"});
  plat::ModalScript script(kAnswer);
  script.onForm("TAdressMaske", [](plat::Form& f) {
    auto& mask = dynamic_cast<TAdressMaske&>(f);
    plat::ui::typeInto(f, 100, "anna");
    EXPECT_FALSE(mask.AddressMaskKeyHook('Z'));  // not in the search state
    plat::ui::focusTag(f, 102);
    plat::ui::key('Z', plat::kAlt);
    // The first call stores the address and returns to the search state, the second closes the
    // mask.
    mask.DoneAction();
    mask.DoneAction();
  });
  ShowAddressMask(false);
  EXPECT_EQ(plat::Clipboard::text().value_or(""), "Frau\r\nAnna M\xFCller\r\n\r\nWeg 1\r\n11111 Ort\r\n");
}

// F9 lists the store entries of the address in the mask, whichever customer
// the open document has.
TEST_F(AddressMaskTest, F9ListsTheStoreEntriesOfTheMasksAddress) {
  Store("anna", {"Frau", "Anna"});
  // Gives the open document a key other than "anna", so the key in the message can only come from
  // the mask. No entries are stored for "anna", hence the notice instead of a list.
  masterSeams().openDocumentAddressKey = [] { return ShortStr("beleg"); };
  plat::ModalScript script(kAnswer);
  script.onForm("TAdressMaske", [](plat::Form& f) {
    auto& mask = dynamic_cast<TAdressMaske&>(f);
    plat::ui::typeInto(f, 100, "anna");
    plat::ui::focusTag(f, 102);
    plat::ui::key(plat::VK_F9);
    mask.DoneAction();
    mask.DoneAction();
  });
  ShowAddressMask(false);
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text, "Keine Informationen zu Kundenschlüssel: anna abgelegt!");
  EXPECT_EQ(OpenDocumentAddressKey(), "beleg");
}

// The pages of the notebook hold their fields with their labels, and Tab
// walks a page row by row: on the contacts page each name, then its
// extension, down to the tenth contact.
TEST_F(AddressMaskTest, TabWalksEachPageInReadingOrder) {
  std::vector<int> general, contacts;
  std::vector<std::string> labels;
  plat::ModalScript script(kAnswer);
  script.onForm("TAdressMaske", [&](plat::Form& f) {
    plat::ui::type("kunde");
    plat::ui::key(plat::VK_TAB);  // the address opens
    plat::ui::click(plat::ui::requireTag(f, 107));
    // The tag is noted before Tab is pressed, so the list starts with the clicked field 107.
    for (int i = 0; i < 5; ++i) {
      general.push_back(f.activeControl()->tag());
      plat::ui::key(plat::VK_TAB);
    }
    plat::ui::key('R', plat::kAlt);  // "Ansp&rechpartner"
    plat::ui::click(plat::ui::requireTag(f, 140));
    // Twenty steps cover ten contacts with two fields each.
    for (int i = 0; i < 20; ++i) {
      const plat::Control* field = f.activeControl();
      contacts.push_back(field->tag());
      // The field's label stands on its page, on its row, left of it.
      for (const plat::Control* c : field->parent()->controls())
        if (auto* l = dynamic_cast<const plat::Label*>(c);
            l && l->top() < field->top() + field->height() && field->top() < l->top() + l->height() &&
            l->left() + l->width() <= field->left() && l->left() + l->width() > field->left() - 20)
          labels.push_back(l->text());
      plat::ui::key(plat::VK_TAB);
    }
    plat::ui::key(plat::VK_ESCAPE);
    plat::ui::key(plat::VK_ESCAPE);
  });
  ShowAddressMask(false);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(general, (std::vector<int>{107, 115, 108, 116, 109}));
  std::vector<int> rows;
  std::vector<std::string> rowLabels;
  // Builds the expected order 140, 150, 141, 151 and so on, each name beside its extension.
  for (int k = 0; k < 10; ++k) {
    rows.insert(rows.end(), {140 + k, 150 + k});
    rowLabels.insert(rowLabels.end(), {"Name " + std::to_string(k + 1), "Durchwahl"});
  }
  EXPECT_EQ(contacts, rows);
  EXPECT_EQ(labels, rowLabels);
}

TEST(AddressLinks, OnlyMailAndWebAddressesBecomeLinks) {
  struct Case {
    const char* name;
    const char* extension;
    const char* link;
  };
  const Case cases[] = {
      {"E-Mail", "info@example.de", "mailto:info@example.de"},
      {"eMaiL", "a@b.de", "mailto:a@b.de"},
      {"internet", "www.example.de", "http://www.example.de"},
      {"INTERNET", "HTTPS://example.de/x", "HTTPS://example.de/x"},
      {"Internet", "localhost:8080", "http://localhost:8080"},
      {"Internet", "file:///etc/passwd", ""},
      {"Internet", "javascript:alert(1)", ""},
      {"E-Mail", "a@b.de\n--help", ""},
      {"E-Mail", "a b@c.de", ""},
      {"Telefon", "0815", ""},
  };
  for (const Case& c : cases) {
    bool mail = false;
    EXPECT_EQ(ContactLink(c.name, c.extension, mail), c.link) << c.name << " " << c.extension;
  }
}

class AddressLinkTest : public testing::AddressFileTest {
 protected:
  // The hook is global and holds references to local variables of a test, so it must be gone
  // before the next test, even when an assertion ended this one early.
  void TearDown() override {
    plat::SetShellHook(nullptr);
    AddressFileTest::TearDown();
  }
};

// Contacts are opened by a number from 1, while their arrays count from 0: link 1 reads
// contacts[0]. The hook first records the command lines and reports success without starting
// anything.
TEST_F(AddressLinkTest, LinksGoToTheDesktopToolsAndAFailingToolIsTold) {
  std::vector<std::vector<std::string>> started;
  plat::SetShellHook([&started](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  auto& a = addressState();
  a.contacts[0] = "E-MAIL";
  a.extensions[0] = "info@example.de";
  a.contacts[1] = "Internet";
  a.extensions[1] = "www.example.de";
  OpenContactLink(1);
  OpenContactLink(2);
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-email", "mailto:info@example.de"},
                                                            {"xdg-open", "http://www.example.de"}}));

  // The real tools: a failing one first on PATH.
  plat::SetShellHook(nullptr);
  const std::string bin = Path("bin");
  std::filesystem::create_directories(bin);
  for (const char* tool : {"xdg-email", "xdg-open"}) {
    std::ofstream(bin + "/" + tool) << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(bin + "/" + tool, std::filesystem::perms::owner_all);
  }
  plat::testkit::ScopedEnvironment path("PATH", (bin + ":" + std::getenv("PATH")).c_str());
  plat::ModalScript script(kAnswer);
  OpenContactLink(1);
  OpenContactLink(2);
  ASSERT_EQ(script.messages().size(), 2u);
  EXPECT_NE(script.messages()[0].text.find("Konnte Mail-Programm nicht starten!"), std::string::npos);
  EXPECT_NE(script.messages()[1].text.find("Konnte Web-Browser nicht starten."), std::string::npos);
}

// A mail or web contact whose address cannot be used says why and starts
// nothing; only a tool that fails to start is told as such.
TEST_F(AddressLinkTest, AnUnusableLinkSaysWhyAndStartsNothing) {
  int started = 0;
  plat::SetShellHook([&started](const std::vector<std::string>&) {
    ++started;
    return true;
  });
  struct Case {
    const char* name;
    const char* extension;
    const char* says;  // UTF-8
  };
  // The texts are split after \xB6 because a hexadecimal escape takes in all hex digits that
  // follow, and the "ff" of the next word would become part of it.
  const Case cases[] = {
      {"E-Mail", "", "Keine E-Mail-Adresse im Feld Durchwahl eingetragen!"},
      {"Internet", "  ", "Keine Internet-Adresse im Feld Durchwahl eingetragen!"},
      {"Internet", "file:///etc/passwd",
       "Adressen mit \"file:\" werden nicht ge\xC3\xB6"
       "ffnet!"},
      {"E-Mail", "mailto:a@b.de",
       "Adressen mit \"mailto:\" werden nicht ge\xC3\xB6"
       "ffnet!"},
      {"Internet", "javascript:alert(1)", "Erlaubt sind Adressen mit \"http:\" oder \"https:\"."},
      {"E-Mail", "a b@c.de", "Die E-Mail-Adresse enth\xC3\xA4lt Leer- oder Steuerzeichen"},
  };
  auto& a = addressState();
  for (const Case& c : cases) {
    a.contacts[0] = c.name;
    a.extensions[0] = c.extension;
    // A script per case keeps the messages apart, so message 0 belongs to the case at hand.
    plat::ModalScript script(kAnswer);
    OpenContactLink(1);
    ASSERT_EQ(script.messages().size(), 1u) << c.extension;
    EXPECT_NE(script.messages()[0].text.find(c.says), std::string::npos) << script.messages()[0].text;
    EXPECT_EQ(script.messages()[0].text.find("nicht starten"), std::string::npos) << c.extension;
  }
  EXPECT_EQ(started, 0);
}

}  // namespace
}  // namespace masterdata
