// The per-position sub-printouts and time columns of a document printout,
// read from the screen file: costing lines, labour and material with the
// print flags, copper, the time grid, the time and work-value columns, and
// the service list's dots.
#include "docprint/tests/docprint_fixture.h"

namespace output {
namespace {

using plat::testkit::ReadFileBytes;

// Sends each printout to the screen device and keeps the text in `screen`, where the tests search
// it. A second printout in the same test replaces the first.
class DocPrintSubTest : public DocPrintFixture {
 protected:
  void SetUp() override {
    DocPrintFixture::SetUp();
    formDevice = kDeviceScreen;
    // Reads the file inside the hook, while the printout is handing it over, so the test needs
    // neither its name nor its later existence.
    printSeams().showTextFile = [this](const ShortStr& name) { screen = ReadFileBytes(name); };
  }
  // The printed body lines, trailing blanks cut.
  std::vector<std::string> Body() {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t p = screen.find("\r\n"); p != std::string::npos; p = screen.find("\r\n", start)) {
      std::string line = screen.substr(start, p - start);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // Empty rows are left out, so the next entry is the next row with text and not the next row
      // on the page.
      if (!line.empty()) lines.push_back(line);
      start = p + 2;
    }
    return lines;
  }
  bool Has(const std::string& text) { return screen.find(text) != std::string::npos; }
  std::string screen;
};

TEST_F(DocPrintSubTest, CostingLinesWarnAboutNegativeMarkUps) {
  SetPosition(6, "1", 2, "Leitung", 50);
  // 30 minutes with 10.00 labour cost and 20.00 labour price give 20.00 and 40.00 an hour.
  // Material costs 40.00 but sells at 30.00, and this brings the warning.
  SetValues(6, {30, 10, 20, 40, 30});
  SetPosition(7, "2", 1, "Ohne Zeit", 5);
  SetLine(8, documents::kTextLine, " Ende");
  PrintDocument('k');
  // The last position of the document gets its lines too.
  EXPECT_TRUE(Has("Lohnf.EK:      20.00  Lohnf.VK:      40.00"));
  EXPECT_TRUE(Has("Zeit min:      30.00  Lohn-VK :      20.00"));
  EXPECT_TRUE(Has("Mat-EK  :      40.00  Mat-VK  :      30.00"));
  EXPECT_TRUE(Has("Achtung: negative Aufschl\x84ge!"));
  // Position 2 was given no time. An hourly value would mean dividing by zero, so the fields stay
  // blank.
  EXPECT_TRUE(Has("Lohnf.EK:             Lohnf.VK:           ")) << "no time, no hourly values";
  EXPECT_EQ(documents::LineText(3).substr(39, 20), "KALKULATION         ");
}

TEST_F(DocPrintSubTest, LabourAndMaterialFollowThePrintFlag) {
  printOptions().LabourMaterialSplit = true;
  for (int flag = 0; flag <= 7; ++flag) {
    SetPosition(6 + 2 * flag, std::to_string(flag + 1), 1, "Flag " + std::to_string(flag), 35);
    // Labour is 20.00 and material 10 + 3 + 2 = 15.00, together the unit price of 35.00 that flag
    // 7 prints in one line.
    SetValues(6 + 2 * flag, {0, 0, 20, 0, 10, 0, 3, 0, 2});
    ShortStr line = documents::LineText(6 + 2 * flag);
    // The print flag is a digit in column 80 of the line, index 79. It is set on a copy, which is
    // then stored back.
    line[79] = static_cast<char>('0' + flag);
    documents::StoreLineText(6 + 2 * flag, line);
  }
  SetLine(22, documents::kSumLine, "");
  PrintDocument('a');
  const auto body = Body();
  auto after = [&](int flag) {
    // Takes up to two rows behind the flag's position; the limit by body.size() keeps the range
    // inside the list when the position stands near its end.
    for (std::size_t k = 0; k < body.size(); ++k)
      if (body[k].find("Flag " + std::to_string(flag)) != std::string::npos)
        return std::vector<std::string>(body.begin() + k + 1, body.begin() + std::min(body.size(), k + 3));
    return std::vector<std::string>{};
  };
  const std::string indent(17, ' ');
  EXPECT_EQ(after(0), (std::vector<std::string>{indent + "Lohn    :      20.00 DM",
                                                indent + "Material:      15.00 DM"}));
  EXPECT_EQ(after(2)[0], indent + "Lohn    :      20.00 DM");
  EXPECT_EQ(after(2)[1].find("Material"), std::string::npos);
  EXPECT_EQ(after(3)[0], indent + "Material:      15.00 DM");
  EXPECT_EQ(after(4)[1], indent + "Material:   bauseits");
  EXPECT_EQ(after(5)[0], indent + "Lohn    :   bauseits");
  EXPECT_EQ(after(6)[0], indent + "  Pauschal");
  EXPECT_EQ(after(7)[0], indent + "Lohn+Mat:      35.00 DM");
  EXPECT_EQ(after(7)[1].find("Flag"), std::string::npos) << "a single line, the second stays empty";
}

TEST_F(DocPrintSubTest, CopperLinesNameTheDocumentsCurrency) {
  foundation::config().options.euroMode = true;
  foundation::config().currency.current3 = "EUR";
  printOptions().CopperSplit = true;
  // Weight in kg and base price per 100 kg: 2.5 * 150 / 100 gives the copper share of 3.75.
  documentPrintHooks().copperOfPosition = [](int) { return std::pair<Extended, Extended>{2.5L, 150}; };
  SetPosition(6, "1", 1, "Kabel", 10);
  SetLine(7, documents::kSumLine, "");
  PrintDocument('a');
  EXPECT_TRUE(Has("Cu-Gewicht:       2.50 kg"));
  EXPECT_TRUE(Has("Cu-Basis  :        150 EUR/100kg"));
  EXPECT_TRUE(Has("Cu-Anteil :       3.75 EUR"));
  EXPECT_FALSE(Has(" DM"));
}

TEST_F(DocPrintSubTest, TimeColumnsRoundMinutesBeforeSplittingHours) {
  SetPosition(6, "1", 1, "Kurz", 10);
  // 59.6 minutes are rounded to 60 before they are split, which gives 1h 0m. Splitting first would
  // give 0h 60m, which the last check rules out.
  SetValues(6, {59.6L});
  SetPosition(7, "2", 3, "Lang", 10);
  SetValues(7, {45});
  SetLine(8, documents::kSumLine, " Summe");
  PrintDocument('z');
  EXPECT_TRUE(Has("     min/E  Gesamt"));
  EXPECT_TRUE(Has("     59.60   1h  0m")) << screen;
  EXPECT_TRUE(Has("     45.00   2h 15m"));
  // 59.6 + 3 * 45 = 194.6 minutes, or 3.24 hours. The sum uses the unrounded minutes: with 60 it
  // would be 195 and print 3.25.
  EXPECT_TRUE(Has("Stunden:       3.24")) << "194.6 minutes";
  EXPECT_FALSE(Has("60m"));
}

TEST_F(DocPrintSubTest, ServiceListDotsPricesAndMarkedText) {
  // The two marking bytes enclose the part of the text that the service list hides; dots are
  // printed in its place.
  SetPosition(6, "1", 1, "Sichtbar '\xAFgeheim\xAE' Text", 10);
  SetPosition(7, "2", 1, "Alternative", 10, documents::kAltShortPosition);
  SetPosition(8, "3", 1, "Ohne Preis", 10);
  ShortStr line = documents::LineText(8);
  line[0] = 'p';
  documents::StoreLineText(8, line);
  PrintDocument('s');
  EXPECT_EQ(documents::LineText(3).substr(39, 20), "LIEFERSCHEIN        ");
  EXPECT_TRUE(Has("Sichtbar ..........")) << screen;
  EXPECT_FALSE(Has("geheim"));
  EXPECT_TRUE(Has(" .......   ......."));
  EXPECT_TRUE(Has(" .......       NEP"));
  EXPECT_TRUE(Has("Ohne Preis"));
  // Neither unit price nor total may show for any of the three positions, whatever their type or
  // the sign in column 1.
  EXPECT_FALSE(Has("10.00"));
}

TEST_F(DocPrintSubTest, PriceBelowMovesPricesToTheLastTextLineAcrossThePageEnd) {
  documentPrintSettings().PriceBelow = true;
  Positions(6, 52);
  SetPosition(58, "53", 2, "Lange Position", 7.5L);
  for (int i = 59; i <= 64; ++i) SetLine(i, documents::kTextLine, " weiter " + std::to_string(i));
  SetLine(65, documents::kSumLine, "");
  PrintDocument('a');
  const auto body = Body();
  bool found = false;
  for (const std::string& l : body) {
    if (l.find("Lange Position") != std::string::npos) {
      EXPECT_EQ(l.find("15.00"), std::string::npos) << l;
    }
    if (l.find("weiter 64") != std::string::npos) {
      EXPECT_NE(l.find("7.50     15.00"), std::string::npos) << l;
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(DocPrintSubTest, ColumnOneControlsAndAlternatives) {
  SetPosition(6, "1", 4, "Normal", 10);
  SetPosition(7, "2", 1, "Alternativ", 10, documents::kAltShortPosition);
  SetPosition(8, "3", 2, "Nullsumme", 0);
  SetPosition(9, "4", 5, "Nach drei", 10);
  SetLine(10, documents::kTextLine, "u darf nicht erscheinen");
  ShortStr l8 = documents::LineText(8);
  // Column 1 controls the print of a line: with 'r' this position of total 0 prints without its
  // quantity of 2.00. The '3' below drops the unit price and total, and the 'u' line is left out.
  l8[0] = 'r';
  documents::StoreLineText(8, l8);
  ShortStr l9 = documents::LineText(9);
  l9[0] = '3';
  documents::StoreLineText(9, l9);
  PrintDocument('a');
  EXPECT_TRUE(Has("     40.00"));
  // The alternative position shows its total in brackets.
  EXPECT_TRUE(Has("(    10.00)"));
  EXPECT_FALSE(Has("darf nicht"));
  const auto body = Body();
  for (const std::string& l : body) {
    if (l.find("Nullsumme") != std::string::npos) {
      EXPECT_EQ(l.find("2.00"), std::string::npos) << l;
    }
    if (l.find("Nach drei") != std::string::npos) {
      EXPECT_EQ(l.find("10.00"), std::string::npos) << l;
    }
  }
  // The digit changes the print options themselves and not only its own line, so the switches are
  // still set when PrintDocument returns.
  EXPECT_TRUE(printOptions().WithoutTotal) << "the digit's switches stay after the printout";
  EXPECT_TRUE(printOptions().WithoutUnitPrice);
  EXPECT_FALSE(printOptions().WithoutQuantity);
}

}  // namespace
}  // namespace output
