#pragma once
// DM amounts of records into euro: every converted amount is DmToEuro of the
// old one (the installation's rate, divided, cents half away from zero), but
// an amount whose euro value a six-byte real cannot hold fails its area
// instead of turning into 0.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/money.h"
#include "foundation/real48.h"

namespace euroconv {

// The euro cents of a DM amount; AreaFailure when out of range.
foundation::Decimal EuroOf(const foundation::Decimal& dm);

// The six-byte real at `offset` of the record becomes its euro value. A zero
// stays as it is, byte for byte.
void ConvertRealAt(uint8_t* record, int offset);
// The same for the reals at each of the offsets.
void ConvertRealsAt(uint8_t* record, const std::vector<int>& offsets);

// The conversion at the installation's rate, for the calling thread; a loop
// over many records takes it once and converts by it.
const foundation::NationalToEuroConverter& CurrentConversion();
void ConvertRealsAt(const foundation::NationalToEuroConverter& conversion, uint8_t* record,
                    const std::vector<int>& offsets);

foundation::Real48 RealAt(const uint8_t* record, int offset);
void PutRealAt(uint8_t* record, int offset, foundation::Real48 value);

// A text amount as the record holds it: blanks around a plain decimal
// number (or one the runtime's conversion reads); nullopt for anything else.
std::optional<foundation::Decimal> ParseTextAmount(std::string_view text);

// Whether the euro rate can convert at all: above 0.
[[nodiscard]] bool RateUsable();

}  // namespace euroconv
