// The address card and sheet on a list job, and the Alt keys of the
// address mask.

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/stationslots.h"
#include "masterdata/addressmask.h"
#include "masterdata/addressmaskform.h"
#include "masterdata/tests/addressfixture.h"
#include "output/printengine.h"
#include "output/printparams.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

constexpr auto kAnswer = plat::ModalScript::OtherMessages::Answer;

// Prints into a file of the temporary directory instead of on a printer, so a test can compare the
// bytes that would have reached the port. Each test starts with the address "muster" already
// stored.
class AddressPrintTest : public testing::AddressFileTest {
 protected:
  // The base class comes first because the paths and the address file depend on its directory. The
  // resets must stand before the slot is filled, since they would clear it again.
  void SetUp() override {
    AddressFileTest::SetUp();
    foundation::stationState().ownStation = 3;
    output::ResetPrintTables();
    output::ResetPrintEngine();
    output::printSeams() = {};
    output::printDialogHooks() = {};
    // Every list job goes to the printer of slot 1, whose port is a file.
    output::printDialogHooks().setupListOutput = [](const foundation::ShortStr&, bool) {
      output::printJob().device = 1;
      output::printJob().slot = 1;
      return true;
    };
    output::PrinterSlot& slot = output::printTables().slot(1);
    slot.name = "Drucker 1";
    slot.pageLength = 72;
    slot.specialChars = {'A', 'O', 'U', 'a', 'o', 'u', 's'};
    slot.port = Path("port1.prn");
    StoreMuster();
  }
  void TearDown() override {
    output::ResetPrintEngine();
    output::printSeams() = {};
    output::printDialogHooks() = {};
    output::ResetPrintTables();
    AddressFileTest::TearDown();
  }
  static void StoreMuster() {
    ASSERT_TRUE(OpenAddressFile());
    ClearAddressRecord();
    auto& a = addressState();
    const char* lines[] = {"Herrn", "Max Muster", "Dr.", "Weg 1", "12345 Ort", "Lieber Max"};
    for (int i = 0; i < 6; ++i) a.lines[i + 1] = lines[i];
    a.terms.customerNumber = "4711";
    a.terms.paymentTerms = "Z30";
    a.terms.discount = foundation::Real48(2.5L);
    a.terms.discountDays = 10;
    a.terms.discountPerMille = 20;
    a.terms.priceGroup = 3;
    a.terms.vat = true;
    a.contacts[0] = "Frau Muster";
    a.extensions[0] = "-12";
    a.lines[15] = "Ruft gern abends an";
    a.lines[7] = PackAddressTerms();
    ASSERT_TRUE(WriteAddress("muster"));
    CloseAddressFile();
  }
  // A missing file counts as empty output, so "nothing was printed" can be compared like any other
  // result.
  std::string Printed() {
    return std::filesystem::exists(Path("port1.prn")) ? plat::testkit::ReadFileBytes(Path("port1.prn")) : "";
  }
  // The line end is part of the search, so "Preisgruppe: 3" does not match a line with 30. The
  // start of the line is left open.
  static bool Has(const std::string& out, const std::string& line) {
    return out.find(line + "\r\n") != std::string::npos;
  }
};

TEST_F(AddressPrintTest, TheCardPrintsOneCaptionedLinePerItem) {
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey("muster");
  UnpackAddressTerms(addressState().lines[7]);
  CloseAddressFile();
  PrintAddressCard();
  const std::string out = Printed();
  for (const char* line : {"Anrede: Herrn", "Name: Max Muster", "Titel: Dr.", "PLZ/Ort: 12345 Ort",
                           "Kunden-Nummer: 4711", "Zahlungsbedingung: Z30", "Skonto-Tage: 10", "Rabatt: 2.50",
                           "Skonto-Promille: 20", "Preisgruppe: 3", "MwSt berechnen: Ja"})
    EXPECT_TRUE(Has(out, line)) << line << "\n" << out;
}

