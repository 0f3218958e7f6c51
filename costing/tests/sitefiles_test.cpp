// The booking and project files: keys, long remarks, the walk over a site,
// the rebooking question of an invoice, the project record and the repair
// of damaged sets, which never loses the saved copy.
#include "costing/sitefiles.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <functional>
#include <vector>

#include "costing/sitedialogs.h"
#include "costing/tests/site_fixture.h"
#include "foundation/daynumber.h"
#include "foundation/text6bit.h"
#include "masterdata/browserstate.h"
#include "platform/io/file.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"

namespace costing {
namespace {

using plat::ModalResult;

// Tests the record files under the booking commands: key layout, writing, the walk over a site,
// rebooking, project storage and repair. siteFiles() holds the current booking, its continuation
// text and the found flag; a test sets the continuation text before a write and reads it after a
// find. Finds need the file open. The repair tests change the closed files on disk directly, and
// the next OpenBookingFile or OpenProjectFile then starts the repair. Names ending in .DAT are the
// live data, .SAV the copy a repair works from.
class SiteFilesTest : public testing::SiteTest {
 protected:
  // Fits the remark to exactly ten characters first, since the copy into the record takes ten
  // bytes whatever the length of the text. Amount and quantity are left to the caller.
  static BookingRecord Booking(const ShortStr& site, uint8_t kind, const ShortStr& item, uint16_t date,
                               const ShortStr& remark = "") {
    BookingRecord b;
    b.site = site;
    b.kind = kind;
    b.item = item;
    b.date = date;
    const ShortStr fitted = foundation::FitToLength(remark, 10);
    std::memcpy(b.remark, fitted.data(), 10);
    return b;
  }
  // Returns the result of the write and does not assert it, so the caller decides. The long remark
  // is no parameter: it comes from siteFiles().continuation, set beforehand.
  static bool Write(BookingRecord b) {
    EXPECT_TRUE(OpenBookingFile());
    const bool ok = WriteBooking(b);
    CloseBookingFile();
    return ok;
  }
  std::string DataFile(const char* base) const { return dir_.path() + "bau/" + base + ".DAT"; }
  std::string SavedFile(const char* base) const { return dir_.path() + "bau/" + base + ".SAV"; }
};

// Key 1 is site, day and item, so a site's bookings come in order of their day. Key 2 puts the
// item first and key 3 is the day alone.
TEST_F(SiteFilesTest, KeysOfABooking) {
  const uint16_t date = foundation::DMYToDayNumber(15, 3, 2001);
  // Eight characters of 6 bits make 48 bits, which are the 6 bytes asked for; a shorter item is
  // filled up with blanks.
  const ShortStr packed = foundation::PackAlnumKey6Bit("g-123   ", 6);
  const ShortStr d = foundation::WordToChars(date);
  EXPECT_EQ(BookingKey(1, "B1", date, "g-123"), "B1        " + d + packed);
  EXPECT_EQ(BookingKey(2, "B1", date, "g-123"), packed + d + "B1        ");
  EXPECT_EQ(BookingKey(3, "B1", date, "g-123"), d);
  // 10 bytes of site, 2 of date and 6 of packed item.
  EXPECT_EQ(BookingKey(1, "B1", date, "g-123").size(), 18u);
  // Hyphen and blank share a code, so two different items can have the same key. A key that
  // matches does not yet prove the item.
  EXPECT_EQ(foundation::PackAlnumKey6Bit("g-1", 6), foundation::PackAlnumKey6Bit("g 1", 6))
      << "the hyphen packs to code 0";
}

TEST_F(SiteFilesTest, BookingsOfASiteWithTheirLongRemark) {
  const uint16_t day = foundation::DMYToDayNumber(1, 2, 2001);
  ASSERT_TRUE(Write(Booking("B1", 3, "ART-1", day, "R-1001")));
  // The mark in the remark field says that the text is in the continuation, so the text has to be
  // set before the write.
  siteFiles().continuation.text = "Lieferung Baustelle Nord";
  ASSERT_TRUE(Write(Booking("B1", 3, "ART-2", day + 1, kLongRemarkMark)));
  siteFiles().continuation.text = "";
  ASSERT_TRUE(Write(Booking("B2", 3, "ART-3", day)));
  // Same site, day and first eight characters: same keys, both kept.
  ASSERT_TRUE(Write(Booking("B1", 3, "ART-1", day, "R-1002")));

  ASSERT_TRUE(OpenBookingFile());
  std::vector<std::string> seen;
  for (FindFirstSiteBooking("B1"); siteFiles().found; FindNextSiteBooking("B1")) {
    const BookingRecord& b = siteFiles().booking;
    // The continuation text is noted for each booking, to show that "Lieferung Baustelle Nord"
    // does not stick to bookings without a long remark.
    seen.push_back(b.item.str() + "/" + std::string(b.remark, 10) + "/" +
                   siteFiles().continuation.text.str());
  }
  CloseBookingFile();
  // Three and not four: B2 is left out, and the continuation of ART-2 does not count as a booking
  // of its own.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "ART-1/R-1001    /");
  // Its key equals that of the booking before it, and the two come in the order they were written.
  EXPECT_EQ(seen[1], "ART-1/R-1002    /");
  EXPECT_EQ(seen[2], "ART-2/##########/Lieferung Baustelle Nord");
  EXPECT_EQ(SiteBookings("B3").size(), 0u);
}

TEST_F(SiteFilesTest, AnInvoiceBookedAgainAsksBeforeItReplacesTheFirst) {
  const uint16_t day = foundation::DMYToDayNumber(1, 2, 2001);
  BookingRecord first = Booking("B1", 6, "R-1001", day);
  first.amount = Real48(100.0L);
  ASSERT_TRUE(Write(first));
  BookingRecord other = Booking("B2", 6, "R-1001", day);
  ASSERT_TRUE(Write(other));

  // Three days later, so the site key differs. The earlier booking has to be recognised by its
  // site and invoice number.
  BookingRecord again = Booking("B1", 6, "R-1001", day + 3);
  again.amount = Real48(200.0L);
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.answerNext(ModalResult::No);
  ASSERT_TRUE(OpenBookingFile());
  // A No returns false, which tells the caller not to write.
  EXPECT_FALSE(ConfirmInvoiceRebooking(again));
  EXPECT_EQ(script.lastMessage().text, "Soll die Rechnung \"R-1001\" ueberschrieben werden?");
  CloseBookingFile();
  ASSERT_EQ(SiteBookings("B1").size(), 1u) << "No leaves the first booking alone";

  script.answerNext(ModalResult::Yes);
  ASSERT_TRUE(OpenBookingFile());
  ASSERT_TRUE(ConfirmInvoiceRebooking(again));
  // Question and write happen while the file stays open. Afterwards one booking of the number is
  // left on B1, with the new amount of 200.
  ASSERT_TRUE(WriteBooking(again));
  CloseBookingFile();
  const auto b1 = SiteBookings("B1");
  ASSERT_EQ(b1.size(), 1u);
  EXPECT_EQ(b1[0].amount.value(), 200);
  EXPECT_EQ(SiteBookings("B2").size(), 1u) << "another site's booking of the number stays";
}

TEST_F(SiteFilesTest, ProjectsAreStoredOncePerNumber) {
  StoreProject("B1", "Halle");
  StoreProject("B1", "Halle Nord");
  ASSERT_TRUE(OpenProjectFile());
  EXPECT_TRUE(ProjectExists("B1"));
  EXPECT_FALSE(ProjectExists("B2"));
  // One key for two stores: the second one replaced the record and did not add another.
  EXPECT_EQ(foundation::isam::UsedKeys(siteFiles().projectFile, 1), 1);
  foundation::IsamRef ref = 0;
  foundation::IsamFindKey(siteFiles().projectFile, 1, ref, "B1");
  ProjectRecord r;
  foundation::IsamGetRecord(siteFiles().projectFile, ref, &r, sizeof r);
  CloseProjectFile();
  EXPECT_EQ(r.designation.str(), "Halle Nord");
  // StoreProject sets the designation and nothing else, so these values come from clearing and
  // storing the record.
  EXPECT_EQ(static_cast<long>(r.stored), 255);
  EXPECT_EQ(static_cast<long>(r.status), 1);
  EXPECT_EQ(static_cast<long>(r.reference), -1);
  EXPECT_EQ(r.lines[0].str(), ShortStr(40, ' '));
  EXPECT_EQ(r.dates[3], foundation::GetToday());
}

TEST_F(SiteFilesTest, TheListButtonTakesTheChosenNumberCutToTen) {
  // Stands in for the project list and returns 18 characters. Ten of them, "PROJEKT-01", are kept,
  // the width of the site in the booking key.
  siteFiles().chooseProject = [] { return ShortStr("PROJEKT-0123456789"); };
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  std::string number;
  script.onForm("TBAUSTELLE", [](plat::Form& f) {
    plat::ui::clickTag(f, 12);
    plat::ui::clickTag(f, 1);
  });
  // The form writes its result into number, which must outlive it. ExecuteForm takes over the
  // form, so the caption is checked before.
  auto form = std::make_unique<TBAUSTELLE>(plat::Application::instance().mainForm(), number);
  EXPECT_EQ(form->caption(), "Baustelle");
  EXPECT_TRUE(forms::ExecuteForm(std::move(form)));
  EXPECT_EQ(number, "PROJEKT-01");
}

TEST_F(SiteFilesTest, TheProjectListOffersNumberAndDesignation) {
  StoreProject("B2", "Halle");
  StoreProject("B1", "Schule");
  // The list reads from the open project file, so the caller opens it first and closes it
  // afterwards.
  ASSERT_TRUE(OpenProjectFile());
  std::string header;
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TBrowser", [&header](plat::Form& f) {
    header = masterdata::browserGlobals().headerText;
    // The keys go to the control with the focus, and the pump lets the change of focus take effect
    // first. One step down from B1 reaches B2, though B2 was stored first.
    static_cast<plat::Control*>(f.findComponent("Crt1"))->setFocus();
    plat::ui::pump();
    plat::ui::key(plat::VK_DOWN);
    plat::ui::key(plat::VK_RETURN);
  });
  EXPECT_EQ(ChooseProject(), "B2");
  EXPECT_EQ(header, "Projekt-Nr. ! Bezeichnung");
  CloseProjectFile();
}

