#pragma once
// Data types of picture fields, the character test of mask positions, the
// conversions between value texts and values, ranges and the error texts of
// the entry fields.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "forms/widintl.h"
#include "forms/widsupport.h"
#include "foundation/real48.h"

namespace forms {

enum TPictureDataType : uint8_t {
  pftString,
  pftChar,
  pftBoolean,
  pftYesNo,
  pftLongInt,
  pftWord,
  pftInteger,
  pftByte,
  pftShortInt,
  pftReal,
  pftExtended,
  pftDouble,
  pftSingle,
  pftComp,
  pftDate,
  pftTime
};
inline constexpr uint8_t kMaxDataType = pftTime;

[[nodiscard]] bool IsIntegerType(uint8_t t);  // longint .. shortint
[[nodiscard]] bool IsFloatType(uint8_t t);    // real .. comp
[[nodiscard]] bool IsNumericType(uint8_t t);  // longint .. comp

// Validation error codes of the entry fields.
enum : uint16_t {
  kErrRange = 256,
  kErrType = 257,
  kErrRequired = 258,
  kErrDate = 259,
  kErrTime = 260,
  kErrNoBlanks = 261,
  kErrEmptyOrFull = 262,
  kErrUserFirst = 32768
};
// The German text of an error code; for user codes (32768 and up) the
// caller's text.
std::string EntryFieldErrorText(uint16_t code, const std::string& userText = {});

// Bytes the value of a data type occupies in its binary form (strings: the
// length byte and maxLength characters).
uint16_t ValueSize(uint8_t dataType, uint16_t maxLength);
const char* DefaultMaskFor(uint8_t dataType);  // dates and times: nullptr (international masks)

// The case conversion of a mask position; `prev` is the character before.
char ConvertCharForMask(char maskChar, char c, char prev, const TWidUserData& user);
// The character a mask position takes for a typed character (converted
// first when asked), or nothing when the position rejects it.
std::optional<char> AcceptCharForMask(char maskChar, char c, char prev, bool convert, const TWidIntlSup& intl,
                                      const TWidUserData& user);
[[nodiscard]] inline bool IsCharValidForMask(char maskChar, char c, char prev, bool convert,
                                             const TWidIntlSup& intl, const TWidUserData& user) {
  return AcceptCharForMask(maskChar, c, prev, convert, intl, user).has_value();
}

// A value of any data type. Integers (and comp) as int64, floats as
// long double (80-bit extended on x86-64; another target would hold less
// precision here), dates and times as int32, char as its byte.
using FieldValue = std::variant<std::string, char, bool, int64_t, long double>;

// A value as an integer (floats truncated, chars as their byte) or a float.
int64_t FieldValueAsInt(const FieldValue& v);
long double FieldValueAsFloat(const FieldValue& v);

// The number base a mask selects for integer types.
enum class NumberBase { Decimal, Hex, Octal, Binary };
NumberBase BaseOfMask(const std::string& mask);

// Text -> value of a plain value text (no mask literals). Error: nothing.
std::optional<FieldValue> TextToValue(uint8_t dataType, const std::string& text, NumberBase base,
                                      const TWidIntlSup& intl, const std::string& dateMask,
                                      const std::string& timeMask, int epoch);
// A number in fixed notation with `decimals` places, as fields show it:
// halves of the last place round away from zero, and a value that rounds
// to zero carries no sign.
std::string FixedText(long double v, int decimals);
// Value -> text as the range texts show it.
std::string ValueToText(uint8_t dataType, const FieldValue& v, NumberBase base, int decimals, bool exponent,
                        uint16_t maxLength, const TWidIntlSup& intl, const std::string& dateMask,
                        const std::string& timeMask, int epoch);

// Integer limits of a type; full float limits of a type.
std::pair<int64_t, int64_t> IntegerLimits(uint8_t dataType);
std::pair<long double, long double> FloatLimits(uint8_t dataType);

// Binary forms (little-endian, as the values lie in records). Writing
// fails, leaving `out` alone, when it is too small or the value does not fit
// the type.
[[nodiscard]] bool WriteBinaryValue(uint8_t dataType, const FieldValue& v, uint16_t maxLength,
                                    std::span<uint8_t> out);
std::optional<FieldValue> ReadBinaryValue(uint8_t dataType, uint16_t maxLength, std::span<const uint8_t> in);

}  // namespace forms
