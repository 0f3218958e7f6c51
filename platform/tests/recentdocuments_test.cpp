// The desktop's list of recent documents: a new list, an entry used again,
// other applications' entries kept, damaged and unreadable lists, the bound,
// and two programs adding at the same time.
#include "platform/recentdocuments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QXmlStreamReader>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

using testkit::ReadFileBytes;
using testkit::WriteFileBytes;

// The reader compares resolved namespace URIs, not prefixes, so a list that binds another prefix
// to the same URI reads the same.
const QString kBookmarkNs = "http://www.freedesktop.org/standards/desktop-bookmarks";
const QString kMimeNs = "http://www.freedesktop.org/standards/shared-mime-info";

struct Application {
  std::string exec;
  int count = 0;
  std::string modified;
};

// One entry as a desktop reads it.
struct Entry {
  // Times stay as text, just as the list spells them. An attribute that is absent reads as an
  // empty string, as with an entry that has an added time but no modified one.
  std::string href, added, modified, visited, mimeType, title;
  // Keyed by application name: a second element of the same name in one bookmark would overwrite
  // the first, so the map's size counts distinct names.
  std::map<std::string, Application> applications;
};

// Reads the list as a desktop would, namespaces resolved; nothing when it is
// not well-formed XBEL.
std::optional<std::vector<Entry>> ReadEntries(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  QXmlStreamReader reader(QByteArray::fromStdString(bytes));
  std::vector<Entry> entries;
  // Until this is set, the next start element has to be the root, an xbel of version 1.0.
  // Well-formed XML of another kind, such as an HTML page, is turned away there.
  bool root = false;
  while (!reader.atEnd()) {
    // A parse error also lands here as a token that is no start element. It makes atEnd() true, so
    // the loop ends and hasError() decides below.
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const auto attr = [&](const char* name) {
      return reader.attributes().value(name).toString().toStdString();
    };
    if (!root) {
      if (reader.name() != QLatin1String("xbel") || attr("version") != "1.0") return std::nullopt;
      root = true;
    } else if (reader.namespaceUri().isEmpty() && reader.name() == QLatin1String("bookmark")) {
      // The elements that follow fill the newest entry through back(). This relies on document
      // order: a bookmark's title, type and applications come after its start tag and before the
      // next bookmark's.
      entries.push_back({attr("href"), attr("added"), attr("modified"), attr("visited"), {}, {}, {}});
    } else if (reader.namespaceUri().isEmpty() && reader.name() == QLatin1String("title")) {
      // Entities are resolved here, so "Preise &amp; Tarife" comes back as "Preise & Tarife". A
      // child element inside the title would raise a parse error.
      entries.back().title = reader.readElementText().toStdString();
    } else if (reader.namespaceUri() == kMimeNs && reader.name() == QLatin1String("mime-type")) {
      entries.back().mimeType = attr("type");
    } else if (reader.namespaceUri() == kBookmarkNs && reader.name() == QLatin1String("application")) {
      entries.back().applications[attr("name")] = {attr("exec"), std::stoi(attr("count")), attr("modified")};
    }
  }
  // Entries collected before an error are thrown away: a list cut off inside a bookmark yields
  // nothing, not its readable first part.
  if (reader.hasError()) return std::nullopt;
  return entries;
}

// Compares href byte for byte, so two spellings of one file with different percent escapes are
// different here. The pointer leads into the given vector and is valid only until that is changed
// or reassigned; null when nothing matches.
const Entry* Find(const std::vector<Entry>& entries, const std::string& href) {
  for (const auto& e : entries)
    if (e.href == href) return &e;
  return nullptr;
}

// A list as another desktop program leaves it.
std::string ForeignList(const std::string& bookmarks) {
  // The bookmarks go in as they are, so callers pass finished XML, or deliberately broken XML. The
  // prefixes declared here are those the fragments use; an undeclared one would make the whole
  // list unreadable to ReadEntries.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xbel version=\"1.0\"\n"
         "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
         "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
         "      xmlns:kde=\"http://www.kde.org\">\n" +
         bookmarks + "</xbel>\n";
}

