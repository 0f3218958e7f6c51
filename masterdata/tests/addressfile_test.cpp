/*
 * Checks that addresses survive saving, replacing, deleting and repair, and that damaged chains,
 * refused writes and a full disk leave a readable address. A test fills the shared addressState(),
 * writes it under a key name, reads it back and then looks at the records and index keys
 * themselves. One address is a main record followed through header.link by records for further
 * lines, pictures, contacts, extensions and linked keys, so the count of live records shows
 * whether anything was left behind. Message boxes are answered by a ModalScript, whose collected
 * texts are compared.
 */
#include "masterdata/addressfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace masterdata {
namespace {

using foundation::IsamRef;
using foundation::Real48;

constexpr auto kAnswerEveryBox = plat::ModalScript::OtherMessages::Answer;

// The base class sets up first, as the address file is opened on top of its environment; each test
// then starts with the file open.
class AddressFileTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    ASSERT_TRUE(OpenAddressFile());
  }
  static void Fill(const std::string& name, const std::string& customer, int lines = 7) {
    ClearAddressRecord();
    auto& s = addressState();
    s.lines[1] = "Herrn";
    s.lines[2] = name;
    s.lines[4] = "Hauptstr. 1";
    s.lines[5] = "12345 Musterstadt";
    s.terms.customerNumber = customer;
    s.lines[7] = PackAddressTerms();
    for (int i = 8; i <= lines && i < kAddressLineCount; ++i) s.lines[i] = "Zeile " + std::to_string(i);
  }
  // Gives 0 for a key that is not in the index; records count from 1, so 0 never names one.
  static IsamRef RefOf(const std::string& key, int keyNr = 1) {
    IsamRef ref = 0;
    foundation::IsamFindKey(AddressFileBlock(), keyNr, ref, key);
    return foundation::IsamOK() ? ref : 0;
  }
  // Counts records of every type, not just main ones. A chain value of 0 marks a record in use,
  // and FileLength is the first reference past the end.
  static int LiveRecords() {
    int live = 0;
    for (IsamRef ref = 1; ref < foundation::isam::FileLength(AddressFileBlock()); ++ref) {
      AddressRecord r;
      foundation::isam::GetRecord(AddressFileBlock(), ref, r);
      live += r.header.chain == 0 ? 1 : 0;
    }
    return live;
  }
};

TEST_F(AddressFileTest, AllLinesAndExtrasComeBack) {
  Fill("Meier", "K100", 98);
  auto& s = addressState();
  s.pictures[0] = {"bild1.jpg", "Ansicht"};
  s.contacts[8] = "Frau Schulz";
  s.extensions[8] = "-23";
  s.linkedKeys[0] = "lieferant";
  s.linkedKeys[20] = "filiale";
  // Written with blanks around the key name and found without them, so the name must be trimmed on
  // saving.
  ASSERT_TRUE(WriteAddress("  meier "));
  plat::ModalScript boxes(kAnswerEveryBox);
  // Empties the memory copy, so the values compared below can only come from the file.
  ResetAddressState();
  FindAddressByKey("meier");
  ASSERT_TRUE(addressState().found);
  EXPECT_TRUE(boxes.messages().empty());
  const auto& r = addressState();
  EXPECT_EQ(r.lines[2], "Meier");
  EXPECT_EQ(r.lines[98], "Zeile 98");
  EXPECT_EQ(r.pictures[0][1], "Ansicht");
  EXPECT_EQ(r.contacts[8], "Frau Schulz");
  EXPECT_EQ(r.extensions[8], "-23");
  EXPECT_EQ(r.linkedKeys[20], "filiale");
  // Main, 13 line records, two picture, two contact, one extension, two linked records.
  EXPECT_EQ(LiveRecords(), 1 + 13 + 2 + 2 + 1 + 2);
  EXPECT_EQ(RefOf("K100", 2), RefOf("meier"));
  EXPECT_EQ(RefOf("12345 Musterstadt", 3), RefOf("meier"));
}

