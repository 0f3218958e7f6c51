// The installation page of "&Info", printed through a fake list print.
#include "foundation/sysinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "foundation/startconfig.h"
#include "platform/io/testsupport/boxscript.h"
#include "platform/io/testsupport/tempdir.h"

namespace foundation {
namespace {

// Records what the page prints as a flat list of strings, with markers for wide print and the
// job's end, so a test can check both content and order.
class SystemInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfig();
    // Each slot gets a path with its own number, so an expected line such as "/inst/11/" also
    // proves which slot was read.
    for (int slot = 0; slot < kPathSlots; ++slot)
      config().pathTable[slot] = "/inst/" + std::to_string(slot) + "/";
    auto& print = listPrint();
    // The hook reads started_ when it is called, so a test can still cancel the job after SetUp.
    print.beginListPrint = [this] { return started_; };
    print.widePrint = [this](bool on) { printed_.push_back(on ? "<wide>" : "</wide>"); };
    print.printLine = [this](const ShortStr& line) { printed_.push_back(line); };
    print.endPrintJob = [this] { printed_.push_back("<end>"); };
    ::unsetenv("CLIENTNAME");
  }
  void TearDown() override {
    // The hooks hold this fixture's address and must go before it is destroyed.
    listPrint() = ListPrintHooks{};
    ResetConfig();
    ::unsetenv("CLIENTNAME");
  }
  bool Has(const std::string& text) const {
    return std::find(printed_.begin(), printed_.end(), text) != printed_.end();
  }
  bool HasPrefix(const std::string& prefix) const {
    return std::any_of(printed_.begin(), printed_.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
  bool started_ = true;
  std::vector<std::string> printed_;
  plat::testkit::TempDir dir_;
};

TEST_F(SystemInfoTest, PagePrintsTheInstallationWithWideBanner) {
  config().options.euroMode = true;
  // An empty konf.dat is enough here: its presence in the current directory keeps the path line
  // off the page.
  plat::testkit::WriteFileBytes(dir_ / "konf.dat", "");
  plat::testkit::ScopedCurrentDirectory cwd(dir_.path());
  BuildSystemInfoText();
  ASSERT_GE(printed_.size(), 10u);
  EXPECT_EQ(printed_[0], "<wide>");
  // Entries 1 to 3 are the banner lines printed between the two wide markers.
  EXPECT_EQ(printed_[4], "</wide>");
  EXPECT_EQ(printed_.back(), "<end>");
  EXPECT_TRUE(Has("Systemkonfiguration:"));
  EXPECT_TRUE(Has("Kelvosystem : /inst/0/"));
  EXPECT_TRUE(Has("Mandant     : /inst/11/"));
  EXPECT_FALSE(HasPrefix("KONF.DAT gelesen im Aufrufpfad: ")) << "konf.dat lies in the current directory";
  EXPECT_FALSE(HasPrefix("Clientname   : "));
  EXPECT_TRUE(Has("Windowsdruck ist aktiv"));
  EXPECT_TRUE(Has("Netzwerktreiber: nicht vorhanden"));
  // The byte 0x84 is the a-umlaut of the DOS code page; the escape ends before the h, which is no
  // hex digit.
  EXPECT_TRUE(Has("Trelmoskar-Basisw\x84hrung = EURO"));
  EXPECT_TRUE(HasPrefix("Windows-Version: "));
  const auto date = std::find_if(printed_.begin(), printed_.end(),
                                 [](const std::string& l) { return l.rfind("Programmdatum : ", 0) == 0; });
  ASSERT_NE(date, printed_.end());
  EXPECT_TRUE(std::regex_match(
      *date, std::regex(R"(Programmdatum : \d\d\.\d\d\.\d{4}       Uhrzeit : \d\d:\d\d:\d\d)")));
  // The last entry is the end marker, so the day's date is the last printed line; its caption is
  // 15 characters long.
  EXPECT_EQ(printed_[printed_.size() - 2].substr(0, 15), "Tagesdatum   : ");
}

TEST_F(SystemInfoTest, ClientNameAndKonfElsewhereAddTheirLines) {
  ::setenv("CLIENTNAME", "  TERMINAL7 ", 1);
  // The directory holds no konf.dat this time, which brings the path line onto the page.
  plat::testkit::ScopedCurrentDirectory cwd(dir_.path());
  BuildSystemInfoText();
  EXPECT_TRUE(Has("Clientname   : TERMINAL7"));
  EXPECT_TRUE(HasPrefix("KONF.DAT gelesen im Aufrufpfad: "));
  // The euro mode stays as ResetConfig left it, and only the start of the currency line is
  // compared.
  EXPECT_TRUE(HasPrefix("Trelmoskar-Basisw\x84hrung = DM"));
}

TEST_F(SystemInfoTest, CancelledJobPrintsNothingAndNoListPrintShowsTheNotice) {
  started_ = false;
  BuildSystemInfoText();
  EXPECT_TRUE(printed_.empty());
  // With the hooks emptied there is no list print to start, so the second call takes the notice
  // path.
  listPrint() = ListPrintHooks{};
  plat::testkit::BoxScript script;
  script.onMessage({.text = "Diese Funktion ist noch nicht eingebaut."}, plat::ModalResult::Ok);
  BuildSystemInfoText();
}

}  // namespace
}  // namespace foundation
