/*
 * Checks what can be done with one entry of the document store: telling its kind, finding,
 * showing, choosing and opening its file, and editing the entry in a dialog. The functions under
 * test take no entry as an argument; they work on storeState().record, which Entry() fills
 * beforehand. Directories come from the configuration's path table, which the tests point at
 * folders made through Path(), and dialogs, file choosers and program starts are answered by
 * scripts or a hook.
 */
#include "masterdocs/storeentry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/pickforms.h"
#include "masterdata/storefile.h"
#include "masterdata/tests/masterfixture.h"
#include "platform/controls.h"
#include "platform/shell.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

constexpr auto kAnswer = plat::ModalScript::OtherMessages::Answer;
// vostpar.dat: one record, the four criterion captions first.
constexpr std::size_t kParameterBytes = 1064;

TEST(StoreDocumentKinds, TheDesignationInUpperCaseDecidesTheKind) {
  struct Case {
    const char* designation;
    int kind;
  };
  // Close neighbours that must not be mixed up: BRIEF alone is 3 but 4 with (KW), SERIENBRIEF is 3
  // like BRIEF while SERIEN (KW2) is 6, and an unknown word such as NOTIZ gives 0. "angebot" shows
  // that lower case counts as well.
  for (const Case& c : {Case{"angebot", 1}, Case{"RECHNUNG", 1}, Case{"Massen", 2}, Case{"BRIEF (KW)", 4},
                        Case{"SERIEN (KW2)", 6}, Case{"BRIEF", 3}, Case{"SERIENBRIEF", 3}, Case{"INFO", 0},
                        Case{"INFOBLATT", 0}, Case{"REPARATURA.", 7}, Case{"NOTIZ", 0}}) {
    EXPECT_EQ(DocumentKindOfDesignation(c.designation).kind, c.kind) << c.designation;
  }
}

class StoreEntryTest : public testing::MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    std::filesystem::create_directories(Path("angebote"));
    // The entry ends in a slash because file names are appended to it directly.
    foundation::config().pathTable[foundation::kDocumentDirectory] = Path("angebote") + "/";
  }
  // Sets the two fields that decide which file is meant; the other fields of the record keep their
  // values.
  static void Entry(const std::string& designation, const std::string& file) {
    storeState().record.designation = designation;
    storeState().record.fileName = file;
  }
  // A document file: the header record, then the lines.
  void Document(const std::string& path, const std::vector<std::string>& lines) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Header and lines are records of 82 bytes. In a line record byte 1 is the length and the text
    // starts at byte 2, so a line can have at most 80 characters; a longer one would be copied
    // past the record.
    std::string bytes(82, '\0');
    bytes[0] = static_cast<char>(200);
    for (const auto& line : lines) {
      std::string record(82, '\0');
      record[1] = static_cast<char>(line.size());
      std::copy(line.begin(), line.end(), record.begin() + 2);
      bytes += record;
    }
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

TEST_F(StoreEntryTest, ShowingNeedsAFileNameAndAKindWithText) {
  struct Case {
    const char* designation;
    const char* file;
    const char* message;
  };
  // One case for each check on the way to the file: no name, a kind that cannot be shown as text,
  // and a file that does not exist. The last message shows that the extension is added to the
  // stored name.
  for (const Case& c : {Case{"ANGEBOT", "", "Kein Dateiname gesetzt!"},
                        Case{"BRIEF (KW2)", "BRIEF1", "Bei diesem Dateityp nicht möglich!"},
                        Case{"ANGEBOT", "FEHLT", "Datei FEHLT.qov nicht gefunden!"}}) {
    Entry(c.designation, c.file);
    plat::ModalScript script(kAnswer);
    ViewStoreEntryDocument();
    ASSERT_EQ(script.messages().size(), 1u) << c.designation;
    EXPECT_EQ(script.messages()[0].text, c.message);
  }
}

