#pragma once
// The arithmetic of formulas written in costing lines and material lists:
// numbers, + - * /, parentheses, max, min, power, sine, cosine, tangent and
// arc tangent (angles in degrees), and the letters A to Z replaced by the
// values marked in the document (see formula.h). Nothing here touches the
// document, so the evaluator can be fed any bytes on its own.

#include <array>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::Extended;
using foundation::ShortStr;

// Why a formula gave 0. Callers take 0 as the value either way; the kind
// lets them tell a real 0 from a failed formula.
enum class FormulaError {
  None,
  BadNumber,           // a number that does not convert ("1.2.3")
  MissingParenthesis,  // a ')' that is not there
  MissingComma,        // max, min or power with one argument
  UnexpectedToken,     // an operator, ',' or ')' where a value belongs
  TrailingCharacters,  // the expression ends before its text does
  DivisionByZero,
  ZeroPowerBase,
  NegativePowerBase,  // exp(b * ln a) has no value for a < 0
  TangentPole,        // tangent where the cosine is 0
  OutOfRange,         // a value beyond the six-byte real, or a text too long
  TooDeep,            // parentheses nested deeper than kMaxFormulaNesting
};

inline constexpr int kFormulaVariableCount = 26;
inline constexpr int kFormulaVariableLength = 12;
inline constexpr int kMaxFormulaNesting = 100;
// The work buffer of the evaluator holds this many characters of a text.
inline constexpr int kFormulaWorkLength = 1100;

// Variable A is slot 0, Z slot 25; an empty slot was not filled.
using FormulaVariableSlots = std::array<ShortStr, kFormulaVariableCount>;

struct FormulaResult {
  Extended value = 0;  // 0 whenever error is not None; always finite
  FormulaError error = FormulaError::None;
};

// Evaluates an expression without variables. Blanks are dropped first.
FormulaResult EvaluateExpressionChecked(const ShortStr& text);
Extended EvaluateExpression(const ShortStr& text);

// The text trimmed, '"' toggling a quoted stretch (the quotes are dropped),
// each capital letter outside quotes replaced by its trimmed variable;
// empty when the result would reach 255 characters.
ShortStr SubstituteVariables(const ShortStr& text, const FormulaVariableSlots& variables);

// Substitutes, drops every character below 33 and evaluates; an empty text
// (after trimming) gives 0 without an error.
FormulaResult EvaluateWithVariables(const ShortStr& text, const FormulaVariableSlots& variables);

}  // namespace costing
