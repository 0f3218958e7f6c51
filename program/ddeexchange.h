#pragma once
// Exchange of the open document's positions with a spreadsheet or with the
// costing partner program by DDE: one row per position line, columns 1-13
// (number, quantity, text, unit price, total, then EK and VK of labour,
// material, equipment and subcontract). Sending writes every row; the values
// and quantities commands read costed values or quantities back.

#include <functional>

namespace documents {

// partner: the costing partner (service MERV, topic TORVELIN, every cell a
// poke "row;column;value" of the item MERV); else the spreadsheet "KELVO".
// Each asks first and ends after the first failed transaction (after its
// message). The values taken before are stored only when the conversation
// ended cleanly (every request had its one answer, nothing left over):
// otherwise none of its answers is sure to be its request's, and nothing is.
// Values that make a unit price, or quantities that make a total, beyond
// its column are refused all together: the overflow notice, nothing changed.
void SendToSpreadsheet(bool partner);
void TakeValuesFromSpreadsheet(bool partner);
void TakeQuantitiesFromSpreadsheet(bool partner);
// Opens the variant's conversation; true when connected.
[[nodiscard]] bool OpenExchangeConversation(bool partner);

// What taking values runs afterwards: the costing engine's recalculation
// of every unlocked position's unit price from its record, its total and
// all sums (nullptr); tests put their own in its place.
void SetDocumentPriceRecalculation(std::function<void()> recalculation);

// Enters special functions 70-75 in the command table.
void RegisterExchangeOperations();

}  // namespace documents
