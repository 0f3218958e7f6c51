#pragma once
// Converters of files that hold one large record each: the planning
// constants (STUNDEN.DAT taken over into the layout of STUNDEN2.DAT), the
// planning calculations (*.svs, brought to the current layout first) and the
// property-developer object files (bauten\*.bau, *.kae, *.han); and the
// bookings check that a start in euro state runs on the site bookings.

#include <string>
#include <vector>

#include "euroconv/convstate.h"

namespace euroconv {

inline constexpr int kOldPlanningConstantsSize = 560;
inline constexpr int kPlanningConstantsSize = 10000;
inline constexpr int kPlanningCalculationSize = 1990;

// The 10000-byte record of STUNDEN2.DAT made from STUNDEN.DAT's 560 bytes.
std::vector<uint8_t> PlanningConstantsFromOldLayout(const std::vector<uint8_t>& old);
// STUNDEN.DAT and STUNDEN2.DAT in the network-user directory.
void ConvertPlanningConstants(const std::string& directory);

// Brings a planning calculation to layout 2 (AreaFailure for an unknown one).
void UpgradePlanningCalculation(std::vector<uint8_t>& record);
void ConvertPlanningCalculationRecord(std::vector<uint8_t>& record);
// Every *.svs of the system directory.
void ConvertPlanningCalculations(const std::string& directory);

enum class ObjectFile { Building, Buyers, Craftsmen };
struct ObjectFileLayout {
  const char* pattern;     // "*.bau"
  const char* logArea;     // "Bautraeger-Objektdaten"
  const char* reportArea;  // with umlauts
  const char* caption;     // the progress window's
  int recordSize;
  std::vector<int> offsets;  // six-byte reals
};
const ObjectFileLayout& ObjectLayout(ObjectFile kind);
// Every file of the kind in bauten\.
void ConvertObjectFiles(ObjectFile kind, const std::string& directory);

// The check of the converted site bookings (Buch.eat): a booking share that
// is more than 29 % of its amount was left in DM and is converted. Returns
// the number of bookings corrected, -1 when the file could not be checked.
int CheckSiteBookings(const std::string& siteDirectory);

}  // namespace euroconv
