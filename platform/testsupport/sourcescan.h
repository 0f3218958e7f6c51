#pragma once
// Reads the program's own C++ sources for what tests must know about all of
// them, such as every class derived from a base (so that a catalogue of
// classes cannot silently miss one added later).

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace plat::testkit {

// The source tree: TRELMOSKAR_SOURCE_DIR (set by CTest), else the tree the
// tests were built from, else the tree that `thisFile` (a test's __FILE__)
// lies `depth` folders deep in.
std::filesystem::path SourceRoot(const char* thisFile, int depth);

// The classes (and structs) in the .h and .cpp files under `root` that derive
// from `base`, directly or through classes found there, by unqualified name.
// Folders named tests, testsupport, bench, fuzz and build, and hidden ones,
// are not read: what they hold is not the program.
// A class that a macro makes is not seen: forms are written out.
std::set<std::string> DerivedClassesInSources(const std::filesystem::path& root, const std::string& base);

// The same for one text (comments and string literals are ignored).
std::multimap<std::string, std::string> ClassBasesInText(const std::string& text);

}  // namespace plat::testkit
