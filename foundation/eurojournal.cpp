#include "foundation/eurojournal.h"

#include "foundation/startconfig.h"
#include "platform/io/paths.h"

namespace foundation {

std::string EuroJournalPath() {
  return plat::ResolvePath(config().pathTable[0] + kEuroJournalName);
}

bool EuroConversionPending() {
  return plat::FileExists(EuroJournalPath());
}

}  // namespace foundation
