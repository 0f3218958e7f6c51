/*
 * Evaluates a typed formula by recursive descent, in one pass without a tree. Variable letters are
 * first replaced by their texts, blanks are dropped, and the rewritten text goes to a tokenizer
 * that holds one token ahead. Sums call terms, terms call operands, and operands call sums again
 * for parentheses and function arguments, so times and divide bind tighter than plus and minus.
 * The first error is kept, stops the loops and turns the result into 0.
 */
#include "costing/expression.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace costing {

namespace {

using foundation::Real48;

// pi, 1/180 and 1/pi in extended precision.
constexpr Extended kPi = 3.14159265358979323846264338327950288L;
constexpr Extended kOneEightieth = 1.0L / 180.0L;
constexpr Extended kOneOverPi = 0.318309886183790671537767526745028724L;

// The cast keeps bytes from 128 up out of the test; as a signed char they would be negative and
// count as below 33.
bool IsBelow33(char c) {
  return static_cast<unsigned char>(c) < 33;
}

ShortStr TrimBelow33(const ShortStr& s) {
  size_t first = 0;
  size_t last = s.size();
  while (first < last && IsBelow33(s[first])) ++first;
  while (last > first && IsBelow33(s[last - 1])) --last;
  return s.substr(first, last - first);
}

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.';
}

enum class Token {
  Plus,
  Minus,
  Times,
  Divide,
  End,
  Open,
  Close,
  Number,
  Maximum,
  Minimum,
  Power,
  Sine,
  Cosine,
  Tangent,
  ArcTangent,
  Comma,
};

// One evaluation: the work buffer, the tokenizer's place and the error state.
// The parser evaluates each chain from the left as it reads it, which gives
// what building the tree and evaluating it would give: every error makes the
// whole result 0 anyway.
class Evaluator {
 public:
  explicit Evaluator(std::string buffer) : buffer_(std::move(buffer)) {}

  FormulaResult Run() {
    Next();
    const Extended value = Sum(0);
    if (error_ == FormulaError::None && token_ != Token::End) Fail(FormulaError::TrailingCharacters);
    if (error_ != FormulaError::None) return {0, error_};
    return {value, FormulaError::None};
  }

 private:
  // The first error wins: failures that follow while the recursion unwinds, such as a missing
  // parenthesis, do not replace it.
  void Fail(FormulaError error) {
    if (error_ == FormulaError::None) error_ = error;
  }

  // Every intermediate value is kept as the six-byte real stores it; one
  // beyond its range (or not finite) is an error.
  Extended Store(Extended x) {
    const auto stored = Real48::tryFrom(x);
    if (!stored) {
      Fail(FormulaError::OutOfRange);
      return 0;
    }
    return stored->value();
  }

  char At(size_t i) const { return i < buffer_.size() ? buffer_[i] : '#'; }

  void ReadNumber(bool negative) {
    const size_t start = pos_;
    while (pos_ < buffer_.size() && IsNumberChar(buffer_[pos_])) ++pos_;
    const std::string digits = buffer_.substr(start, pos_ - start);
    int points = 0;
    for (char c : digits) points += c == '.';
    if (digits.empty() || points > 1 || digits == ".") {
      Fail(FormulaError::BadNumber);
      number_ = 0;
    } else {
      number_ = Store(std::strtold(digits.c_str(), nullptr));
      if (negative) number_ = -number_;
    }
    token_ = Token::Number;
  }

  // Skips the rest of a function word; the last skipped character stands
  // where its '(' belongs. A word cut off by the end of the text is an error.
  void Word(Token token, size_t further) {
    // For max( the m is already read, so pos_ 1 plus 3 gives 4, the first character of the
    // argument.
    if (pos_ + further >= buffer_.size()) {
      Fail(FormulaError::UnexpectedToken);
      pos_ = buffer_.size();
      token_ = Token::End;
      return;
    }
    pos_ += further;
    token_ = token;
  }

