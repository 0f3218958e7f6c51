#pragma once
// Mail sending (units Mapi and u_mailsenden): a document's exported files go
// to the desktop's mail composer as attachments. "Mail installed" means the
// key MAPI of the profile's section "Mail" is not "0" (a missing key counts
// as installed) and the composer hand-over (xdg-email) exists.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/mail.h"

namespace plat {
class Control;
}

namespace output {

// The mail hand-over on a thread of its own, so the windows stay alive while
// the composer takes the files; it frees itself when done.
class TSendThread {
 public:
  struct Shared {
    std::atomic<bool> done{false};
    plat::MailHandOver result;  // valid once done
  };
  // Starts the thread; `shared` tells the caller when it is done.
  static void Create(std::shared_ptr<Shared> shared, std::vector<plat::MailAttachment> files);
};

// False after "Kein Mail-System installiert!".
[[nodiscard]] bool IsMailSystemInstalled();

// The attachments' paths and, in the same order, their names, each list
// joined by ";". Returns when the composer has the mail, or after five
// seconds, handling window messages meanwhile. A mail that cannot be handed
// over is reported.
void SendDocumentsByMail(plat::Control* owner, const std::string& paths, const std::string& names);

// The hand-over itself, for callers that send without the wait and the report: 0 when the composer took
// the mail; 1 when there is no composer or it failed; 2 for lists that do not match (nothing sent).
int CallMapiSendDocuments(const std::string& delimiter, const std::string& paths, const std::string& names);

}  // namespace output
