/*
 * Follows an address from the stored address file, a list, a manual entry or a repair hand-over
 * file into the open document, and checks the traces it leaves there. The fixtures build on one
 * another: stored addresses and a line store first, then the open-document seams and the number
 * file, then the DDE set-up. Dialogs run modally, so their handlers are queued on a ModalScript
 * before the call that opens them. Results are read back from shared state, mainly the line
 * store's header, the line texts and addressState(), which is why set-up resets it.
 */
#include "masterdocs/docaddress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "documents/addressblock.h"
#include "documents/commandtable.h"
#include "documents/docnumber.h"
#include "documents/docservices.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"
#include "masterdata/customernumber.h"
#include "masterdata/masterseams.h"
#include "masterdata/tests/addressfixture.h"
#include "output/dde.h"
#include "platform/clipboard.h"
#include "platform/ddeclient.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

using documents::LineText;
using documents::StoreLineText;
// Messages without a handler of their own are answered by the script and still recorded, so a test
// can count and compare them without queueing onMessage.
constexpr auto kAnswer = plat::ModalScript::OtherMessages::Answer;

// Stored addresses and an open document with the recipient and
// customer-number fields.
class AddressDocumentTest : public testing::AddressFileTest {
 protected:
  // The resets run before the line store and the field positions are set up, so nothing left by an
  // earlier test mixes with them.
  void SetUp() override {
    AddressFileTest::SetUp();
    documents::ResetMaskFields();
    documents::ResetEditorState();
    documents::ResetDocumentAddress();
    documents::AllocateLineStore(200, 50);
    documents::headerFields()[documents::kRecipientAddressField] = {2, 5};
    documents::headerFields()[documents::kCustomerNumberField] = {9, 60};
  }
  // Undoes the set-up in reverse, with the base class last because its SetUp ran first.
  void TearDown() override {
    documents::ResetLineStore();
    documents::ResetMaskFields();
    AddressFileTest::TearDown();
  }
  // The recipient line k (1-6) as the document shows it, 40 characters.
  static std::string Recipient(int k) { return documents::LineText(2 + k - 1).substr(4, 40); }
};

// Adds the seams that link the address code to the open document, and helpers that write and read
// the customer-number counter.
class DocAddressTest : public AddressDocumentTest {
 protected:
  void SetUp() override {
    AddressDocumentTest::SetUp();
    InstallOpenDocumentSeams();
  }
  // nummer.dat of `records` records, record 3 holding `counter`.
  void NumberFile(int records, const std::string& counter) {
    // A record is nine bytes: a length byte and eight characters padded with blanks, so "41" is
    // stored as 2, '4', '1' and six blanks. The counter may have at most eight characters, because
    // the unsigned pad length 8 - size() would wrap.
    std::string bytes;
    // Records count from 0. With three records index 3 is never reached, and the file ends without
    // a counter; the missing-number case relies on that.
    for (int i = 0; i < records; ++i) {
      const std::string text = i == 3 ? counter : "1";
      bytes += static_cast<char>(text.size());
      bytes += text + std::string(8 - text.size(), ' ');
    }
    std::ofstream(Path("nummer.dat"), std::ios::binary) << bytes;
  }
  // Reads through the program's own record reader and trims the padding, so that callers can
  // compare with plain digits.
  std::string Counter() {
    ShortStr stored;
    EXPECT_EQ(documents::ReadNumberRecord(documents::kCustomerNumberRecord, stored), 0);
    return foundation::TrimBlanks(stored);
  }
};

