#pragma once
// Power cuts replayed: the writes, cuts and syncs a run made to its files
// are recorded through the file tap, and the files as the disk may hold them
// after a cut at any moment are made from them. Every write that a later
// sync of its file covers is on the disk; of the writes since that file's
// last sync the model decides: each 4 KiB page keeps a random prefix of the
// writes into it (Pages), or each write is kept or lost whole at random
// (Writes). A file made since the last sync of its directory's entries is
// lost with its name.

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/io/filetap.h"

namespace foundation::powercut {

inline constexpr int64_t kPage = 4096;

struct Event {
  plat::FileEvent::Kind kind;
  std::string file;  // the name in its directory
  int64_t offset;
  std::string bytes;
};

// The file tap's procedure: appends each event to the std::vector<Event>
// that `context` points to.
inline int Record(const plat::FileEvent& e, void* context) {
  auto& events = *static_cast<std::vector<Event>*>(context);
  events.push_back({e.kind, std::filesystem::path(e.path).filename().string(), e.offset,
                    std::string(static_cast<const char*>(e.data), e.data ? e.size : 0)});
  return 0;
}

inline void Apply(std::string& file, const Event& e, int64_t from, int64_t to) {
  if (e.kind == plat::FileEvent::Kind::Truncate) {
    file.resize(static_cast<std::size_t>(e.offset));
    return;
  }
  if (static_cast<int64_t>(file.size()) < to) file.resize(static_cast<std::size_t>(to));
  std::copy(e.bytes.begin() + (from - e.offset), e.bytes.begin() + (to - e.offset), file.begin() + from);
}

using Files = std::map<std::string, std::string>;
enum class Model { Pages, Writes };

// The files as a power cut after `cut` events may leave them.
inline Files AfterCut(Files files, const std::vector<Event>& events, std::size_t cut, std::mt19937& random,
                      Model model = Model::Pages) {
  std::map<std::string, std::size_t> synced;  // events before it are on the disk
  std::vector<std::string> unnamed;           // made, their directory not synced since
  for (std::size_t i = 0; i < cut; ++i) {
    if (events[i].kind == plat::FileEvent::Kind::Sync) synced[events[i].file] = i;
    if (events[i].kind == plat::FileEvent::Kind::Create) unnamed.push_back(events[i].file);
    if (events[i].kind == plat::FileEvent::Kind::DirectorySync) unnamed.clear();
  }
  // Of the writes since the last sync, each page keeps a prefix of its own.
  std::map<std::pair<std::string, int64_t>, int> writes, kept;
  for (std::size_t i = 0; i < cut; ++i) {
    const Event& e = events[i];
    if (e.kind != plat::FileEvent::Kind::Write || i < synced[e.file]) continue;
    for (int64_t page = e.offset / kPage; page * kPage < e.offset + static_cast<int64_t>(e.bytes.size());
         ++page)
      ++writes[{e.file, page}];
  }
  std::map<std::pair<std::string, int64_t>, int> keep;
  for (const auto& [page, count] : writes) keep[page] = std::uniform_int_distribution<int>(0, count)(random);
  for (std::size_t i = 0; i < cut; ++i) {
    const Event& e = events[i];
    if (e.kind != plat::FileEvent::Kind::Write && e.kind != plat::FileEvent::Kind::Truncate) continue;
    std::string& file = files[e.file];
    const bool durable = synced.contains(e.file) && i < synced[e.file];
    if (e.kind == plat::FileEvent::Kind::Truncate) {
      if (durable || random() % 2 == 0) Apply(file, e, 0, 0);
      continue;
    }
    const int64_t end = e.offset + static_cast<int64_t>(e.bytes.size());
    if (model == Model::Writes) {
      if (durable || random() % 2 == 0) Apply(file, e, e.offset, end);
      continue;
    }
    for (int64_t from = e.offset; from < end;) {
      const int64_t page = from / kPage, to = std::min(end, (page + 1) * kPage);
      if (durable || kept[{e.file, page}]++ < keep[{e.file, page}]) Apply(file, e, from, to);
      from = to;
    }
  }
  for (const std::string& name : unnamed) files.erase(name);
  return files;
}

}  // namespace foundation::powercut