// A damaged booking file is rebuilt from its saved copy: continuation links
// that lead nowhere are dropped, and sites without a project get one.
TEST_F(SiteFilesTest, TheRepairKeepsEveryBookingAndAddsMissingProjects) {
  StoreProject("B1");
  const uint16_t day = foundation::DMYToDayNumber(1, 2, 2001);
  ASSERT_TRUE(Write(Booking("B1", 3, "ART-1", day, "R-1")));
  siteFiles().continuation.text = "lang";
  ASSERT_TRUE(Write(Booking("B2", 3, "ART-2", day, kLongRemarkMark)));
  // The continuation text is still "lang" from the booking before, so this one also gets a link
  // that can be bent.
  BookingRecord bad = Booking("B3", 4, "g-1", day, kLongRemarkMark);
  ASSERT_TRUE(Write(bad));
  ASSERT_TRUE(Write(Booking("B1", 9, "X", day)));
  // The last booking's link is bent to another booking, and the file marked damaged.
  {
    plat::File data;
    ASSERT_TRUE(data.open(DataFile("buch"), plat::OpenMode::ReadWrite));
    const int64_t slots = data.size() / kBookingRecordLength;
    BookingRecord last;
    int64_t at = 0;
    // Searches from the end and stops before slot 0, which holds the file header. Site and kind
    // together pick the booking itself and not its continuation.
    for (int64_t i = slots - 1; i > 0; --i) {
      ASSERT_TRUE(data.readAt(i * kBookingRecordLength, &last, sizeof last));
      if (last.site.str() == "B3" && last.kind == 4) {
        at = i;
        break;
      }
    }
    ASSERT_GT(at, 0);
    last.link = 1;
    ASSERT_TRUE(data.writeAt(at * kBookingRecordLength, &last, sizeof last));
    const uint8_t marker = foundation::kIsamMarkerChanging;
    // The changing marker is what makes the next open treat the set as damaged; the bent link by
    // itself is not noticed until the repair follows it.
    ASSERT_TRUE(data.writeAt(offsetof(foundation::IsamDataHeader, updateMarker), &marker, 1));
  }
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  // Opening is enough to run the repair, after the question checked below.
  ASSERT_TRUE(OpenBookingFile());
  CloseBookingFile();
  EXPECT_EQ(script.messages().front().text, "Fehler in Datenbank (Buchung)! Reorganisation (J/N) ?");
  EXPECT_FALSE(plat::FileExists(SavedFile("buch"))) << "the copy goes once the new set is complete";
  EXPECT_EQ(SiteBookings("B1").size(), 1u) << "kinds 9 and above are dropped";
  const auto b2 = SiteBookings("B2");
  ASSERT_EQ(b2.size(), 1u);
  ASSERT_TRUE(OpenBookingFile());
  FindFirstSiteBooking("B2");
  // A sound link survives the repair with its text, although the records are written anew.
  EXPECT_EQ(siteFiles().continuation.text.str(), "lang");
  FindFirstSiteBooking("B3");
  // Without a continuation the mark would promise a text that does not exist, so the remark is
  // blanked and the link set to -1.
  EXPECT_EQ(std::string(siteFiles().booking.remark, 10), ShortStr(10, ' '));
  EXPECT_EQ(static_cast<long long>(siteFiles().booking.link), -1);
  CloseBookingFile();
  ASSERT_TRUE(OpenProjectFile());
  EXPECT_TRUE(ProjectExists("B2"));
  EXPECT_TRUE(ProjectExists("B3"));
  foundation::IsamRef ref = 0;
  foundation::IsamFindKey(siteFiles().projectFile, 1, ref, "B3");
  ProjectRecord p;
  foundation::IsamGetRecord(siteFiles().projectFile, ref, &p, sizeof p);
  CloseProjectFile();
  EXPECT_EQ(p.designation.str(), "REORG-Projekt B3");
}

