#include "costing/documentmaterials.h"

#include "costing/materialtable.h"
#include "documents/linestore.h"

namespace costing {

void CollectDocumentMaterials() {
  ClearMaterialTable();
  const int lines = documents::lineStore().LineCapacity;
  int position = 0;
  for (int line = 1; line <= lines; ++line) {
    const int type = documents::LineTypeOf(line);
    if (!documents::IsPositionType(type)) continue;
    ++position;
    if (documents::IsNormalPositionType(type))
      AddPositionMaterialList(position, documents::GetLineQuantity(line));
  }
}

}  // namespace costing