// One time serves as added, modified, visited and the application's own. Arguments are not
// escaped, so they must already be fit for an XML attribute. The &apos; entities read back as
// plain quotes: 'gedit %u'.
std::string ForeignBookmark(const std::string& href, const std::string& time,
                            const std::string& app = "gedit") {
  return "  <bookmark href=\"" + href + "\" added=\"" + time + "\" modified=\"" + time + "\" visited=\"" +
         time +
         "\">\n"
         "    <info>\n"
         "      <metadata owner=\"http://freedesktop.org\">\n"
         "        <mime:mime-type type=\"text/plain\"/>\n"
         "        <bookmark:applications>\n"
         "          <bookmark:application name=\"" +
         app + "\" exec=\"&apos;" + app + " %u&apos;\" modified=\"" + time +
         "\" count=\"3\"/>\n"
         "        </bookmark:applications>\n"
         "      </metadata>\n"
         "    </info>\n"
         "  </bookmark>\n";
}

// GoogleTest builds a new fixture for each test, so each starts with its own empty directory. The
// environment variable is shared by the whole process and has to be put back afterwards.
class RecentDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer getenv gave. An unset
    // variable is kept apart from an empty one, so that TearDown can restore either.
    previous_ = previous ? std::optional<std::string>(previous) : std::nullopt;
    // A data directory that does not exist yet: the first entry creates it.
    setenv("XDG_DATA_HOME", (dir_ / "share/data").c_str(), 1);
    list_ = dir_ / "share/data/recently-used.xbel";
  }
  void TearDown() override {
    if (previous_)
      setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  void WriteList(const std::string& text) {
    // SetUp leaves the directory missing, so it is made before the file. Calling this again in one
    // test is fine: existing directories are kept and the list is replaced.
    std::filesystem::create_directories(dir_ / "share/data");
    WriteFileBytes(list_, text);
  }
  // A malformed list marks the test failed but still returns an empty vector, so callers assert
  // the size before they index into it.
  std::vector<Entry> Entries() {
    auto entries = ReadEntries(list_);
    EXPECT_TRUE(entries) << "not well-formed XBEL:\n" << ReadFileBytes(list_);
    return entries.value_or(std::vector<Entry>{});
  }

  testkit::TempDir dir_;
  std::string list_;
  std::optional<std::string> previous_;
};

TEST(FileUriTest, EncodesTheBytesThatAUriCannotHold) {
  EXPECT_EQ(FileUri("/srv/angebote/a1.qov"), "file:///srv/angebote/a1.qov");
  // The encoding goes by bytes: the two UTF-8 bytes of ü become %C3%BC. A bare # would begin a
  // fragment and a bare % would pass for an escape, so they become %23 and %25.
  EXPECT_EQ(FileUri("/home/m\xC3\xBCller/Angebot 1#2%.qov"),
            "file:///home/m%C3%BCller/Angebot%201%232%25.qov");
  EXPECT_EQ(FileUri("/a/b&c(1)~x,y=z@h:k"), "file:///a/b&c(1)~x,y=z@h:k");
  EXPECT_EQ(FileUri("/k\x81nde?\"<>"), "file:///k%81nde%3F%22%3C%3E");  // code page 437 ü: a byte as it is
}

