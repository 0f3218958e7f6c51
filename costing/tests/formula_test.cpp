/*
 * Checks the formula evaluator from the inside out: first the expression grammar with its error
 * kinds, then the replacement of the letters A to Z by variable values, and last the collection of
 * those values from marked document lines. A formula takes the same path in reverse, with
 * variables gathered around the cursor, put into the text and the text evaluated. The gathered
 * values stay in shared state, where the later tests inspect them.
 */
#include "costing/formula.h"

#include <gtest/gtest.h>

#include <cmath>

#include "documents/tests/doc_fixture.h"

namespace costing {
namespace {

// One expression with its expected result; value is 0 wherever an error is expected.
struct Case {
  const char* text;
  Extended value;
  FormulaError error;
};

TEST(ExpressionTest, GrammarExamples) {
  using E = FormulaError;
  // Operators of equal rank group from the left, so 10-4-3 is 3. Blanks are dropped before
  // reading, which turns "2 3" into 23. A sign may open an expression or a parenthesis, but it may
  // not follow an operator or precede a function name. There is no exponent notation: "1e999"
  // stops at the e.
  const Case cases[] = {
      {"2+3*4", 14, E::None},
      {"(2+3)*4", 20, E::None},
      {"10-4-3", 3, E::None},
      {"100/10/5", 2, E::None},
      {"-(2+3)", -5, E::None},
      {"4-(2)", 2, E::None},
      {"+(2)", 2, E::None},
      {"2*-3", 0, E::UnexpectedToken},
      {"max(3,7)", 7, E::None},
      {"min(3,7)", 3, E::None},
      {"max(-3,2)", 2, E::None},
      {"max(3,-7)", 0, E::UnexpectedToken},  // no sign after a comma
      {"pow(2,10)", 1024, E::None},
      {"1/0", 0, E::DivisionByZero},
      {"1.2.3", 0, E::BadNumber},
      {".", 0, E::BadNumber},
      {"", 0, E::UnexpectedToken},
      {"2 3", 23, E::None},
      {".5*4", 2, E::None},
      {"-2.5", -2.5, E::None},
      {"(1+2", 0, E::MissingParenthesis},
      {"1+2)", 0, E::TrailingCharacters},
      {"max(3)", 0, E::MissingComma},
      {"min(3,7", 0, E::MissingParenthesis},
      {"2x", 0, E::TrailingCharacters},
      {"-max(1,2)", 0, E::UnexpectedToken},
      {"pow(0,2)", 0, E::ZeroPowerBase},
      {"pow(-2,2)", 0, E::NegativePowerBase},
      {"1e999", 0, E::TrailingCharacters},
      {"99999999999999999999999999999999999999999", 0, E::OutOfRange},
      {"pow(10,40)", 0, E::OutOfRange},
      {"*", 0, E::UnexpectedToken},
      {"m", 0, E::UnexpectedToken},
      {"atan", 0, E::UnexpectedToken},
  };
  for (const Case& c : cases) {
    const FormulaResult r = EvaluateExpressionChecked(c.text);
    // Exact comparison works because the expected values are whole numbers or have a short binary
    // fraction such as 2.5.
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

TEST(ExpressionTest, AnglesInDegreesWithinTheSixByteReal) {
  EXPECT_NEAR(EvaluateExpression("sin(30)"), 0.5L, 1e-11L);
  EXPECT_NEAR(EvaluateExpression("cos(60)"), 0.5L, 1e-11L);
  EXPECT_NEAR(EvaluateExpression("tan(45)"), 1.0L, 1e-11L);
  // The bound is wider here because the rounding error of a six-byte real grows with the value: at
  // 45 it is already a few 1e-11.
  EXPECT_NEAR(EvaluateExpression("atan(1)"), 45.0L, 1e-9L);
  EXPECT_NEAR(EvaluateExpression("2*sin(30)+atan(1)"), 46.0L, 1e-9L);
}

TEST(ExpressionTest, HostileTextsGiveZeroAndAnErrorKind) {
  // The nesting limit lies between 50 and 200 parentheses; beyond it the evaluator reports an
  // error and does not recurse further.
  std::string deep(200, '(');
  deep += "1" + std::string(200, ')');
  EXPECT_EQ(EvaluateExpressionChecked(deep).error, FormulaError::TooDeep);
  std::string shallow(50, '(');
  shallow += "7" + std::string(50, ')');
  EXPECT_EQ(EvaluateExpressionChecked(shallow).value, 7);
  EXPECT_EQ(EvaluateExpressionChecked(std::string(10000, '1')).error, FormulaError::OutOfRange);
  std::string controls;
  for (int c = 1; c < 32; ++c) controls += static_cast<char>(c);
  EXPECT_EQ(EvaluateExpressionChecked(controls + "1").value, 0);
  // The length is given so that the zero byte stays in the text. Without it the string would end
  // after the first 1 and evaluate to 1.
  EXPECT_EQ(EvaluateExpressionChecked(std::string("1\0+2", 4)).value, 0);
  // A function word cut off by the end of the text.
  EXPECT_EQ(EvaluateExpressionChecked("1+ma").error, FormulaError::UnexpectedToken);
  // Here the kind of error is left open. What has to hold is that the result is finite, and 0 when
  // an error is reported.
  for (const char* t : {"pow(1e3,9)", "pow(10,39)*10", "(((", ")))", "max(,)", "-", "+.", "atan(1", "#1"}) {
    const FormulaResult r = EvaluateExpressionChecked(t);
    EXPECT_TRUE(std::isfinite(r.value)) << t;
    if (r.error != FormulaError::None) {
      EXPECT_EQ(r.value, 0) << t;
    }
  }
}

TEST(ExpressionTest, SubstitutionQuotesEmptyVariablesAndLength) {
  FormulaVariableSlots v{};
  // Slot 0 belongs to A, slot 1 to B and so on. Blanks around a value are dropped when it is put
  // in.
  v[0] = " 12 ";
  v[1] = "3.5";
  EXPECT_EQ(SubstituteVariables("  A*B  ", v), "12*3.5");
  // An empty variable leaves nothing behind, so the text ends in an operator and evaluates to 0.
  EXPECT_EQ(SubstituteVariables("A*C", v), "12*");
  // Quotes protect a letter from replacement and are themselves removed. The A that remains is not
  // a number, hence the 0 below.
  EXPECT_EQ(SubstituteVariables("\"A\"*B", v), "A*3.5");
  EXPECT_EQ(EvaluateWithVariables("A*B", v).value, 42);
  EXPECT_EQ(EvaluateWithVariables("A*C", v).value, 0);
  EXPECT_EQ(EvaluateWithVariables("\"A\"*B", v).value, 0);
  // A blank formula counts as no formula and is no error, unlike an empty text given to the
  // evaluator directly.
  EXPECT_EQ(EvaluateWithVariables(" \t ", v).error, FormulaError::None);
  v[2] = std::string(12, '1');
  EXPECT_EQ(SubstituteVariables(std::string(20, 'C'), v).size(), 240u);
  // 21 x 12 + 3 = 255 characters, one more than allowed. The result is then empty and not cut off,
  // since a shortened formula could still evaluate to a wrong number.
  EXPECT_EQ(SubstituteVariables(std::string(21, 'C') + "111", v), "");
  EXPECT_EQ(SubstituteVariables(std::string(254, '1'), v).size(), 254u);
  EXPECT_EQ(SubstituteVariables(std::string(255, '1'), v), "");
}

class FormulaVariablesTest : public documents::testing::DocumentTest {
 protected:
  // Puts the value between the two marks, with text on both sides that must not get into the
  // variable.
  static ShortStr Marked(const ShortStr& value) { return "  text \xAF" + value + "\xAE more"; }
  static void Cursor(int line) { documents::editor().CursorLine = line; }
};

TEST_F(FormulaVariablesTest, ModeZeroReadsTheCursorLineAndTextLinesBelow) {
  SetPosition(1, "1", 1, "a", 10);
  SetLine(2, documents::kTextLine, Marked("12"));
  SetLine(3, documents::kTextLine, "no mark");
  SetLine(4, documents::kTextLine, Marked("3.5"));
  SetLine(5, documents::kTextLine, "\xAE wrong order \xAF");
  SetLine(6, documents::kTextLine, Marked("1234567890123456"));
  SetLine(7, documents::kSumLine, Marked("99"));
  Cursor(2);
  EXPECT_EQ(EvaluateFormula("A*B", 0), 42);
  const auto& v = formulaState().FormulaVariables;
  EXPECT_EQ(v[2], "123456789012");
  EXPECT_EQ(v[3], "");
  FormulaError error = FormulaError::None;
  EXPECT_EQ(EvaluateFormula("A*D", 0, &error), 0);
  EXPECT_EQ(error, FormulaError::UnexpectedToken);
  EXPECT_EQ(EvaluateFormula("   ", 0, &error), 0);
  EXPECT_EQ(error, FormulaError::None);
}

TEST_F(FormulaVariablesTest, ModeZeroStopsAfter151LinesAnd26Variables) {
  for (int line = 1; line <= 160; ++line) SetLine(line, documents::kTextLine, "plain");
  SetLine(151, documents::kTextLine, Marked("5"));
  SetLine(152, documents::kTextLine, Marked("6"));
  Cursor(1);
  CollectFormulaVariables(0);
  EXPECT_EQ(formulaState().FormulaVariables[0], "5");
  EXPECT_EQ(formulaState().FormulaVariables[1], "");
  for (int line = 1; line <= 30; ++line) SetLine(line, documents::kTextLine, Marked(std::to_string(line)));
  CollectFormulaVariables(0);
  EXPECT_EQ(formulaState().filled, 26);
  EXPECT_EQ(formulaState().FormulaVariables[25], "26");
  EXPECT_EQ(SubstituteFormulaVariables("Z", 0), "26");
}

TEST_F(FormulaVariablesTest, ModeOneReadsFromThePositionHeadToTheLineBefore) {
  SetLine(1, documents::kTextLine, Marked("7"));
  SetLine(2, documents::kPositionHead, Marked("2"));
  SetLine(3, documents::kTextLine, Marked("3"));
  SetLine(4, documents::kTextLine, Marked("4"));
  Cursor(4);
  EXPECT_EQ(EvaluateFormula("A*B", 1), 6);
  EXPECT_EQ(formulaState().filled, 2);
  Cursor(2);  // the head itself: nothing
  CollectFormulaVariables(1);
  EXPECT_EQ(formulaState().filled, 0);
  // Turning the head into a text line leaves the search without a start, and the marked lines
  // above the cursor are then not used either.
  SetLine(2, documents::kTextLine, Marked("2"));
  Cursor(4);  // no head up to line 0: nothing
  CollectFormulaVariables(1);
  EXPECT_EQ(formulaState().filled, 0);
  SetLine(1, documents::kAltPositionHead, "");
  CollectFormulaVariables(1);
  EXPECT_EQ(formulaState().filled, 2);
}

}  // namespace
}  // namespace costing