TEST_F(DocAddressTest, TakeOverShiftsAMissingTitleCapsThePriceGroupAndTellsABlockedAddress) {
  Store("muster", {"Herrn", "Max Muster", "", "Weg 1", "12345 Ort"}, 9, true, "4711");
  plat::ModalScript script(kAnswer);
  ASSERT_TRUE(OpenAddressFile());
  // Lookup, take-over and formatting run while the address file is open; the checks afterwards
  // need only the document.
  FindAddressByKey("muster");
  TakeOverAddressIntoDocument("muster");
  FormatDocumentAddressHead();
  CloseAddressFile();
  // An ASSERT, because messages()[0] must not be read from an empty list.
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text, "Adresse gesperrt!");
  const auto& h = documents::lineStore().header;
  EXPECT_EQ(h.priceGroup, 0);
  EXPECT_EQ(h.addressKey.str(), "muster");
  EXPECT_EQ(h.customerNumber.str(), "4711");
  EXPECT_EQ(h.blocked, 1);
  // The name stands directly above the street; line 5 of the field stays empty.
  EXPECT_EQ(Recipient(1), std::string(40, ' '));
  EXPECT_EQ(Recipient(2).substr(0, 5), "Herrn");
  EXPECT_EQ(Recipient(3).substr(0, 10), "Max Muster");
  EXPECT_EQ(Recipient(4).substr(0, 5), "Weg 1");
  EXPECT_EQ(Recipient(5), std::string(40, ' '));
  EXPECT_EQ(Recipient(6).substr(0, 9), "12345 Ort");
  // The number is padded to the six columns of its field.
  EXPECT_EQ(LineText(9).substr(59, 6), "4711  ");
}

TEST_F(DocAddressTest, PlaceholdersKeepTheirLinesForASecondFillAndTheMemoStaysInTheDocument) {
  auto& a = addressState();
  // "»A3" and eight blanks "«": width 10 from column 7.
  StoreLineText(20,
                "Ort: \xAF"
                "A3" +
                    std::string(8, ' ') + "\xAE Ende");
  // The memo placeholder goes on the last line but one, leaving a single line below it.
  const int last = documents::lineStore().LineCapacity;
  StoreLineText(last - 1,
                "\xAF"
                "M99     \xAE");
  // Ten columns are free, so the text is cut to "Dr. med. d" and the closing mark keeps its
  // column.
  a.lines[3] = "Dr. med. dent. Langname";
  for (int j = 15; j <= 98; ++j) a.lines[j] = "Memo " + std::to_string(j);
  FillAddressPlaceholders();
  EXPECT_EQ(LineText(20).substr(0, 22),
            "Ort: \xAF"
            "Dr. med. d\xAE Ende");
  EXPECT_EQ(LineText(last - 1).substr(0, 10),
            "\xAF"
            "Memo 15 \xAE");
  EXPECT_EQ(LineText(last).substr(1, 7), "Memo 16");
  EXPECT_EQ(documents::LineTypeOf(last), documents::kTextLine);
  // The first fill overwrites the digits in the document. The table keeps the line number for each
  // of the two placeholders, which makes a later fill possible.
  ASSERT_EQ(addressPlaceholderTable().size(), 2u);
  EXPECT_EQ(addressPlaceholderTable()[0].number, 3);

  // A shorter text than before: "Prof." needs five trailing blanks to wipe out the rest of the old
  // one.
  a.lines[3] = "Prof.";
  FillAddressPlaceholders();  // the digits are gone, the table still knows line 3
  EXPECT_EQ(LineText(20).substr(0, 22),
            "Ort: \xAF"
            "Prof.     \xAE Ende");

  // A new document forgets the table: a placeholder reads its own digits.
  documents::ClearAllLines();
  // A2 with three blanks is five columns wide, so "Name" gets one blank. Were the old table still
  // in use, this new placeholder would not be found in it.
  StoreLineText(5,
                "\xAF"
                "A2   \xAE");
  a.lines[2] = "Name";
  FillAddressPlaceholders();
  EXPECT_EQ(LineText(5).substr(0, 7),
            "\xAF"
            "Name \xAE");
}

