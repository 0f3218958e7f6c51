/*
 * Builds a small, connected set of demo master data, one file after another. The parts refer to
 * each other by computed keys: bills and services name generated articles, the contents entries
 * span their number ranges, and the store entries and booked lines use the customer keys of the
 * address step. The writers fill the shared current-record state or a local record, save it, and
 * close or release their file. Order matters, since service costing draws on the articles and the
 * serial number needs a booked line. The first step that fails ends the run with a message.
 */
#include "masterdata/sampledata.h"

#include <iterator>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/bomfile.h"
#include "masterdata/contentsfile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/masterlock.h"
#include "masterdata/samplecatalogue.h"
#include "masterdata/serialfile.h"
#include "masterdata/servicecosting.h"
#include "masterdata/servicefile.h"
#include "masterdata/storefile.h"
#include "masterdata/wordindex.h"

namespace masterdata {

using foundation::Real48;
using foundation::ShortStr;

namespace {

// The contents entries below span A0000001 to A0000300, so this number and those ranges must
// change together. Further catalogue articles follow after these.
constexpr int32_t kDemoArticles = 300;

// Each row holds the key and three text lines. The first two lines go into the head record, the
// third into the record linked to it.
const char* const kLongTexts[][4] = {
    {"HEIZ1", "Heizk\x94rper nach DIN EN 442,", "pulverbeschichtet, wei\xE1 RAL 9016,",
     "inkl. Befestigungssatz."},
    {"ROHR1", "Kupferrohr nach DIN EN 1057,", "RAL-G\x81tezeichen, hart,", "in Stangen zu 5 m."},
    {"PUMP1", "Hocheffizienzpumpe, EEI < 0,20,", "mit Display und Nachtabsenkung.", ""},
};
// The names must match the beginning of the generated article texts byte for byte, in code page
// 437, and the keys must occur in kLongTexts.
const struct {
  const char* name;
  const char* key;
} kLongTextKinds[] = {{"Heizk\x94rper", "HEIZ1"}, {"Kupferrohr", "ROHR1"}, {"Umw\x84lzpumpe", "PUMP1"}};
const struct {
  const char* number;
  const char* text1;
  const char* text2;
  long double purchase, sales;
} kSupplierArticles[] = {
    {"gh-4711", "Heizk\x94rper Typ 22, 600 x 1000", "Flachheizk\x94rper, wei\xE1", 98.5L, 139.0L},
    {"gh-4712", "Thermostatventil DN 15", "mit Voreinstellung", 12.4L, 18.9L},
    {"gh-4713", "Kupferrohr 15 x 1, Stange 5 m", "hart, blank", 21.0L, 29.9L}};
const char* const kServices[] = {"Heizung warten",
                                 "Brenner einstellen",
                                 "Heizk\x94rper montieren",
                                 "Rohrleitung verlegen",
                                 "Druckprobe",
                                 "Pumpe tauschen",
                                 "Thermostat wechseln",
                                 "Anlage entl\x81"
                                 "ften",
                                 "Wasserhahn montieren",
                                 "Siphon reinigen"};
const char* const kNames[] = {"Meier",    "Schulz", "Bauer",   "Wagner", "Becker",
                              "Hoffmann", "Koch",   "Richter", "Klein",  "Wolf"};
const char* const kTowns[] = {"10115 Berlin", "20095 Hamburg", "50667 K\x94ln", "80331 M\x81nchen",
                              "70173 Stuttgart"};

// Adds the record engine's current error number to the name of the failed part. It returns false
// so that the caller can report and leave in one statement.
bool Fail(std::string& error, const std::string& what) {
  error = what + " (Fehler " + std::to_string(foundation::IsamError()) + ")";
  return false;
}

// The second record is stored first because the head needs its reference as link. Just the head
// gets a key, so the second record is reached through the head.
bool WriteLongTexts() {
  if (!openLongTextFile()) return false;
  auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::LongTexts].fileBlock;
  {
    IsamWriteLock lock(fb);
    for (const auto& text : kLongTexts) {
      LongTextRecord second, first;
      second.key = text[0];
      second.kind = 0;
      SetChars(second.sequence, "02");
      SetChars(second.line1, text[3]);
      second.line2[0] = 0;
      IsamRef next = 0;
      foundation::IsamAddRecord(fb, next, second);
      first.key = text[0];
      first.link = next;
      SetChars(first.line1, text[1]);
      SetChars(first.line2, text[2]);
      IsamRef head = 0;
      foundation::IsamAddRecord(fb, head, first);
      foundation::IsamAddKey(fb, 1, head, text[0]);
    }
  }
  // Read before the file is closed, so that the result tells of the writes and not of the close.
  const bool ok = foundation::IsamOK();
  CloseLongTextFile();
  return ok;
}

// The generated articles come first, because the loop after them loads them again by number to
// change them. Supplier articles are then saved one by one from a cleared record, so that nothing
// of the article before carries over.
bool WriteArticles(int32_t catalogue) {
  OpenArticleFile();
  if (!WriteGeneratedCatalogue(kDemoArticles + catalogue, true)) return false;
  // Radiators, copper pipes and pumps have the long text of their kind in
  // front of their short lines.
  for (int32_t i = 1; i <= kDemoArticles; ++i) {
    char number[9];
    GeneratedArticleNumber(i, number);
    FindArticleByNumber(number);
    // The search for the name at position 0 is a test for the beginning of the text. Article 3 is
    // a radiator of 25 mm and gets HEIZ1. The kinds repeat after 15 articles, so each of the three
    // long texts goes to 20 of the 300 articles.
    const ShortStr name = articleState().main.text1.str();
    const char* longText = nullptr;
    for (const auto& kind : kLongTextKinds)
      if (name.rfind(kind.name, 0) == 0) longText = kind.key;
    if (!longText) continue;
    articleState().main.longTextKey = longText;
    // Replaces the text key 'D' that the generated article came with; it is set together with the
    // long-text key.
    articleState().main.textKey = '6';
    if (!SaveArticle(number)) return false;
  }
  // The wholesaler's articles, numbered under its key.
  for (const auto& a : kSupplierArticles) {
    ClearArticleRecord();
    auto& m = articleState().main;
    m.text1 = a.text1;
    m.text2 = a.text2;
    m.purchasePrice = Real48(a.purchase);
    m.salesPrice = Real48(a.sales);
    m.priceDate = foundation::GetToday();
    SetChars(m.unit, "St  ");
    if (!SaveArticle(a.number)) return false;
  }
  ReleaseArticleFile();
  return true;
}

// Writes 20 bills, each a head with three components. Bill 1 is S101 with the amount 50 + 12.5 =
// 62.5 and the articles A0000008 to A0000010 in the amounts 1 to 3.
bool WriteBills() {
  if (!OpenBomFile()) return false;
  auto* fb = foundation::masterDataGlobals()[foundation::MasterFile::BillsOfMaterials].fileBlock;
  {
    IsamWriteLock lock(fb);
    for (int b = 1; b <= 20 && foundation::IsamOK(); ++b) {
      IsamRef next = kNoLink;
      // The chain is built from its end: component 3 has no link, 2 links to 3 and 1 to 2.
      // IsamAddRecord leaves the new reference in next, so after the loop it is component 1, which
      // the head links to.
      for (int c = 3; c >= 1; --c) {
        BomRecord component;
        component.type = kBomComponent;
        char number[9];
        GeneratedArticleNumber(b * 7 + c, number);
        component.number = number;
        component.amount = Real48(static_cast<long double>(c));
        component.link = next;
        foundation::IsamAddRecord(fb, next, component);
      }
      BomRecord head;
      head.type = kBomHead;
      head.number = "S" + std::to_string(100 + b);
      head.text = "Montageset " + std::to_string(b) + " Heizung";
      head.amount = Real48(50.0L + b * 12.5L);
      head.link = next;
      IsamRef ref = 0;
      foundation::IsamAddRecord(fb, ref, head);
      foundation::IsamAddKey(fb, 1, ref, BomRecordKey(reinterpret_cast<const uint8_t*>(&head), 1));
    }
  }
  const bool ok = foundation::IsamOK();
  CloseBomFile();
  return ok;
}

// Example for s = 13: number L1013, text "Rohrleitung verlegen 13", time 30 + 1 * 15 = 45, labour
// cost 33 and sale 43, articles A0000039 to A0000041. The highest article used is 122, well within
// the demo articles.
bool WriteServices() {
  OpenServiceFile();
  WordIndexBuilder index;
  for (int s = 1; s <= 40; ++s) {
    ClearServiceRecord();
    auto& state = serviceState();
    const ShortStr text = kServices[s % std::size(kServices)];
    const ShortStr number = "L" + std::to_string(1000 + s);
    // The ten texts repeat from the eleventh service on; the number added there keeps the short
    // texts distinct.
    SetChars(state.record.shortText, text + (s > 10 ? " " + std::to_string(s) : ShortStr()));
    state.record.searchKey = foundation::UpperStr(text.substr(0, 10));
    state.record.time = Real48(30.0L + s % 4 * 15);
    state.record.labourCost = Real48(20.0L + s);
    state.record.labourSale = Real48(30.0L + s);
    state.textTable[0] = text + " nach Herstellervorgaben";
    state.textTable[1] = "inkl. Kleinmaterial";
    for (int a = 0; a < 3; ++a) {
      char article[9];
      GeneratedArticleNumber(s * 3 + a, article);
      state.articleTable[a].number = article;
      state.articleTable[a].quantity = Real48(1.0L + a);
    }
    // Material and price as the service mask's costing gives them: the
    // material is what the article lines are worth at purchase price, the
    // price the sum of the sale parts. So a later change of one line
    // reprices the service by that line alone.
    FillServiceArticleDetails();
    RecomputeServiceFromArticles(false, {});
    if (!WriteServiceRecord(number)) return false;
    // The word index stores record references, so the service just written is looked up by its
    // number to get its own.
    IsamRef ref = 0;
    foundation::IsamFindKey(ServiceFileBlock(), 1, ref, number);
    index.addText(text + " " + state.textTable[0], ref);
  }
  // The opening text of the automatic order ("#ps bestell").
  ClearServiceRecord();
  // Saved under a word instead of an L number and left out of the word index.
  serviceState().record.phraseFlag = '1';
  serviceState().textTable[0] = "Wir bestellen zur Lieferung an unser Lager:";
  if (!WriteServiceRecord("bestell")) return false;
  ReleaseServiceFile();
  return index.write(WordIndexKind::Services);
}

// The wholesaler, under the key that prefixes its article numbers.
bool WriteSupplierAddress() {
  if (!OpenAddressFile()) return false;
  ClearAddressRecord();
  auto& s = addressState();
  s.lines[1] = "Firma";
  s.lines[2] = "Heizungs-Gro\xE1handel GmbH";
  s.lines[4] = "Industriestr. 7";
  s.lines[5] = "20095 Hamburg";
  s.lines[6] = "Sehr geehrte Damen und Herren,";
  s.terms.dueDays = 30;
  s.terms.created = foundation::GetToday();
  s.terms.changed = foundation::GetToday();
  // Packed after the terms are set, because the packing works on the address state; a term changed
  // later would not reach this line.
  s.lines[7] = PackAddressTerms();
  s.lines[15] = "Lieferant: Heizk\x94rper, Ventile, Rohr";
  const bool ok = WriteAddress(kSupplierKey);
  CloseAddressFile();
  return ok;
}

// Example for a = 3: a company with the key "wagner3", customer number 10003 and price group 1.
// The running number in the key keeps it unique, as the ten names repeat. The 20 per mille
// discount is 2 percent.
bool WriteAddresses() {
  if (!OpenAddressFile()) return false;
  WordIndexBuilder index;
  for (int a = 1; a <= 50; ++a) {
    ClearAddressRecord();
    auto& s = addressState();
    const ShortStr name = kNames[a % std::size(kNames)];
    const ShortStr key = foundation::LowerStr(name) + std::to_string(a);
    s.lines[1] = a % 3 == 0 ? "Firma" : "Herrn";
    s.lines[2] = a % 3 == 0 ? name + " Haustechnik GmbH" : "Hans " + name;
    s.lines[4] = "Hauptstr. " + std::to_string(a);
    s.lines[5] = kTowns[a % std::size(kTowns)];
    s.lines[6] = a % 3 == 0 ? "Sehr geehrte Damen und Herren," : "Sehr geehrter Herr " + name + ",";
    s.terms.customerNumber = std::to_string(10000 + a);
    s.terms.dueDays = 30;
    s.terms.discountDays = 10;
    s.terms.discountPerMille = 20;
    s.terms.priceGroup = static_cast<uint16_t>(1 + a % 3);
    s.terms.created = foundation::GetToday();
    s.terms.changed = foundation::GetToday();
    s.lines[7] = PackAddressTerms();
    s.lines[8] = "E-Mail " + key + "@example.de";
    s.lines[9] = "Internet www." + key + ".example.de";
    s.lines[15] = "Kunde seit " + std::to_string(1990 + a % 30);
    s.lines[16] = a % 2 ? "Wartungsvertrag Heizung" : "Zahlt p\x81nktlich";
    s.contacts[0] = "Frau " + name;
    s.extensions[0] = "-" + std::to_string(10 + a);
    if (!WriteAddress(key)) return false;
    // The reference for the word index, found again by the key just written.
    IsamRef ref = 0;
    foundation::IsamFindKey(AddressFileBlock(), 1, ref, key);
    index.addText(s.lines[2] + " " + s.lines[5], ref);
  }
  CloseAddressFile();
  // The supplier follows after the close because its writer opens and closes the address file
  // itself. It gets no entry in the word index.
  return index.write(WordIndexKind::Addresses) && WriteSupplierAddress();
}

// The directory "1" spans the entries "11" to "19", of which two are written. L1001 to L1040 are
// the 40 services, and the two article ranges together make up the 300 demo articles. The chain
// stops at the first entry that fails.
bool WriteContents() {
  if (!OpenContentsFile()) return false;
  const auto entry = WriteContentsEntryOf;
  const bool ok = entry("1", kContentsDirectory, "Heizung", "11", "19") &&
                  entry("11", kContentsServices, "Wartung und Montage", "L1001", "L1040") &&
                  entry("12", kContentsArticles, "Heizungsmaterial", "A0000001", "A0000150") &&
                  entry("2", kContentsArticles, "Sanit\x84rmaterial", "A0000151", "A0000300");
  CloseContentsFile();
  return ok;
}

// The demo customer's first article line gets its serial number and the
// invoice it came with, as the serial-number mask stores them.
bool WriteSerialNumber() {
  // Needs the customer's lines booked before. It takes the first line of kind 'M' that is not
  // empty and stops once a save succeeds; without such a line the result is false.
  if (!OpenCustomerSerialTables()) return false;
  LoadCustomerSerialLines(kSerialCustomer);
  auto& t = customerSerialTables();
  bool ok = false;
  for (int i = 0; i < kSerialLines && !ok; ++i) {
    if (t.lines[i].kind != 'M' || SerialLineEmpty(t.lines[i])) continue;
    t.lines[i].serialNumber = kSerialNumber;
    t.notes[i].invoiceNumber = "5000";
    t.notes[i].note = "Garantie bis 12/2028";
    ok = SaveCustomerSerialLines();
  }
  CloseCustomerSerialTables();
  return ok;
}

// Gives the first ten customers one store entry and two booked lines each, an article and a
// service.
bool WriteStoreAndSerialLines() {
  LoadStoreSettings();
  for (int a = 1; a <= 10; ++a) {
    InfoStoreRecord r;
    // Must be formed just as in WriteAddresses, lower-case name plus running number, or the
    // entries would belong to no demo customer. The same holds for the bookings below.
    r.customerKey = foundation::LowerStr(ShortStr(kNames[a % std::size(kNames)])) + std::to_string(a);
    // Day numbers count days, so the entries lie 30 to 300 days back.
    r.date = static_cast<uint16_t>(foundation::GetToday() - a * 30);
    r.designation = a % 2 ? "RECHNUNG" : "ANGEBOT";
    r.number = std::to_string(2000 + a);
    r.amount = Real48(100.0L * a);
    r.subject = "Heizungsanlage";
    r.fileName = "R" + std::to_string(2000 + a);
    if (!SaveInfoStoreEntry(r)) return false;
  }
  if (!OpenCustomerSerialFile()) return false;
  bool ok = true;
  for (int a = 1; a <= 10 && ok; ++a) {
    const ShortStr customer =
        foundation::LowerStr(ShortStr(kNames[a % std::size(kNames)])) + std::to_string(a);
    char article[9];
    GeneratedArticleNumber(a, article);
    ok = BookPositionToCustomer(customer, 'M', article, Real48(1.0L), Real48(25.0L + a)) &&
         BookPositionToCustomer(customer, 'L', "L" + std::to_string(1000 + a), Real48(2.0L), Real48(48.0L));
  }
  // Closed here because WriteSerialNumber opens the serial tables itself. It runs last, as it
  // works on the lines booked above.
  CloseCustomerSerialFile();
  return ok && WriteSerialNumber();
}

}  // namespace

// The option is switched on before the articles are written, since they come with extension
// records, and it stays on after the return. The error text is set on failure and left untouched
// on success. Parts written before a failure remain in their files.
bool WriteSampleMasterData(int32_t catalogue, std::string& error) {
  foundation::config().options.extendedArticleRecord = true;
  if (!WriteLongTexts()) return Fail(error, "Langtexte");
  if (!WriteArticles(catalogue)) return Fail(error, "Artikel");
  if (!WriteBills())
    return Fail(error,
                "St\x81"
                "cklisten");
  if (!WriteServices()) return Fail(error, "Leistungen");
  if (!WriteAddresses()) return Fail(error, "Adressen");
  if (!WriteContents()) return Fail(error, "Inhaltsverzeichnis");
  if (!WriteStoreAndSerialLines()) return Fail(error, "Ablage und Seriennummern");
  return true;
}

}  // namespace masterdata