// The reader must stop after the 13 line records an address can have, tell the damage once and
// still deliver the lines it has read.
TEST_F(AddressFileTest, AFourteenthLineRecordIsDamage) {
  Fill("Kette", "", 98);
  ASSERT_TRUE(WriteAddress("kette"));
  // A further line record hung at the end of the line records.
  auto* fb = AddressFileBlock();
  AddressRecord extra;
  extra.header.key = "kette";
  extra.header.type = 3;
  extra.lines[0] = "zu viel";
  IsamRef last = RefOf("kette");
  // Thirteen links on from the main record lies the last line record, after which the extra one is
  // hung.
  for (int i = 0; i < 13; ++i) {
    AddressRecord r;
    foundation::isam::GetRecord(fb, last, r);
    last = r.header.link;
  }
  AddressRecord lastLines;
  foundation::isam::GetRecord(fb, last, lastLines);
  foundation::IsamLockFile(fb);
  IsamRef extraRef = 0;
  // The extra record takes over the old successor first, so the rest of the chain stays attached
  // behind it.
  extra.header.link = lastLines.header.link;
  foundation::IsamAddRecord(fb, extraRef, extra);
  lastLines.header.link = extraRef;
  foundation::IsamPutRecord(fb, last, lastLines);
  foundation::IsamUnlockFile(fb);
  plat::ModalScript boxes(kAnswerEveryBox);
  FindAddressByKey("kette");
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text,
            "Die Adresse \"kette\" ist defekt und kann evtl. nicht komplett gelesen werden!");
  EXPECT_EQ(addressState().lines[98], "Zeile 98");
}

// Following the links alone would never finish here, so the search has to notice the loop, report
// the defect and still count the address as found.
TEST_F(AddressFileTest, ACircularChainEndsWithTheDefectNotice) {
  Fill("Kreis", "");
  addressState().contacts[0] = "Herr A";
  ASSERT_TRUE(WriteAddress("kreis"));
  auto* fb = AddressFileBlock();
  const IsamRef main = RefOf("kreis");
  AddressRecord r;
  foundation::isam::GetRecord(fb, main, r);
  // Without further lines the main record links straight to the contacts.
  const IsamRef contacts = r.header.link;
  foundation::isam::GetRecord(fb, contacts, r);
  IsamRef ext = r.header.link;
  AddressRecord e;
  foundation::isam::GetRecord(fb, ext, e);
  e.header.link = contacts;  // back to the contacts record
  foundation::IsamLockFile(fb);
  foundation::IsamPutRecord(fb, ext, e);
  foundation::IsamUnlockFile(fb);
  plat::ModalScript boxes(kAnswerEveryBox);
  FindAddressByKey("kreis");
  EXPECT_TRUE(addressState().found);
  ASSERT_FALSE(boxes.messages().empty());
  EXPECT_NE(boxes.messages().back().text.find("ist defekt"), std::string::npos);
}

// Index 8 is the ninth contact. It needs the second contact record, the first is written although
// empty, and an extension record comes along without any extension set: four with the main record.
TEST_F(AddressFileTest, OnlyContactNineGivesOneExtensionAndTwoContactRecords) {
  Fill("Neun", "");
  addressState().contacts[8] = "Nr. 9";
  ASSERT_TRUE(WriteAddress("neun"));
  EXPECT_EQ(LiveRecords(), 1 + 2 + 1);
}

