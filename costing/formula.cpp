/*
 * Replaces the letters of a formula by values marked in the document and evaluates the result.
 * Before a substitution, or the evaluation of a text that is not blank, the shared FormulaState is
 * emptied and filled again from the lines around the cursor, so slots of an earlier call do not
 * carry over.
 */
#include "costing/formula.h"

#include <algorithm>

#include "documents/documentview.h"
#include "documents/linestore.h"

namespace costing {

namespace {

constexpr char kOpenMark = '\xAF';   // » in code page 437
constexpr char kCloseMark = '\xAE';  // «
constexpr int kMaxLinesLookedAt = 151;

}  // namespace

FormulaState& formulaState() {
  static FormulaState state;
  return state;
}

int FormulaVariableMode() {
  return documents::lineStore().ExtendedLayout ? 1 : 0;
}

void CollectFormulaVariable(int line) {
  const ShortStr text = documents::LineText(line);
  const size_t open = text.find(kOpenMark);
  const size_t close = text.find(kCloseMark);
  // Both marks are the first of their kind in the line, so a « standing before the first » makes
  // the line give nothing, even if a complete pair follows.
  if (open == ShortStr::npos || close == ShortStr::npos || close < open) return;
  FormulaState& state = formulaState();
  if (state.filled >= kFormulaVariableCount) return;
  state.FormulaVariables[state.filled++] =
      text.substr(open + 1, std::min<size_t>(close - open - 1, kFormulaVariableLength));
}

void CollectFormulaVariables(int mode) {
  formulaState() = {};
  const int current = documents::editor().CursorLine;
  if (mode == 0) {
    const int capacity = documents::lineStore().LineCapacity;
    int line = current;
    // The cursor line is looked at whatever its type; the walk ends at the first following line
    // that is not text, at the capacity or after 151 lines.
    for (int looked = 1;; ++looked) {
      CollectFormulaVariable(line);
      if (looked >= kMaxLinesLookedAt || line + 1 > capacity ||
          documents::LineTypeOf(line + 1) != documents::kTextLine)
        break;
      ++line;
    }
    return;
  }
  // The search upwards stops at 0 when there is no head. With the cursor on the head itself the
  // range below is empty and no variable is taken.
  int head = current;
  while (head > 0 && !documents::IsPositionHeadType(documents::LineTypeOf(head))) --head;
  if (head == 0) return;
  for (int line = head; line < current; ++line) CollectFormulaVariable(line);
}

ShortStr SubstituteFormulaVariables(const ShortStr& text, int mode) {
  CollectFormulaVariables(mode);
  return SubstituteVariables(text, formulaState().FormulaVariables);
}

Extended EvaluateFormula(const ShortStr& text, int mode, FormulaError* error) {
  FormulaResult result;
  bool blank = true;
  // Without the cast, characters above 127 would be negative where char is signed and count as
  // blank.
  for (char c : text) blank = blank && static_cast<unsigned char>(c) < 33;
  if (!blank) {
    CollectFormulaVariables(mode);
    result = EvaluateWithVariables(text, formulaState().FormulaVariables);
  }
  if (error) *error = result.error;
  return result.value;
}

}  // namespace costing