TEST_F(StoreEntryTest, ADocumentFoundInTwoSubdirectoriesOffersBoth) {
  Document(Path("angebote") + "/2025/TEST.qov", {"Alt"});
  // Name and extension differ in case from the entry, and both files lie one level below the
  // directory. The search has to look into subdirectories and ignore case.
  Document(Path("angebote") + "/2026/test.QOV", {"Neu"});
  Entry("ANGEBOT", "TEST");
  plat::ModalScript script(kAnswer);
  script.onForm("TFVostDateiname", [this](plat::Form& f) {
    EXPECT_EQ(f.text(), "VOST Dateiauswahl Angebote");
    // A cast to a reference throws if another form type opens under this name.
    auto& pick = dynamic_cast<TFVostDateiname&>(f);
    EXPECT_EQ(pick.List().items(), (std::vector<std::string>{Path("angebote") + "/2025/TEST.qov",
                                                             Path("angebote") + "/2026/test.QOV"}));
    plat::ui::key(plat::VK_ESCAPE);
  });
  ViewStoreEntryDocument();
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(StoreEntryTest, ADocumentAsTextShowsItsLinesWithRulesAndWithoutControlCharacters) {
  // Byte 0xFF opens an embedded object and 0xFE closes it. With 0xFC next it becomes a dashed
  // rule, with 0xFD a double one, as wide as the object was: 8 bytes give 8 dashes, 5 bytes give
  // "=====".
  Document(Path("doc.qov"),
           {"Pos 1\x01 Text\xE1", "\xFF\xFC\x01    \xFE Ende", "\xFF\xFD\x01 \xFE", "\xB3\xE5"});
  std::vector<ShortStr> lines;
  ASSERT_TRUE(DocumentFileText(Path("doc.qov"), lines));
  // The underline matches the heading, 11 characters of "Dateiname: " and 7 of "doc.qov". Byte 1
  // and the frame character 0xB3 come out as blanks.
  EXPECT_EQ(lines, (std::vector<ShortStr>{"Dateiname: doc.qov", std::string(18, '='), "Pos 1  Text\xE1",
                                          "-------- Ende", "=====", " \xE5"}));
}

TEST_F(StoreEntryTest, TheChosenFileNameMustFitEightCharacters) {
  Entry("ANGEBOT", "ALT");
  plat::ModalScript script(kAnswer);
  // The two choosers are answered in the order they are queued, one for each call below.
  // "Angebot2026" has 11 characters, so the first choice is refused and the entry keeps its old
  // name.
  script.onFileDialog([this](const plat::FileDialogRequest& r) -> plat::FileDialogResult {
    EXPECT_EQ(r.filter, "Angebote (*.QOV)|*.QOV");
    return Path("angebote") + "/Angebot2026.qov";
  });
  script.onFileDialog([this](const plat::FileDialogRequest&) -> plat::FileDialogResult {
    return Path("angebote") + "/ang17.qov";
  });
  ChooseStoreDocumentFile();
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text, "Der Dateiname \"Angebot2026\" ist länger als 8 Zeichen!");
  EXPECT_EQ(storeState().record.fileName.str(), "ALT");
  ChooseStoreDocumentFile();
  // Directory and extension are dropped and the rest is stored in upper case.
  EXPECT_EQ(storeState().record.fileName.str(), "ANG17");
}

TEST_F(StoreEntryTest, EditingStartsTheSiblingProgramWithTheDocumentOrTellsWhyNot) {
  Document(Path("angebote") + "/A17.qov", {"Angebot"});
  std::ofstream(Path("qov")) << "#!/bin/sh\n";
  // The program file must be executable to count as startable.
  std::filesystem::permissions(Path("qov"), std::filesystem::perms::owner_all);
  std::vector<std::vector<std::string>> started;
  // Records the command line instead of starting anything. The hook refers to the local vector, so
  // it is removed before the test ends.
  plat::SetShellHook([&started](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  Entry("ANGEBOT", "A17");
  OpenStoreEntryDocument();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{Path("qov"), Path("angebote") + "/A17.qov"}));

  // No measurement program is installed; a repair number that is no number.
  std::filesystem::create_directories(Path("massen"));
  foundation::config().pathTable[foundation::kMeasurementDirectory] = Path("massen") + "/";
  // The document exists but no solvek program does, so the start fails with code 2 before the hook
  // is reached.
  Document(Path("massen") + "/M1.solvek", {"Aufmass"});
  Entry("MASSEN", "M1");
  plat::ModalScript script(kAnswer);
  OpenStoreEntryDocument();
  Entry("REPARATURA.", "");
  // "12a" is refused as a number, so no program start is attempted for it.
  storeState().record.number = "12a";
  OpenStoreEntryDocument();
  plat::SetShellHook(nullptr);
  ASSERT_EQ(script.messages().size(), 2u);
  EXPECT_EQ(script.messages()[0].text,
            "Konnte Programm nicht starten!\r\nsolvek.exe " + Path("massen") + "/M1.solvekFehler: 2");
  EXPECT_EQ(script.messages()[1].text,
            "Fehlerhafte Reparaturnummer,\r\n Reparaturauftrag Bearbeiten nicht möglich !");
  // Still the one start from the first part.
  EXPECT_EQ(started.size(), 1u);
}

