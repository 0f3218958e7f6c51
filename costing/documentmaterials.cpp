/*
 * Rebuilds the material table in one pass over the document's lines, passing on each normal
 * position's index and line quantity.
 */
#include "costing/documentmaterials.h"

#include "costing/materialtable.h"
#include "documents/linestore.h"
#include "documents/masterlookup.h"

namespace costing {

void CollectDocumentMaterials() {
  ClearMaterialTable();
  const int lines = documents::lineStore().LineCapacity;
  int position = 0;
  documents::MasterReadWalk walk;
  for (int line = 1; line <= lines; ++line) {
    const int type = documents::LineTypeOf(line);
    if (!documents::IsPositionType(type)) continue;
    if (position > 0) walk.BetweenPositions();
    // Counts before the normal test: normal, other, normal gives indexes 1 and 3.
    ++position;
    if (documents::IsNormalPositionType(type))
      AddPositionMaterialList(position, documents::GetLineQuantity(line));
  }
}

}  // namespace costing
