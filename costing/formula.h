#pragma once
// Formulas in the open document: the letters A to Z stand for the values
// marked »like this« in the lines near the cursor. Mode 0 takes them from
// the cursor line and the text lines below it, mode 1 (the extended layout)
// from the position head above the cursor line down to the line before it.

#include "costing/expression.h"

namespace costing {

struct FormulaState {
  FormulaVariableSlots FormulaVariables;
  int filled = 0;  // slots taken, an empty »« included
};
FormulaState& formulaState();

// The variable mode of the document's layout.
int FormulaVariableMode();

// Empties all 26 slots and fills them anew from the document.
void CollectFormulaVariables(int mode);
// Takes the text between the first » and the first « of line i (at most 12
// characters) as the next variable, when both are there in that order and a
// slot is free.
void CollectFormulaVariable(int line);

ShortStr SubstituteFormulaVariables(const ShortStr& text, int mode);
// 0 for an empty text or any error; `error` (when given) tells which.
Extended EvaluateFormula(const ShortStr& text, int mode, FormulaError* error = nullptr);

}  // namespace costing
