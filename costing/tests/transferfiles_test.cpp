/*
 * Checks the exchange of tagged text files with a sibling program: the import that turns tags into
 * document lines, and the measurement file written for the way back. A test usually writes the
 * input with WriteIn, sets the cursor, and lets Run start a mode: 'k' writes lines at the cursor,
 * 'n' sets quantities on existing positions and can add supplements, 'b' reads the order file. Run
 * gathers the message texts, and the test then examines lines, position records and numbers. The
 * services the import calls can be replaced by callbacks, which are reset after each test. One
 * test forks a reader process to watch the file while it is rewritten.
 */
#include "documents/transferfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "costing/tests/position_fixture.h"
#include "docprint/docprint.h"
#include "documents/doccmdservices.h"
#include "documents/positionedit.h"
#include "foundation/pathslots.h"
#include "platform/io/file.h"
#include "platform/io/testsupport/childprocess.h"

namespace documents::testing {
namespace {

class TransferTest : public PositionTest {
 protected:
  void SetUp() override {
    PositionTest::SetUp();
    // Connects the print command to the real output routine; the test of the print tags relies on
    // it to reach booking and history.
    commandServices().printDocument = output::PrintDocumentTo;
    AddService({"L1", "Heizkoerper", {"Heizkoerper lang", "zweite Zeile"}, {30, 10, 20, 30, 40}, 74});
    AddService({"bestell", "", {"Wir bestellen:"}, {}, 0, "", true});
    AddArticle({"A-1", "Kupferrohr 15", "hart", "m", 10, 15});
    AddArticle({"f-1", "Fremd", "", "Std", 10, 15});
    At(1);
  }
  void TearDown() override {
    // Tests install callbacks that capture their local variables by reference. Those are gone once
    // the test body ends, so the callbacks must not survive into the next test.
    ResetTransferServices();
    PositionTest::TearDown();
  }
  static std::string Slot8(const std::string& name) {
    // Directory and name are joined without a separator, so the path table entry has to end with
    // its own.
    return foundation::config().pathTable[foundation::kNetworkUserDirectory] + name;
  }
  // The lines joined with CR LF (code page 437 bytes as written).
  static void WriteIn(const std::vector<std::string>& lines, const char* name = kMeasurementInFile) {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    plat::testkit::WriteFileBytes(Slot8(name), bytes);
  }
  void Run(char mode, std::optional<plat::ModalResult> answer = std::nullopt) {
    // The script has to exist before the run so that it catches the messages. A given answer goes
    // to the next message, and others are answered by the script itself. The texts are appended,
    // so in a test with several runs the earlier messages are still found.
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    if (answer) script.answerNext(*answer);
    RunAutomatic(mode);
    for (const auto& m : script.messages()) shown_.push_back(m.text);
  }
  // A document of normal positions with quantity 1: their numbers.
  void Positions(const std::vector<std::pair<std::string, int>>& numbersAndTypes) {
    int line = 1;
    for (const auto& [number, type] : numbersAndTypes) {
      SetPosition(line, number, 1, "Text " + number, 10, type);
      // Positions stand on every second line: the first on 1, the second on 3, the fourth on 7.
      // The quantity tests below use these line numbers.
      line += 2;
    }
  }
  static std::vector<int> PositionLines() {
    std::vector<int> lines;
    // Scans to the capacity rather than to the highest used line, so a stray position further down
    // would be found too.
    for (int line = 1; line <= lineStore().LineCapacity; ++line)
      if (IsPositionLine(line)) lines.push_back(line);
    return lines;
  }
};

TEST_F(TransferTest, ACompleteTransferWritesPositionsAndTexts) {
  // "#ps" and "#pm" take the next line as the number of a service or an article. Number 1 opens a
  // free text that runs to "###". The two values after "*P" are price and minutes for the position
  // that follows, and the unknown tag is passed over.
  WriteIn({"#ps", "L1", "#pm", "A-1", "#ps", "1", "Zeile eins", "Zeile zwei", "Zeile drei", "###", "*P",
           "    123,45", "30", "#ps", "L1", "#unbekannt", "^Hallo Welt  "});
  Run('k');
  const auto lines = PositionLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(PositionsOwnRecords({"L1", "A-1", "1", "L1"}));
  EXPECT_EQ(Text(lines[0]), "Heizkoerper lang");
  EXPECT_EQ(Text(lines[1]), "m Kupferrohr 15");
  EXPECT_EQ(Text(lines[2]), "Zeile eins");
  EXPECT_EQ(Text(lines[2] + 2), "Zeile drei");
  EXPECT_NEAR(GetLineUnitPrice(lines[3]), 123.45L, 1e-9);
  EXPECT_EQ(Value(4, kTimeMinutes), 30);
  EXPECT_EQ(Number(lines[3]), "04");
  EXPECT_EQ(Text(HighestUsedLine()), "Hallo Welt");
  // The presets apply to a position still to be written. One left set after the run would give its
  // price or number to the next position the user writes by hand.
  const auto& w = positionWriter();
  EXPECT_FALSE(w.NumberPreset || w.TransferPricePreset || w.PositionNumberPreset || w.ServicePreset);
  EXPECT_FALSE(settings().AutomaticMode);
}

TEST_F(TransferTest, UaKeepsTheFilesPositionNumbers) {
  // LF line ends and no final one read the same.
  // The sibling program may spell the name in capitals.
  plat::testkit::WriteFileBytes(Slot8("SOLVEKTOQOV.TMP"),
                                "#ua\n#uk\n#ps\nL1\n  7.1\n#pm\nA-1\n  7.2\n#ps\n1\nFrei\n###\n  7.3");
  Run('k');
  const auto lines = PositionLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Number(lines[0]), "7.1");
  EXPECT_EQ(Number(lines[1]), "7.2");
  // A free position's number follows its text lines.
  EXPECT_EQ(Number(lines[2]), "7.3");
  EXPECT_EQ(Text(lines[2]), "Frei");
  EXPECT_EQ(LineTypeOf(lines[0]), kShortPosition);  // "#uk": short text
  EXPECT_EQ(NumberingMode(), 1);                    // stays manual
  EXPECT_EQ(documentPresets().textLength, 0);
}

TEST_F(TransferTest, OverLongLinesAreCutAndTheRestSkipped) {
  // The first line is 1 MiB long. Its rest has to be skipped and not read as further lines, or the
  // tags after it would be lost; the two records show that they were read.
  plat::testkit::WriteFileBytes(Slot8(kMeasurementInFile), "^" + std::string(1 << 20, 'y') +
                                                               "\r\n#pm\r\nA-1\r\n#ps\r\n1\r\n" +
                                                               std::string(200, '#') + "\r\n###\r\n");
  Run('k');
  EXPECT_EQ(Text(1), std::string(43, 'y'));
  EXPECT_TRUE(PositionsOwnRecords({"A-1", "1"}));
}

TEST_F(TransferTest, PhraseNamesAreNamesNeverPaths) {
  std::vector<ShortStr> imported;
  transferServices().importTextBlock = [&](const ShortStr& name) { imported.push_back(name); };
  WriteIn({"#pf../etc", "#pf$A1430", "#pfa.b"});
  Run('k');
  // The names with a slash or a dot are stopped with a message and do not reach the service. The
  // import still goes on, since the valid name stands between them.
  EXPECT_EQ(imported, std::vector<ShortStr>{"$A1430"});
  EXPECT_TRUE(Shown("Dateiname"));
}

TEST_F(TransferTest, AFreeTextWithoutEndKeeps150Lines) {
  // The store gets 400 lines so that the limit of 150 text lines ends the text, not a lack of
  // room.
  AllocateLineStore(400, 10);
  std::vector<std::string> lines = {"#ps", "1"};
  for (int i = 1; i <= 160; ++i) lines.push_back("Zeile " + std::to_string(i));
  WriteIn(lines);
  Run('k');
  EXPECT_TRUE(PositionsOwnRecords({"1"}));
  EXPECT_EQ(LineTypeOf(1), kLongPosition);
  EXPECT_EQ(Text(150), "Zeile 150");
  EXPECT_EQ(HighestUsedLine(), 150);
}

TEST_F(TransferTest, QuantitiesWithoutASectionChangeNothing) {
  Positions({{"01", kShortPosition}});
  // The first file has the supplement mark but no "#massen", the second has bare numbers. Neither
  // opens a quantity section, so the quantity stays 1.
  WriteIn({"#\xF8", "2"});
  Run('n');
  WriteIn({"2", "3"});
  Run('n');
  EXPECT_EQ(GetLineQuantity(1), 1);
}

TEST_F(TransferTest, HeadTagsFillProjectNumberAddressAndTerms) {
  SetLine(1, kTextLine, "Kommission:");
  headerFields()[kCommissionField] = {1, 13};
  DocumentHeader& h = lineStore().header;
  h.paymentDays = 30;
  std::vector<ShortStr> keys;
  int heads = 0;
  transferServices().takeAddressTerms = [&](const ShortStr& key) {
    keys.push_back(key);
    lineStore().header.paymentDays = 10;
  };
  transferServices().formatDocumentAddressHead = [&] { ++heads; };
  At(3);
  // The seven lines after "#?s" are always the address, blank ones included, so the reader has to
  // count them. The second address is shorter than the first: its blank sixth line must replace
  // the "12345 Ort" of the first, which the check of the copy proves.
  WriteIn({"#np=  P-4711  ", "#?k KUNDE7", "#?u0",      "#?s", "Firma",     "Meier", "",
           "Weg 1",          "",           "12345 Ort", "",    "#pf$A1430", "#?s",   "Firma",
           "Schulz",         "",           "",          "",    "",          ""});
  Run('k');
  EXPECT_EQ(ColumnText(LineText(1), 13, 22), "P-4711    ");
  EXPECT_EQ(keys, (std::vector<ShortStr>{"KUNDE7", "KUNDE7"}));
  EXPECT_EQ(heads, 2);
  EXPECT_EQ(h.vatFlag, 0);
  EXPECT_EQ(foundation::TrimBlanks(documentAddress().current[2]), "Schulz");
  EXPECT_EQ(foundation::TrimBlanks(documentAddress().copy[6]), "");
  // The first address took its terms, the second kept those of the phrase.
  EXPECT_EQ(h.paymentDays, 10);
}

TEST_F(TransferTest, MeasurementDialogAsksForQuantities) {
  ASSERT_TRUE(Write('k', "L1"));
  {
    plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
    script.onForm("TQOVTOSOLVEK", [](plat::Form& f) {
      // Tag 100 is clicked before tag 1, and the file then begins with the same mark that
      // WriteMeasurementFileWith(true) writes.
      plat::ui::clickTag(f, 100);
      plat::ui::clickTag(f, 1);
    });
    RunAutomatic('a');
  }
  const plat::WholeFile file = plat::ReadWholeFile(Slot8(kMeasurementOutFile), 1 << 20);
  ASSERT_TRUE(file.ok());
  // The mark has 11 characters, which makes 13 bytes with CR LF.
  EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.begin() + 13), "MIT_VORGABE\r\n");
}

