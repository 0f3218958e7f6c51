/*
 * Pairs attachment paths with names and hands them to the mail composer. SendDocumentsByMail does
 * this on a detached thread, handles window messages until the shared done flag is set, and then
 * reports a failure. CallMapiSendDocuments makes the same hand-over on the calling thread and
 * returns a number instead of a message.
 */
#include "output/mailsend.h"

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/io/application_hooks.h"
#include "platform/mail.h"
#include "platform/io/messagebox.h"
#include "platform/io/profile.h"

namespace output {
namespace {

// Empty items in the middle count, but a delimiter at the end adds none: "a;;b" gives three items,
// "x;" gives one. Paths "a;b" with names "x;" therefore do not match.
std::vector<std::string> SplitList(const std::string& list, char delimiter) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(delimiter, start);
    if (end == std::string::npos) end = list.size();
    items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// The attachments of the two lists; nullopt when their counts differ.
std::optional<std::vector<plat::MailAttachment>> Attachments(const std::string& paths,
                                                             const std::string& names, char delimiter) {
  const auto pathList = SplitList(paths, delimiter), nameList = SplitList(names, delimiter);
  if (pathList.size() != nameList.size()) return std::nullopt;
  std::vector<plat::MailAttachment> files;
  for (size_t i = 0; i < pathList.size(); ++i) files.push_back({pathList[i], nameList[i]});
  return files;
}

void ShowPlain(plat::Control* owner, const std::string& text) {
  plat::MessageBox::show(owner, text, "", plat::MessageType::None, plat::MessageButtons::Ok);
}

const char* const kCannotStart =
    "Konnte Mail-Programm nicht starten!\r\n\r\n"
    "Stellen Sie sicher, da\xDF ein Mailclient auf ihrem System korrekt eingerichtet ist!";

}  // namespace

void TSendThread::Create(std::shared_ptr<Shared> shared, std::vector<plat::MailAttachment> files) {
  // The thread holds its own reference to the shared state, so that state lives until both the
  // thread and the caller have let go of it.
  std::thread([shared, files = std::move(files)] {
    shared->result = plat::SendFilesByMail(files);
    // Must come after the result is stored: the caller reads result without a lock as soon as it
    // sees done.
    shared->done = true;
  }).detach();
}

bool IsMailSystemInstalled() {
  const std::string mapi = plat::GetProfileString("Mail", "MAPI", "1");
  // The first character alone decides, and an empty value counts as installed. The composer is
  // looked for when the profile allows mail.
  if ((mapi.empty() || mapi[0] != '0') && plat::MailComposerAvailable()) return true;
  ShowPlain(nullptr, "Kein Mail-System installiert!");
  return false;
}

int CallMapiSendDocuments(const std::string& delimiter, const std::string& paths, const std::string& names) {
  // An empty delimiter means ";", and of a longer one the first character counts.
  const auto files = Attachments(paths, names, delimiter.empty() ? ';' : delimiter[0]);
  if (!files) return 2;
  return plat::SendFilesByMail(*files).ok() ? 0 : 1;
}

void SendDocumentsByMail(plat::Control* owner, const std::string& paths, const std::string& names) {
  const auto files = Attachments(paths, names, ';');
  if (!files) {
    ShowPlain(owner, "Anh\xE4nge und ihre Namen passen nicht zusammen - keine Mail versandt!");
    return;
  }
  // Two empty lists match, so there is nothing to send and nothing to report.
  if (files->empty()) return;
  auto shared = std::make_shared<TSendThread::Shared>();
  TSendThread::Create(shared, *files);
  while (!shared->done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Window handlers can run inside this call, before the function returns; the caller's state
    // may change meanwhile.
    plat::ProcessMessages();
  }
  const plat::MailHandOver& result = shared->result;
  switch (result.status) {
    case plat::MailHandOver::Status::Handed:
      return;
    case plat::MailHandOver::Status::BadName:
      return ShowPlain(owner,
                       "Ung\xFCltiger Name eines Anhangs: " + result.detail + " - keine Mail versandt!");
    case plat::MailHandOver::Status::Unreadable:
      return ShowPlain(owner, "Anhang nicht lesbar: " + result.detail + " - keine Mail versandt!");
    case plat::MailHandOver::Status::NotStarted:
    case plat::MailHandOver::Status::Failed:
      return ShowPlain(owner, kCannotStart);
  }
}

}  // namespace output
