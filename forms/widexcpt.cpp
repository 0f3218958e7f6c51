#include "forms/widexcpt.h"

#include <cstdio>

#include "forms/widintl.h"

namespace forms {

std::string EInvalidRangeValue::MessageFor(uint8_t dataType, const std::string& dateMask,
                                           const std::string& timeMask) {
  auto between = [](long long lo, long long hi) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Invalid range. Enter a value between (%lld) and (%lld)", lo, hi);
    return std::string(buf);
  };
  auto floats = [](const char* lo, const char* hi) {
    return std::string("Invalid range. Enter a value between (") + lo + ") and (" + hi + ")";
  };
  switch (dataType) {
    case 4:
      return between(-2147483648LL, 2147483647LL);
    case 5:
      return between(0, 65535);
    case 6:
      return between(-32768, 32767);
    case 7:
      return between(0, 255);
    case 8:
      return between(-128, 127);
    case 9:
      return floats("-1.7e+38", "+1.7e+38");
    case 10:
      return floats("-1.1e+4932", "+1.1e+4932");
    case 11:
      return floats("-1.7e+308", "+1.7e+308");
    case 12:
      return floats("-3.4e+38", "+3.4e+38");
    case 13:
      return floats("-9.2e+18", "+9.2e+18");
    case 14:
      return "Invalid date range. Enter a value using '" + dateMask + "' as the format";
    case 15:
      return "Invalid time range. Enter a value using '" + timeMask + "' as the format";
    default:
      return "Invalid range value";
  }
}

EInvalidRangeValue::EInvalidRangeValue(uint8_t dataType)
    : EEntryFieldError(
          MessageFor(dataType, DefaultIntlSup().InternationalDateMask(DefaultIntlSup().ShortDateHasCentury()),
                     DefaultIntlSup().InternationalTimeMask(true))) {}

}  // namespace forms
