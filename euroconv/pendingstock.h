#pragma once
// A stock booking that a dying station left half done leaves its intended
// booking "prot.jnl" beside the stock journal. After the conversion the
// stock booking looks for it under its euro name only, so it is finished or
// dropped before the conversion, as the next stock booking would.

#include <functional>

#include "costing/stockjournal.h"
#include "foundation/shortstrtype.h"

namespace euroconv {

// True when nothing is left pending; false after `showInfo` said why the
// intended booking could not be finished.
[[nodiscard]] bool FinishStockBookingBeforeConversion(
    const costing::ArticleStockAccess& article,
    const std::function<void(const foundation::ShortStr&)>& showInfo);

// The same with the installation's article file, opened only when an
// intended booking lies there.
[[nodiscard]] bool FinishInstallationStockBooking(
    const std::function<void(const foundation::ShortStr&)>& showInfo);

}  // namespace euroconv