TEST_F(DocAddressTest, TheListsTakeTheChosenAddressIntoTheDocument) {
  Store("anna", {"Frau", "Anna Alt", "", "Weg 1", "11111 Ahausen"});
  // "anna" is the fourteenth entry, the line that names another address.
  Store("bert", {"Herrn", "Bert Bau", "Dr.", "Weg 2", "22222 Bdorf", "", "", "", "", "", "", "", "", "anna"});
  // Queues a handler that moves down the given number of rows and takes the entry with Return.
  // Focus is set and pumped first so that the keys reach the list; one step down from anna is
  // bert.
  auto choose = [](plat::ModalScript& script, int downs) {
    script.onForm("TBrowser", [downs](plat::Form& f) {
      static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
      plat::ui::pump();
      for (int i = 0; i < downs; ++i) plat::ui::key(plat::VK_DOWN);
      plat::ui::key(plat::VK_RETURN);
    });
  };
  {
    plat::ModalScript script(kAnswer);
    choose(script, 1);
    ChooseDocumentAddress(1, true);  // the document line 14 names does not exist: nothing read
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(documents::lineStore().header.addressKey.str(), "bert");
    // Bert has a third line, so nothing shifts and his name stays in row 2; Anna has none and
    // appears in row 3 below.
    EXPECT_EQ(Recipient(2).substr(0, 8), "Bert Bau");
  }
  {
    // The placeholders get bert; his line 14 names anna, who becomes the address.
    StoreLineText(30,
                  "\xAF"
                  "N2" +
                      std::string(8, ' ') + "\xAE");
    plat::ModalScript script(kAnswer);
    choose(script, 1);
    PickDocumentAddress();
    EXPECT_EQ(script.pending(), 0u);
    // The placeholder is ten columns wide, so the eight letters of the name are followed by two
    // blanks.
    EXPECT_EQ(LineText(30).substr(1, 10), "Bert Bau  ");
    EXPECT_EQ(documents::lineStore().header.addressKey.str(), "anna");
    EXPECT_EQ(Recipient(3).substr(0, 8), "Anna Alt");
  }
}

TEST_F(DocAddressTest, CopyingTheDocumentAddressPutsTheRecipientLinesOnTheClipboard) {
  // Rows 3 and 5 stay empty. The expected text keeps a blank line for row 3 but drops row 5
  // altogether, and the umlaut changes from its code page 437 byte 0x84 to the ANSI byte 0xE4.
  for (int k : {1, 2, 4, 6}) documents::SetRecipientAddressLine(k, "Zeile " + std::to_string(k) + " \x84");
  CopyDocumentAddressToClipboard();
  EXPECT_EQ(plat::Clipboard::text().value_or(""),
            "Zeile 1 \xE4\r\nZeile 2 \xE4\r\n\r\nZeile 4 \xE4\r\nZeile 6 \xE4\r\n");
}

TEST_F(DocAddressTest, TheCustomerNumberCounterIsCheckedProposedAndNeverLowered) {
  NumberFile(10, "41");
  plat::ModalScript script(kAnswer);
  // The proposal is the stored counter plus one, 41 + 1 = 42; it is written back after the Yes.
  script.onMessage({.textContains = "Neue Kunden-Nr.: 42     J/N ?"}, plat::ModalResult::Yes);
  ShortStr number;
  EXPECT_TRUE(AssignNewCustomerNumber(number));
  EXPECT_EQ(number, "42    ");
  EXPECT_EQ(Counter(), "42");
  // Storing a number below the counter reports success but leaves the higher value in the file, so
  // numbers already given out are not proposed again.
  EXPECT_TRUE(StoreCustomerNumber("40"));  // another station was faster
  EXPECT_EQ(Counter(), "42");

  struct Case {
    int records;
    std::string counter, message;
  };
  // Three ways to be refused: the file ends before record 3, the counter holds a letter, and
  // 999999 + 1 would need seven digits.
  for (const Case& c : {Case{3, "41", "Die Kundennummer fehlt in nummer.dat!"},
                        Case{10, "4x1", "Die Kundennummer in nummer.dat ist keine Zahl!"},
                        Case{10, "999999", "Die neue Kundennummer hat mehr als 6 Stellen!"}}) {
    NumberFile(c.records, c.counter);
    plat::ModalScript bad(kAnswer);
    ShortStr proposal;
    EXPECT_FALSE(ProposeCustomerNumber(proposal)) << c.counter;
    ASSERT_EQ(bad.messages().size(), 1u);
    EXPECT_EQ(bad.messages()[0].text, c.message);
    // Nine bytes per record: a refused proposal must not have lengthened or shortened the file.
    EXPECT_EQ(std::filesystem::file_size(Path("nummer.dat")), static_cast<uintmax_t>(9 * c.records));
  }
}

