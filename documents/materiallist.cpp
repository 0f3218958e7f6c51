/*
 * Builds a fresh material list from the master data and stores it in the position record,
 * replacing whatever list was there.
 */
#include "documents/materiallist.h"

#include "documents/linestore.h"
#include "documents/masterlookup.h"

namespace documents {

void BuildPositionMaterialList(int k) {
  auto& store = lineStore();
  if (k < 1 || k > store.PositionCapacity) return;
  ReadPositionRecord(k);
  PositionRecord& record = store.CurrentPositionRecord;
  std::vector<MaterialNode> list;
  if (record.kind == kArticlePosition) {
    list.push_back(MaterialNode{record.number, Real48(1.0L), record.values[kMaterialEk]});
  } else if (const auto service = FindService(record.number.str())) {
    for (const ServiceArticleLine& line : service->articleLines) {
      if (static_cast<int>(list.size()) == kMaxMaterialListNodes) break;
      MaterialNode node{ShortString<18>(line.number.substr(0, 18)), line.quantity, Real48()};
      // An article that is not found keeps its node with price 0. The search takes the whole
      // number, though the node holds only its first 18 characters.
      if (const auto article = FindArticle(line.number))
        node.price = line.number.rfind("l-", 0) == 0 ? article->salesPrice : article->purchasePrice;
      list.push_back(node);
    }
  }
  record.materials = std::move(list);
  WritePositionRecord(k);
}

}  // namespace documents
