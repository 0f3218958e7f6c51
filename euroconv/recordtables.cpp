// The record layouts of the converted areas: record size and where each
// area's amounts lie.
#include <stdexcept>

#include "euroconv/recordconv.h"

namespace euroconv {

namespace {

// Lists count byte offsets, the first at first and each later one step further on. Every(316, 6,
// 9) gives 316, 322 and so on up to 364, nine reals lying back to back, because a real is six
// bytes long. A larger step leaves other data between the fields: Every(70, 47, 25) runs from 70
// to 1198. A count of 0 gives an empty list.
std::vector<int> Every(int first, int step, int count) {
  std::vector<int> offsets;
  for (int k = 0; k < count; ++k) offsets.push_back(first + step * k);
  return offsets;
}

// Takes a by value, so the caller's list stays unchanged and the copy is extended and returned.
// Order and duplicates are kept: Join({54}, contractFields) yields 26 offsets, 54 first and then
// 70, 117 and onwards.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Builds the whole table in one go. An offset counts from the start of the record, and offset + 6
// must not exceed the record size; several entries reach it exactly, such as Baustellen-Lohnarten
// with 41 + 6 = 47. Groups of one entry may both hold for the same record: in Baustellen-Buchungen
// a record with kind 1 and byte 63 at 255 meets BookingAmount and BookingShare, so 22 and 57 both
// count. The two Artikel groups overlap in their bytes, which works only because one record has
// one kind word.
std::vector<RecordFileLayout> BuildSpecs() {
  // Kundendienst-Verträge: kind 3 carries the reals at 54 and 66, but 66
  // overlaps the first of the 25 fields at 70; those are the kind's table,
  // so 66 stays as it is.
  const std::vector<int> contractFields = Every(70, 47, 25);
  // The entries are filled by position: log area, report area, meter caption, record size,
  // headerKept, tornTailKept, groups and, where given, special. The two flags stand side by side
  // and swapping them still compiles; no entry sets both. In the texts \x84 is one byte for the
  // umlaut, and the escape ends only at a character that is no hex digit, so a following a to f
  // would have to go into a separate literal.
  return {
      {"RA-Buch", "RA-Buch", "RA-Buch", 53, false, true, {{When::Always, 0, {33, 39}}}},
      {"RA-Buch-Zusatz", "RA-Buch", "RA-Buch", 205, false, true, {{When::Always, 0, Every(138, 6, 10)}}},
      {"Angebots-Projektliste",
       "Angebots-Projektliste",
       "Projektliste",
       278,
       true,
       false,
       {{When::Always, 0, {235}}}},
      {"Kundeninformationssystem/VOS",
       "Kundeninformationssystem/VOS",
       "VOS",
       185,
       true,
       false,
       {{When::Always, 0, {65}}}},
      {"Seriennummern-Eintraege",
       "Seriennummern-Eintr\x84ge",
       "Serien",
       342,
       true,
       false,
       {{When::Always, 0, {133}}}},
      {"Leistungen", "Leistungen", "Leistungen", 505, true, false, {{When::KindWord27, 1, Every(316, 6, 9)}}},
      {"Artikel",
       "Artikel",
       "Artikel",
       172,
       true,
       false,
       {{When::KindWord27, 1, {127, 133}}, {When::KindWord27, 3, Every(129, 6, 7)}},
       Special::ArticleTexts},
      {"Kassenbuch", "Kassenbuch", "Kassenbuch", 126, true, false, {{When::Always, 0, {19}}}},
      {"Baustellen-Projekte",
       "Baustellen-Projekte",
       "Baustellen-Projekte",
       512,
       true,
       false,
       {{When::Always, 0, Every(275, 6, 15)}}},
      {"Baustellen-Buchungen",
       "Baustellen-Buchungen",
       "Baustellen-Buchungen",
       64,
       true,
       false,
       {{When::BookingAmount, 0, {22}}, {When::BookingShare, 0, {57}}}},
      {"Baustellen-Mitarbeiter",
       "Baustellen-Mitarbeiter",
       nullptr,
       179,
       false,
       false,
       {{When::Always, 0, {173}}}},
      {"Baustellen-Lohnarten",
       "Baustellen-Lohnarten",
       nullptr,
       47,
       false,
       false,
       {{When::Byte21Set, 0, {41}}}},
      {"Offene-Posten",
       "Offene-Posten",
       "Offene-Posten",
       335,
       true,
       false,
       {{When::Always, 0, {27, 33, 39}}}},
      {"Offene-Posten-Zahlungen",
       "Offene-Posten-Zahlungen",
       "Offene-Posten-Zahlungen",
       89,
       true,
       false,
       {{When::Always, 0, {38, 44, 50}}}},
      {"Lager-Bestellwesen",
       "Lager-Bestellwesen",
       "Lager-Bestellwesen",
       70,
       true,
       false,
       {{When::KindWord27, 2, {64}}}},
      {"Lager-Buchungsprotokoll",
       "Lager-Buchungsprotokoll",
       "Lager-Buchungsprotokoll",
       28,
       false,
       true,
       {{When::IncomingStock, 0, {22}}}},
      {"Kundendienst-Vertraege",
       "Kundendienst-Vertr\x84ge",
       "Kundendienst-Vertr\x84ge",
       2331,
       true,
       false,
       {{When::KindWord27, 3, Join({54}, contractFields)}, {When::KindWord27, 4, contractFields}}},
      {"Reparatur-Vertraege",
       "Reparatur-Vertr\x84ge",
       "Reparatur-Vertr\x84ge",
       2726,
       true,
       false,
       {{When::Always, 0, {2466}}}},
      {"Reparatur-Artikel",
       "Reparatur-Artikel",
       "Reparatur-Artikel",
       152,
       true,
       false,
       {{When::Always, 0, {93}}}},
      {"Angebotsspiegel-Datei",
       "Angebotsspiegel-Datei",
       "Angebotsspiegel: ",
       280,
       true,
       false,
       {{When::Always, 0, {49, 55}}}},
      {"Geraete", "Ger\x84te", "Ger\x84te", 1433, true, false, {{When::Always, 0, {94}}}},
      {"Geraete-Kosten", "Ger\x84te-Kosten", "Ger\x84te-Kosten", 193, true, false, {{When::Always, 0, {33}}}},
      {"Hausverwaltung-Objekte",
       "Hausverwaltung-Objekte",
       "Hausverwaltung-Objekte",
       1567,
       true,
       false,
       {{When::Always, 0, {219}}}},
      {"Hausverwaltung-Einheiten",
       "Hausverwaltung-Einheiten",
       "Hausverwaltung-Einheiten",
       1400,
       true,
       false,
       {{When::Always, 0, {96, 102}}}},
      {"Hausverwaltung-Mieter",
       "Hausverwaltung-Mieter",
       "Hausverwaltung-Mieter",
       457,
       true,
       false,
       {{When::Always, 0, {81, 146, 152}}}},
      {"Hausverwaltung-Buchungen",
       "Hausverwaltung-Buchungen",
       "Hausverwaltung-Buchungen: ",
       243,
       true,
       false,
       {{When::Always, 0, {103}}}},
      {"Zahlungsverkehr-Rechnungen",
       "Zahlungsverkehr-Rechnungen",
       "Zahlungsverkehr-Rechnungen",
       873,
       true,
       false,
       {{When::Always, 0, {114, 120}}},
       Special::InvoiceAmount},
      {"Zahlungsverkehr-Fortlaufende Zahlungen",
       "Zahlungsverkehr-Fortlaufende Zahlungen",
       "Zahlungsverkehr-Fortlaufende Zahlungen",
       658,
       true,
       false,
       {{When::Always, 0, {115, 127}}}},
  };
}

}  // namespace

const std::vector<RecordFileLayout>& RecordFileSpecs() {
  // Built on the first call and never changed afterwards, so references to the table and its
  // entries stay valid until the program ends.
  static const std::vector<RecordFileLayout> layouts = BuildSpecs();
  return layouts;
}

// The key is the log area in its plain spelling, compared exactly: "Geraete" is found, the report
// spelling with the umlaut byte is not. The first match wins, so log areas must stay unique in the
// table. An unknown name throws instead of falling back to some layout.
const RecordFileLayout& RecordLayout(const std::string& logArea) {
  for (const auto& layout : RecordFileSpecs())
    if (logArea == layout.logArea) return layout;
  throw std::logic_error("no record layout for " + logArea);
}

}  // namespace euroconv
