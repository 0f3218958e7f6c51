// libFuzzer target for the formula evaluator: any bytes, as an expression and
// as a formula with variables, must give a finite value, 0 on every error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "costing/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  costing::FormulaVariableSlots variables{};
  for (int i = 0; i < costing::kFormulaVariableCount && i * 3 < static_cast<int>(size); ++i)
    variables[i] = text.substr(i * 3, 12);
  for (const costing::FormulaResult& r :
       {costing::EvaluateExpressionChecked(text), costing::EvaluateWithVariables(text, variables)}) {
    if (!std::isfinite(r.value)) std::abort();
    if (r.error != costing::FormulaError::None && r.value != 0) std::abort();
  }
  return 0;
}
