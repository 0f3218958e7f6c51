#pragma once
// The material table filled from the open document: positions are numbered
// over every position line (alternatives included), and the normal ones add
// their materials with the quantity of their line.

namespace costing {

// Clears the table and adds every normal position of the document.
void CollectDocumentMaterials();

}  // namespace costing