// Pins the fixed columns of the packed terms: the customer number fills ten, the payment terms
// eight, and the line is 40 long in all.
TEST_F(AddressFileTest, TermsLineColumns) {
  ClearAddressRecord();
  auto& t = addressState().terms;
  t.customerNumber = "4711";
  t.paymentTerms = "30N";
  t.dueDays = 30;
  t.discountDays = 10;
  t.discountPerMille = 20;
  t.discount = Real48(3.5L);
  t.priceGroup = 2;
  t.vat = false;
  t.created = 0x1234;
  t.changed = 0x0102;
  const std::string line = PackAddressTerms();
  ASSERT_EQ(line.size(), 40u);
  EXPECT_EQ(line.substr(0, 34), "4711      30N     30 10 20  3.502 ");
  EXPECT_EQ(line.substr(34, 2), "00");
  // Stored as two raw bytes, low byte first: 0x1234 becomes 34 12.
  EXPECT_EQ(line.substr(36, 2), std::string("\x34\x12", 2));
  ClearAddressRecord();
  // Unpacking fills the terms in the shared state and returns the changed value, here 0x0102.
  EXPECT_EQ(UnpackAddressTerms(line), 0x0102);
  EXPECT_EQ(t.customerNumber, "4711");
  EXPECT_EQ(t.dueDays, 30);
  EXPECT_EQ(t.discount.value(), Real48(3.5L).value());
  EXPECT_FALSE(t.vat);
  EXPECT_EQ(t.created, 0x1234);
  std::string vatBlank = line;
  // A blank in this column reads as VAT on, where '0' meant off.
  vatBlank[35] = ' ';
  UnpackAddressTerms(vatBlank);
  EXPECT_TRUE(t.vat);
  // A line cut short still gives its customer number, and the fields beyond its end are reset.
  UnpackAddressTerms("12");
  EXPECT_EQ(t.customerNumber, "12");
  EXPECT_EQ(t.created, 0);
}

TEST_F(AddressFileTest, ACustomerNumberTakenElsewhereKeepsTheOldAddress) {
  Fill("Erster", "K1");
  ASSERT_TRUE(WriteAddress("erster"));
  Fill("Zweiter", "K2");
  ASSERT_TRUE(WriteAddress("zweiter"));
  const int live = LiveRecords();
  FindAddressByKey("zweiter");
  addressState().terms.customerNumber = "K1";
  addressState().lines[7] = PackAddressTerms();
  addressState().lines[2] = "Geaendert";
  plat::ModalScript boxes(kAnswerEveryBox);
  EXPECT_FALSE(WriteAddress("zweiter"));
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "K10230");
  // The same count as before shows that the refused attempt left no live records of its own.
  EXPECT_EQ(LiveRecords(), live);
  FindAddressByKey("zweiter");
  EXPECT_EQ(addressState().lines[2], "Zweiter");
  EXPECT_EQ(RefOf("K2", 2), RefOf("zweiter"));
  EXPECT_EQ(RefOf("K1", 2), RefOf("erster"));
}

// The old address may go only after the new one is stored whole; the size limit makes the new one
// run out of room midway.
TEST_F(AddressFileTest, AWriteThatFailsOnAFullDiskKeepsTheOldAddress) {
  Fill("Alt", "K5", 20);
  ASSERT_TRUE(WriteAddress("voll"));
  FindAddressByKey("voll");
  for (int i = 8; i < kAddressLineCount; ++i) addressState().lines[i] = "Neu " + std::to_string(i);
  const auto names = foundation::IsamSetFileNames(AddressSetName());
  plat::ModalScript boxes(kAnswerEveryBox);
  {
    // Room for two more records of the fourteen the new address needs.
    testing::FileSizeLimit full(std::filesystem::file_size(names.data) + 2 * kAddressRecordLength);
    ASSERT_TRUE(full.active());
    // Failure may come as false or as an exception; either is accepted, as the state of the file
    // afterwards is what counts.
    try {
      EXPECT_FALSE(WriteAddress("voll"));
    } catch (const foundation::EIsam&) {
    }
  }
  ASSERT_FALSE(boxes.messages().empty());
  EXPECT_EQ(boxes.messages()[0].text, "R");
  CloseAddressFile();
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey("voll");
  ASSERT_TRUE(addressState().found);
  EXPECT_EQ(addressState().lines[20], "Zeile 20");
  EXPECT_EQ(addressState().lines[21], "");
}

