#pragma once
// Program start-up and shutdown: the initialisation that serves the program
// start and every new document, the new-document and end commands, the
// automatic backup and the rescue copy.

#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

inline constexpr uint32_t kBackupIntervalMs = 600 * 1000;
inline const char kEmptyDocumentCaption[] = "Angebot/Rechnung";

// What start-up calls outside the document code; each later subsystem and
// the main window fill their own.
struct StartupHooks {
  std::function<void()> loadAddressFieldCaptions;
  // The contents entry "/LO": its active mark and value, none without it.
  std::function<std::optional<std::pair<uint8_t, foundation::Real48>>()> contentsLabourGroup;
  // Temporary files a crashed save left in the quotes directory.
  std::function<void()> removeStaleTemporaryFiles;
  std::function<void()> clearScreen;                // the character screen
  std::function<void(bool)> showCostingGroupsItem;  // the menu item `KalkWarengruppen`
  std::function<void(bool)> showLabourValuesItem;   // the menu item `DruckenArbeitsWerte`
  std::function<void()> refreshStatus;              // the status line and the cursor
  std::function<void()> endProcess;                 // ends the program (default: exit code 0)
};
StartupHooks& startupHooks();
void ResetStartupHooks();

struct StartupState {
  uint32_t lastBackupTick = 0;  // monotonic milliseconds of the last backup or initialisation
  bool started = false;
};
StartupState& startupState();
void ResetStartup();

// Derives the document settings from the option line as foundation's one
// parse of it applies it (foundation::OptionLineSeams): all of them when the
// line is read, the ones of the positions that changed from `before` when
// one flipped. The line store's layout and unit-price display are taken
// from it by the initialisation only.
void DeriveDocumentSwitches(const ShortStr& line, const ShortStr* before);

// The whole initialisation; with `programStart` (called by StartProgram,
// which has read the paths) also the network registration. Ends the program
// (with its message) when a required file or the mask is missing.
void InitializeDocument(bool programStart);
// InitializeDocument(true), the help file, the status line and the cursor.
void StartProgram();

// Releases the document's lock, the line store and the graphics table (and
// the station at the network); what closing the window does after the end
// dialog agreed.
void ShutDownDocument();
// Command 10: after the end dialog, shuts down and ends the program.
void EndProgram();

// Whether the automatic backup is due: the option is on and more than 600
// seconds have passed on the monotonic clock.
[[nodiscard]] bool BackupDue();
// The backup (also Ctrl+C): writes the rescue copy under its progress window.
void AutoBackup();
// Called by the key handler on every key.
void AutoBackupIfDue();
// Writes the open document to the rescue file; the document's name,
// caption and lock stay as they are. False when it failed.
[[nodiscard]] bool SaveRescueCopy();

// Enters 10 and 171-177 into the command table and start-up's part of the
// editor's hooks (backup, end dialog, initialisation for a new document).
void RegisterStartupCommands();

}  // namespace documents
