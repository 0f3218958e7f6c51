/*
 * Exercises the export of the open document to a text file and a rich-text file, from the
 * conversion of one line up to the operations that save, export and then open or mail the result.
 * The fixture puts the temporary directory inside the test's own folder and records shell starts
 * in started_ instead of running them. A test fills lines, sets the document name, from which the
 * file names are made, runs the export and reads the files back from disk.
 */
#include "documents/docexport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "documents/doccmdservices.h"
#include "documents/doccommands.h"
#include "documents/tests/editor_fixture.h"
#include "foundation/pathslots.h"
#include "output/graphicseq.h"
#include "platform/io/filetap.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/shell.h"

namespace documents::testing {
namespace {

class DocExportTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ResetCommandServices();
    RegisterDocumentCommandOperations();
    // The path ends in a slash because the tests append file names to Temp() without adding one.
    foundation::config().pathTable[foundation::kTemporaryDirectory] = dir_.path() + "temp/";
    EXPECT_TRUE(plat::CreateDirectories(foundation::config().pathTable[foundation::kTemporaryDirectory]));
    // Reports success without starting anything, so an opened file shows up as one argument vector
    // in started_.
    oldShell_ = plat::SetShellHook([this](const std::vector<std::string>& argv) {
      started_.push_back(argv);
      return true;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to be taken out before the object is destroyed.
    plat::SetShellHook(oldShell_);
    ResetCommandServices();
    EditorTest::TearDown();
  }
  static std::string Temp() { return foundation::config().pathTable[foundation::kTemporaryDirectory]; }
  // The text of a rich-text file as its paragraphs, control words dropped.
  static std::vector<std::string> RtfParagraphs(const std::string& rtf) {
    // Starts with one empty paragraph: text before the first paragraph mark lands at index 0, and
    // a mark opens the next entry.
    std::vector<std::string> paragraphs(1);
    // Plain characters count at depth 1, directly inside the outer group. Text in nested groups,
    // such as the names in a font table, is dropped.
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
      const char c = rtf[i];
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        --depth;
      } else if (c == '\\') {
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
          paragraphs.back() += next;
          ++i;
        } else if (next == '\'') {
          // A hex escape is a backslash, an apostrophe and two hex digits, so the digits FC give
          // the byte 0xFC. Moving i by 3 puts it on the second digit, and the loop steps past
          // that.
          paragraphs.back() += static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16));
          i += 3;
        } else {
          std::size_t j = i + 1;
          while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
          // The test of j makes sure that the word is exactly three letters long. Without it the
          // control word pard, which resets paragraph formatting, would open a paragraph too.
          if (rtf.compare(i + 1, 3, "par") == 0 && j == i + 4) paragraphs.emplace_back();
          while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-')) ++j;
          // One blank after a control word ends the word and is no text; a second blank would be
          // kept.
          if (j < rtf.size() && rtf[j] == ' ') ++j;
          // j is already on the first character after the control word, and the loop's own step
          // would skip it without the minus one.
          i = j - 1;
        }
      } else if (depth == 1 && c != '\r' && c != '\n') {
        paragraphs.back() += c;
      }
    }
    return paragraphs;
  }

  plat::ShellHook oldShell_;
  std::vector<std::vector<std::string>> started_;
};

TEST_F(DocExportTest, ALineIsFlattenedCutAndConverted) {
  const ShortStr rule = output::MakeSingleRuleLine(6);
  // The sequence is 11 bytes long: 255, 7, the eight characters of the name, and 254. It must
  // become 11 blanks, so that the text behind it keeps its column.
  ShortStr picture;
  picture += static_cast<char>(255);
  picture += static_cast<char>(7);
  picture += "bild.jpg";
  picture += static_cast<char>(254);
  // The fourth case opens a sequence with 255 and never closes it with 254: the five bytes from
  // there to the end of the line become blanks. The last case cuts 80 characters to the 77 that
  // are exported.
  struct Case {
    ShortStr line;
    std::string expected;
  } cases[] = {
      {"ab" + rule + "cd" + picture + "ef", "ab------cd" + std::string(picture.size(), ' ') + "ef"},
      {"x" + ShortStr(1, static_cast<char>(231)) + "y", "x y"},
      {"T\x81r " + ShortStr(1, static_cast<char>(201)), "T\xFCr \xC9"},
      {"a" + ShortStr(1, static_cast<char>(255)) + ShortStr(1, static_cast<char>(252)) + "bcd", "a     "},
      {ShortStr(80, 'z'), std::string(77, 'z')},
  };
  for (const auto& c : cases) EXPECT_EQ(ExportLineText(c.line), c.expected);
}

