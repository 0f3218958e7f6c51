/*
 * Tests for the euro journal by its existence alone, without reading it.
 */
#include "foundation/eurojournal.h"

#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/io/paths.h"

namespace foundation {

// No separator is added here, so the slot's text must end in one.
std::string EuroJournalPath() {
  return plat::ResolvePath(config().pathTable[foundation::kSystemDirectory] + kEuroJournalName);
}

bool EuroConversionPending() {
  return plat::FileExists(EuroJournalPath());
}

}  // namespace foundation