TEST_F(AddressPrintTest, TheSheetLoadsTheKeyInTheSearchStateOrTellsItIsMissing) {
  // Empties the record left by the fixture, so the values on the sheet can only come from loading
  // the key.
  ClearAddressRecord();
  ASSERT_TRUE(OpenAddressFile());
  PrintAddressSheet(true, "muster");
  const std::string out = Printed();
  // Entries are indented by 8 blanks and their captions fill 20 columns: "Name" is followed by 16
  // blanks.
  const std::string indent(8, ' ');
  EXPECT_TRUE(Has(out, "muster")) << out;
  for (const char* line : {"Name                Max Muster", "Pers. Anrede        Lieber Max",
                           "Kunden-Nummer       4711", "Rabatt               2.50", "Preisgruppe         3",
                           "MwSt.-berechnen     Ja", "Gesperrt            Nein"})
    EXPECT_TRUE(Has(out, indent + line)) << line << "\n" << out;
  EXPECT_TRUE(Has(out, "Ansprechpartner:\r\n----------------"));
  EXPECT_NE(out.find(indent + "Frau Muster"), std::string::npos);
  EXPECT_TRUE(Has(out, "Memotext\r\n--------\r\n" + indent + "Ruft gern abends an")) << out;

  // No key or an unknown one: the notice, and nothing more is printed.
  std::filesystem::remove(Path("port1.prn"));
  for (const char* key : {"", "fehlt"}) {
    plat::ModalScript script(kAnswer);
    PrintAddressSheet(true, key);
    ASSERT_EQ(script.messages().size(), 1u) << key;
    EXPECT_EQ(script.messages()[0].text, "Adresse nicht gefunden!");
  }
  CloseAddressFile();
  // The output file was removed before the loop, so an empty result shows that neither call
  // created it again.
  EXPECT_EQ(Printed(), "");
}

// The Alt keys while the mask edits "muster": copy, serial numbers, pictures
// and the sheet of what the mask shows.
TEST_F(AddressPrintTest, AltKeysCopyOpenSerialNumbersAndPicturesAndPrintTheSheet) {
  plat::ModalScript script(kAnswer);
  std::vector<std::string> opened;
  script.onForm("TAdressMaske", [&](plat::Form& f) {
    auto& mask = dynamic_cast<TAdressMaske&>(f);
    plat::ui::typeInto(f, 100, "muster");
    EXPECT_FALSE(mask.AddressMaskKeyHook('C'));  // not in the search state
    plat::ui::focusTag(f, 102);
    ASSERT_TRUE(mask.EditState);
    // Changes the field without storing it. Both the copy and the sheet must therefore take "Max
    // Neu" from the mask, as the file still holds "Max Muster".
    mask.FieldByTag(102)->SetFieldText("Max Neu");
    mask.FieldByTag(107)->SetFieldText("");  // a customer number is unique to one address
    plat::ui::key('C', plat::kAlt);
    plat::ui::key('S', plat::kAlt);
    plat::ui::key('B', plat::kAlt);
    plat::ui::key('X', plat::kAlt);  // the edited name, not yet stored
    // The first call leaves the edit state, the second closes the mask.
    mask.DoneAction();
    mask.DoneAction();
  });
  script.onForm("TUMBENENN_A", [&](plat::Form& f) {
    opened.push_back(f.caption());
    plat::ui::typeInto(f, 100, "kopie");
    plat::ui::clickTag(f, 1);
  });
  // Both forms only note their caption and close at once, which returns control to the address
  // mask for the next key.
  for (const char* form : {"TSERIENMASKE", "TFBitmap"}) {
    script.onForm(form, [&opened](plat::Form& f) {
      opened.push_back(f.caption());
      f.close(plat::ModalResult::Cancel);
    });
  }
  ShowAddressMask(false);
  EXPECT_EQ(script.pending(), 0u);
  // The order of the captions shows that each key opened its own form; printing the sheet adds
  // none.
  EXPECT_EQ(opened, (std::vector<std::string>{"Datensatz kopieren", "Seriennummern",
                                              "Anzeigen und \xC4ndern von Bildern"}));
  EXPECT_TRUE(Has(Printed(), std::string(8, ' ') + "Name                Max Neu"));
  ASSERT_TRUE(OpenAddressFile());
  FindAddressByKey("kopie");
  EXPECT_TRUE(addressState().found);
  EXPECT_EQ(foundation::TrimBlanks(addressState().lines[2]), "Max Neu");
  CloseAddressFile();
}

}  // namespace
}  // namespace masterdata