TEST_F(AddressFileTest, ReplacingLeavesNoOldRecordAndDeleteTakesKeys) {
  Fill("Alt", "K9", 30);
  ASSERT_TRUE(WriteAddress("adr"));
  Fill("Neu", "", 9);
  ASSERT_TRUE(WriteAddress("adr"));
  EXPECT_EQ(LiveRecords(), 2);
  EXPECT_EQ(RefOf("K9", 2), 0);
  ASSERT_TRUE(DeleteAddress(RefOf("adr"), true));
  EXPECT_EQ(LiveRecords(), 0);
  EXPECT_EQ(foundation::isam::UsedKeys(AddressFileBlock(), 3), 0);
}

TEST_F(AddressFileTest, ListLines) {
  Fill("Schmidt", "K7");
  addressState().lines[3] = "Dr.";
  ASSERT_TRUE(WriteAddress("schmidt"));
  const IsamRef ref = RefOf("schmidt");
  // The key shown first is padded to 20, 10 or 40 columns, depending on the key number.
  EXPECT_EQ(FormatAddressListLine(1, ref), "schmidt             Schmidt  Dr.");
  EXPECT_EQ(FormatAddressListLine(2, ref), "K7        Schmidt  Dr.");
  EXPECT_EQ(FormatAddressListLine(3, ref),
            foundation::PadRightBlanks("12345 Musterstadt", 40) + "Schmidt  Dr.");
  // A reference past the end yields an error text as the list line instead of an exception.
  EXPECT_EQ(FormatAddressListLine(1, 999).substr(0, 12), "Isamfehler: ");
}

TEST_F(AddressFileTest, CaptionsFromAShortOrMissingFile) {
  // No file exists yet, so the built-in captions apply; those from 7 on come from the file.
  LoadAddressFieldCaptions();
  EXPECT_EQ(addressState().captions[1], "Name");
  EXPECT_TRUE(addressState().captions[7].empty());
  std::string bytes;
  for (const char* caption : {"Branche", "Umsatz"}) {
    ShortString<10> s(caption);
    bytes.append(reinterpret_cast<const char*>(&s), sizeof s);
  }
  // The length 3 is given explicitly, and the literal is split because "a" and "b" would otherwise
  // be read as hex digits of the escape.
  bytes.append(
      "\x05"
      "ab",
      3);  // a cut third record
  plat::testkit::WriteFileBytes(Path("bezeich.dat"), bytes);
  LoadAddressFieldCaptions();
  EXPECT_EQ(addressState().captions[7], "Branche");
  EXPECT_EQ(addressState().captions[8], "Umsatz");
  EXPECT_TRUE(addressState().captions[9].empty());
}

TEST_F(AddressFileTest, RepairLowersKeysAndRenamesDuplicates) {
  Fill("Eins", "K1", 20);
  ASSERT_TRUE(WriteAddress("Doppelt"));
  // A second main record of the same key name, as a damaged index lets in.
  AddressRecord twin = addressState().record;
  // Cut off from the chain, or both main records would claim the same line records.
  twin.header.link = kNoLink;
  auto* fb = AddressFileBlock();
  foundation::IsamLockFile(fb);
  IsamRef twinRef = 0;
  // Adds the record alone, without index keys; the repair has to find it in the data file.
  foundation::IsamAddRecord(fb, twinRef, twin);
  foundation::IsamUnlockFile(fb);
  CloseAddressFile();
  plat::ModalScript boxes(kAnswerEveryBox);
  ASSERT_TRUE(ReorganizeAddressFile());
  EXPECT_EQ(boxes.messages()[0].text, "Reorganisation Adressen! Reorganisieren (J/N) ?");
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey("doppelt");
  EXPECT_TRUE(addressState().found);
  EXPECT_EQ(addressState().lines[20], "Zeile 20");
  FindAddressByKey("xxx1");
  EXPECT_TRUE(addressState().found);
  // The twin stays at its place in the file and only gets the new name.
  EXPECT_EQ(RefOf("xxx1"), twinRef);
}