// Needs no fixture, as it only looks at the registration tables. It empties them before and after,
// since they are global and would reach into later tests.
TEST(DocumentAddressCommands, EveryCommandAndSpecialFunctionIsEntered) {
  documents::ClearOperations();
  RegisterDocumentAddressCommands();
  for (int command : {21, 22, 23, 24, 25, 165, 193})
    EXPECT_NE(documents::FindOperation(documents::OperationKind::Command, command), nullptr) << command;
  for (int function : {24, 76, 77})
    EXPECT_NE(documents::FindOperation(documents::OperationKind::SpecialFunction, function), nullptr)
        << function;
  const auto& seams = masterSeams();
  // The callbacks are tested for being set, not called.
  EXPECT_TRUE(seams.showStoreEntryDialog && seams.openDocumentAddressKey && seams.numberFileName &&
              seams.readNumberRecord && seams.writeNumberRecord);
  documents::ClearOperations();
  documents::ResetServices();
  masterSeams() = MasterSeams{};
}

TEST_F(DocAddressTest, ReadingADocumentMakesItsAddressCurrentWithoutChangingTheDocument) {
  Store("muster", {"Herrn", "Max Muster"});
  RegisterDocumentAddressCommands();
  // A value the stored address does not have, so that an overwritten header would show.
  documents::lineStore().header.priceGroup = 3;
  documents::services().takeOverDocumentAddress("muster");
  EXPECT_EQ(addressState().lines[2], "Max Muster");
  EXPECT_EQ(documents::lineStore().header.priceGroup, 3);
  documents::ResetServices();
}

TEST_F(DocAddressTest, AManualAddressGoesIntoTheDocumentAndOnYesIntoTheFileWithTheNextNumber) {
  // The counter stands at 41, so the manual address is due to get 42.
  NumberFile(10, "41");
  plat::ModalScript script(kAnswer);
  script.onForm("TADRMAN", [](plat::Form& f) {
    plat::ui::typeInto(f, 102, "Hans Hand");
    plat::ui::typeInto(f, 104, "Feldweg 3");
    plat::ui::typeInto(f, 105, "99999 Au");
    plat::ui::clickTag(f, 1);  // "&Ja"
  });
  // The second dialog asks for the key under which the address is filed.
  script.onForm("TADRMANUEB", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "hand");
    plat::ui::clickTag(f, 1);
  });
  // The mask opens with the new key current. Closing it with Cancel does not take the entry back:
  // the lookup below still finds it.
  script.onForm("TAdressMaske", [](plat::Form& f) {
    EXPECT_EQ(addressState().keyName, "hand");
    f.close(plat::ModalResult::Cancel);
  });
  EnterManualAddress();
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(documents::lineStore().header.customerNumber.str(), "42");
  EXPECT_EQ(documents::lineStore().header.addressKey.str(), "hand");
  EXPECT_EQ(Recipient(3).substr(0, 9), "Hans Hand");
  EXPECT_EQ(Counter(), "42");
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey("hand");
  EXPECT_EQ(addressState().lines[4], "Feldweg 3");
  EXPECT_EQ(foundation::TrimBlanks(addressState().lines[7].substr(0, 10)), "42");
  CloseAddressFile();

  // "&Nein": the document has the address, the file and the counter stay.
  plat::ModalScript no(kAnswer);
  no.onForm("TADRMAN", [](plat::Form& f) {
    plat::ui::typeInto(f, 102, "Nur Beleg");
    plat::ui::clickTag(f, 2);
  });
  EnterManualAddress();
  EXPECT_EQ(Counter(), "42");
  // The document shows the next number, 43, although the counter still reads 42: the number is
  // used up only when the address is filed.
  EXPECT_EQ(documents::lineStore().header.customerNumber.str(), "43");
  // Without street and town the name comes out in row 2, not in row 3 as for Hans Hand.
  EXPECT_NE(Recipient(2).find("Nur Beleg"), std::string::npos);
}

