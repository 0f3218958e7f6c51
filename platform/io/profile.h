#pragma once
// The profile: an INI file of the installation ("win.ini" in the program
// directory) in place of the Windows profile. It holds the sections the
// system reads ("intl", "Mail") and the drive-letter map of the path rules
// ("Drives": K=/srv/kelvo, a relative directory counts from the profile's
// own directory). Section and key names compare without regard to case.

#include <map>
#include <string>

namespace plat {

class Profile {
 public:
  // Reads the file; a missing or unreadable file gives an empty profile.
  // Returns whether the file was read.
  [[nodiscard]] bool load(const std::string& path);
  void clear();
  const std::string& path() const { return path_; }
  // The directory of the file, with a trailing '/' (empty when none loaded).
  std::string directory() const;

  [[nodiscard]] bool has(const std::string& section, const std::string& key) const;
  std::string get(const std::string& section, const std::string& key, const std::string& fallback) const;
  void set(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string path_;
  std::map<std::string, std::map<std::string, std::string>> sections_;  // folded names
};

// The installation's profile, empty until a file is set.
Profile& InstallationProfile();
void SetProfileFile(const std::string& path);

// GetProfileString of the installation's profile: a key the file lacks takes
// the German default of its section ("intl": day.month.year dates, 24-hour
// time, comma decimals), else the fallback.
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& fallback);
// The German default alone, whatever the installation's file holds.
std::string GermanProfileDefault(const std::string& section, const std::string& key,
                                 const std::string& fallback);

}  // namespace plat