TEST_F(DocExportTest, TheExportWritesTextAndRichText) {
  // The blank at the end must not get into the file names checked below.
  documentFile().DisplayName = "ANG4711 ";
  SetLine(1, kTextLine, "Angebot f\x81r {Bad}");
  SetLine(3, kTextLine, ShortStr(77, 'a') + "bcd");
  const auto files = ExportDocumentText(Temp());
  ASSERT_TRUE(files);
  EXPECT_EQ(files->text, Temp() + "ANG4711.txt");
  EXPECT_EQ(files->rtf, Temp() + "ANG4711.RTF");
  const std::string text = plat::testkit::ReadFileBytes(files->text);
  EXPECT_EQ(text, PadLine("Angebot f\xFCr {Bad}").substr(0, 77) + "\r\n" + std::string(77, ' ') + "\r\n" +
                      std::string(77, 'a') + "\r\n");
  const std::string rtf = plat::testkit::ReadFileBytes(files->rtf);
  EXPECT_NE(rtf.find("courier new"), std::string::npos);
  // Braces are syntax in rich text, so {Bad} survives this reading only if the export escaped both
  // of them.
  const auto paragraphs = RtfParagraphs(rtf);
  ASSERT_GE(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[0], PadLine("Angebot f\xFCr {Bad}").substr(0, 77));
  EXPECT_EQ(paragraphs[2], std::string(77, 'a'));
}

// Every write of the text file finds the disk full.
int FullDisk(const plat::FileEvent& event, void*) {
  return event.kind == plat::FileEvent::Kind::Write && event.path.find("VOLL.txt") != std::string::npos
             ? ENOSPC
             : 0;
}

TEST_F(DocExportTest, AFullDiskStopsTheExport) {
  documentFile().DisplayName = "VOLL";
  SetLine(1, kTextLine, "Text");
  plat::SetFileTap(FullDisk, nullptr);
  // Reduced to a bool so that the tap is gone again before a check runs or another file is
  // touched.
  const bool exported = ExportDocumentText(Temp()).has_value();
  plat::SetFileTap(nullptr, nullptr);
  EXPECT_FALSE(exported);
  EXPECT_TRUE(ShowedError(kErrDiskFull));
  EXPECT_FALSE(std::filesystem::exists(Temp() + "VOLL.txt"));
  // The writes of this file were not made to fail, yet it must not stay behind alone.
  EXPECT_FALSE(std::filesystem::exists(Temp() + "VOLL.RTF"));
}

// In a temporary folder an office shares (everyone writes, no sticky bit),
// another user planted a link to one of the user's files under the text's
// name and a file of theirs, open to all, under the rich text's: both are
// replaced by files of the user's alone, nothing is written through the
// link or into the planted file.
TEST_F(DocExportTest, TheExportNeverWritesThroughALinkOrIntoAnothersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs a process that may become one";
  constexpr uid_t kNobody = 65534;
  // The second user has to be able to pass through the outer folder, or it could not reach Temp()
  // to plant anything.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Temp().c_str(), 0777), 0);
  const std::string victim = dir_ / "profil";
  plat::testkit::WriteFileBytes(victim, "des Benutzers eigene Datei");
  const pid_t planter = plat::testkit::ForkChild([&] {
    // The group is changed first, because after setuid the process has lost the right to change
    // it. The exit codes tell the steps apart: 77 for the change of user, 1 for the link, 2 for
    // the mode.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 77;
    if (::symlink(victim.c_str(), (Temp() + "demo.txt").c_str()) != 0) return 1;
    plat::testkit::WriteFileBytes(Temp() + "demo.RTF", "");
    return ::chmod((Temp() + "demo.RTF").c_str(), 0666) == 0 ? 0 : 2;
  });
  ASSERT_EQ(plat::testkit::WaitChild(planter), 0);
  documentFile().DisplayName = "demo";
  SetLine(1, kTextLine, "Angebot an Kunde");
  const auto files = ExportDocumentText(Temp());
  ASSERT_TRUE(files);
  EXPECT_EQ(plat::testkit::ReadFileBytes(victim), "des Benutzers eigene Datei");
  for (const std::string& path : {files->text, files->rtf}) {
    struct stat st {};
    // lstat looks at the directory entry itself; stat would follow a link that was left in place
    // and report a regular file.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
    EXPECT_EQ(st.st_uid, ::geteuid()) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    EXPECT_NE(plat::testkit::ReadFileBytes(path).find("Angebot an Kunde"), std::string::npos) << path;
  }
}

