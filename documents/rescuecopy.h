#pragma once
// The rescue copy, which the program writes of the open document without
// being asked: by the automatic backup, and at an end the user did not
// choose (a crash, the desktop's SIGTERM or SIGHUP at a logout or
// shutdown, a display that went away). It is never written through a link
// another may have planted in the shared quotes directory, and the next
// start names a copy written at such an end and offers to read it.

#include <string>

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

// Where the rescue copy goes: the rescue file's name, or, where a link or
// anything else but a plain file stands under it, the first name beside it
// ("RETTE<n>_<k>.QOV") that is free or holds a plain file of the user's own.
ShortStr RescueCopyTarget();

// Where the last rescue copy of this process was written (empty: none).
ShortStr& LastRescueCopy();

// No box, no beep and no drawing while a rescue copy is written at an end:
// the display may be gone, and the end must wait for no one. Failures go to
// stderr.
void QuietForRescue();

// The note beside the rescue file ("RETTE<n>.HIN") that names a rescue copy
// for the next start.
ShortStr RescueNoteName();
// Notes that the rescue copy at `path` holds work the user has not saved.
// The note is the user's alone and made afresh (never through a link).
void NoteRescueCopy(const ShortStr& path);
// The rescue copy a note of the user's own names, when that copy exists;
// empty otherwise. The note is removed.
std::string TakeNotedRescueCopy();
// At start: names the noted rescue copy and offers to read it; true when
// it was read.
[[nodiscard]] bool OfferNotedRescueCopy();

// Whether the document differs from what was last read, saved or set up as
// a new document (typed lines, the cursor line not yet written back, changed
// line kinds).
void MarkDocumentUnchanged();
[[nodiscard]] bool DocumentHasUnsavedChanges();

// The rescue copy of an end the user did not choose: written (without any
// box, failures to stderr) when the document has unsaved changes, then
// noted for the next start. True when a copy was written.
[[nodiscard]] bool RescueAtUnexpectedEnd();

// Installs what keeps typed work at an end the user did not choose: SIGTERM
// and SIGHUP (from the event loop) and the display's lost connection write
// the rescue copy and end the program cleanly (the document's lock and the
// station freed, the files closed); any other exit while the program still
// runs writes it on the way out.
void KeepTypedWorkAtUnexpectedEnds();

}  // namespace documents