// A repair keys the key name in lower case while the record keeps it as it
// was saved. Deleting such an address, a change refused for a customer
// number taken elsewhere and a change stored each take out the entry the
// index holds: read back, every entry of key 1 names its own live main
// record, and the check of the set after an unclean end finds it whole.
TEST_F(AddressFileTest, ARepairedAddressIsChangedAndDeletedWithoutAStaleKey) {
  Fill("Meier Bau", "K1", 20);
  ASSERT_TRUE(WriteAddress("Meier-Bau"));
  Fill("Schulz", "K2");
  ASSERT_TRUE(WriteAddress("Schulz"));
  Fill("Lehmann", "K3");
  ASSERT_TRUE(WriteAddress("lehmann"));
  CloseAddressFile();
  plat::ModalScript boxes(kAnswerEveryBox);
  ASSERT_TRUE(ReorganizeAddressFile());
  ASSERT_TRUE(OpenAddressFile());

  ASSERT_TRUE(DeleteAddress(RefOf("schulz"), true));
  FindAddressByKey("meier-bau");
  ASSERT_TRUE(addressState().found);
  addressState().lines[2] = "Meier Bau GmbH";
  // K3 belongs to "lehmann", so this write must be refused; the address is then loaded again,
  // which brings back K1 for the write that succeeds.
  addressState().terms.customerNumber = "K3";
  addressState().lines[7] = PackAddressTerms();
  EXPECT_FALSE(WriteAddress("meier-bau"));
  FindAddressByKey("meier-bau");
  ASSERT_TRUE(addressState().found);
  EXPECT_EQ(addressState().lines[2], "Meier Bau");
  addressState().lines[2] = "Meier Bau GmbH";
  EXPECT_TRUE(WriteAddress("meier-bau"));
  CloseMasterFiles();

  ASSERT_TRUE(OpenAddressFile());
  std::vector<std::string> keys;
  testing::ForEachKey(AddressFileBlock(), 1, [&keys](IsamRef ref, const foundation::ShortStr& key) {
    keys.push_back(key);
    AddressRecord r;
    foundation::isam::GetRecord(AddressFileBlock(), ref, r);
    const auto chain = r.header.chain;  // packed: copied before compared
    const uint16_t type = r.header.type;
    EXPECT_EQ(chain, 0) << key;
    EXPECT_EQ(type, 1) << key;
    // The record may hold capitals that the index does not, so its name is brought into the
    // repaired form before comparing.
    EXPECT_EQ(RepairedAddressKeyName(r.header.key.str()), key);
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"lehmann", "meier-bau"}));
  EXPECT_EQ(foundation::isam::UsedKeys(AddressFileBlock(), 2), 2);
  EXPECT_EQ(foundation::isam::UsedKeys(AddressFileBlock(), 3), 2);
  EXPECT_EQ(LiveRecords(), 4);
  FindAddressByKey("meier-bau");
  ASSERT_TRUE(addressState().found);
  EXPECT_EQ(addressState().lines[2], "Meier Bau GmbH");
  EXPECT_EQ(addressState().lines[20], "Zeile 20");
  EXPECT_EQ(RefOf("K1", 2), RefOf("meier-bau"));
  FindAddressByKey("schulz");
  EXPECT_FALSE(addressState().found);
  CloseMasterFiles();

  // The set is closed before this, so the check opens it on its own; a null result means it was
  // not accepted.
  foundation::IsamFileBlock* checked = OpenSetChecked(AddressSetName());
  EXPECT_NE(checked, nullptr) << foundation::IsamError();
  if (checked) foundation::isam::CloseSet(checked);
}

}  // namespace
}  // namespace masterdata