TEST_F(TransferTest, AMissingMasterRecordImportsNothing) {
  // L1 is a valid service and comes first, yet the document stays empty: one unknown number
  // rejects the whole file before anything is written.
  WriteIn({"#ps", "L1", "#pm", "GIBTS-NICHT"});
  Run('k');
  EXPECT_TRUE(Shown("Artikel/Leistung Nr.: GIBTS-NICHT existiert nicht im Stamm!\rBitte erst anlegen!"));
  EXPECT_EQ(HighestUsedLine(), 0);
}

TEST_F(TransferTest, AMissingFileIsAnIoError) {
  Run('k');
  EXPECT_TRUE(Shown("Fehler"));
  // Code 2 is the system's "file not found". The import has to end before it sets a preset or
  // writes a line.
  EXPECT_EQ(LastIoCode(), 2);
  EXPECT_FALSE(positionWriter().NumberPreset);
  EXPECT_EQ(HighestUsedLine(), 0);
}

TEST_F(TransferTest, QuantitiesGoToThePositionsInOrder) {
  Positions(
      {{"01", kShortPosition}, {"02", kShortPosition}, {"A", kAltShortPosition}, {"03", kLongPosition}});
  // Everything before "#massen" is passed over in this mode. Both comma and point are read as the
  // decimal sign.
  WriteIn({"#ps", "L1", "#massen", "2", "3,5", "1.125", "#ende"});
  Run('n');
  EXPECT_EQ(GetLineQuantity(1), 2);
  EXPECT_EQ(QuantityDecimals(1), 0);
  EXPECT_EQ(GetLineQuantity(3), 3.5L);
  // One decimal in the file is shown with two, a whole number with none, and three decimals stay
  // three.
  EXPECT_EQ(QuantityDecimals(3), 2);
  EXPECT_EQ(GetLineQuantity(5), 3.5L);  // the alternative takes the quantity before it
  EXPECT_EQ(GetLineQuantity(7), 1.125L);
  EXPECT_EQ(QuantityDecimals(7), 3);
  EXPECT_EQ(GetLineTotal(7), 11.25L);
  EXPECT_EQ(HighestUsedLine(), 7);  // mode 'n' writes no positions
}

