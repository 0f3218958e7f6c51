#pragma once
// Path rules. The installation's files (konf.dat above all) may hold Windows
// paths: '\' becomes '/', a drive letter maps through the section "Drives" of
// the installation profile (K=/srv/kelvo; an unmapped letter stands for the
// root), and each existing component is found without regard to case, so
// "C:\KELVO\Stamm\MATERIAL.DAT" finds /kelvo/stamm/material.dat. Components
// that do not exist yet keep the spelling given, so new files are created as
// the system names them. Paths are taken byte for byte; case folds ASCII only.

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// '\' to '/' and the drive letter mapped; no file-system access.
std::string HostPath(std::string_view path);
// HostPath, then every existing component in its spelling on disk.
std::string ResolvePath(std::string_view path);

// A directory path with a trailing '/' (empty stays empty: the current directory).
std::string WithTrailingSlash(std::string dir);

[[nodiscard]] bool FileExists(std::string_view path);  // exists and is no directory
[[nodiscard]] bool DirectoryExists(std::string_view path);
// Every file of that name (compared without regard to case) in the
// directory and all directories below it; directory links are not
// followed. Sorted.
std::vector<std::string> FindFileBelow(const std::string& directory, const std::string& name);

// Creates the directory and its missing parents (existing ones found without
// regard to case); true when it exists afterwards.
[[nodiscard]] bool CreateDirectories(std::string_view path);

// A folder of this user alone (mode 0700, made by mkdtemp under $TMPDIR, else
// /tmp) for the files the program hands to others for a moment where the
// installation names no temporary directory: no shared folder is written
// into by a name another user can foresee. Made at the first call and kept
// for the process's life; with a trailing '/'. Empty when none can be made.
std::string PrivateTemporaryDirectory();

// Whether `path` is a folder (not a link) of this user's own that no other
// user may enter: owner this process's user, no bits for group or others.
[[nodiscard]] bool IsPrivateFolder(const std::string& path);

}  // namespace plat
