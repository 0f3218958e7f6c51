/*
 * Words the range error. Integer types get their computed limits, the floating types fixed
 * literals, and dates and times the mask to type by; the constructor supplies both masks from the
 * default international settings.
 */
#include "forms/widexcpt.h"

#include "forms/widintl.h"
#include "forms/widvalues.h"

namespace forms {

std::string EInvalidRangeValue::MessageFor(uint8_t dataType, const std::string& dateMask,
                                           const std::string& timeMask) {
  auto between = [](const std::string& lo, const std::string& hi) {
    return "Invalid range. Enter a value between (" + lo + ") and (" + hi + ")";
  };
  // Integer types must be settled before the switch, which has no case for them and would give
  // them only the bare default text.
  if (IsIntegerType(dataType)) {
    auto [lo, hi] = IntegerLimits(dataType);
    return between(std::to_string(lo), std::to_string(hi));
  }
  switch (dataType) {
    case pftReal:
      return between("-1.7e+38", "+1.7e+38");
    case pftExtended:
      return between("-1.1e+4932", "+1.1e+4932");
    case pftDouble:
      return between("-1.7e+308", "+1.7e+308");
    case pftSingle:
      return between("-3.4e+38", "+3.4e+38");
    case pftComp:
      return between("-9.2e+18", "+9.2e+18");
    case pftDate:
      return "Invalid date range. Enter a value using '" + dateMask + "' as the format";
    case pftTime:
      return "Invalid time range. Enter a value using '" + timeMask + "' as the format";
    default:
      return "Invalid range value";
  }
}

// The text is composed in the initializer list because std::runtime_error takes its message only
// on construction. Both masks are fetched whatever the type.
EInvalidRangeValue::EInvalidRangeValue(uint8_t dataType)
    : EEntryFieldError(
          MessageFor(dataType, DefaultIntlSup().InternationalDateMask(DefaultIntlSup().ShortDateHasCentury()),
                     DefaultIntlSup().InternationalTimeMask(true))) {}

}  // namespace forms
