#pragma once
// The list modes of the jumbo positions: positions written one after the
// other from a jumbo file, a parts-list file, the pick list's marked entries
// or a resolved bill of materials.

namespace documents {

void WriteJumboFile();          // 'e'
void WritePartsListFile();      // 'd'
void WriteMarkedEntries();      // 'x'
void ResolveBillOfMaterials();  // 's'

}  // namespace documents
