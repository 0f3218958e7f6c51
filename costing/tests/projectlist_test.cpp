/*
 * Checks the project list against two stored projects, with the printer and the opening of a
 * document replaced by recorders. The fixture fills the project file, the list functions read it,
 * and what they print lands line by line in a vector, with marks for the start and end of the job.
 * The tests print the whole list, print what matches a typed criterion, and open the document of a
 * picked entry. The replaced hooks are global, so the fixture sets them before each test and
 * clears them afterwards.
 */
#include "costing/projectlist.h"

#include <gtest/gtest.h>

#include "costing/costingservices.h"
#include "documents/commandtable.h"
#include "documents/projinfo.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace costing {
namespace {

class ProjectListTest : public masterdata::testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    projectSelection() = ProjectSelection{};
    projectListSeams() = ProjectListSeams{};
    auto& printer = costingServices().printer;
    // Returning true lets the job go on; false counts as cancelled.
    printer.begin = [this](const ShortStr& head) {
      printed_.push_back("JOB " + head);
      return true;
    };
    printer.line = [this](const ShortStr& line) { printed_.push_back(line); };
    printer.end = [this] { printed_.push_back("END"); };
    projectListSeams().openDocument = [this](const ShortStr& path) { opened_ = path; };
    Add("ANGEB1", "Herrn", "Max Meier", "Hauptstr. 1", "12345 Ort", "ANGEBOT", "A-1", "4711", "Heizung");
    Add("RECHN2", "Firma", "Schulz GmbH", "Weg 2", "54321 Dorf", "RECHNUNG", "R-2", "815", "Bad");
  }
  void TearDown() override {
    // The recorders capture this fixture, so they must be gone before it is destroyed.
    projectListSeams() = ProjectListSeams{};
    costingServices().printer = ListPrinter{};
    projectSelection() = ProjectSelection{};
    documents::ClearOperations();
    MasterFileTest::TearDown();
  }
  // Stores one project under its file key. The record goes in first because the key entry needs
  // the reference it returns, and the file stays locked over both steps.
  static void Add(const std::string& key, const std::string& a1, const std::string& a2, const std::string& a3,
                  const std::string& a4, const std::string& title, const std::string& number,
                  const std::string& customer, const std::string& subject) {
    foundation::IsamFileBlock* fb = nullptr;
    ASSERT_TRUE(documents::OpenProjectInfoFile(fb));
    documents::ProjectInfoRecord r;
    r.fileKey = key;
    r.address = {foundation::ShortString<40>(a1), foundation::ShortString<40>(a2),
                 foundation::ShortString<40>(a3), foundation::ShortString<40>(a4)};
    r.date = "01.02.26";
    r.title = title;
    r.documentNumber = number;
    r.customerNumber = customer;
    r.subject = subject;
    foundation::IsamLockFile(fb);
    foundation::IsamRef ref = 0;
    foundation::IsamAddRecord(fb, ref, r);
    foundation::IsamAddKey(fb, 1, ref, key);
    foundation::IsamUnlockFile(fb);
    documents::CloseProjectInfoFile(fb);
  }
  std::vector<ShortStr> printed_;
  ShortStr opened_;
};

TEST_F(ProjectListTest, PrintedEntriesTakeFiveLines) {
  ListProjects('d');
  // Job mark, title and rule make 3, two entries of five lines make 10, and the end mark brings it
  // to 14.
  ASSERT_EQ(printed_.size(), 3u + 2 * 5 + 1);
  EXPECT_EQ(printed_[0], "JOB Liste der gespeicherten Projekte: ");
  // With the job mark gone, index 0 is the title and the first entry starts at 2.
  printed_.erase(printed_.begin());
  EXPECT_EQ(printed_[0], "Liste der gespeicherten Projekte: ");
  EXPECT_EQ(printed_[1], ShortStr(68, '-'));
  EXPECT_EQ(printed_[2], "ANGEB1    01.02.26  " + foundation::FitToLength("Heizung", 59));
  EXPECT_EQ(printed_[3], foundation::FitToLength("ANGEBOT", 30) + foundation::FitToLength("Nr.: A-1", 20) +
                             "K-Nr.:       4711");
  EXPECT_EQ(printed_[4], foundation::FitToLength("Herrn", 40) + "Max Meier");
  EXPECT_EQ(printed_[5], foundation::FitToLength("Hauptstr. 1", 40) + "12345 Ort");
  EXPECT_EQ(printed_.back(), "END");
}

TEST_F(ProjectListTest, CriteriaAreMatchedCaseSensitively) {
  plat::ModalScript script;
  script.onForm("TL_SELEKTION", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "Schulz");  // stands in address line 2
    plat::ui::clickTag(f, 1);
  });
  SelectProjects();
  ASSERT_EQ(printed_.size(), 3u + 5 + 1);
  EXPECT_EQ(printed_[3].substr(0, 6), "RECHN2");
  printed_.clear();
  script.onForm("TL_SELEKTION", [](plat::Form& f) {
    plat::ui::typeInto(f, 100, "schulz");
    plat::ui::clickTag(f, 1);
  });
  SelectProjects();
  // Without a match the job mark, the two head lines and the end mark are still printed.
  EXPECT_EQ(printed_.size(), 3u + 1);
}

TEST_F(ProjectListTest, ACancelledJobPrintsNothingAndAFullPageRepeatsTheHead) {
  auto& printer = costingServices().printer;
  printer.begin = [](const ShortStr&) { return false; };
  ListProjects('d');
  EXPECT_TRUE(printed_.empty());
  // This start records no job mark, so the counts below begin with the title.
  printer.begin = [](const ShortStr&) { return true; };
  int asked = 0;
  printer.ensureLines = [&](int n) {
    EXPECT_EQ(n, 5);
    return ++asked == 2;  // the second record starts a new page
  };
  ListProjects('d');
  ASSERT_EQ(printed_.size(), 2u + 5 + 2 + 5 + 1);
  EXPECT_EQ(printed_[7], "Liste der gespeicherten Projekte: ");
  EXPECT_EQ(printed_[9].substr(0, 6), "RECHN2");
}

TEST_F(ProjectListTest, AChosenEntryOpensItsDocument) {
  RegisterProjectListCommands();
  plat::ModalScript script;
  // One step down from ANGEB1 reaches RECHN2, whose key in lower case, with the extension added,
  // becomes the file name.
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "Liste Projekte");
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
    plat::ui::key(plat::VK_DOWN);
    plat::ui::key(plat::VK_RETURN);
  });
  documents::RunCommandOperation(1241);
  EXPECT_EQ(opened_, foundation::config().pathTable[foundation::kDocumentDirectory] + "rechn2.qov");
  EXPECT_TRUE(printed_.empty());
}

}  // namespace
}  // namespace costing