TEST_F(RecentDocumentsTest, TheFirstDocumentStartsANewList) {
  // Neither this file nor its folder is created: the entry is made from the path alone.
  const std::string doc = dir_ / "angebote/Angebot 7.qov";
  ASSERT_TRUE(AddToRecentDocuments(doc));
  EXPECT_EQ(RecentDocumentsFile(), list_);
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  const Entry& e = entries[0];
  EXPECT_EQ(e.href, FileUri(doc));
  EXPECT_NE(e.href.find("Angebot%207.qov"), std::string::npos);
  EXPECT_EQ(e.mimeType, std::string(kRecentDocumentsMimeType));
  ASSERT_EQ(e.applications.count("qov"), 1u);
  EXPECT_EQ(e.applications.at("qov").exec, "'qov %f'");
  EXPECT_EQ(e.applications.at("qov").count, 1);
  // Two readings of the clock could differ by a millisecond, so these equalities call for one
  // reading shared by all the times of a new entry.
  EXPECT_EQ(e.added, e.modified);
  EXPECT_EQ(e.visited, e.modified);
  EXPECT_EQ(e.applications.at("qov").modified, e.modified);
  EXPECT_EQ(e.added.size(), std::string("2024-05-01T09:30:00.000Z").size()) << e.added;
  EXPECT_EQ(e.added.back(), 'Z');
  // The lock went with the write.
  EXPECT_FALSE(std::filesystem::exists(list_ + ".lock"));
}

TEST_F(RecentDocumentsTest, ADocumentUsedAgainKeepsOneEntry) {
  // Relative paths count from the current directory; "." and ".." vanish.
  std::filesystem::create_directories(dir_ / "angebote");
  // The folder must exist before it can become the current directory. From there both spellings
  // below lead to angebote/a1.qov, hence one entry with a count of 2.
  testkit::ScopedCurrentDirectory cwd(dir_ / "angebote");
  ASSERT_TRUE(AddToRecentDocuments("a1.qov"));
  ASSERT_TRUE(AddToRecentDocuments("../angebote/./a1.qov"));
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].href, FileUri(dir_ / "angebote/a1.qov"));
  EXPECT_EQ(entries[0].applications.at("qov").count, 2);

  // An entry another program made for the same file (spelled with other
  // escapes) gets our application beside its own; its first use stays.
  const std::string other = dir_ / "angebote/b(2).qov";
  // This replaces the list from the first half. %62, %28 and %29 stand for b, ( and ), so the href
  // names b(2).qov, while FileUri leaves those characters bare. Comparing the URIs as text would
  // give two entries.
  WriteList(ForeignList(
      ForeignBookmark(FileUri(dir_ / "angebote/") + "%62%282%29.qov", "2001-02-03T04:05:06.123456Z")));
  ASSERT_TRUE(AddToRecentDocuments(other));
  entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  const Entry& e = entries[0];
  EXPECT_EQ(e.added, "2001-02-03T04:05:06.123456Z");
  // A comparison of text, which works because the times begin with a four-digit year: the old 2001
  // value sorts below "2020", a time of today above it.
  EXPECT_GT(e.modified, "2020");
  EXPECT_EQ(e.mimeType, "text/plain") << "the type another program gave stays";
  ASSERT_EQ(e.applications.size(), 2u);
  EXPECT_EQ(e.applications.at("gedit").count, 3);
  EXPECT_EQ(e.applications.at("gedit").exec, "'gedit %u'");
  EXPECT_EQ(e.applications.at("qov").count, 1);
}

