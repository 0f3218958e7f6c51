#pragma once
// Whether a change to a record set reaches the disk before its unlock
// returns: the journal synced before the set is overwritten, the set synced
// before the journal is marked finished, and that mark synced (the default).
// Off (a station's choice, profile [Datenbank] Durchschreiben=0), changes
// survive a killed program but not a power cut, after which a set may need
// the repair.

namespace foundation {

bool& isamDurable();

}  // namespace foundation
