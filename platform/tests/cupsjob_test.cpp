// Each page's tray put into the page setup of a PostScript document as the
// driver description's code; pages without a tray keep the job's.
#include "platform/cupsjob.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

// Each line ends in a newline, so pages can be joined with plain + and a feature block fits
// between "%%BeginPageSetup" and the setup line. Page(2) carries "setup2" and "draw2", so a block
// put into the wrong page shows in the comparison.
std::string Page(int n) {
  const std::string k = std::to_string(n);
  return "%%Page: " + k + " " + k + "\n%%PageMedia: A4\n%%BeginPageSetup\nsetup" + k +
         "\n%%EndPageSetup\ndraw" + k + "\n%%PageTrailer\n";
}

TEST(CupsJob, EachPagesTrayGoesIntoItsPageSetup) {
  // upper's code lacks the final newline and lower's has one, yet both expected blocks have
  // exactly one line end before "%%EndFeature".
  const PpdChoice upper{"Upper", "<</MediaPosition 1>>setpagedevice"};
  const PpdChoice lower{"Lower", "<</MediaPosition 2>>setpagedevice\n"};
  const std::string head = "%!PS-Adobe-3.0\n%%Pages: 3\n%%BeginSetup\n%%EndSetup\n";
  const std::string ps = head + Page(1) + Page(2) + Page(3) + "%%Trailer\n%%EOF\n";
  const std::string feature1 = "%%BeginFeature: *InputSlot Upper\n<</MediaPosition 1>>setpagedevice\n%%EndFeature\n";
  const std::string feature2 = "%%BeginFeature: *InputSlot Lower\n<</MediaPosition 2>>setpagedevice\n%%EndFeature\n";
  struct Case {
    const char* what;
    // Entry i belongs to page i + 1. With {nullptr, &lower} page 1 stays as it was, page 2 gets
    // feature2, and page 3 lies past the list and stays too.
    std::vector<const PpdChoice*> pages;
    std::string expected;
  } cases[] = {
      {"every page its tray", {&upper, &lower, &lower},
       head + "%%Page: 1 1\n%%PageMedia: A4\n%%BeginPageSetup\n" + feature1 +
           "setup1\n%%EndPageSetup\ndraw1\n%%PageTrailer\n" + "%%Page: 2 2\n%%PageMedia: A4\n%%BeginPageSetup\n" +
           feature2 + "setup2\n%%EndPageSetup\ndraw2\n%%PageTrailer\n" +
           "%%Page: 3 3\n%%PageMedia: A4\n%%BeginPageSetup\n" + feature2 +
           "setup3\n%%EndPageSetup\ndraw3\n%%PageTrailer\n%%Trailer\n%%EOF\n"},
      {"a page without a tray and pages past the list keep the job's", {nullptr, &lower},
       head + Page(1) + "%%Page: 2 2\n%%PageMedia: A4\n%%BeginPageSetup\n" + feature2 +
           "setup2\n%%EndPageSetup\ndraw2\n%%PageTrailer\n" + Page(3) + "%%Trailer\n%%EOF\n"},
      {"no trays: the document unchanged", {}, ps},
  };
  for (const Case& c : cases) EXPECT_EQ(WithPageFeatures(ps, "InputSlot", c.pages), c.expected) << c.what;
}

}  // namespace
}  // namespace plat
