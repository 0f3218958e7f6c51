// Mail through the desktop's composer: a stub xdg-email first on PATH logs
// the files it is given.
#include "output/mailsend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/mail.h"
#include "platform/io/paths.h"
#include "platform/io/profile.h"
#include "platform/io/system.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/harness.h"
#include "platform/io/testsupport/tempdir.h"

namespace output {
namespace {

using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

// PATH holds nothing but the stub's directory, so a composer installed on the machine can't be
// started and removing the stub means there is none.
class MailTest : public ::testing::Test {
 protected:
  MailTest() { StubComposer(0); }
  // The profile is shared beyond one test, so a MAPI value set here would otherwise reach the next
  // one.
  ~MailTest() override { plat::InstallationProfile().clear(); }

  // xdg-email that logs one argument a line and ends with the exit code.
  void StubComposer(int exitCode) {
    // Opening the stream truncates the old script, so a second call replaces the exit code. The
    // log is only appended to and collects the arguments of all sends in a test.
    std::ofstream stub(bin / "xdg-email");
    stub << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" << log << "'; done\nexit " << exitCode << "\n";
    stub.close();
    ::chmod((bin / "xdg-email").c_str(), 0755);
  }
  std::vector<std::string> Arguments() const {
    std::vector<std::string> args;
    // No log means the composer was never started, which reads as an empty list.
    if (!plat::FileExists(log)) return args;
    std::istringstream in(ReadFileBytes(log));
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& m : boxes.messages()) texts.push_back(m.text);
    return texts;
  }

