#pragma once
// Mail in place of MAPI's MAPISendDocuments: the files go to the desktop's
// mail composer through xdg-email, each as an attachment under its own name.
// The composer may read them long after the caller deleted its exports, so
// they are copied first into a private folder of their own under
// $XDG_CACHE_HOME/trelmoskar/mail/ (folders older than seven days go at the
// next mail).

#include <string>
#include <vector>

namespace plat {

// Whether xdg-email is there to hand mail to.
[[nodiscard]] bool MailComposerAvailable();

struct MailAttachment {
  std::string path;  // the file as it is now
  std::string name;  // the name the mail shows (empty: the file's own)
};

struct MailHandOver {
  enum class Status {
    Handed,      // the composer has the mail (or is still busy taking it)
    BadName,     // a name holds '/' or NUL: nothing sent
    Unreadable,  // a file could not be copied (detail names it): nothing sent
    NotStarted,  // xdg-email could not be started
    Failed,      // xdg-email ended with exit code `exitCode`
  };
  Status status = Status::NotStarted;
  int exitCode = 0;
  std::string detail;
  [[nodiscard]] bool ok() const { return status == Status::Handed; }
};

// Copies the files and runs xdg-email --attach f1 --attach f2 ..., waiting
// until it ends or waitMs passed. It handles no window messages, so a worker
// thread may run it while the window thread keeps the windows alive.
MailHandOver SendFilesByMail(const std::vector<MailAttachment>& files, int waitMs = 5000);

// The folder the copies go to (created on demand, mode 0700), used only
// while it is the user's own and closed to others; without HOME the
// process's private temporary folder. Empty when there is no such folder.
std::string MailCopyDirectory();

}  // namespace plat