  void Next() {
    if (pos_ >= buffer_.size()) {
      token_ = Token::End;
      return;
    }
    const size_t at = pos_;
    const char c = buffer_[pos_++];
    // A sign belongs to a number at the start or right behind an opening parenthesis; elsewhere it
    // is an operator. So 3*(-2) gives -6, while 3*-2 fails in Operand(). Looking at the buffer,
    // not at the last token, also covers the parenthesis that Word() skipped, as in sin(-30).
    const bool signPlace = at == 0 || buffer_[at - 1] == '(';
    switch (c) {
      case '+':
      case '-':
        if (!signPlace) {
          token_ = c == '+' ? Token::Plus : Token::Minus;
        } else if (IsNumberChar(At(pos_))) {
          ReadNumber(c == '-');
        } else {
          Fail(FormulaError::UnexpectedToken);
          token_ = Token::End;
          pos_ = buffer_.size();
        }
        return;
      case '*':
        token_ = Token::Times;
        return;
      case '/':
        token_ = Token::Divide;
        return;
      case '#':
        token_ = Token::End;
        return;
      case '(':
        token_ = Token::Open;
        return;
      case ')':
        token_ = Token::Close;
        return;
      case ',':
        token_ = Token::Comma;
        return;
      case 'm':
        if (At(pos_) == 'a') return Word(Token::Maximum, 3);
        if (At(pos_) == 'i') return Word(Token::Minimum, 3);
        return;
      case 'p':
        return Word(Token::Power, 3);
      case 's':
        return Word(Token::Sine, 3);
      case 'c':
        return Word(Token::Cosine, 3);
      case 't':
        return Word(Token::Tangent, 3);
      case 'a':
        return Word(Token::ArcTangent, 4);
      default:
        if (IsNumberChar(c)) {
          --pos_;
          ReadNumber(false);
        }
        // Any other character leaves the previous token in place.
        return;
    }
  }

  void Expect(Token token, FormulaError missing) {
    if (token_ != token) Fail(missing);
  }

  Extended Sum(int depth) {
    // Each parenthesis or function argument adds one level, so this bounds the recursion. Moving
    // to the end of the text leaves the callers nothing more to read.
    if (depth > kMaxFormulaNesting) {
      Fail(FormulaError::TooDeep);
      token_ = Token::End;
      pos_ = buffer_.size();
      return 0;
    }
    Extended value = Term(depth);
    while (error_ == FormulaError::None && (token_ == Token::Plus || token_ == Token::Minus)) {
      const bool minus = token_ == Token::Minus;
      Next();
      const Extended right = Term(depth);
      value = Store(minus ? value - right : value + right);
    }
    return value;
  }

  // Works from the left, so 8/4/2 is 2, then 1; in 2+3*4 the 12 is complete before Sum() adds it.
  Extended Term(int depth) {
    Extended value = Operand(depth);
    while (error_ == FormulaError::None && (token_ == Token::Times || token_ == Token::Divide)) {
      const bool divide = token_ == Token::Divide;
      Next();
      const Extended right = Operand(depth);
      if (!divide) {
        value = Store(value * right);
      } else if (right == 0) {
        Fail(FormulaError::DivisionByZero);
        value = 0;
      } else {
        value = Store(value / right);
      }
    }
    return value;
  }

  Extended Operand(int depth) {
    if (error_ != FormulaError::None) return 0;
    const Token token = token_;
    Extended value = 0;
    switch (token) {
      case Token::Number:
        value = number_;
        break;
      case Token::Open:
        Next();
        value = Sum(depth + 1);
        Expect(Token::Close, FormulaError::MissingParenthesis);
        break;
      case Token::Maximum:
      case Token::Minimum:
      case Token::Power: {
        Next();
        const Extended a = Sum(depth + 1);
        Expect(Token::Comma, FormulaError::MissingComma);
        if (error_ != FormulaError::None) return 0;
        Next();
        const Extended b = Sum(depth + 1);
        Expect(Token::Close, FormulaError::MissingParenthesis);
        value = TwoArguments(token, a, b);
        break;
      }
      case Token::Sine:
      case Token::Cosine:
      case Token::Tangent:
      case Token::ArcTangent: {
        Next();
        const Extended x = Sum(depth + 1);
        Expect(Token::Close, FormulaError::MissingParenthesis);
        value = OneArgument(token, x);
        break;
      }
      default:
        Fail(FormulaError::UnexpectedToken);
        return 0;
    }
    // Steps past the number or the closing parenthesis, so that Sum() and Term() find the operator
    // behind the operand.
    Next();
    return error_ == FormulaError::None ? value : 0;
  }

