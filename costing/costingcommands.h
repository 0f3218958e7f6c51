#pragma once
// Enters the costing's commands and special functions into the command
// table: once at program start, and in tests that drive them by number. And
// hands the document commands the costing they call: the position writer's
// bill-of-materials cost and copper surcharge, the transfer files' surcharge
// lines.

namespace costing {

void RegisterCostingOperations();
void PlugDocumentCostingServices();

}  // namespace costing