TEST_F(RecentDocumentsTest, OtherApplicationsEntriesStayAsTheyWere) {
  const std::string extra =
      "  <!-- written by hand -->\n"
      "  <bookmark href=\"https://example.org/x?a=1&amp;b=2\" added=\"2023-01-01T00:00:00Z\">\n"
      "    <title>Preise &amp; Tarife</title>\n"
      "    <desc><![CDATA[<roh>]]></desc>\n"
      "    <info>\n"
      "      <metadata owner=\"http://www.kde.org\"><kde:flag value=\"1\"/></metadata>\n"
      "      <metadata owner=\"http://freedesktop.org\">\n"
      "        <bookmark:groups><bookmark:group>Office</bookmark:group></bookmark:groups>\n"
      "        <bookmark:private/>\n"
      "      </metadata>\n"
      "    </info>\n"
      "  </bookmark>\n";
  WriteList(ForeignList(ForeignBookmark("file:///home/u/brief.txt", "2024-01-01T10:00:00Z") + extra +
                        ForeignBookmark("file:///home/u/bild.png", "2024-01-02T10:00:00Z", "gimp")));
  ASSERT_TRUE(AddToRecentDocuments(dir_ / "neu.qov"));
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 4u);
  const Entry* brief = Find(entries, "file:///home/u/brief.txt");
  ASSERT_TRUE(brief);
  EXPECT_EQ(brief->modified, "2024-01-01T10:00:00Z");
  EXPECT_EQ(brief->mimeType, "text/plain");
  EXPECT_EQ(brief->applications.at("gedit").exec, "'gedit %u'");
  EXPECT_EQ(brief->applications.count("qov"), 0u);
  // The file holds &amp; in this href; the XML reader has already turned it into a plain &.
  const Entry* web = Find(entries, "https://example.org/x?a=1&b=2");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->title, "Preise & Tarife");
  ASSERT_TRUE(Find(entries, "file:///home/u/bild.png"));
  EXPECT_EQ(Find(entries, "file:///home/u/bild.png")->applications.at("gimp").count, 3);
  // What the reader above does not look at is still there, in its namespaces.
  const std::string text = ReadFileBytes(list_);
  for (const char* kept : {"<!-- written by hand -->", "<![CDATA[<roh>]]>", "<kde:flag value=\"1\"/>",
                           "<bookmark:group>Office</bookmark:group>", "<bookmark:private/>"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
}

TEST_F(RecentDocumentsTest, ADamagedListIsReplacedByAFreshOne) {
  const std::string doc = dir_ / "a.qov";
  // In turn: cut off, well-formed but no bookmark list, binary, empty, and a wrong end tag. The
  // binary sample gives its length of 12, since a string built from the pointer alone would end at
  // the first zero byte.
  for (const std::string& damaged :
       {std::string("<?xml version=\"1.0\"?><xbel version=\"1.0\"><bookmark href=\"file:///x\">"),
        std::string("<html><body>kein Lesezeichen</body></html>"), std::string("\0\0\xFF\xFE garbage", 12),
        std::string(""), ForeignList("<bookmark href=\"file:///x\"></bookmarkk>")}) {
    WriteList(damaged);
    EXPECT_TRUE(AddToRecentDocuments(doc));
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].href, FileUri(doc));
  }
}

TEST_F(RecentDocumentsTest, AListThatCannotBeReadIsLeftAlone) {
  // A directory where the list should be: nothing to parse, nothing to replace.
  std::filesystem::create_directories(list_);
  EXPECT_FALSE(AddToRecentDocuments(dir_ / "a.qov"));
  EXPECT_TRUE(std::filesystem::is_directory(list_));
  // Makes room for a plain file of the same name. It throws if the directory is not empty, so
  // nothing may have been left inside it.
  std::filesystem::remove(list_);

  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string saved = ForeignList(ForeignBookmark("file:///home/u/brief.txt", "2024-01-01T10:00:00Z"));
  WriteList(saved);
  chmod(list_.c_str(), 0);
  EXPECT_FALSE(AddToRecentDocuments(dir_ / "a.qov"));
  // The mode is restored first because the test itself has to read the file to compare it.
  chmod(list_.c_str(), 0600);
  EXPECT_EQ(ReadFileBytes(list_), saved);
}

TEST_F(RecentDocumentsTest, NoHomeOrNoRoomFailsQuietly) {
  WriteFileBytes(dir_ / "datei", "x");
  setenv("XDG_DATA_HOME", (dir_ / "datei").c_str(), 1);  // a file, not a directory
  EXPECT_FALSE(AddToRecentDocuments(dir_ / "a.qov"));
  EXPECT_EQ(ReadFileBytes(dir_ / "datei"), "x");
  setenv("XDG_DATA_HOME", "relativ", 1);  // ignored: the home's default is used
  EXPECT_NE(RecentDocumentsFile().find("/.local/share/recently-used.xbel"), std::string::npos);
  // Back to a usable directory, so that the empty path is the only reason left for the next call
  // to fail.
  setenv("XDG_DATA_HOME", (dir_ / "share/data").c_str(), 1);
  EXPECT_FALSE(AddToRecentDocuments(""));
}

