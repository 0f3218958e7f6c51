/*
 * Checks the scan that reads class declarations out of C++ source text and the search built on it
 * over a whole directory tree. The first test hands over one text and compares the pairs of class
 * and base found in it. The second writes a small source tree and asks for the classes that derive
 * from a base, directly or through a class in another file. Both rest on exact results, so an
 * extra class fails them as well as a missing one.
 */
#include "platform/testsupport/sourcescan.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/io/testsupport/tempdir.h"

namespace plat::testkit {
namespace {

TEST(SourceScan, ClassesAndTheirBases) {
  // Holds what must not count as a class: comments, a string, a raw string, a forward declaration
  // and a declaration without a body. The ' in 0x1'000 separates digits; taken for the start of a
  // character literal it would hide the classes after it.
  const std::string text = R"src(
// class TInComment : public TEntryForm {
/* class TInBlock : public TEntryForm { */
const char* s = "class TInString : public TEntryForm {";
const char* r = R"x(class TInRawString : public TEntryForm {)x";
int n = 0x1'000;
template <class T>
class TDirect final : public forms::TEntryForm {
};
struct [[nodiscard]] TTwo : TDirect, protected virtual Other<int, std::pair<A, B>> {};
class TForward;
enum class Kind : uint8_t { A };
class TDeclared : public TEntryForm;
)src";
  const auto bases = ClassBasesInText(text);
  // Names lose their namespace and template arguments, and the comma inside Other<...> does not
  // start another base. TTwo has two bases and so two entries, which needs a multimap. The
  // underlying type of an enum class is listed like a base.
  const std::multimap<std::string, std::string> expected = {
      {"TDirect", "TEntryForm"}, {"TTwo", "TDirect"}, {"TTwo", "Other"}, {"Kind", "uint8_t"}};
  EXPECT_EQ(bases, expected);
}

TEST(SourceScan, DerivedClassesOfTheProgramOnly) {
  TempDir root;
  auto write = [&](const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root / name).parent_path());
    std::ofstream(root / name) << text;
  };
  write("forms/base.h", "class TMaske : public TEntryForm {};\n");
  write("masterdata/artikel.cpp", "class TArtikel : public forms::TMaske {};\nclass TOther : X {};\n");
  write("forms/tests/probe.cpp", "class TTestForm : public TEntryForm {};\n");
  write("build/gen.h", "class TBuilt : public TEntryForm {};\n");
  write("forms/notes.txt", "class TText : public TEntryForm {};\n");
  EXPECT_EQ(DerivedClassesInSources(root.path(), "TEntryForm"),
            (std::set<std::string>{"TMaske", "TArtikel"}));
}

}  // namespace
}  // namespace plat::testkit
