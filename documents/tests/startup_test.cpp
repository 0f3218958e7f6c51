/*
 * Starts the program on installations built in a temporary directory and checks the settings,
 * mask, costing groups, dialogs and backup timing that result. A test first changes options on the
 * builder, then Build writes the files, and then InitializeDocument or StartProgram reads them, so
 * an option set after Build has no effect until the next Build. Hooks, services and scripted
 * dialogs take the place of the user, the file chooser and the end of the process. The last test
 * starts a second process to see whether a saved document is held or released.
 */
#include "documents/startup.h"

#include <gtest/gtest.h>

#include "documents/commandtable.h"
#include "documents/costinggroups.h"
#include "documents/enddialog.h"
#include "documents/keyhandler.h"
#include "documents/sampleinstall.h"
#include "documents/sonderfunktion.h"
#include "documents/tests/doc_fixture.h"
#include "foundation/installation.h"
#include "foundation/network.h"
#include "foundation/pathslots.h"
#include "foundation/tests/networkfixture.h"
#include "platform/io/testsupport/childprocess.h"

namespace documents {
namespace {

using plat::testkit::Terminated;

// A whole installation in the test directory, started from its program
// directory, with the sample mask.
class StartupTest : public testing::DocumentTest {
 protected:
  // The resets come before RegisterStartupCommands, so that each test starts from a fresh
  // registration. The options below are the common base; a test that needs another value sets the
  // same position again before it calls Build.
  void SetUp() override {
    DocumentTest::SetUp();
    ResetStartup();
    ResetEditorHooks();
    RegisterStartupCommands();
    install_.capacities(2000, 300).flag(19, '1').flag(28, '1').flag(16, '3').flag(17, 'x').flag(30, '/');
    install_.flag(38, '1').flag(32, '1').flag(26, '0');
  }
  void TearDown() override {
    // InitializeDocument(false) does not register a station, so the network is stopped only where
    // a test went through StartProgram. This happens while the installation directory still
    // exists, since the members are destroyed after TearDown.
    if (foundation::networkState().networkMode) foundation::StopNetwork();
    foundation::testing::ResetNetworkStart();
    ResetStartup();
    ResetEditorHooks();
    ClearOperations();
    DocumentTest::TearDown();
  }
  // May be called again in the same test after changing options, to write the installation anew.
  // With withMask false the test has to supply maske.ini itself.
  void Build(bool withMask = true) {
    ASSERT_TRUE(install_.build()) << install_.error();
    if (withMask) {
      ASSERT_TRUE(WriteSampleMask(install_.directory(8) + "maske.ini"));
    }
  }
  // The order of these members matters. The builder and the working directory need the path of
  // root_, so it is constructed first; destruction runs backwards, so the process leaves the
  // directory before it is deleted.
  plat::testkit::TempDir root_;
  foundation::InstallationBuilder install_{root_.path()};
  plat::testkit::ScopedCurrentDirectory cwd_{root_.path()};
};

TEST_F(StartupTest, InitializeDocumentReadsSettingsOptionsAndTheMask) {
  Build();
  InitializeDocument(false);
  const auto& s = settings();
  // The two capacities given to the builder in SetUp, 2000 lines and 300 positions, arrive here
  // through the installation's files.
  EXPECT_EQ(lineStore().LineCapacity, 2000);
  EXPECT_EQ(lineStore().PositionCapacity, 300);
  EXPECT_TRUE(s.customerHistory);
  EXPECT_TRUE(s.autoBackup);
  EXPECT_EQ(s.numberLength, 10);
  EXPECT_EQ(s.RuleStyle, '3');
  EXPECT_EQ(s.CarryOverPerTitle, 'x');
  EXPECT_EQ(s.AccountingSplitSetting, '/');
  EXPECT_EQ(s.InvoiceCheckOption, '1');
  EXPECT_EQ(s.InvoiceBookMode, 2);
  EXPECT_TRUE(s.windowsDialogs) << "position 29 '0': the system's file dialogs";
  EXPECT_FALSE(lineStore().ExtendedLayout);
  EXPECT_FALSE(foundation::networkState().networkMode) << "no registration without the start flag";

  EXPECT_EQ(headerFields()[kDocumentNumberField].line, 8);
  EXPECT_EQ(LineText(8).substr(1, 7), "ANGEBOT");
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(LineTypeOf(i), kTextLine) << i;
  EXPECT_EQ(LineTypeOf(13), kFreeLine);
  ASSERT_EQ(tabStops().count, 2) << "the number and the jump mark; no default marks";
  // A document without a name yet carries "*", padded with blanks to eight characters.
  EXPECT_EQ(documentFile().FileName, "*       ");
  // The time until the first automatic backup counts from initialization, not from zero.
  EXPECT_EQ(startupState().lastBackupTick, plat::TickCount());
}

TEST_F(StartupTest, PositionTwentyNineOneChoosesTheProgramsOwnFileChooser) {
  install_.flag(29, '1');
  Build();
  InitializeDocument(false);
  EXPECT_FALSE(settings().windowsDialogs);
}

TEST_F(StartupTest, UserOptionFourWritesPositionsThroughThePositionDialog) {
  install_.userFlags("0001");
  Build();
  // The tests load the paths and user flags themselves, and do so again after each Build, since
  // the flags changed on the builder reach the program only this way.
  foundation::LoadPathConfig();
  foundation::LoadUserFlags();
  InitializeDocument(false);
  EXPECT_TRUE(settings().UsePositionDialog);
  // The exact opposite of "0001": the first three options are on and the fourth is off, so the
  // result can depend on the fourth alone.
  install_.userFlags("1110");
  Build();
  foundation::LoadPathConfig();
  foundation::LoadUserFlags();
  InitializeDocument(false);
  EXPECT_FALSE(settings().UsePositionDialog);
}

TEST_F(StartupTest, UserOptionFiveMovesTheHeadsFieldLinesWithInsertedLines) {
  for (const bool on : {true, false}) {
    // The two strings are opposites in every place, which shows that no other of the five options
    // moves the field.
    install_.userFlags(on ? "00001" : "11110");
    Build();
    foundation::LoadPathConfig();
    foundation::LoadUserFlags();
    InitializeDocument(false);
    ASSERT_EQ(headerFields()[kDocumentNumberField].line, 8);
    ASSERT_TRUE(InsertLines(2, 3));
    EXPECT_EQ(headerFields()[kDocumentNumberField].line, on ? 11 : 8) << "user option five " << on;
  }
}

TEST_F(StartupTest, MaskWithOneJumpMarkGetsTheDefaultMarksAndMissingDateEndsTheProgram) {
  // Replaces the '1' that SetUp put at this position; the mask is left out of Build because the
  // test writes its own.
  install_.flag(32, '0');
  Build(false);
  std::vector<DocumentFileRecord> records{testing::LineRecord(99, "x")};
  ShortStr address(80, ' '), head(80, ' '), title(80, ' ');
  address[1] = 1;
  head[0] = 16;
  title[1] = 2;
  title[40] = 14;
  records.push_back(testing::LineRecord(0, address));
  records.push_back(testing::LineRecord(0, title));
  records.push_back(testing::LineRecord(0, head));
  testing::WriteRecords(install_.directory(8) + "maske.ini", records);
  // The title line has no date mark yet, so initialization ends the program, which the test
  // environment turns into an exception.
  EXPECT_THROW(InitializeDocument(false), Terminated);
  EXPECT_EQ(Boxes().back(), "Fehler in Maske: Datum");

  // This one mark is the whole difference between the mask that was refused and the one that is
  // accepted.
  title[60] = 4;
  // Index 2 is the title line, since the records were added in the order "x", address, title,
  // head.
  records[2] = testing::LineRecord(0, title);
  testing::WriteRecords(install_.directory(8) + "maske.ini", records);
  InitializeDocument(false);
  ASSERT_EQ(tabStops().count, 3);
  EXPECT_EQ(tabStops().entries[0].line, 10);
  EXPECT_EQ(tabStops().entries[0].column, 37);
}

TEST_F(StartupTest, CostingGroupsTakeLabourFromContentsAndCopperFromTheMetalPrices) {
  install_.flag(31, '1').flag(18, '1');
  Build();
  // Both prices have exact binary forms, so the checks below can compare for equality without a
  // tolerance.
  const foundation::Real48 copper(812.5L), silver(950.0L);
  std::string bytes(copper.bytes().begin(), copper.bytes().end());
  // The file holds the bare numbers one after the other, with no names. Their order alone makes
  // the first the copper price, which becomes the /CU group, and the second the silver price,
  // which goes into the settings.
  bytes.append(silver.bytes().begin(), silver.bytes().end());
  plat::testkit::WriteFileBytes(install_.directory(1) + "edel.dat", bytes);
  startupHooks().contentsLabourGroup = [] {
    return std::optional<std::pair<uint8_t, foundation::Real48>>({1, foundation::Real48(55.0L)});
  };
  // Starts as false, so the check at the end proves that the hook was called with true.
  bool itemShown = false;
  startupHooks().showCostingGroupsItem = [&](bool on) { itemShown = on; };
  InitializeDocument(false);
  const auto& groups = costingGroups();
  ASSERT_EQ(groups.count, 2);
  EXPECT_EQ(groups.entries[0].key.str(), "/LO");
  EXPECT_EQ(groups.entries[0].value.value(), 55.0L);
  EXPECT_EQ(groups.entries[1].key.str(), "/CU");
  EXPECT_EQ(groups.entries[1].value.value(), copper.value());
  EXPECT_EQ(settings().silverPrice.value(), silver.value());
  EXPECT_TRUE(itemShown);
}

TEST_F(StartupTest, AnUnfinishedEuroConversionKeepsTheProgramFromStarting) {
  Build();
  // The journal lies in the program directory before StartProgram runs; its presence is what stops
  // the start.
  plat::testkit::WriteFileBytes(root_ / "eurovak.jnl", "EUROVAK 1\n");
  int ended = 0;
  // Counts instead of ending the process, so StartProgram returns and the test can see that
  // neither the start nor the network registration took place.
  startupHooks().endProcess = [&] { ++ended; };
  plat::ModalScript script;
  script.onMessage({.caption = "Hinweis", .textContains = "EUROVAK"}, plat::ModalResult::Ok);
  StartProgram();
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(startupState().started);
  EXPECT_FALSE(foundation::networkState().networkMode);
}

TEST_F(StartupTest, ProgramStartRegistersOnceAndNewDocumentStartsAfresh) {
  Build();
  // Counted over both StartProgram and NewDocument: the expected total of 1 means that a new
  // document does not repeat the removal.
  int staleRemovals = 0;
  startupHooks().removeStaleTemporaryFiles = [&] { ++staleRemovals; };
  StartProgram();
  EXPECT_TRUE(foundation::networkState().networkMode);
  EXPECT_EQ(foundation::helperState().helpFile,
            foundation::config().pathTable[foundation::kSystemDirectory] + "Wqov.hlp");
  const auto station = foundation::stationState().ownStation;
  // Leaves traces of an old document, a text line and a held lock key, that NewDocument has to
  // clear away.
  StoreLineText(20, "alter Text");
  SetLineType(20, kTextLine);
  documentFile().LockedKey = "QOValt";
  ShortStr caption;
  services().setCaption = [&](const ShortStr& c) { caption = c; };
  // Records each release as "-" and the key, so the single entry "-QOValt" proves that the old
  // document's lock was released exactly once.
  services().unlockRecordByKey = [&](const ShortStr& key) { locks_.calls.push_back("-" + key); };

  plat::ModalScript script;
  // With this answer NewDocument goes on and empties the document, unlike the answers in the next
  // test.
  script.onForm("TFENDE2", [](plat::Form& f) { plat::ui::clickTag(f, 12); });
  NewDocument();
  EXPECT_EQ(LineTypeOf(20), kFreeLine);
  EXPECT_EQ(caption, kEmptyDocumentCaption);
  EXPECT_EQ(locks_.calls, std::vector<ShortStr>{"-QOValt"});
  EXPECT_EQ(foundation::stationState().ownStation, station) << "no second registration";
  EXPECT_EQ(staleRemovals, 1);
}

TEST_F(StartupTest, AbbruchKeepsTheDocumentAndJaWithACancelledSaveStays) {
  Build();
  InitializeDocument(false);
  StoreLineText(20, "bleibt");
  plat::ModalScript script;
  // The handlers are used in order: the first answers the dialog of NewDocument with Abbruch, the
  // second that of MayEndProgram with Ja.
  script.onForm("TFENDE2", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
  script.onForm("TFENDE2", [](plat::Form& f) { plat::ui::clickTag(f, 1); });
  NewDocument();
  services().chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) {
    // The chooser comes back without a name, as when the user cancels. The save that Ja asked for
    // then does not happen, so the program may not end and the text must still be there.
    return FileChoice{254, ""};
  };
  EXPECT_FALSE(MayEndProgram());
  EXPECT_EQ(LineText(20).substr(0, 6), "bleibt");
}

TEST_F(StartupTest, BackupRunsAfterTenMinutesOnTheMonotonicClockAlsoAcrossMidnight) {
  Build();
  auto& clock = plat::TestEnvironment::clock();
  clock.set(plat::LocalTime{2026, 12, 12, 23, 55, 0, 0, 6});
  InitializeDocument(false);
  // A name of its own, so that the check after the backup would notice if RETTE0 had taken its
  // place.
  documentFile().FileName = "angebot1";
  EXPECT_FALSE(BackupDue());
  // Exactly 600,000 milliseconds. The limit itself is not yet due; the time has to be exceeded.
  clock.advance(600 * 1000);
  EXPECT_FALSE(BackupDue()) << "more than 600 seconds";
  // Moves the time of day past midnight, where a count of seconds since midnight would start again
  // near zero. The one millisecond that follows takes the elapsed time over the limit.
  clock.set(plat::LocalTime{2026, 12, 13, 0, 5, 0, 1, 0});
  clock.advance(1);
  EXPECT_TRUE(BackupDue()) << "midnight does not stop the backup";
  AutoBackupIfDue();
  const std::string rescue = foundation::config().pathTable[foundation::kDocumentDirectory] + "RETTE0.QOV";
  EXPECT_TRUE(plat::FileExists(rescue));
  EXPECT_EQ(documentFile().FileName, "angebot1") << "the rescue copy keeps the document's name";
  EXPECT_FALSE(documentFile().RescueFlag);
  // The backup starts the waiting time again, so none is due right after it.
  EXPECT_FALSE(BackupDue());

  settings().autoBackup = false;
  // An hour is far beyond the limit, so only the switched-off option can hold the backup back.
  clock.advance(3600 * 1000);
  EXPECT_FALSE(BackupDue());
}

}  // namespace
}  // namespace documents

