#pragma once
// The conversion run of eurovak and its start-up, without windows: every
// question, box and dialog goes through the conversion hooks, the log through
// the print hooks. The main window TFEurovakert calls these.

#include <string>

#include "euroconv/filelist.h"
#include "euroconv/journal.h"

namespace euroconv {

// CheckOtherStations: while another station is live in usernr.log, asks
// (TFUserNrLog) to end it; OK checks again, cancel gives false. Stale slot
// bytes of ended programs do not count.
[[nodiscard]] bool CheckOtherStations();
// True when another station is live now (false when usernr.log is unreadable).
[[nodiscard]] bool OtherStationLive(bool& readable);

// The converters in their fixed order, then the copies of CompleteFileSet.
void RunConverters(const ConversionPaths& paths);
void CompleteFileSet(const ConversionFileList& list);

// Before the commit: every entry has its staged new files, no other station
// is live, and no old file changed since it was read. False with a reason.
[[nodiscard]] bool ReadyToCommit(const ConversionFileList& list, std::string& reason);
// The plan that the journal records.
CommitPlan PlanCommit(const ConversionFileList& list, const std::string& flagFile);

// The whole run (menu command 1).
void RunEuroConversion();

// Start-up (Setup, after the configuration is loaded): finishes a commit that
// a journal records, removes staging files of an interrupted run, refuses a
// rate that cannot convert, and in euro state runs the bookings check and
// asks for a further run. False: the program ends.
[[nodiscard]] bool PrepareConversionProgram();

}  // namespace euroconv