TEST_F(TransferTest, ADamagedQuantityStopsAndKeepsWhatCameBefore) {
  Positions({{"01", kShortPosition}, {"02", kShortPosition}, {"03", kShortPosition}});
  // The message counts lines of the file, the tag included: "#massen" is 1, "4" is 2, the blank is
  // 3 and "x7" is 4. The 9 after it is no longer used.
  WriteIn({"#massen", "4", "", "x7", "9", "#ende"});
  Run('n');
  EXPECT_EQ(GetLineQuantity(1), 4);
  EXPECT_EQ(GetLineQuantity(3), 0);  // blank reads 0
  EXPECT_EQ(GetLineQuantity(5), 1);  // untouched
  EXPECT_TRUE(Shown("Achtung: Ungültige Zahl in solvektoqov.tmp, Zeile 4 - Übernahme abgebrochen!"));

  WriteIn({"*P", "12x", "5", "#ps", "L1"});
  At(9);
  Run('k');
  EXPECT_TRUE(Shown("Zeile 2 - Übernahme abgebrochen!"));
  EXPECT_EQ(HighestUsedLine(), 5);
}

TEST_F(TransferTest, SupplementsBecomeNewPositionsOnYes) {
  Positions({{"01", kShortPosition}, {"02", kShortPosition}});
  // Builds one fixed-width record: quantity in 10 characters, position number in 20, kind in 1,
  // master number in 20, a blank, price in 10, then the text. The padding also cuts, so a longer
  // value cannot shift the fields after it.
  auto record = [](const std::string& quantity, const std::string& position, char kind,
                   const std::string& number, const std::string& price, const std::string& text) {
    auto pad = [](std::string s, std::size_t n) {
      s.resize(n, ' ');
      return s;
    };
    return pad(quantity, 10) + pad(position, 20) + kind + pad(number, 20) + " " + pad(price, 10) + text;
  };
  // The first record names the existing position 01 and sets its quantity. The numbers 9.1 and 9.2
  // are not in the document, so these two are counted as supplements and offered for insertion.
  WriteIn({"#\xF8", "#massen", record("5", "01", '1', "L1", "", ""), record("3", "9.1", '2', "A-1", "20", ""),
           record("1", "9.2", '3', "", "7", "Freier Text"), "#ende"});
  Run('n', plat::ModalResult::Yes);
  EXPECT_TRUE(Shown("2 Nachtrags-Positionen gefunden. Automatisch einfuegen?"));
  EXPECT_EQ(GetLineQuantity(1), 5);
  // Position 02 has no record in the file, and its quantity goes from 1 to 0 instead of being
  // kept.
  EXPECT_EQ(GetLineQuantity(3), 0);
  const auto lines = PositionLines();
  ASSERT_EQ(lines.size(), 4u);
  // The heading comes before the new positions, and \x84 is the umlaut a of code page 437.
  EXPECT_EQ(Text(5), "Nachtr\x84ge");
  EXPECT_EQ(Number(lines[2]), "9.1");
  EXPECT_EQ(GetLineUnitPrice(lines[2]), 20);
  EXPECT_EQ(GetLineQuantity(lines[2]), 3);
  EXPECT_EQ(Number(lines[3]), "9.2");
  EXPECT_EQ(Text(lines[3]), "Freier Text");
  EXPECT_EQ(GetLineTotal(lines[3]), 7);
  EXPECT_TRUE(PositionsOwnRecords({"", "", "A-1", "1"}));
  EXPECT_EQ(NumberingMode(), 1);
}

