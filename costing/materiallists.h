#pragma once
// The material, labour, equipment and subcontract lists of the open
// document, over the whole document ("gesamt", sorted and merged) or
// position by position, with price, stock, weight and surface or copper
// columns; and the export of the articles with their prices to artikel.tmp.

#include <cstdint>
#include <string>

#include "forms/entryform.h"
#include "foundation/money.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::ShortStr;

// The answers of "Druck Liste der Artikel".
struct MaterialListChoice {
  bool overall = true;        // 100 "&gesamt"
  bool positionWise = false;  // 101 "&positionsweise"
  bool plain = false;         // 102 "&ohne "
  bool prices = true;         // 103 "&mit Einzel / Gesamtpreis"
  bool stock = false;         // 104 "mit &Lagerbestand/-ort"
  bool metal = false;         // 105 "mit &Gewicht / Oberfläche"
  bool merge = true;          // 106 "&zusammenfassen"
  bool split = false;         // 107 "&aufschlüsseln"
  int16_t filter = 0;         // 150 "Auswahl"
};

class TM_LISTE : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TM_LISTE(plat::Component* owner, MaterialListChoice& choice);
  void BeforeShow() override;
};

// The running state of one list.
struct MaterialListRun {
  MaterialListChoice choice;
  ShortStr prefix = " ";
  int page = 0;
  foundation::Decimal valueTotal;
  foundation::Extended metalTotal1 = 0, metalTotal2 = 0;
  ShortStr headText;  // the remembered position head of the extended layout
};
MaterialListRun& materialListRun();

// Menus 81 (export off) and 84, special function 17 (export on).
void PrintMaterialLists(bool exportArticles);
// False when export mode could not write artikel.tmp (the old one stays).
[[nodiscard]] bool PrintOverallMaterialList(bool exportArticles);
void PrintPositionMaterialList();
void PrintPositionMaterialBlock(int line);
void PrintMaterialListHeader();

// The bytes of artikel.tmp for the sorted material table.
std::string ArticleExportText();

}  // namespace costing
