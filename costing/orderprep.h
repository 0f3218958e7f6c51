#pragma once
// The article price list ("&Preisspiegel") and the purchase-order
// preparation ("&Bestellung vorbereiten"), which turns the materials of the
// open document into the order transfer file bestell.tmp.

#include <string>

#include "foundation/shortstrtype.h"

namespace costing {

using foundation::ShortStr;

struct OrderPreparationSettings {
  // The program was started with "/an" as its first argument: the order
  // text is the article's alternative number.
  bool alternativeOrderText = false;
};
OrderPreparationSettings& orderPreparationSettings();

// Menu 82 (component MaterialPreisspiegel).
void PrintPriceComparisonList();
void ShowArticleListBySearchKey();
void ShowArticleListByEan();
void ShowArticleListByAlternativeNumber();
void ShowArticleListByGoodsGroup();

// Menu 83 (component MaterialBestellungvorbereiten).
void PrepareOrders();
// The bytes of bestell.tmp for the document (the material table filled and
// reduced as the preparation does); `stock` and `cheapest` are the answers
// to its two questions.
std::string PurchaseOrderTransferText(bool stock, bool cheapest);

// Enters 81-84 and special function 17.
void RegisterMaterialListCommands();

}  // namespace costing