// A saved copy beside a data file that no repair marked as its unfinished
// copy: the data file lacks records its head counts, so the saved copy is
// the source, and the data file is set aside under a new name, with a notice.
TEST_F(SiteFilesTest, ASavedCopyBesideACutDataFileIsUsedAndTheDataFileKept) {
  StoreProject("B1", "alt");
  StoreProject("B2", "alt");
  // Renaming turns the complete data file into the saved copy; a cut one is then written in its
  // place.
  ASSERT_TRUE(plat::RenameFile(DataFile("projekte"), SavedFile("projekte")));
  const std::string saved = plat::testkit::ReadFileBytes(SavedFile("projekte"));
  // The data file of the repair that broke off: marked as changing.
  std::string partial = saved.substr(0, 2 * kProjectRecordLength);
  // The header is copied unchanged apart from this byte, so it still counts both projects while
  // the file has lost records.
  partial[offsetof(foundation::IsamDataHeader, updateMarker)] = foundation::kIsamMarkerChanging;
  plat::testkit::WriteFileBytes(DataFile("projekte"), partial);
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  ASSERT_TRUE(OpenProjectFile());
  EXPECT_TRUE(ProjectExists("B1"));
  EXPECT_TRUE(ProjectExists("B2"));
  CloseProjectFile();
  const std::string aside = dir_.path() + "bau/projekte.D01";
  // Compared byte for byte: the data file is moved aside as it was, not repaired or rewritten.
  EXPECT_EQ(plat::testkit::ReadFileBytes(aside), partial);
  EXPECT_FALSE(plat::FileExists(SavedFile("projekte")));
  bool told = false;
  for (const auto& m : script.messages()) told = told || m.text.find("projekte.D01") != std::string::npos;
  EXPECT_TRUE(told);
}

