#pragma once
// The journal of the euro conversion's commit. From the moment eurovak
// writes it until every new file is in place, every old file gone and the
// euro marker set, the installation is between DM and euro: qov must not
// start then, and the next start of eurovak finishes the commit.

#include <string>

namespace foundation {

inline constexpr char kEuroJournalName[] = "eurovak.jnl";

// The journal's path in the system directory (path slot 0).
std::string EuroJournalPath();
// True while a journal of an unfinished commit lies in the system directory.
[[nodiscard]] bool EuroConversionPending();

// The notice qov shows when it refuses to start for that reason (code page 437).
inline constexpr char kEuroConversionPendingText[] =
    "Die Umstellung auf EURO ist noch nicht abgeschlossen!\r"
    "Bitte starten Sie zuerst das Umstellungsprogramm EUROVAK erneut.";

}  // namespace foundation