// Without a temporary directory in konf.dat, special function 1 exports
// into a folder of the user's own, not into a shared one.
TEST_F(DocExportTest, WithoutATemporaryDirectoryTheExportGoesToAFolderOfTheUsersOwn) {
  foundation::config().pathTable[foundation::kTemporaryDirectory] = "";
  SetLine(1, kTextLine, "Text");
  nextName_ = "ang3";
  RunSpecialFunctionOperation(1);
  ASSERT_EQ(started_.size(), 1u);
  const std::string text = started_[0].at(1);
  // With the start position 0, rfind matches at the very beginning or not at all, which makes this
  // a prefix test.
  EXPECT_EQ(text.rfind(plat::PrivateTemporaryDirectory(), 0), 0u) << text;
  EXPECT_TRUE(plat::IsPrivateFolder(plat::PrivateTemporaryDirectory()));
}

TEST_F(DocExportTest, SpecialFunctionOneSavesExportsAndOpensTheText) {
  SetLine(1, kTextLine, "Text");
  services().chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) { return FileChoice{}; };
  RunSpecialFunctionOperation(1);  // the save is cancelled: nothing more
  EXPECT_TRUE(started_.empty());
  nextName_ = "ang1";
  services().chooseFile = [this](const ShortStr&, const ShortStr&, const ShortStr&) {
    return FileChoice{0, nextName_};
  };
  RunSpecialFunctionOperation(1);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], (std::vector<std::string>{"xdg-open", Temp() + "ang1.txt"}));
  EXPECT_TRUE(std::filesystem::exists(PathOf("ang1.qov")));
}

TEST_F(DocExportTest, MailPassesTheThreeFilesAndRemovesTheExports) {
  SetLine(1, kTextLine, "Text");
  // Captured by reference in the service below, so setting it to true later changes the answer
  // without registering the service again.
  bool installed = false;
  std::vector<std::pair<std::string, std::string>> sent;
  std::vector<std::string> attachments;
  auto& svc = commandServices();
  svc.isMailSystemInstalled = [&] { return installed; };
  svc.sendDocumentsByMail = [&](const ShortStr& paths, const ShortStr& names) {
    sent.emplace_back(paths, names);
    std::size_t a = 0;
    // Splits the list at semicolons. The last path has no separator, so b is set to the end and a
    // then lies one past it, where find returns npos and the loop stops.
    for (std::size_t b; (b = paths.find(';', a)) != ShortStr::npos || a < paths.size(); a = b + 1) {
      if (b == ShortStr::npos) b = paths.size();
      attachments.push_back(paths.substr(a, b - a));
      // Checked inside the callback, because the two exports are removed again before the command
      // returns.
      EXPECT_TRUE(std::filesystem::exists(attachments.back())) << attachments.back();
    }
    return true;
  };
  RunCommandOperation(17);  // no mail system: no save, nothing sent
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(std::filesystem::exists(PathOf("ang2.qov")));
  installed = true;
  services().chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) { return FileChoice{}; };
  RunCommandOperation(17);  // a failed save sends nothing
  EXPECT_TRUE(sent.empty());
  nextName_ = "ang2";
  services().chooseFile = [this](const ShortStr&, const ShortStr&, const ShortStr&) {
    return FileChoice{0, nextName_};
  };
  RunCommandOperation(17);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(attachments.size(), 3u);
  EXPECT_EQ(attachments[0], PathOf("ang2.qov"));
  EXPECT_EQ(std::filesystem::path(attachments[1]).filename(), "ang2.txt");
  // The mailed file has a lower-case extension, unlike the RTF that ExportDocumentText gives
  // above.
  EXPECT_EQ(std::filesystem::path(attachments[2]).filename(), "ang2.rtf");
  EXPECT_EQ(sent[0].first, attachments[0] + ";" + attachments[1] + ";" + attachments[2]);
  EXPECT_EQ(sent[0].second, "ang2.qov;ang2.txt;ang2.rtf");
  EXPECT_FALSE(std::filesystem::exists(attachments[1]));
  // The exports lie in a folder made for this mail, which has to disappear along with them.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(attachments[1]).parent_path()));
}

}  // namespace
}  // namespace documents::testing