// A sibling that is there but is no program: the loader's code 11.
TEST_F(StoreEntryTest, ASiblingThatIsNoProgramTellsTheLoadersCode) {
  Document(Path("angebote") + "/A18.qov", {"Angebot"});
  // The file is executable but has no interpreter line. No hook is set here, so the start is
  // really tried and fails with 11, not with the 2 of a missing file.
  std::ofstream(Path("qov")) << "kein Programm\n";
  std::filesystem::permissions(Path("qov"), std::filesystem::perms::owner_all);
  Entry("ANGEBOT", "A18");
  plat::ModalScript script(kAnswer);
  OpenStoreEntryDocument();
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0].text,
            "Konnte Programm nicht starten!\r\nqov.exe " + Path("angebote") + "/A18.qovFehler: 11");
}

TEST_F(StoreEntryTest, AClerkCodeShowsItsTextAndCriteriaAreStoredAsTwoCharacters) {
  // suchbeg.vos: 250 records of a code (string of 2) and a text (string of 40).
  std::string terms(250 * 44, '\0');
  // Writes both strings of a record with their length bytes: 1 + 2 + 1 + 40 gives the 44 bytes.
  // Longer texts would run into the next record.
  auto put = [&terms](int record, const std::string& code, const std::string& text) {
    char* at = terms.data() + record * 44;
    at[0] = static_cast<char>(code.size());
    std::copy(code.begin(), code.end(), at + 1);
    at[3] = static_cast<char>(text.size());
    std::copy(text.begin(), text.end(), at + 4);
  };
  // The terms lie in blocks of fifty: the clerk codes are looked up from record 200 on, those of
  // the first criterion from record 0 on.
  put(4 * 50, "AB", "Abel");
  put(0, "K", "Kunde");
  std::ofstream(Path("suchbeg.vos"), std::ios::binary) << terms;
  Entry("RECHNUNG", "R1");
  plat::ModalScript script(kAnswer);
  script.onForm("Tfchange", [](plat::Form& f) {
    auto& dialog = dynamic_cast<Tfchange&>(f);
    plat::ui::typeInto(f, 111, "ab");
    plat::ui::typeInto(f, 112, "k");
    // Moving the focus away leaves the code field, and the texts are checked only after that.
    plat::ui::focusTag(f, 106);
    EXPECT_EQ(dialog.Texts[0], "Abel");
    EXPECT_EQ(dialog.Texts[1], "Kunde");
    plat::ui::clickTag(f, 10);
  });
  EXPECT_TRUE(ShowStoreEntryDialog(nullptr));
  EXPECT_EQ(storeState().record.clerk.str(), "AB");
  // A criterion is two plain characters without length or terminator, so the string is built with
  // an explicit length; the single "K" is filled up with a blank.
  EXPECT_EQ(std::string(storeState().record.criteria[0], 2), "K ");
}

TEST_F(StoreEntryTest, TheDialogKeepsItsChangesOnlyWithOk) {
  Entry("RECHNUNG", "R1");
  storeState().record.subject = "Alt";
  plat::ModalScript script(kAnswer);
  script.onForm("Tfchange", [](plat::Form& f) {
    plat::ui::typeInto(f, 106, "Neu");
    // The form is still open after the declined question, so the click on tag 10 can confirm the
    // same dialog with the typed text intact.
    f.close(plat::ModalResult::Cancel);  // asks, answered No: the dialog stays
    plat::ui::clickTag(f, 10);
  });
  script.onMessage({.textContains = "Wollen Sie wirklich die Änderungen verwerfen?"}, plat::ModalResult::No);
  EXPECT_TRUE(ShowStoreEntryDialog(nullptr));
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(storeState().record.subject.str(), "Neu");
}

// The criteria named in vostpar.dat name the criterion's button and the
// label of its row, where the user picks and types it.
TEST_F(StoreEntryTest, TheCriterionCaptionsNameTheirButtonsAndRows) {
  std::string parameters(kParameterBytes, '\0');
  const std::string caption = "Heizungsart";
  // Each caption takes 16 bytes, a length byte and 15 characters, so the second begins at offset
  // 16 and its text at 17.
  parameters[16] = static_cast<char>(caption.size());  // criterion 2: a string of 15 at 16
  std::copy(caption.begin(), caption.end(), parameters.begin() + 17);
  std::ofstream(Path("vostpar.dat"), std::ios::binary) << parameters;
  Entry("RECHNUNG", "R1");
  plat::ModalScript script(kAnswer);
  std::string button, label;
  // Button and label are copied into outer strings because the form is closed by the time they are
  // compared.
  script.onForm("Tfchange", [&](plat::Form& f) {
    button = dynamic_cast<plat::Control*>(f.findTag(124))->text();
    label = dynamic_cast<plat::Control*>(f.findTag(132))->text();
    plat::ui::clickTag(f, 10);
  });
  EXPECT_TRUE(ShowStoreEntryDialog(nullptr));
  EXPECT_EQ(button, caption);
  EXPECT_EQ(label, caption);
}

}  // namespace
}  // namespace masterdata
