#pragma once
// The master files' program-wide state as a whole: what the end of master
// data access (the demo installation's writer, and every test that plays a
// program start) closes and forgets.

namespace masterdata {

// Closes every master file and word index still open; the record engine
// must still run. The next open opens each file afresh.
void CloseAllMasterFiles();
// Forgets the master files' state as at program start: the file table, the
// current records, the lists' marks and kept searches, the text options.
// Closes nothing: the files must be closed, or the engine stopped, before.
void ResetMasterFileStates();

}  // namespace masterdata
