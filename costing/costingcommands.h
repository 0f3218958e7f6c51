#pragma once
// Enters the costing's commands and special functions into the command
// table: once at program start, and in tests that drive them by number.

namespace costing {

void RegisterCostingOperations();

}  // namespace costing
