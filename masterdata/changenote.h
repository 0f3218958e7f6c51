#pragma once
// The note of a change that spans several sets: written whole beside them
// before the first of them changes (a temporary file renamed over the
// note), so that a station that dies on the way leaves the whole note or
// none. The note is its mark, what the change writes into it, and a
// checksum of both; whoever finds one finishes or undoes the change it
// names and removes it.

#include <string>
#include <string_view>

namespace masterdata {

// False when the note could not be written whole (the note it replaces, if
// any, then stays).
[[nodiscard]] bool WriteChangeNote(const std::string& path, std::string_view mark, std::string_view body);

enum class ChangeNoteRead {
  Missing,
  Whole,    // body holds what the change wrote
  Damaged,  // there, but not a whole note with the mark
};
ChangeNoteRead ReadChangeNote(const std::string& path, std::string_view mark, std::string& body);

}  // namespace masterdata