// ---- repair orders ----

class RepairOrderTest : public DocAddressTest {
 protected:
  // Shortens the DDE timeout so that a missing partner is noticed after half a second; TearDown
  // puts 3000 back because the setting is static.
  void SetUp() override {
    DocAddressTest::SetUp();
    output::ResetDdeConversation();
    plat::DdeClient::setTimeoutMs(500);
  }
  void TearDown() override {
    output::ResetDdeConversation();
    plat::DdeClient::setTimeoutMs(3000);
    DocAddressTest::TearDown();
  }
  void HandOver(int32_t number, size_t size = kRepairRecordSize) {
    std::string record(kRepairRecordSize, '\0');
    std::memcpy(record.data() + 4, &number, 4);
    auto put = [&record](int at, const std::string& s) {
      record[at] = static_cast<char>(s.size());
      std::memcpy(record.data() + at + 1, s.data(), s.size());
    };
    put(347, "kunde");
    put(366, "Herrn");
    put(407, "Karl Kunde");
    put(448, "Dipl.-Ing.");
    put(489, "Gasse 2");
    put(530, "54321 Dorf");
    // This byte leads to the "Garantie" notice.
    record[2472] = 1;
    put(2726, "Pumpe tauschen");
    put(2726 + 256, "Dichtung pruefen");
    record[2726 + 2 * 256] = static_cast<char>(250);  // a damaged length byte
    // Resized last, because the writes above use fixed offsets in a full record; a smaller size
    // then simulates a truncated file.
    record.resize(size);
    std::ofstream(Path(kRepairHandOverFile), std::ios::binary) << record;
  }
  // The number is captured by value, since the handler runs only when the dialog opens, after this
  // function has returned.
  static void AnswerNumber(plat::ModalScript& script, const std::string& number) {
    script.onForm("TREPARATUR", [number](plat::Form& f) {
      plat::ui::typeInto(f, 100, number);
      plat::ui::clickTag(f, 1);
    });
  }
};

TEST_F(RepairOrderTest, TheRepairProgramIsAskedAndTheOrderGoesIntoTheDocument) {
  // Declared before the partner, so it is destroyed after it and the directory outlasts the
  // conversation.
  plat::testkit::PrivateRuntimeDirectory runtime;
  plat::testkit::DdePartner partner("WENKROT");
  partner.answer("WENKROT", "OK");
  // The stored entry has other lines under the same key. The recipient must come from the
  // hand-over file, not from here.
  Store("kunde", {"Frau", "Alt"});
  HandOver(17);
  // The order's lines go in from the cursor line on: 20, 21 and 22.
  documents::editor().CursorLine = 20;
  documents::editor().CursorRow = 20;
  plat::ModalScript script(kAnswer);
  AnswerNumber(script, "17");
  TakeOverRepairOrder(true);
  EXPECT_EQ(partner.pokes(), (std::vector<plat::testkit::DdePartner::Poke>{{"WENKROT", "REQUEST 17"}}));
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text, "Hinweis: Auftrag Nr. 17  ist als \"Garantie\" markiert!");
  EXPECT_EQ(Recipient(2).substr(0, 10), "Karl Kunde");
  EXPECT_EQ(documents::lineStore().header.addressKey.str(), "kunde");
  EXPECT_EQ(LineText(20).substr(0, 14), "Pumpe tauschen");
  EXPECT_EQ(LineText(21).substr(0, 16), "Dichtung pruefen");
  EXPECT_EQ(LineText(22).size(), 80u);  // the clamped line, fitted to 70
  EXPECT_EQ(documents::LineTypeOf(20), documents::kTextLine);
}