// A repair of the project or the booking file on a disk that runs full at
// any of its writes ends the program after its message, and keeps a whole
// copy: with room again the next start repairs the set with every record.
TEST_F(SiteFilesTest, ARepairOnAFullDiskKeepsEveryRecord) {
  constexpr int kRecords = 12;
  const uint16_t day = foundation::DMYToDayNumber(1, 2, 2001);
  for (int i = 0; i < kRecords; ++i) {
    StoreProject(ShortStr("P") + std::to_string(i), "Halle");
    ASSERT_TRUE(Write(Booking(ShortStr("P") + std::to_string(i), 3, "ART-1", day)));
  }
  // What the test needs to know of a file set, so that the same steps run for projects and
  // bookings. The holds function opens the file itself and so can set off the repair.
  struct Kind {
    const char* base;
    ShortStr setName;
    std::function<bool()> open;
    std::function<void()> close;
    std::function<bool(int i)> holds;
  };
  const std::vector<Kind> kinds = {
      {"projekte", ProjectSetName(), OpenProjectFile, CloseProjectFile,
       [](int i) {
         const bool found = OpenProjectFile() && ProjectExists(ShortStr("P") + std::to_string(i));
         CloseProjectFile();
         return found;
       }},
      {"buch", BookingSetName(), OpenBookingFile, CloseBookingFile,
       [](int i) { return SiteBookings(ShortStr("P") + std::to_string(i)).size() == 1; }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.base);
    const std::string data = DataFile(kind.base);
    const auto size = static_cast<rlim_t>(plat::testkit::ReadFileBytes(data).size());
    // The limits break the repair at different points, from the first byte up to several times the
    // data size. The limit applies to each file and not to their sum, so at the larger ones the
    // repair may well succeed.
    for (const rlim_t full : {rlim_t{0}, rlim_t{10}, size / 2, size, 2 * size, 4 * size}) {
      SCOPED_TRACE("disk full at " + std::to_string(full));
      // Marks the set as damaged again in each round, since the checks at the end of the round
      // before have repaired it.
      foundation::isam::WriteUpdateMarker(kind.setName, foundation::kIsamMarkerChanging);
      {
        // Turns the end of the program into an exception, so the test can go on after it.
        plat::testkit::TerminateTrap trap;
        plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, SIG_IGN);
        // Lowers the soft limit alone; a lowered hard limit could not be raised again without
        // privileges. SIGXFSZ is ignored so that a write beyond the limit returns an error and
        // does not kill the process.
        rlimit limit{full, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Ending the program, a database error and a repair that succeeds are all accepted here.
        // What counts is the state of the files, checked once the limit is lifted.
        try {
          if (kind.open()) kind.close();
        } catch (const plat::testkit::Terminated&) {
        } catch (const foundation::EIsam&) {
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, SIG_DFL);
      }
      EXPECT_TRUE(plat::FileExists(data) || plat::FileExists(SavedFile(kind.base)));
      plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
      // The first call repairs the set with room available again; then all twelve records must be
      // found.
      for (int i = 0; i < kRecords; ++i) EXPECT_TRUE(kind.holds(i)) << i;
      EXPECT_FALSE(plat::FileExists(SavedFile(kind.base)));
    }
  }
}

// A saved copy without its data file is the data: it is restored, with a
// notice naming it, never covered by an empty set.
TEST_F(SiteFilesTest, ASavedCopyAloneIsTheSourceOfTheRepair) {
  StoreProject("B1", "erste");
  StoreProject("B2", "zweite");
  ASSERT_TRUE(plat::RenameFile(DataFile("projekte"), SavedFile("projekte")));
  // With the index gone as well, the saved copy is all that is left of the set, much as if no
  // project file had been created yet.
  EXPECT_TRUE(plat::RemoveFile(dir_.path() + "bau/projekte.IX"));
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  ASSERT_TRUE(OpenProjectFile());
  EXPECT_TRUE(ProjectExists("B1"));
  EXPECT_TRUE(ProjectExists("B2"));
  CloseProjectFile();
  EXPECT_FALSE(plat::FileExists(SavedFile("projekte")));
  // The notice has to come first and name the file, so the user learns where the data was taken
  // from.
  const std::string text = script.messages().front().text;
  EXPECT_NE(text.find("projekte.SAV"), std::string::npos) << text;
  EXPECT_NE(text.find("wiederhergestellt"), std::string::npos) << text;
}

}  // namespace
}  // namespace costing