  // Declaration order matters: the directories come before the log path and the environment values
  // built from them, and are removed after the environment is restored.
  plat::testkit::TempDir bin, cache, work;
  std::string log = bin / "args.log";
  plat::testkit::ScopedEnvironment path{"PATH", bin.path().c_str()};
  plat::testkit::ScopedEnvironment cacheHome{"XDG_CACHE_HOME", cache.path().c_str()};
  plat::ModalScript boxes{plat::ModalScript::OtherMessages::Answer};
};

TEST_F(MailTest, TheComposerGetsCopiesUnderTheirNamesThatOutliveTheExports) {
  WriteFileBytes(work / "qov1.tmp", "Text");
  WriteFileBytes(work / "qov2.tmp", "{\\rtf1}");
  const std::string before = plat::CurrentDirectory();
  // Division binds tighter than plus, so this joins two full paths with a semicolon. Paths and
  // names are parallel lists: the second path is mailed under the second name.
  SendDocumentsByMail(nullptr, work / "qov1.tmp;" + work / "qov2.tmp", "Angebot 4711.txt;Angebot 4711.RTF");
  EXPECT_EQ(plat::CurrentDirectory(), before);
  EXPECT_TRUE(Shown().empty());
  const auto args = Arguments();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "--attach");
  EXPECT_EQ(args[2], "--attach");
  EXPECT_EQ(std::filesystem::path(args[1]).filename(), "Angebot 4711.txt");
  EXPECT_EQ(std::filesystem::path(args[3]).filename(), "Angebot 4711.RTF");
  // rfind from position 0 finds the text only at the very start, so this is a prefix test.
  EXPECT_EQ(args[1].rfind(plat::MailCopyDirectory(), 0), 0u);
  // The exports go before the copies are read, because the composer may still need the attachments
  // after the caller has deleted its own files.
  std::filesystem::remove(work / "qov1.tmp");
  std::filesystem::remove(work / "qov2.tmp");
  EXPECT_EQ(ReadFileBytes(args[1]), "Text");
  EXPECT_EQ(ReadFileBytes(args[3]), "{\\rtf1}");
  struct stat st {};
  // Two levels above a copy lies the directory of the whole mail, which only its owner may enter.
  ASSERT_EQ(::stat(std::filesystem::path(args[1]).parent_path().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(MailTest, CopiesOlderThanAWeekGoAtTheNextMail) {
  WriteFileBytes(work / "a.txt", "a");
  SendDocumentsByMail(nullptr, work / "a.txt", "a.txt");
  const auto first = std::filesystem::path(Arguments().at(1)).parent_path().parent_path();
  SendDocumentsByMail(nullptr, work / "a.txt", "a.txt");
  EXPECT_TRUE(std::filesystem::exists(first));
  // Eight days are 691200 seconds, past the week of 604800. The second send, with the directory
  // still fresh, had to leave it alone.
  const utimbuf old{0, ::time(nullptr) - 8 * 24 * 3600};
  ASSERT_EQ(::utime(first.c_str(), &old), 0);
  SendDocumentsByMail(nullptr, work / "a.txt", "a.txt");
  EXPECT_FALSE(std::filesystem::exists(first));
  // Three sends with "--attach" and one path each; the log isn't cleared between them.
  EXPECT_EQ(Arguments().size(), 6u);
}

TEST_F(MailTest, ListsThatDoNotMatchOrBadNamesSendNothing) {
  WriteFileBytes(work / "a.txt", "a");
  // In turn: two paths for one name, a name that would leave the copy directory, and a file that
  // doesn't exist. Each must give exactly one message and never start the composer.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {work / "a.txt;" + work / "a.txt", "eins.txt"},
      {work / "a.txt", "../eins.txt"},
      {work / "fehlt.txt", "fehlt.txt"},
  };
  for (const auto& [paths, names] : cases) {
    boxes.clearMessages();
    SendDocumentsByMail(nullptr, paths, names);
    EXPECT_EQ(Shown().size(), 1u) << names;
    EXPECT_NE(Shown().at(0).find("keine Mail versandt!"), std::string::npos) << names;
  }
  EXPECT_TRUE(Arguments().empty());
  // The first argument is the separator. The result is 2 when the lists don't match, while a
  // composer that fails gives 1.
  EXPECT_EQ(CallMapiSendDocuments(";", work / "a.txt;x", "a.txt"), 2);
}

TEST_F(MailTest, AComposerThatFailsOrIsMissingIsReported) {
  WriteFileBytes(work / "a.txt", "a");
  StubComposer(4);
  SendDocumentsByMail(nullptr, work / "a.txt", "a.txt");
  const std::vector<std::string> cannotStart = {
      "Konnte Mail-Programm nicht starten!\r\n\r\nStellen Sie sicher, da\xC3\x9F ein Mailclient auf ihrem "
      "System "
      "korrekt eingerichtet ist!"};
  EXPECT_EQ(Shown(), cannotStart);
  EXPECT_EQ(CallMapiSendDocuments(";", work / "a.txt", "a.txt"), 1);
  boxes.clearMessages();
  std::filesystem::remove(bin / "xdg-email");
  SendDocumentsByMail(nullptr, work / "a.txt", "a.txt");
  EXPECT_EQ(Shown(), cannotStart);
}

TEST_F(MailTest, MailIsInstalledUnlessTheProfileSaysNoOrThereIsNoComposer) {
  EXPECT_TRUE(IsMailSystemInstalled());  // no key: on
  plat::InstallationProfile().set("Mail", "MAPI", "1");
  EXPECT_TRUE(IsMailSystemInstalled());
  EXPECT_TRUE(Shown().empty());
  plat::InstallationProfile().set("Mail", "MAPI", "0");
  EXPECT_FALSE(IsMailSystemInstalled());
  plat::InstallationProfile().set("Mail", "MAPI", "1");
  std::filesystem::remove(bin / "xdg-email");
  EXPECT_FALSE(IsMailSystemInstalled());
  // Both refusals, by the profile and by the absent composer, show the same text, so two entries
  // mean one message per refusal.
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"Kein Mail-System installiert!", "Kein Mail-System installiert!"}));
}

}  // namespace
}  // namespace output