TEST_F(RecentDocumentsTest, TheLeastRecentlyUsedGoBeyondTheBound) {
  // Full: entries of every minute since 2001, in no particular order, with
  // the times as the different desktops write them.
  std::string bookmarks;
  for (int k = 0; k < kRecentDocumentsLimit; ++k) {
    // Each minute from 0 up to the bound comes exactly once, in the order 0, 7, 14 and so on, so
    // position in the file says nothing about age. The hours stay valid for a bound of up to 1440.
    const int minute = (k * 7) % kRecentDocumentsLimit;  // 7 is prime to the bound
    char time[40];
    // Minute 61 becomes 01:01:00Z and minute 62 becomes 01:02:00.250000Z, so finding the oldest
    // means ordering both spellings together.
    std::snprintf(time, sizeof time,
                  minute % 2 ? "2001-01-01T%02d:%02d:00Z" : "2001-01-01T%02d:%02d:00.250000Z", minute / 60,
                  minute % 60);
    // The href carries the minute, so alt/0 is the oldest entry, alt/1 the next, and the checks
    // below can name what should go.
    bookmarks += ForeignBookmark("file:///alt/" + std::to_string(minute), time);
  }
  WriteList(ForeignList(bookmarks));
  ASSERT_TRUE(AddToRecentDocuments(dir_ / "neu.qov"));
  auto entries = Entries();
  EXPECT_EQ(entries.size(), static_cast<std::size_t>(kRecentDocumentsLimit));
  EXPECT_TRUE(Find(entries, FileUri(dir_ / "neu.qov")));
  EXPECT_FALSE(Find(entries, "file:///alt/0"));
  EXPECT_TRUE(Find(entries, "file:///alt/1"));
  // Using a document already listed drops nothing.
  ASSERT_TRUE(AddToRecentDocuments(dir_ / "neu.qov"));
  EXPECT_EQ(Entries().size(), static_cast<std::size_t>(kRecentDocumentsLimit));
  // A second new document makes the list one too long again. Now alt/1 is the oldest and goes,
  // while neu.qov, listed just before, stays.
  ASSERT_TRUE(AddToRecentDocuments(dir_ / "neu2.qov"));
  entries = Entries();
  EXPECT_EQ(entries.size(), static_cast<std::size_t>(kRecentDocumentsLimit));
  EXPECT_FALSE(Find(entries, "file:///alt/1"));
  EXPECT_TRUE(Find(entries, "file:///alt/2"));
  EXPECT_TRUE(Find(entries, FileUri(dir_ / "neu.qov")));
}

TEST_F(RecentDocumentsTest, TwoProgramsAddingAtOnceKeepEachOthersEntries) {
  constexpr int kEach = 25;
  // Holds both children until both have been forked, so that their additions overlap instead of
  // running one after the other.
  testkit::Gate start;
  std::vector<pid_t> children;
  for (const char* program : {"a", "b"}) {
    children.push_back(testkit::ForkChild([&, program] {
      start.wait();
      // The count travels back as the child's exit status, which holds 8 bits; at most 25 failures
      // cannot wrap round to 0.
      int failures = 0;
      for (int k = 0; k < kEach; ++k)
        failures += !AddToRecentDocuments(dir_ / (std::string(program) + std::to_string(k) + ".qov"));
      return failures;
    }));
  }
  start.open();
  for (pid_t child : children) EXPECT_EQ(testkit::WaitChild(child), 0);
  const auto entries = Entries();
  // 2 times 25 entries, so the bound must be at least 50 for this to hold. A program that wrote
  // back a list read before the other's addition would lose that entry and leave fewer.
  EXPECT_EQ(entries.size(), 2u * kEach);
  for (const char* program : {"a", "b"})
    for (int k = 0; k < kEach; ++k)
      EXPECT_TRUE(Find(entries, FileUri(dir_ / (std::string(program) + std::to_string(k) + ".qov"))))
          << program << k;
}

}  // namespace
}  // namespace plat
