#pragma once
// The commands and special functions of the master data in the main
// window's table.

namespace masterdata {

// Enters 122 (contents directory), 1241-1243 (project list), special
// function 2 (Datanorm display options) and the document address commands.
void RegisterMasterDataCommands();

}  // namespace masterdata