TEST_F(TransferTest, SupplementsWithoutRoomForTheirHeadingAreLeftOut) {
  AllocateLineStore(100, 50);
  Positions({{"01", kShortPosition}});
  SetLine(99, kTextLine, "Schluss");
  WriteIn({"#\xF8", "#massen", "4         01", "1         9.1                1", "#ende"});
  Run('n', plat::ModalResult::Yes);
  EXPECT_TRUE(Shown("Zeilenanzahl reicht nicht aus"));
  EXPECT_EQ(GetLineQuantity(1), 4);
  EXPECT_TRUE(PositionsOwnRecords({""}));
  EXPECT_EQ(foundation::TrimBlanks(LineText(99)), "Schluss");
}

TEST_F(TransferTest, AHundredSupplementsAreTooMany) {
  Positions({{"01", kShortPosition}});
  std::vector<std::string> lines = {"#\xF8", "#massen"};
  // None of the numbers X0 to X99 exists in the document, so all hundred records count as
  // supplements.
  for (int i = 0; i < 100; ++i) lines.push_back("1         X" + std::to_string(i));
  lines.push_back("#ende");
  WriteIn(lines);
  Run('n');
  EXPECT_TRUE(Shown("Zuviele Nachtraege"));
  EXPECT_EQ(PositionLines().size(), 1u);
}

