/*
 * Drives the browser over a customer's info store entries with simulated keys and checks the
 * entries, the message boxes and the progress calls. BrowseInfoStore runs modally, so the
 * ModalScript with its form handlers has to be set up before the call; each handler serves one
 * showing of the list, in the order of registration. The customer and the entry dialog come from
 * masterSeams(), which the tests replace. The progress tests share one log that RecordProgress
 * clears.
 */
#include <gtest/gtest.h>

#include "foundation/helpers.h"
#include "masterdata/browserform.h"
#include "masterdata/storefile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

class StoreListTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    // The browser takes its customer from this seam, so File and Subjects use the same key
    // "kunde".
    masterSeams().openDocumentAddressKey = [] { return ShortStr("kunde"); };
  }
  // A failing ASSERT_TRUE leaves just this helper; the calling test goes on.
  static void File(uint16_t date, const std::string& number, const std::string& subject) {
    InfoStoreRecord r;
    r.customerKey = "kunde";
    r.date = date;
    r.designation = "RECHNUNG";
    r.number = number;
    r.subject = subject;
    ASSERT_TRUE(SaveInfoStoreEntry(r));
  }
  // The list takes the focus and waiting events are pumped first, so that the keys reach the list.
  static void Keys(plat::Form& f, std::initializer_list<uint16_t> keys) {
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
    for (uint16_t k : keys) plat::ui::key(k);
  }
  // Each entry is read through its ref, so the store stays open until the loop is done.
  static std::vector<std::string> Subjects() {
    std::vector<std::string> subjects;
    EXPECT_TRUE(OpenStoreFiles());
    for (const auto& hit : CollectStoreHits("kunde", ' ')) {
      InfoStoreRecord r;
      EXPECT_TRUE(ReadStoreEntry(hit.ref, r));
      subjects.push_back(r.subject.str());
    }
    CloseStoreFiles();
    return subjects;
  }
};

TEST_F(StoreListTest, NoEntriesIsTold) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  BrowseInfoStore(nullptr, ' ');
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text, "Keine Informationen zu Kundenschlüssel: kunde abgelegt!");
}

TEST_F(StoreListTest, ChosenEntriesAreChangedAndDeletedEntriesGo) {
  // Filed newest first, so that R1 on the first line shows the sorting.
  File(40010, "R2", "Zweite");
  File(40000, "R1", "Erste");
  // Stands in for the entry dialog: it changes the record in the shared storeState() and returns
  // true, as if the user had confirmed.
  masterSeams().showStoreEntryDialog = [](plat::Component*) {
    storeState().record.subject = "Geaendert";
    return true;
  };
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  // Down and Return choose the second line, "Zweite", which becomes "Geaendert". The list then
  // comes up again for the next handler, where F2 deletes "Erste", and a third time until Escape.
  script.onForm("TBrowser", [](plat::Form& f) {
    EXPECT_EQ(f.text(), "VOS");
    EXPECT_EQ(static_cast<TBrowser&>(f).Crt().Line(1).text.substr(0, 13), "RECHNUNG     ");
    EXPECT_EQ(static_cast<TBrowser&>(f).Crt().Line(1).text.substr(13, 2), "R1");  // oldest first
    Keys(f, {plat::VK_DOWN, plat::VK_RETURN});
  });
  script.onForm("TBrowser", [](plat::Form& f) { Keys(f, {plat::VK_F2}); });  // "Lösch" on the first
  script.onForm("TBrowser", [](plat::Form& f) { Keys(f, {plat::VK_ESCAPE}); });
  BrowseInfoStore(nullptr, ' ');
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text, "VOS-Eintrag löschen (J/N) ?");
  EXPECT_EQ(Subjects(), std::vector<std::string>{"Geaendert"});
}

// The progress window while the hits are collected: what it is told, in order.
std::vector<std::string>& ProgressLog() {
  // The log lives as long as the program and would carry lines from one test into the next without
  // the clear in RecordProgress.
  static std::vector<std::string> log;
  return log;
}

void RecordProgress() {
  ProgressLog().clear();
  masterSeams().startProgressInfo = [](const ShortStr& caption, long step) {
    ProgressLog().push_back("start " + caption + " " + std::to_string(step));
  };
  masterSeams().showProgressText = [](const ShortStr& text) { ProgressLog().push_back(text); };
  masterSeams().stepProgressInfo = [](long value) { ProgressLog().push_back(std::to_string(value)); };
  masterSeams().endProgressInfo = [] { ProgressLog().push_back("end"); };
}

TEST_F(StoreListTest, TheProgressWindowCountsTheHitsAndClosesBeforeTheList) {
  // Twelve hits go past the step of 10 given at the start; the log still expects every value from
  // 1 to 12.
  for (int i = 0; i < 12; ++i) File(static_cast<uint16_t>(40000 + i), "R" + std::to_string(i), "");
  InfoStoreRecord other;
  other.customerKey = "kunde";
  other.designation = "ANGEBOT";  // not counted under the filter 'R'
  ASSERT_TRUE(SaveInfoStoreEntry(other));
  RecordProgress();
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TBrowser", [](plat::Form& f) {
    // Logged when the list appears, so its place after "end" proves that the progress window was
    // closed first.
    ProgressLog().push_back("list");
    Keys(f, {plat::VK_ESCAPE});
  });
  BrowseInfoStore(nullptr, 'R');
  std::vector<std::string> expected{"start Fortschrittsanzeige 10", "Suchen ..."};
  for (int i = 1; i <= 12; ++i) expected.push_back(std::to_string(i));
  expected.insert(expected.end(), {"Sortieren", "end", "list"});
  EXPECT_EQ(ProgressLog(), expected);
}

TEST_F(StoreListTest, WithoutHitsTheProgressWindowClosesBeforeTheNotice) {
  RecordProgress();
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  // Set after RecordProgress, which would otherwise replace it. It looks whether a message was
  // already shown when the window closes, so a wrong order changes the log text.
  masterSeams().endProgressInfo = [&script] {
    ProgressLog().push_back(script.messages().empty() ? "end" : "end after the notice");
  };
  BrowseInfoStore(nullptr, ' ');
  EXPECT_EQ(ProgressLog(),
            (std::vector<std::string>{"start Fortschrittsanzeige 10", "Suchen ...", "Sortieren", "end"}));
  EXPECT_EQ(script.messages().size(), 1u);
}

}  // namespace
}  // namespace masterdata
