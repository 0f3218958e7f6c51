#include "platform/mail.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/shell.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

constexpr auto kKeepCopies = std::chrono::hours(24 * 7);

std::string CacheDirectory() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] == '/' ? home : "/tmp") + "/.cache";
}

// Folders of earlier mails the composer has long read.
void RemoveOldCopies(const fs::path& dir) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code timeError;
    const auto written = fs::last_write_time(it->path(), timeError);
    if (!timeError && it->is_directory(timeError) && now - written > kKeepCopies)
      fs::remove_all(it->path(), timeError);
  }
}

bool ValidName(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos && name != "." &&
         name != "..";
}

}  // namespace

bool MailComposerAvailable() {
  return !FindOnPath("xdg-email").empty();
}

std::string MailCopyDirectory() {
  const fs::path dir = fs::path(CacheDirectory()) / "trelmoskar" / "mail";
  std::error_code ec;
  fs::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  return dir.string();
}

MailHandOver SendFilesByMail(const std::vector<MailAttachment>& files, int waitMs) {
  MailHandOver result;
  for (const auto& f : files) {
    const std::string name = f.name.empty() ? fs::path(f.path).filename().string() : f.name;
    if (!ValidName(name) || name.empty()) {
      result.status = MailHandOver::Status::BadName;
      result.detail = name;
      return result;
    }
  }
  const fs::path base = MailCopyDirectory();
  RemoveOldCopies(base);
  std::string pattern = (base / "XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    result.status = MailHandOver::Status::Unreadable;
    result.detail = base.string();
    return result;
  }
  // Each file in a numbered folder of its own, so equal names never meet.
  std::vector<std::string> args;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    const fs::path folder = fs::path(pattern) / std::to_string(i + 1);
    const fs::path copy = folder / (f.name.empty() ? fs::path(f.path).filename().string() : f.name);
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (ec || !fs::copy_file(f.path, copy, fs::copy_options::overwrite_existing, ec) || ec) {
      std::error_code ignored;
      fs::remove_all(pattern, ignored);
      result.status = MailHandOver::Status::Unreadable;
      result.detail = f.path;
      return result;
    }
    args.push_back("--attach");
    args.push_back(copy.string());
  }
  const int code = RunAndWait("xdg-email", args, waitMs);
  result.exitCode = code;
  if (code == kNotStarted)
    result.status = MailHandOver::Status::NotStarted;
  else if (code == 0 || code == kStillRunning)
    result.status = MailHandOver::Status::Handed;
  else
    result.status = MailHandOver::Status::Failed;
  return result;
}

}  // namespace plat