TEST_F(TransferTest, TheOrderTakesOnlyTheSuppliersArticles) {
  std::string supplier;
  transferServices().runCreatePurchaseOrderDialog = [](PurchaseOrderChoice& c) {
    c.supplierKey = "LIEF";
    // The blanks around the prefix must not matter: A-1 is still taken, and f-1 is left out
    // because it does not begin with "A-".
    c.articlePrefix = " A- ";
    return true;
  };
  transferServices().takeAddressIntoDocument = [&](const ShortStr& key) { supplier = key; };
  WriteIn({"#ps",
           "bestell",
           "^ ",
           "*B",
           "      8.50",
           "#pm",
           "A-1",
           "^ ",
           "^Artikel-Nr.: 123",
           "^ ",
           "*B",
           "      1.00",
           "#pm",
           "f-1",
           "^ ",
           "^Artikel-Nr.: 9",
           "^ ",
           "#massen",
           "5",
           "f-1",
           "6",
           "A-1",
           "#ende"},
          kOrderFile);
  Run('b');
  EXPECT_EQ(supplier, "LIEF");
  EXPECT_EQ(Text(1), "Wir bestellen:");
  EXPECT_TRUE(PositionsOwnRecords({"A-1"}));
  const int line = PositionLines().at(0);
  // The price after "*B" belongs to the article that follows, so A-1 takes 8.50 and not the price
  // of its master record. In the quantity section the quantity stands before the number: 6 goes to
  // A-1, and 6 x 8.50 = 51.
  EXPECT_EQ(Value(1, kMaterialEk), 8.5L);
  EXPECT_EQ(GetLineUnitPrice(line), 8.5L);
  EXPECT_EQ(GetLineQuantity(line), 6);
  EXPECT_EQ(GetLineTotal(line), 51);
  // The text lines that follow a skipped article must go with it, or they would seem to belong to
  // the article before.
  for (int l = 1; l <= HighestUsedLine(); ++l) EXPECT_NE(Text(l), "Artikel-Nr.: 9");
}

