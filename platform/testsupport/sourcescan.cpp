/*
 * Finds class inheritance by scanning C++ text, without a real parser. CodeOnly blanks comments
 * and literals first, so that ClassBasesInText can search the remaining text for class heads and
 * split each base list into bare names. DerivedClassesInSources walks a source tree, gathers these
 * class and base pairs from its files into one multimap, and then follows them from the wanted
 * base. Names lose their namespaces, so classes of the same name in different namespaces share
 * their bases.
 */
#include "platform/testsupport/sourcescan.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace plat::testkit {

namespace fs = std::filesystem;

namespace {

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with comments, string and character literals blanked out, so
// that a class named in a comment or a message is not taken for code.
std::string CodeOnly(const std::string& text) {
  // The result keeps the length and the line breaks of the input, because blanking only overwrites
  // characters in place.
  std::string out = text;
  size_t i = 0;
  const size_t n = text.size();
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < n) {
    if (text.compare(i, 2, "//") == 0) {
      size_t e = text.find('\n', i);
      e = e == std::string::npos ? n : e;
      blank(i, e);
      i = e;
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t e = text.find("*/", i + 2);
      e = e == std::string::npos ? n : e + 2;
      blank(i, e);
      i = e;
    } else if (text[i] == 'R' && i + 1 < n && text[i + 1] == '"' && (i == 0 || !IsWordChar(text[i - 1]))) {
      size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      // A raw string ends only at its own delimiter: R"x(a")x" is closed by )x", so the quote
      // after a does not end it.
      std::string close(1, ')');
      close.append(text, i + 2, open - i - 2).push_back('"');
      size_t e = text.find(close, open);
      e = e == std::string::npos ? n : e + close.size();
      blank(i, e);
      i = e;
    } else if (text[i] == '"' ||
               (text[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      // A quote after a hexadecimal digit is a digit separator (0x1'000).
      const char quote = text[i];
      size_t e = i + 1;
      while (e < n && text[e] != quote && text[e] != '\n') e += text[e] == '\\' ? 2 : 1;
      // Takes in the closing quote. The limit is needed because a backslash as the last character
      // moves e past the end.
      e = std::min(e + 1, n);
      blank(i, e);
      i = e;
    } else {
      ++i;
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// "public virtual ns::Base<T>" -> "Base".
std::string BaseName(std::string text) {
  for (const char* word : {"public", "protected", "private", "virtual"}) {
    text = Trim(text);
    const std::string w(word);
    // The word must end here, so a base called publicBase keeps its whole name.
    if (text.compare(0, w.size(), w) == 0 && (text.size() == w.size() || !IsWordChar(text[w.size()])))
      text = text.substr(w.size());
  }
  text = Trim(text);
  // Template arguments go before the namespace is cut. Otherwise the last "::" of Base<ns::T>
  // would be the one inside the brackets, leaving "T>".
  if (auto lt = text.find('<'); lt != std::string::npos) text = Trim(text.substr(0, lt));
  if (auto colons = text.rfind("::"); colons != std::string::npos) text = text.substr(colons + 2);
  return text;
}

// The base list between ':' and '{', split at the commas outside template
// arguments.
std::vector<std::string> SplitBases(const std::string& list) {
  std::vector<std::string> parts;
  // Only a comma at depth 0 separates bases: "A<int, B>, C" gives "A<int, B>" and " C". An empty
  // list gives one empty part, which the caller drops.
  int depth = 0;
  std::string cur;
  for (char c : list) {
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

bool SkippedFolder(const fs::path& dir) {
  const std::string name = dir.filename().string();
  // Build folders match by prefix, so build-debug is skipped too.
  return name.empty() || name[0] == '.' || name == "tests" || name == "testsupport" || name == "bench" ||
         name == "fuzz" || name.compare(0, 5, "build") == 0;
}

}  // namespace

fs::path SourceRoot(const char* thisFile, int depth) {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("TRELMOSKAR_SOURCE_DIR"); dir && *dir) return dir;
#ifdef TRELMOSKAR_BUILT_FROM
  if (fs::is_directory(TRELMOSKAR_BUILT_FROM)) return TRELMOSKAR_BUILT_FROM;
#endif
  fs::path p = fs::path(thisFile).parent_path();
  for (int k = 0; k < depth; ++k) p = p.parent_path();
  return p;
}

std::multimap<std::string, std::string> ClassBasesInText(const std::string& text) {
  std::multimap<std::string, std::string> bases;
  const std::string code = CodeOnly(text);
  const size_t n = code.size();
  for (size_t i = 0; i < n; ++i) {
    size_t len = code.compare(i, 5, "class") == 0 ? 5 : code.compare(i, 6, "struct") == 0 ? 6 : 0;
    // The keyword must stand alone, so neither "subclass" nor "classes" starts a match.
    if (len == 0 || (i > 0 && IsWordChar(code[i - 1])) || (i + len < n && IsWordChar(code[i + len])))
      continue;
    // class [[attributes]] Name [final] : bases {
    size_t p = i + len;
    auto skipSpace = [&] {
      while (p < n && std::isspace(static_cast<unsigned char>(code[p]))) ++p;
    };
    skipSpace();
    while (code.compare(p, 2, "[[") == 0) {
      size_t e = code.find("]]", p);
      if (e == std::string::npos) break;
      p = e + 2;
      skipSpace();
    }
    size_t nameStart = p;
    while (p < n && IsWordChar(code[p])) ++p;
    const std::string name = code.substr(nameStart, p - nameStart);
    if (name.empty()) continue;
    skipSpace();
    if (code.compare(p, 5, "final") == 0 && (p + 5 >= n || !IsWordChar(code[p + 5]))) {
      p += 5;
      skipSpace();
    }
    // Without a single colon here there is no base list, as in a forward declaration, a template
    // parameter or a qualified name.
    if (p >= n || code[p] != ':' || (p + 1 < n && code[p + 1] == ':')) continue;
    // A semicolon before any brace means that no class body follows.
    size_t end = code.find_first_of("{;", p);
    if (end == std::string::npos || code[end] != '{') continue;
    for (const std::string& text : SplitBases(code.substr(p + 1, end - p - 1)))
      if (std::string base = BaseName(text); !base.empty()) bases.emplace(name, base);
    // Goes on from the colon and not from the end of the body, so nested classes are found as
    // well.
    i = p;
  }
  return bases;
}

std::set<std::string> DerivedClassesInSources(const fs::path& root, const std::string& base) {
  std::multimap<std::string, std::string> bases;
  // The folder check applies to what lies below root, not to root itself. A root that does not
  // exist throws.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory()) {
      if (SkippedFolder(it->path())) it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    bases.merge(ClassBasesInText(text.str()));
  }
  // Grow the set of derived classes until no class is added.
  std::set<std::string> derived;
  // Several passes are needed because the map is ordered by class name. With A from B and B from
  // C, and C wanted, the first pass adds B, the second A, and the third adds nothing and ends the
  // loop.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [cls, b] : bases)
      if ((b == base || derived.count(b)) && derived.insert(cls).second) grew = true;
  }
  return derived;
}

}  // namespace plat::testkit
