/*
 * Fills the article file with articles computed from their running number alone, apart from the
 * price date. Make builds the three records of an article in memory, and WriteGeneratedCatalogue
 * stores and links them, adds the two keys and collects words for the index. The article file must
 * be open before.
 */
#include "masterdata/samplecatalogue.h"

#include <cstdio>
#include <iterator>

#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/articlefile.h"
#include "masterdata/masterlock.h"
#include "masterdata/wordindex.h"

namespace masterdata {

using foundation::Real48;

namespace {

// Articles written under one write lock; 5000 articles take three locks.
constexpr int32_t kBatch = 2000;

const char* const kKinds[] = {
    "Kupferrohr",        "Pressfitting",  "Kugelhahn", "Heizk\x94rper", "Thermostatkopf",
    "Umw\x84lzpumpe",    "Rohrbogen",     "Muffe",     "Verschraubung", "Ausdehnungsgef\x84\xE1",
    "Sicherheitsventil", "Mischbatterie", "Siphon",    "Flexschlauch",  "Absperrventil"};
const char* const kMaterials[] = {"Kupfer",     "Messing",  "Edelstahl", "Rotguss",
                                  "Kunststoff", "verzinkt", "Stahl"};
const char* const kUnits[] = {"St  ", "m   ", "Pack", "Satz"};

struct Generated {
  ArticleRecord main;
  ArticleExtensionRecord extension;
  DatanormTextRecord text;
};

// Example for i = 8: kind 8 and material 8 / 7 = 1 give "Verschraubung 50 mm" and "Messing, Serie
// 8", since the size is 10 + 8 * 5. The purchase price is 1 + 8 * 0.37 = 3.96.
Generated Make(int32_t i) {
  Generated g;
  char number[9];
  GeneratedArticleNumber(i, number);
  const char* kind = kKinds[i % std::size(kKinds)];
  const char* material = kMaterials[(i / 7) % std::size(kMaterials)];
  const int size = 10 + (i % 9) * 5;
  char line[64];
  std::snprintf(line, sizeof line, "%s %d mm", kind, size);
  g.main.header.key = number;
  g.main.header.type = kArticleMain;
  g.main.searchKey = ShortStr(kind).substr(0, 10) + std::to_string(size);
  g.main.text1 = line;
  std::snprintf(line, sizeof line, "%s, Serie %d", material, i % 97);
  g.main.text2 = line;
  const long double ek = 1.0L + (i % 5000) * 0.37L;
  g.main.purchasePrice = Real48(ek);
  g.main.salesPrice = Real48(foundation::RoundCents(ek * 1.35L));
  g.main.priceDate = foundation::GetToday();
  SetChars(g.main.unit, kUnits[i % std::size(kUnits)]);
  g.main.textKey = 'D';
  SetChars(g.main.goodsGroup, std::to_string(100 + i % 50));
  g.extension.header.key = number;
  g.extension.header.type = kArticleExtension;
  g.extension.stock = Real48(static_cast<long double>(i % 300));
  // The five fixed prices fall from 1.5 to 1.1 times the purchase price.
  for (int p = 0; p < 5; ++p) g.extension.fixedPrices[p] = Real48(ek * (1.5L - p * 0.1L));
  g.text.header.key = number;
  g.text.header.type = kArticleDatanormText;
  std::snprintf(line, sizeof line, "%s aus %s, Nennweite %d", kind, material, size);
  g.text.halves[0].line = line;
  // The literal is split because the hex escape would otherwise take the following "f" as one more
  // digit.
  g.text.halves[1].line =
      "nach DIN, mit Pr\x81"
      "fzeichen";
  return g;
}

}  // namespace

// The double modulo keeps negative numbers in range: -1 gives A9999999. Numbers repeat after ten
// million articles.
void GeneratedArticleNumber(int32_t i, char (&number)[9]) {
  // Seven digits at most, so the number always fits whole.
  const auto digits = static_cast<unsigned>((i % 10000000 + 10000000) % 10000000);
  std::snprintf(number, sizeof number, "A%07u", digits);
}

bool WriteGeneratedCatalogue(int32_t count, bool wordIndex) {
  foundation::IsamFileBlock* fb = ArticleFileBlock();
  if (!fb) return false;
  WordIndexBuilder index;
  for (int32_t first = 1; first <= count; first += kBatch) {
    IsamWriteLock lock(fb);
    for (int32_t i = first; i < first + kBatch && i <= count; ++i) {
      Generated g = Make(i);
      // Written from the end of the chain: the main record links to the extension and that to the
      // text, so each reference must exist before the record that holds it. After a failure the
      // remaining steps are skipped.
      IsamRef text = 0, extension = 0, main = 0;
      foundation::IsamAddRecord(fb, text, g.text);
      g.extension.header.link = text;
      if (foundation::IsamOK()) foundation::IsamAddRecord(fb, extension, g.extension);
      g.main.header.link = extension;
      if (foundation::IsamOK()) foundation::IsamAddRecord(fb, main, g.main);
      const auto* bytes = reinterpret_cast<const uint8_t*>(&g.main);
      if (foundation::IsamOK()) foundation::IsamAddKey(fb, 1, main, ArticleRecordKey(bytes, 1));
      if (foundation::IsamOK()) foundation::IsamAddKey(fb, 2, main, ArticleRecordKey(bytes, 2));
      if (!foundation::IsamOK()) return false;
      if (wordIndex) index.addText(g.main.text1.str() + " " + g.main.text2.str(), main);
    }
    if (!lock.release()) return false;
  }
  // The word index is written once, after the last batch; without one the records alone decide.
  return !wordIndex || index.write(WordIndexKind::Articles);
}

}  // namespace masterdata