TEST_F(TransferTest, TheMeasurementFileListsTitlesAndPositions) {
  SetLine(1, kTitleHead, "     1          Titel eins");
  At(3);
  ASSERT_TRUE(Write('k', "L1"));
  SetLineQuantity(3, 2, 2.5L);
  At(5);
  ASSERT_TRUE(Write('m', "A-1"));
  ASSERT_TRUE(WriteMeasurementFileWith(true));
  const plat::WholeFile file = plat::ReadWholeFile(Slot8(kMeasurementOutFile), 1 << 20);
  ASSERT_TRUE(file.ok());
  // The title is followed by a line of 80 blanks. The service has one text cut or filled to 50
  // characters, while "#pm2" is followed by two texts at their own length. Quantities are
  // right-aligned in 10 characters, and the article without one gets 0.00.
  const std::string expected =
      "MIT_VORGABE\r\n#tk\r\n" + std::string(PadLine("     1          Titel eins")) + "\r\n" +
      std::string(80, ' ') + "\r\n#ps\r\nL1\r\n  1.01\r\n" + PadLine("Heizkoerper").substr(0, 50) +
      "\r\n      2.50\r\n#pm2\r\nA-1\r\n  1.02\r\n" + "Kupferrohr 15\r\nhart\r\n      0.00\r\n";
  EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), expected);

  // A position whose master record is gone leaves the old file as it was.
  lineStore().positions[2].number = "WEG";
  // The call asks for the form without quantities, whose bytes would differ from the old file, so
  // equal bytes below prove that nothing was written.
  EXPECT_FALSE(WriteMeasurementFileWith(false));
  EXPECT_TRUE(Shown("Artikel/Leistung Nr.: WEG existiert nicht im Stamm!"));
  const plat::WholeFile again = plat::ReadWholeFile(Slot8(kMeasurementOutFile), 1 << 20);
  EXPECT_EQ(std::string(again.bytes.begin(), again.bytes.end()), expected);
}

// A reader polling the file while the program rewrites it sees the old or
// the new file whole.
TEST_F(TransferTest, AReaderNeverSeesHalfAMeasurementFile) {
  for (int i = 0; i < 8; ++i) {
    At(HighestUsedLine() + 2);
    ASSERT_TRUE(Write('k', "L1"));
  }
  ASSERT_TRUE(WriteMeasurementFileWith(false));
  const std::string path = Slot8(kMeasurementOutFile);
  const auto read = [&path] {
    const plat::WholeFile f = plat::ReadWholeFile(path, 1 << 20);
    return std::string(f.bytes.begin(), f.bytes.end());
  };
  // The two complete forms are read before the fork, so the child has its own copy of both to
  // compare with. Any other content, even an empty file, counts as a torn read.
  const std::string plain = read();
  ASSERT_TRUE(WriteMeasurementFileWith(true));
  const std::string withQuantities = read();
  // After the fork the processes share no ordinary memory, so they signal through the existence of
  // two files: "reading" from the child, "done" from the parent.
  const std::string done = Slot8("done"), reading = Slot8("reading");
  plat::testkit::Gate gate;
  const pid_t child = plat::testkit::ForkChild([&] {
    gate.wait();
    const auto start = std::chrono::steady_clock::now();
    plat::FileIdentity id;
    do {
      const std::string now = read();
      if (now != plain && now != withQuantities) return 1;
      // The rewrites begin once the reader has read: a loaded machine may
      // otherwise run them all before the reader's first turn.
      if (!plat::PathIdentity(reading, id)) plat::testkit::WriteFileBytes(reading, "");
    } while (!plat::PathIdentity(done, id) &&
             std::chrono::steady_clock::now() - start < std::chrono::seconds(20));
    return 0;
  });
  gate.open();
  plat::FileIdentity readerId;
  const auto waitStart = std::chrono::steady_clock::now();
  // The wait is limited to 20 seconds, so a child that ends early makes the test fail at its exit
  // code and not hang here.
  while (!plat::PathIdentity(reading, readerId) &&
         std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The forms alternate, so each rewrite changes the content and a mixture of old and new could be
  // noticed.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(WriteMeasurementFileWith(i % 2 == 0));
  plat::testkit::WriteFileBytes(done, "");
  EXPECT_EQ(plat::testkit::WaitChild(child), 0);
}

}  // namespace
}  // namespace documents::testing