// A partner that never answers "OK" is asked again until "Abbruch" is
// answered yes; the hand-over file is read then.
TEST_F(RepairOrderTest, APartnerThatNeverAnswersOkEndsAtAbbruch) {
  plat::testkit::PrivateRuntimeDirectory runtime;
  plat::testkit::DdePartner partner("WENKROT");
  partner.answer("WENKROT", "BUSY");
  HandOver(17);
  documents::editor().CursorLine = 20;
  documents::editor().CursorRow = 20;
  plat::ModalScript script(kAnswer);
  AnswerNumber(script, "17");
  // Handlers are used up in order: the first "Abbruch" is declined, which leads to another
  // request, and the second is accepted. No pending handler means that both questions came.
  script.onMessage({.text = "Abbruch"}, plat::ModalResult::No);
  script.onMessage({.text = "Abbruch"}, plat::ModalResult::Yes);
  TakeOverRepairOrder(true);
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(Recipient(2).substr(0, 10), "Karl Kunde");
}

// A document without room for the order's lines takes none of them.
TEST_F(RepairOrderTest, AFullDocumentTakesNoLinesAndTellsWhy) {
  HandOver(17);
  const int last = documents::lineStore().LineCapacity;
  // Text in the last line leaves no room to push lines down.
  StoreLineText(last, "belegt");
  documents::SetLineType(last, documents::kTextLine);
  documents::editor().CursorLine = 20;
  documents::editor().CursorRow = 20;
  plat::ModalScript script(kAnswer);
  AnswerNumber(script, "17");
  TakeOverRepairOrder(false);
  ASSERT_FALSE(script.messages().empty());
  EXPECT_EQ(script.lastMessage().text, "Fehler: Zeilenanzahl reicht nicht aus!");  // document error 50
  EXPECT_EQ(foundation::TrimBlanks(LineText(20)), "");
  EXPECT_EQ(LineText(last).substr(0, 6), "belegt");
}

TEST_F(RepairOrderTest, AShortOrStaleHandOverFileChangesNothing) {
  struct Case {
    size_t size;
    int32_t number;
    std::string message;
  };
  // The first file is shorter than a record; the second is complete but belongs to order 16 while
  // 17 is asked for.
  for (const Case& c : {Case{8000, 17, "Die Reparatur-Übergabedatei ist unvollständig!"},
                        Case{kRepairRecordSize, 16, " Reparatur-Nummer nicht gefunden!"}}) {
    HandOver(c.number, c.size);
    // A copy taken before the call, to compare the address key with afterwards.
    const auto header = documents::lineStore().header;
    plat::ModalScript script(kAnswer);
    AnswerNumber(script, "17");
    TakeOverRepairOrder(false);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, c.message);
    EXPECT_EQ(documents::HighestUsedLine(), 0);
    EXPECT_EQ(documents::lineStore().header.addressKey.str(), header.addressKey.str());
  }
}

TEST_F(RepairOrderTest, WithoutTheRepairProgramNothingHappens) {
  plat::testkit::PrivateRuntimeDirectory runtime;
  // The hand-over file is valid, so the missing partner alone explains why no line arrives.
  HandOver(17);
  plat::ModalScript script(kAnswer);
  AnswerNumber(script, "17");
  TakeOverRepairOrder(true);
  ASSERT_FALSE(script.messages().empty());
  EXPECT_EQ(script.lastMessage().text, "Reparatur-Programm nicht gestartet!");
  EXPECT_EQ(documents::HighestUsedLine(), 0);
}

}  // namespace
}  // namespace masterdata