namespace documents {
namespace {

// args: installation directory, document name. Reads the document as a
// second station: 0 when it was read, 3 when it was refused.
const plat::testkit::ChildRoleRegistration readDocument("read-document",
                                                        [](const std::vector<std::string>& args) {
                                                          // The child is a process of its own and shares no
                                                          // memory with the test, so it sets the paths, joins
                                                          // the network and allocates its line store itself
                                                          // before it can read.
                                                          auto& config = foundation::config();
                                                          config.pathTable[foundation::kSystemDirectory] =
                                                              args[0];
                                                          config.pathTable[foundation::kDocumentDirectory] =
                                                              args[0] + "angebote/";
                                                          foundation::StartNetwork();
                                                          AllocateLineStore(200, 50);
                                                          const bool read = ReadDocument(false, args[1]);
                                                          // The station signs off before the result is
                                                          // returned, whether or not the document was read.
                                                          foundation::StopNetwork();
                                                          return read ? 0 : 3;
                                                        });

TEST(ProgramEnd, ClosingReleasesTheDocumentSoAnotherStationReadsIt) {
  plat::testkit::TempDir dir;
  EXPECT_TRUE(plat::CreateDirectories(dir / "angebote"));
  plat::testkit::WriteFileBytes(dir / "Tambik", "3\r\n\r\n");
  // Answers message boxes that the test does not script, so none of them stops the run.
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  auto& config = foundation::config();
  config.pathTable[foundation::kSystemDirectory] = dir.path();
  config.pathTable[foundation::kDocumentDirectory] = dir / "angebote/";
  foundation::StartNetwork();
  AllocateLineStore(200, 50);
  StoreLineText(1, "gemeinsam");
  SetLineType(1, kTextLine);
  services().chooseFile = [](const ShortStr&, const ShortStr&, const ShortStr&) {
    return FileChoice{0, "gemeinsam"};
  };
  ASSERT_TRUE(SaveDocument());
  // Saving keeps the document held by this station, so the other one is refused with 3. The same
  // call after ShutDownDocument gives 0; the shutdown is the only thing that changed between them.
  EXPECT_EQ(plat::testkit::WaitChild(plat::testkit::SpawnChild("read-document", {dir.path(), "gemeinsam"})),
            3);
  ShutDownDocument();
  EXPECT_EQ(plat::testkit::WaitChild(plat::testkit::SpawnChild("read-document", {dir.path(), "gemeinsam"})),
            0);
  // This test has no fixture, so it resets the process-wide state by hand for the tests that
  // follow.
  foundation::testing::ResetNetworkStart();
  ResetServices();
  ResetDocumentFileState();
  ResetLineStore();
  foundation::ResetConfig();
}

}  // namespace
}  // namespace documents
