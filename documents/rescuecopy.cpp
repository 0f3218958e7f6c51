#include "documents/rescuecopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "documents/dispatcher.h"
#include "documents/docfile.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/startup.h"
#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "platform/io/application_hooks.h"
#include "platform/io/file.h"
#include "platform/io/messagebox.h"
#include "platform/io/paths.h"
#include "platform/session.h"

namespace documents {
namespace {

constexpr int kFreeNameTries = 99;
constexpr std::size_t kMaxNoteBytes = 4096;

// What the document was when it was last read, saved or set up.
struct UnchangedMark {
  uint64_t fingerprint = 0;
  ShortStr currentLine;
  bool marked = false;
};

UnchangedMark& unchangedMark() {
  static UnchangedMark mark;
  return mark;
}

// The stored lines' texts and kinds, hashed (FNV-1a).
uint64_t DocumentFingerprint() {
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](std::string_view bytes) {
    for (const unsigned char c : bytes) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
  };
  const int last = SavedLineCount();
  for (int line = 1; line <= last; ++line) {
    const char kind = static_cast<char>(LineTypeOf(line));
    mix(std::string_view(&kind, 1));
    mix(LineTextView(line));
  }
  return hash;
}

ShortStr PaddedLine(const ShortStr& text) {
  ShortStr line = text.substr(0, kLineWidth);
  line.resize(kLineWidth, ' ');
  return line;
}

// Whether a plain file of the user's own, or nothing, stands under `path`:
// a name the rescue copy may take.
bool UsableName(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// A plain file, however reached, that this process may read.
bool RescueCopyExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void QuietForRescue() {
  plat::setMessageBoxHook([](const plat::MessageBoxRequest& r) {
    std::fprintf(stderr, "%s\n", r.text.c_str());
    return plat::ModalResult::Ok;
  });
  plat::setBeepHook([] {});
  editor().NoRedraw = true;
  foundation::helperState().statusProc = nullptr;
}

namespace {

void EndBySessionSignal() {
  static bool ending = false;
  if (ending) return;
  ending = true;
  const bool running = startupState().started;
  (void)RescueAtUnexpectedEnd();  // its failures go to stderr; the end goes on
  // As the end command does once the end dialog agreed: the document's
  // lock and the station's entry freed, the files closed on the way out.
  if (running) ShutDownDocument();
  plat::Terminate(0);
}

void RescueOnExit() {
  if (startupState().started) (void)RescueAtUnexpectedEnd();  // as above
}

}  // namespace

ShortStr& LastRescueCopy() {
  static ShortStr path;
  return path;
}

ShortStr RescueCopyTarget() {
  const ShortStr standard = foundation::ResolveExistingPath(RescueFileName());
  const std::string resolved = plat::ResolvePath(standard);
  if (UsableName(resolved)) return standard;
  const std::string stem = resolved.substr(0, resolved.size() - 4);  // without ".QOV"
  const std::string extension = resolved.substr(resolved.size() - 4);
  for (int k = 1; k <= kFreeNameTries; ++k) {
    const std::string candidate = stem + "_" + std::to_string(k) + extension;
    if (UsableName(candidate)) return candidate;
  }
  return standard;  // every name taken: the writer refuses the link
}

ShortStr RescueNoteName() {
  const ShortStr rescue = RescueFileName();
  return rescue.substr(0, rescue.size() - 4) + ".HIN";
}

void NoteRescueCopy(const ShortStr& path) {
  const int fd = plat::CreatePrivateFile(plat::ResolvePath(RescueNoteName()));
  if (fd < 0) return;
  const std::string text = plat::ResolvePath(path) + "\n";
  const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
  if (written != static_cast<ssize_t>(text.size())) ::unlink(plat::ResolvePath(RescueNoteName()).c_str());
}

std::string TakeNotedRescueCopy() {
  const std::string note = plat::ResolvePath(RescueNoteName());
  const int fd = ::open(note.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::string path;
  struct stat st {};
  // Only a note of the user's own counts: another's could name any file.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    char bytes[kMaxNoteBytes];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n > 0) path.assign(bytes, static_cast<std::size_t>(n));
  }
  ::close(fd);
  ::unlink(note.c_str());
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return RescueCopyExists(path) ? path : std::string();
}

bool OfferNotedRescueCopy() {
  const std::string copy = TakeNotedRescueCopy();
  if (copy.empty()) return false;
  const ShortStr question = "Beim letzten Programmende wurde der Text als Rettungskopie " + copy +
                            " gesichert. Rettungskopie jetzt lesen?";
  if (!foundation::AskYesNo(question)) return false;
  return ReadDocument(false, copy);
}

void MarkDocumentUnchanged() {
  auto& mark = unchangedMark();
  mark.fingerprint = DocumentFingerprint();
  mark.currentLine = PaddedLine(lineStore().CurrentLine);
  mark.marked = true;
}

bool DocumentHasUnsavedChanges() {
  const auto& mark = unchangedMark();
  if (!mark.marked || DocumentFingerprint() != mark.fingerprint) return true;
  // What is typed on the cursor line is stored only when the cursor leaves
  // it: a cursor line that differs from both its stored text and what it
  // held at the mark was typed into.
  if (dispatcher().commandRunning) return false;
  const ShortStr current = PaddedLine(lineStore().CurrentLine);
  const int line = editor().CursorLine;
  return current != mark.currentLine && current != PaddedLine(ShortStr(LineTextView(line)));
}

bool RescueAtUnexpectedEnd() {
  if (!startupState().started || !DocumentHasUnsavedChanges()) return false;
  QuietForRescue();
  if (!SaveRescueCopy()) return false;
  NoteRescueCopy(LastRescueCopy());
  return true;
}

void KeepTypedWorkAtUnexpectedEnds() {
  plat::setEndSignalHandler(EndBySessionSignal);
  plat::setDisplayLostHandler(EndBySessionSignal);
  static const bool registered = std::atexit(RescueOnExit) == 0;
  (void)registered;
}

}  // namespace documents