  // Maximum and minimum pick one of two values that are already stored, so they skip Store(). The
  // power goes through the logarithm, which needs a base above 0: 2 and 3 give exp(3 * ln 2),
  // about 8.
  Extended TwoArguments(Token token, Extended a, Extended b) {
    if (token == Token::Maximum) return b > a ? b : a;
    if (token == Token::Minimum) return b < a ? b : a;
    if (a == 0) {
      Fail(FormulaError::ZeroPowerBase);
      return 0;
    }
    if (a < 0) {
      Fail(FormulaError::NegativePowerBase);
      return 0;
    }
    return Store(std::exp(b * std::log(a)));
  }

  // Angles are in degrees: 30 gives a sine of about 0.5, and an arc tangent of 1 gives about 45.
  Extended OneArgument(Token token, Extended x) {
    if (token == Token::ArcTangent) return Store(std::atan(x) * 180 * kOneOverPi);
    const Extended radians = x * kPi * kOneEightieth;
    if (token == Token::Sine) return Store(std::sin(radians));
    if (token == Token::Cosine) return Store(std::cos(radians));
    const Extended cosine = std::cos(radians);
    if (cosine == 0) {
      Fail(FormulaError::TangentPole);
      return 0;
    }
    return Store(std::sin(radians) / cosine);
  }

  std::string buffer_;
  size_t pos_ = 0;
  Token token_ = Token::End;
  // The value of the latest Number token; Operand() copies it before Next() can overwrite it.
  Extended number_ = 0;
  FormulaError error_ = FormulaError::None;
};

}  // namespace

FormulaResult EvaluateExpressionChecked(const ShortStr& text) {
  std::string buffer;
  for (char c : text) {
    if (c == ' ') continue;
    // The limit counts characters without blanks and before the additions below; a longer text is
    // refused whole, not cut.
    if (buffer.size() >= static_cast<size_t>(kFormulaWorkLength)) return {0, FormulaError::OutOfRange};
    buffer += c;
  }
  // A sign in front of a parenthesis becomes a multiplication by 1 or -1.
  std::string work;
  work.reserve(buffer.size() + 8);
  for (size_t i = 0; i < buffer.size(); ++i) {
    work += buffer[i];
    // -(2+3) becomes -1*(2+3), which is -5, and 5-(2+3) becomes 5-1*(2+3), which is 0 because the
    // product binds first.
    if ((buffer[i] == '+' || buffer[i] == '-') && i + 1 < buffer.size() && buffer[i + 1] == '(') work += "1*";
  }
  // The end mark; an empty text is just this and fails with UnexpectedToken.
  work += '#';
  return Evaluator(std::move(work)).Run();
}

// An error also gives 0 here; a caller that must tell it from a true 0 uses
// EvaluateExpressionChecked().
Extended EvaluateExpression(const ShortStr& text) {
  return EvaluateExpressionChecked(text).value;
}

// Replaces capital letters outside quotes by their slots' texts, A being slot 0, and drops the
// quote marks. Inserted text is not scanned again, and it gets no parentheses: with 1+2 in A, A*3
// becomes 1+2*3 and gives 7.
ShortStr SubstituteVariables(const ShortStr& text, const FormulaVariableSlots& variables) {
  ShortStr result;
  bool quoted = false;
  for (char c : TrimBelow33(text)) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c >= 'A' && c <= 'Z') {
      result += TrimBelow33(variables[c - 'A']);
    } else {
      result += c;
    }
    // The longest result is 254 characters; at 255 the whole text is given up, and
    // EvaluateWithVariables() then reports UnexpectedToken for the empty text.
    if (result.size() >= 255) return {};
  }
  return result;
}

FormulaResult EvaluateWithVariables(const ShortStr& text, const FormulaVariableSlots& variables) {
  const ShortStr trimmed = TrimBelow33(text);
  if (trimmed.empty()) return {};
  ShortStr printable;
  for (char c : SubstituteVariables(trimmed, variables))
    if (!IsBelow33(c)) printable += c;
  return EvaluateExpressionChecked(printable);
}

}  // namespace costing
