/*
 * Runs the article price lists and turns the open document's materials into the order transfer
 * text. The price list command loops over browser lists: each list leaves the code of the next one
 * in the shared browser globals, and the loop ends when that code names no list. The order
 * preparation fills the shared material table first. The text builder then walks that table twice,
 * once for the article blocks and once for the quantities, and changes its entries on the way, so
 * the table must be filled afresh before each run.
 */
#include "costing/orderprep.h"

#include <cmath>

#include "costing/documentmaterials.h"
#include "costing/materiallists.h"
#include "costing/materialtable.h"
#include "documents/commandtable.h"
#include "documents/headerreaders.h"
#include "documents/masterlookup.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "foundation/wholefile.h"
#include "masterdata/articlefile.h"
#include "masterdata/browserform.h"
#include "platform/application.h"

namespace costing {

namespace {

using foundation::Extended;
using foundation::RealToStr;

// The browser's mark list that the article lists are shown with and that RefreshMarks rewrites;
// both have to use the same one.
constexpr int kMarkList = 2;
constexpr char kCrLf[] = "\r\n";

ShortStr Number(Extended x) {
  return RealToStr(x, 10, 2);
}

// The order text: the number without its prefix up to the first "-", or
// with "/an" the article's alternative number.
ShortStr OrderText(const documents::MasterArticle& a) {
  if (orderPreparationSettings().alternativeOrderText) return foundation::TrimBlanks(a.alternativeNumber);
  const ShortStr number = foundation::TrimBlanks(a.number);
  // Only the first dash counts: "g-12-7" gives "12-7", and a number without a dash stays whole.
  // Whatever stands before that dash goes, whether or not it is a kind prefix.
  const std::size_t dash = number.find('-');
  return dash == ShortStr::npos ? number : number.substr(dash + 1);
}

plat::Component* MainForm() {
  return plat::Application::instance().mainForm();
}

// key runs from 1 to 5 for article number, search key, EAN, alternative number and goods group.
// head is not owned here; it points into static strings of the callers.
struct ArticleList {
  int key;
  const char* caption;
  const char* head;
};

// One browser list of the article file; the browser leaves the next list
// chosen (or 10) in its result code.
void ShowArticleList(const ArticleList& list) {
  auto& g = masterdata::browserGlobals();
  g.headerText = list.head;
  ShortStr key;
  masterdata::ShowBrowserList(MainForm(), masterdata::ArticleListCallback(list.key == 1 ? 1 : list.key, true),
                              1, 1, 80, 24, masterdata::ListColours{}, list.caption, key,
                              masterdata::ArticleFileBlock(), kMarkList, false, list.key);
}

// The marks take the article number of their record again.
void RefreshMarks() {
  auto& marks = masterdata::browserGlobals().markLists[kMarkList];
  for (int i = 0; i < marks.count; ++i) {
    masterdata::ReadArticleAt(marks.slots[i].ref);
    // A record that cannot be read keeps its mark and its old key. The status is reset so that the
    // failure does not carry over into the next file access.
    if (!foundation::IsamOK()) {
      foundation::isamStatus().reset();
      continue;
    }
    marks.slots[i].key = masterdata::articleState().main.header.key.str().substr(0, 30);
  }
}

constexpr char kPriceHead[] = "! Bezeichnung                              ! EK     ! VK";

}  // namespace

// One instance for the whole program, made at the first call, so the start-up code and the order
// text see the same switch.
OrderPreparationSettings& orderPreparationSettings() {
  static OrderPreparationSettings settings;
  return settings;
}

void ShowArticleListBySearchKey() {
  static const std::string head = std::string("Suchbegriff    ") + kPriceHead;
  ShowArticleList({2, "Liste Artikel nach Suchbegriff", head.c_str()});
}

void ShowArticleListByEan() {
  static const std::string head = std::string("EAN-Nummer       ") + kPriceHead;
  ShowArticleList({3, "Liste Artikel nach EAN", head.c_str()});
}

void ShowArticleListByAlternativeNumber() {
  static const std::string head = std::string("Alternativ-Nr.   ") + kPriceHead;
  ShowArticleList({4, "Liste Artikel nach Alternativ-Nr.", head.c_str()});
}

void ShowArticleListByGoodsGroup() {
  static const std::string head = std::string("Waren-Gruppe     ") + kPriceHead;
  ShowArticleList({5, "Liste Artikel nach Waren-Gruppe", head.c_str()});
}

void PrintPriceComparisonList() {
  masterdata::OpenArticleFile();
  if (!masterdata::articleState().open) return;
  auto& g = masterdata::browserGlobals();
  // The captions are shared by every user of the browser, so they are copied here and put back
  // after the loop. The return above comes before any global is changed.
  const auto savedButtons = g.buttonCaptions;
  // The browser's function buttons 22-25 choose the next list.
  g.buttonCaptions[2] = "Nummer";
  g.buttonCaptions[3] = "Match";
  g.buttonCaptions[4] = "Text";
  g.buttonCaptions[5] = "Zeile2";
  g.longTextAvailable = true;
  g.longTextHook = masterdata::ShowArticleHitDetails;
  const bool extended = foundation::config().options.extendedDatabase;
  int command = 22;
  while (command != masterdata::kBrowserEnd) {
    switch (command) {
      case 22: {
        static const std::string head = std::string("Artikel-Nr.       ") + kPriceHead;
        ShowArticleList({1, "Liste Artikel nach Artikelnummer", head.c_str()});
        break;
      }
      case 23:
        ShowArticleListBySearchKey();
        break;
      case 24:
        masterdata::ShowArticleTextSearch(MainForm(), 1, {});
        break;
      case 25:
      case 26:
      case 27:
        if (!extended) {
          // Codes 25 to 27 need the extended database. The continue goes straight to the loop
          // test; a break would read the result code again, which still holds the refused code,
          // and the loop would not end.
          command = masterdata::kBrowserEnd;
          continue;
        }
        if (command == 25) ShowArticleListByEan();
        if (command == 26) ShowArticleListByAlternativeNumber();
        if (command == 27) ShowArticleListByGoodsGroup();
        break;
      default:
        command = masterdata::kBrowserEnd;
        continue;
    }
    // The lists by search key, EAN, alternative number and goods group run by other keys than the
    // article number, so their marks are rewritten from the records. The list by number and the
    // text search are left alone.
    if (command != 22 && command != 24) RefreshMarks();
    const int next = g.resultCode;
    command = next >= 22 && next <= 27 ? next : masterdata::kBrowserEnd;
  }
  g.buttonCaptions = savedButtons;
  g.longTextAvailable = false;
  g.longTextHook = {};
  g.headerText.clear();
  masterdata::ReleaseArticleFile();
}

// Expects a filled material table. Quantities and article numbers are changed in place, and the
// second pass relies on those changes; a second call on the same table would deduct the stock
// again.
std::string PurchaseOrderTransferText(bool stock, bool cheapest) {
  MaterialTable& t = materialTable();
  std::string text = "#np=" + foundation::TrimBlanks(documents::GetProjectNumber()).substr(0, 18) + kCrLf +
                     "#ps" + kCrLf + "bestell" + kCrLf + "^ " + kCrLf;
  for (int i = 1; i <= t.count; ++i) {
    MaterialEntry& e = t.entries[i];
    // Entries without quantity are passed over before the article lookup.
    if (e.quantity.isZero()) continue;
    auto article = documents::FindArticle(e.number.str());
    if (!article) continue;
    ShortStr orderText = OrderText(*article);
    Extended quantity = e.quantity.value();
    if (stock) {
      const Extended onHand = article->stock.value(), minimum = article->minimumStock.value();
      // Only the stock above the minimum is used up. With 10 needed, 8 on hand and a minimum of 5,
      // 3 are taken and 7 remain to order; with 2 needed the result is 0, not negative.
      if (onHand > minimum && onHand > 0) quantity = std::max<Extended>(quantity - (onHand - minimum), 0);
      e.quantity = Real48(quantity);
    }
    Extended price = e.value.value();
    const ShortStr ean = foundation::TrimBlanks(article->ean);
    if (cheapest && !ean.empty()) {
      std::optional<documents::MasterArticle> best;
      for (const documents::MasterArticle& other : documents::FindArticlesByEan(ean)) {
        // The comparison starts from the table's mean value and is strict, so an equal price does
        // not replace the article. From 5.00, offers of 5.00, 4.80 and 4.90 lead to 4.80.
        if (other.purchasePrice.value() < (best ? best->purchasePrice.value() : price)) best = other;
      }
      if (best) {
        // The table takes over the cheaper article's number, so the quantity pass finds that
        // article and its packing unit.
        e.number = best->number.substr(0, 18);
        article = documents::FindArticle(best->number);
        if (!article) article = best;
        if (orderPreparationSettings().alternativeOrderText) orderText = OrderText(*article);
        price = best->purchasePrice.value();
      }
    }
    // Tested again because the stock may have covered the whole need.
    if (e.quantity.isZero()) continue;
    text += std::string("*B") + kCrLf + Number(price) + kCrLf + "#pm" + kCrLf +
            foundation::TrimBlanks(article->number) + kCrLf + "^ " + kCrLf +
            "^Artikel-Nr.: " + orderText.substr(0, 18) + kCrLf + "^ " + kCrLf;
  }
  text += std::string("#massen") + kCrLf;
  for (int i = 1; i <= t.count; ++i) {
    MaterialEntry& e = t.entries[i];
    if (e.quantity.isZero()) continue;
    const auto article = documents::FindArticle(e.number.str());
    if (!article) continue;
    const Extended unit = article->packingUnit;
    // Rounds up to whole packing units: 25 in units of 10 gives trunc(2.5 + 0.9999) = 3 units, so
    // 30, while 20 stays 20. Adding 0.9999 instead of 1 keeps an exact multiple from gaining a
    // unit. A unit of 0 leaves the quantity as it is.
    if (unit != 0) e.quantity = Real48(std::trunc(e.quantity.value() / unit + 0.9999L) * unit);
    text += Number(e.quantity.value()) + kCrLf +
            (cheapest ? e.number.str() : foundation::TrimBlanks(article->number)) + kCrLf;
  }
  return text + "#ende" + kCrLf;
}

void PrepareOrders() {
  const auto& options = foundation::config().options;
  // Without the option the question is not asked and the answer counts as no.
  const bool stock = options.furtherArticleFields && foundation::AskYesNo("Lagerbestand verwenden?");
  const bool cheapest =
      options.extendedDatabase && foundation::AskYesNo("Billigsten Lieferanten anhand EAN-Nummer ermitteln?");
  MaterialCommandScope scope;
  // The filter stays in the shared table between commands, so it is set before collecting;
  // otherwise an earlier choice could leave articles out of the order.
  materialTable().MaterialListFilter = kAllArticles;
  CollectDocumentMaterials();
  const std::string path = foundation::config().pathTable[foundation::kNetworkUserDirectory] + "bestell.tmp";
  const std::string text = PurchaseOrderTransferText(stock, cheapest);
  // If writing fails, the notice of success below is not shown.
  if (!foundation::WriteWholeTextFile(path, text)) return;
  foundation::ShowNotice("Bestellungen vorbereitet - Abrufen mit Automatik B");
}

// These are menu command numbers, unrelated to the browser codes 22 to 27 above. Command 84 and
// special function 17 run the same lists; 81 differs from them only in the flag.
void RegisterMaterialListCommands() {
  documents::SetCommand(81, [] { PrintMaterialLists(false); });
  documents::SetCommand(82, PrintPriceComparisonList);
  documents::SetCommand(83, PrepareOrders);
  documents::SetCommand(84, [] { PrintMaterialLists(true); });
  documents::SetSpecialFunction(17, [] { PrintMaterialLists(true); });
}

}  // namespace costing
