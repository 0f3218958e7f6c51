/*
 * Keeps an INI file in memory as sections of keys and values, filed under ASCII-folded names, and
 * answers lookups from one profile shared by the whole process. SetProfileFile fills that profile,
 * so it has to run before any lookup that should see the file. A lookup tries the file's entries
 * first, then a built-in table of German settings, and last the caller's fallback.
 */
#include "platform/io/profile.h"

#include <fstream>

#include "platform/io/codepage.h"

namespace plat {

namespace {

// Also takes off the '\r' that getline leaves on lines ending in CRLF; a string of blanks alone
// gives an empty one.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Defaults of a German installation for keys the profile does not hold.
const std::map<std::string, std::map<std::string, std::string>>& GermanDefaults() {
  // Names here stand in folded spelling, since a lookup folds only the name asked for and then
  // compares exactly.
  static const std::map<std::string, std::map<std::string, std::string>> defaults = {
      {"intl",
       {{"scountry", "Deutschland"},
        {"icountry", "49"},
        {"slanguage", "deu"},
        {"slist", ";"},
        {"imeasure", "0"},
        {"sdecimal", ","},
        {"sthousand", "."},
        {"idigits", "2"},
        {"ilzero", "1"},
        {"scurrency", "\x80"},  // the euro sign of the window code page
        {"icurrency", "3"},
        {"icurrdigits", "2"},
        {"inegcurr", "8"},
        {"sdate", "."},
        {"idate", "1"},
        {"sshortdate", "dd.MM.yyyy"},
        {"slongdate", "dddd, d. MMMM yyyy"},
        {"stime", ":"},
        {"itime", "1"},
        {"itlzero", "1"},
        {"s1159", ""},
        {"s2359", ""}}},
  };
  return defaults;
}

}  // namespace

// The old entries go first, and the path is kept even if the file cannot be opened, so directory()
// still answers for a missing file.
bool Profile::load(const std::string& path) {
  clear();
  path_ = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const auto end = line.find(']');
      // Without a closing ']' the rest of the line is the name. Entries under an empty name are
      // skipped.
      section = FoldAscii(Trim(line.substr(1, end == std::string::npos ? std::string::npos : end - 1)));
      continue;
    }
    // The first '=' divides the line, so "a=b=c" gives key "a" and value "b=c".
    const auto eq = line.find('=');
    if (eq == std::string::npos || section.empty()) continue;
    auto& keys = sections_[section];
    const std::string key = FoldAscii(Trim(line.substr(0, eq)));
    if (!keys.count(key)) keys[key] = Trim(line.substr(eq + 1));  // the first entry counts
  }
  return true;
}

void Profile::clear() {
  path_.clear();
  sections_.clear();
}

std::string Profile::directory() const {
  const auto slash = path_.rfind('/');
  return slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
}

bool Profile::has(const std::string& section, const std::string& key) const {
  const auto s = sections_.find(FoldAscii(section));
  return s != sections_.end() && s->second.count(FoldAscii(key)) != 0;
}

std::string Profile::get(const std::string& section, const std::string& key,
                         const std::string& fallback) const {
  const auto s = sections_.find(FoldAscii(section));
  if (s == sections_.end()) return fallback;
  const auto k = s->second.find(FoldAscii(key));
  return k == s->second.end() ? fallback : k->second;
}

// Replaces an existing value, unlike load, and changes memory only.
void Profile::set(const std::string& section, const std::string& key, const std::string& value) {
  sections_[FoldAscii(section)][FoldAscii(key)] = value;
}

Profile& InstallationProfile() {
  static Profile profile;
  return profile;
}

void SetProfileFile(const std::string& path) {
  // A missing win.ini is the normal case: every key then takes its default.
  (void)InstallationProfile().load(path);
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& fallback) {
  const Profile& p = InstallationProfile();
  // Asked first so that an empty value in the file still wins over the German default.
  if (p.has(section, key)) return p.get(section, key, fallback);
  return GermanProfileDefault(section, key, fallback);
}

std::string GermanProfileDefault(const std::string& section, const std::string& key,
                                 const std::string& fallback) {
  const auto& defaults = GermanDefaults();
  const auto s = defaults.find(FoldAscii(section));
  if (s == defaults.end()) return fallback;
  const auto k = s->second.find(FoldAscii(key));
  return k == s->second.end() ? fallback : k->second;
}

}  // namespace plat