namespace documents::testing {
namespace {

// The tags that insert lines, print and book, each acting at the cursor.
TEST_F(TransferTest, DocumentTagsInsertTheirLinesPrintAndBook) {
  SetLine(1, kTextLine, "Titel:");
  headerFields()[kTitleField] = {1, 20};
  std::vector<std::string> booked;
  int histories = 0;
  transferServices().bookInvoice = [&](const ShortStr& k, const ShortStr& f) {
    booked.push_back(k + "|" + f + "|" + output::documentPrintSettings().AutomaticDestination);
    booked.push_back(foundation::TrimBlanks(ColumnText(LineText(1), 20, 39)));
    return true;
  };
  transferServices().makeHistoryEntry = [&] { ++histories; };
  settings().customerHistory = true;
  At(3);
  // "@k" and "@f" have to stand before "#dr", as they supply the two parameters of its booking.
  // The characters after "#dr" and "#db" are the print destination.
  WriteIn({"#tk",   "Rohbau",       "#ps",       "L1",     "#ts",   "#bs",   "#bf",
           "#bm",   "#ba    12,50", "#bp    -3", "#-",     "#=",    "#sf58", "Anfang",
           "#sf59", "Ende",         "@k  KST1 ", "@fZWEI", "#drXY", "#dbXY"});
  Run('k');
  std::vector<int> types;
  for (int line = 3; line <= HighestUsedLine(); ++line)
    if (LineTypeOf(line) != kFreeLine) types.push_back(LineTypeOf(line));
  // A title head and sum come with their rule lines.
  const std::vector<int> expected = {
      kTitleHead, kRuleLine, kLongPosition,    kTextLine, kRuleLine,         kTitleSum,
      kRuleLine,  kSumLine,  kForeignSumLine,  kVatLine,  kSurchargeLine,    kSurchargeLine,
      kRuleLine,  kRuleLine, kOpenBracketLine, kTextLine, kCloseBracketLine, kTextLine};
  EXPECT_EQ(types, expected);
  // "#dr" prints the invoice to the code's destination and books with both
  // parameters; "#db" prints the order without booking.
  EXPECT_EQ(booked, (std::vector<std::string>{"KST1|ZWEI|XY", "RECHNUNG"}));
  EXPECT_EQ(foundation::TrimBlanks(ColumnText(LineText(1), 20, 39)), "AUFTRAGSBEST\x8ETIGUNG");
  // With the customer history switched on, both prints make an entry, also the one that does not
  // book.
  EXPECT_EQ(histories, 2);
}

TEST(TransferTags, TrailingBlanksAndLineEndsDoNotCountAndTheMarkReadsInBothCodePages) {
  EXPECT_EQ(TagOf("#ps  \r"), "#ps");
  // \xF8 is the degree sign in code page 437, and \xC2\xB0 below is the same sign in UTF-8.
  EXPECT_TRUE(IsSupplementMark(TagOf("#\xF8 ")));
  EXPECT_TRUE(IsSupplementMark("#\xC2\xB0"));
  EXPECT_FALSE(IsSupplementMark("#o"));
}

TEST_F(TransferTest, ExtendedLayoutBlocksFollowEachOther) {
  lineStore().ExtendedLayout = true;
  WriteIn({"#ps", "L1", "#pm", "A-1", "#ps", "1", "Frei", "###", "#as", "L1"});
  Run('k');
  // Head, text, gap and position line; two free lines between the blocks.
  std::vector<int> heads;
  for (int line = 1; line <= HighestUsedLine(); ++line)
    if (IsPositionHeadType(LineTypeOf(line))) heads.push_back(line);
  // The service and the article fill four lines and two stay free, so the heads go from 1 to 7 to
  // 13. The free position has no second text and fills 13 to 15, which puts the next head on 18
  // and its position line on 21.
  EXPECT_EQ(heads, (std::vector<int>{1, 7, 13, 18}));
  EXPECT_TRUE(PositionsOwnRecords({"L1", "A-1", "1", "L1"}));
  // A free position's one word stays its text; it is no unit.
  EXPECT_EQ(Text(13), "Frei");
  EXPECT_EQ(ColumnText(LineText(15), 32, 41), std::string(10, ' '));
  EXPECT_EQ(LineTypeOf(21), kAltShortPosition);
}

TEST_F(TransferTest, LosTagsInsertLosHeadAndSum) {
  lineStore().ExtendedLayout = true;
  WriteIn({"#tl", "Los A", "#ps", "L1", "#to"});
  Run('k');
  std::vector<int> types;
  for (int line = 1; line <= HighestUsedLine(); ++line)
    if (LineTypeOf(line) != kFreeLine) types.push_back(LineTypeOf(line));
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.front(), kLosHead);
  // The sum is searched for anywhere in the list, since its rule lines and position are not what
  // this test fixes.
  EXPECT_NE(std::find(types.begin(), types.end(), kLosSum), types.end());
  EXPECT_TRUE(PositionsOwnRecords({"L1"}));
  EXPECT_EQ(Number(FindPositionByNumber("1.01").line), "1.01");
}

// A text line never overwrites what stands at the cursor.
TEST_F(TransferTest, TextOnAnOccupiedCursorLineMovesItDown) {
  ASSERT_TRUE(Write('k', "L1"));
  // The cursor goes back onto the line of the position just written, so the text has to make room
  // for itself there.
  At(1);
  WriteIn({"^Vorweg"});
  Run('k');
  EXPECT_EQ(Text(1), "Vorweg");
  EXPECT_EQ(LineTypeOf(2), kShortPosition);
  EXPECT_TRUE(PositionsOwnRecords({"L1"}));
}

// The import stops once the cursor passes line capacity - 7: nothing is cut
// off and every written position owns its record.
TEST_F(TransferTest, AFullDocumentEndsTheImport) {
  AllocateLineStore(100, 50);
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) lines.insert(lines.end(), {"#pm", "A-1"});
  WriteIn(lines);
  Run('k');
  const std::size_t written = PositionLines().size();
  EXPECT_EQ(written, 31u);
  EXPECT_TRUE(PositionsOwnRecords(std::vector<std::string>(written, "A-1")));
  EXPECT_EQ(HighestUsedLine(), 92);
  EXPECT_FALSE(Shown("Zeilenanzahl"));
}

// "#*s" saves when the automatic save is on; a save that fails ends the
// import and keeps what came before.
TEST_F(TransferTest, AFailedSaveEndsTheImport) {
  settings().autoBackup = true;
  // The text after the tag shows whether the import went on: had it continued, "nachher" would
  // raise the highest used line above 1.
  WriteIn({"^vorher", "#*s", "^nachher"});
  Run('k');
  EXPECT_EQ(Text(1), "vorher");
  EXPECT_EQ(HighestUsedLine(), 1);
}

}  // namespace
}  // namespace documents::testing
