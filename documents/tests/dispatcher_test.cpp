/*
 * Checks what the dispatcher does around a command. The fixture's hooks each append a letter to
 * trace_, so the order of steps can be compared as a string: B before the command, A after it, and
 * h, i and s for the follow-ups of a print. Further tests cover the busy flag, exceptions, the
 * symbol bar and the agreement of the menu tables with the known command numbers.
 */
#include "documents/dispatcher.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "documents/commandtable.h"
#include "documents/qovmenu.h"
#include "documents/tests/doc_fixture.h"
#include "foundation/pathslots.h"

namespace documents {
namespace {

class DispatcherTest : public testing::DocumentTest {
 protected:
  void SetUp() override {
    testing::DocumentTest::SetUp();
    // Must come before the hooks are set, as a reset afterwards would be expected to drop them.
    ResetDispatcher();
    auto& d = dispatcher();
    d.beforeCommand = [this] { trace_ += "B"; };
    d.afterCommand = [this] { trace_ += "A"; };
    d.afterPrint.makeHistoryEntry = [this] { trace_ += "h"; };
    d.afterPrint.askBookPurchaseOrder = [this] { trace_ += "s"; };
    d.afterPrint.bookInvoice = [this] { trace_ += "i"; };
    // The search for the stock program looks here, so each test decides by the files it writes
    // whether the program is found.
    foundation::config().pathTable[foundation::kSystemDirectory] = dir_.path();
  }
  void TearDown() override {
    ClearOperations();
    ResetDispatcher();
    testing::DocumentTest::TearDown();
  }
  // Runs a print command whose operation reports a real print.
  std::string PrintWith(int code, bool printed) {
    trace_.clear();
    SetCommand(code, [this, printed] {
      trace_ += "p";
      dispatcher().DocumentPrinted = printed;
    });
    EXPECT_TRUE(ExecuteCommand(code));
    // The flag must be cleared after each command, or the next one would be taken for a print as
    // well.
    EXPECT_FALSE(dispatcher().DocumentPrinted);
    return trace_;
  }
  std::string trace_;
};

TEST_F(DispatcherTest, CommandRunsBetweenWriteBackAndReReadWithItsHelpContext) {
  SetCommand(11, [this] {
    trace_ += "run";
    EXPECT_TRUE(CommandBusy());
    EXPECT_EQ(foundation::helperState().helpContext, 11);
  });
  EXPECT_TRUE(ExecuteCommand(11));
  EXPECT_EQ(trace_, "BrunA");
  EXPECT_FALSE(CommandBusy());
  EXPECT_EQ(dispatcher().currentCommand, 11);
}

TEST_F(DispatcherTest, CommandArrivingWhileAnotherRunsIsDroppedButCountsAsKnown) {
  int inner = 0;
  SetCommand(12, [&] { ++inner; });
  // The inner call returns true although command 12 never runs: the result tells whether the
  // number is known, not whether it was executed.
  SetCommand(11, [&] { EXPECT_TRUE(ExecuteCommand(12)); });
  EXPECT_TRUE(ExecuteCommand(11));
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(trace_, "BA") << "the dropped command touches the current line not at all";
}

TEST_F(DispatcherTest, UnknownNumberRunsNothingAndUnbuiltOneShowsTheNotice) {
  EXPECT_FALSE(ExecuteCommand(4711));
  EXPECT_TRUE(boxes_.messages().empty());
  EXPECT_TRUE(ExecuteCommand(1631));
  EXPECT_EQ(boxes_.lastMessage().text, "Diese Funktion ist noch nicht eingebaut.");
  EXPECT_FALSE(CommandBusy());
}

TEST_F(DispatcherTest, FailingCommandStillReReadsTheLineAndFreesTheDispatcher) {
  SetCommand(13, [] { throw std::runtime_error("kaputt"); });
  EXPECT_THROW(ExecuteCommand(13), std::runtime_error);
  // The A shows that the closing step runs even when the operation throws, and the exception still
  // reaches the caller.
  EXPECT_EQ(trace_, "BA");
  EXPECT_FALSE(CommandBusy());
  int saved = 0;
  SetCommand(11, [&] { ++saved; });
  ExecuteCommand(11);
  EXPECT_EQ(saved, 1) << "Speichern works after a failed command";
}

TEST_F(DispatcherTest, AfterPrintMatrix) {
  settings().customerHistory = true;
  struct Case {
    int code;
    bool printed;
    std::string trace;
  };
  // With the history on, a real print gives h for all codes here but 36 and 1295; 32, 310, 311 and
  // 313 also book the invoice. Code 312 shows no s yet because the stock program is absent.
  const Case cases[] = {
      {31, true, "BphA"},   {32, true, "BphiA"}, {310, true, "BphiA"}, {311, true, "BphiA"},
      {313, true, "BphiA"}, {314, true, "BphA"}, {39, true, "BphA"},   {36, true, "BpA"},
      {312, true, "BphA"},  {32, false, "BpA"},  {1295, true, "BpA"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintWith(c.code, c.printed), c.trace) << c.code;

  settings().customerHistory = false;
  // Booking the invoice does not depend on the history option; only the h disappears.
  EXPECT_EQ(PrintWith(32, true), "BpiA");
  // An empty file will do, since only its presence is tested; now 312 asks about booking the
  // purchase order.
  plat::testkit::WriteFileBytes(dir_ / "sarnok.exe", "");
  EXPECT_EQ(PrintWith(312, true), "BpsA");
}

TEST_F(DispatcherTest, OnlyARealDeviceCountsAsPrinted) {
  settings().customerHistory = true;
  for (int kind : {0, 11, 13, 1, 2, 12}) {
    trace_.clear();
    // The operation adds no letter itself, so a real device shows as BhiA and kinds 0, 11 and 13
    // as plain BA.
    SetCommand(32, [kind] { NoteDocumentPrinted(kind); });
    ExecuteCommand(32);
    const bool real = kind != 0 && kind != 11 && kind != 13;
    EXPECT_EQ(trace_, real ? "BhiA" : "BA") << kind;
  }
}

TEST_F(DispatcherTest, StockProgramIsFoundWithOrWithoutExtension) {
  EXPECT_FALSE(StockProgramInstalled());
  plat::testkit::WriteFileBytes(dir_ / "sarnok", "");
  EXPECT_TRUE(StockProgramInstalled());
}

TEST_F(DispatcherTest, SymbolBarSpecialFunctionRunsUnderTheBusyFlagAndMacroWithoutRecorder) {
  int runs = 0;
  SetSpecialFunction(50, [&] {
    ++runs;
    EXPECT_TRUE(CommandBusy());
  });
  SymbolBarCommand(kSymbolSpecialFunction, 50, "");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(trace_, "BA");
  // The symbol bar is used from inside command 11, so the busy flag is already set and the count
  // stays at 1.
  SetCommand(11, [&] { SymbolBarCommand(kSymbolSpecialFunction, 50, ""); });
  ExecuteCommand(11);
  EXPECT_EQ(runs, 1) << "dropped while a command runs";

  SymbolBarCommand(kSymbolMacro, 0, "#&&");
  EXPECT_EQ(boxes_.lastMessage().text, "Kelvo-Recorder nicht gefunden!");
  ShortStr sent;
  // Once a recorder is connected, the text must arrive unchanged and the notice is no longer the
  // answer.
  dispatcher().sendToMacroRecorder = [&](const ShortStr& text) { sent = text; };
  SymbolBarCommand(kSymbolMacro, 0, "#&&");
  EXPECT_EQ(sent, "#&&");
}

TEST_F(DispatcherTest, MenuTableCarriesEveryMenuCommandOnceAndOnlyKnownOnes) {
  std::set<std::string> names;
  std::multiset<int> numbers;
  for (const auto& e : MainMenuTable()) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    // Entries with number 0 carry no command, so only their names are checked.
    if (e.number == 0) continue;
    EXPECT_TRUE(IsKnownCommand(e.number)) << e.number;
    // Number 10 is left out of the uniqueness check and so has to be allowed for separately below.
    if (e.number != 10) numbers.insert(e.number);
  }
  for (int n : numbers) EXPECT_EQ(numbers.count(n), 1u) << n;
  // Every known number is on the menu but the option toggles.
  for (int n : KnownCommandNumbers()) {
    // The numbers 1271 to 1288 are the option toggles, which need no menu entry.
    if (n < 1271 || n > 1288) {
      EXPECT_TRUE(numbers.count(n) || n == 10) << n;
    }
  }
  for (const auto& e : PositionPopupTable()) {
    if (e.number) {
      EXPECT_TRUE(IsKnownCommand(e.number));
    }
  }
}

}  // namespace
}  // namespace documents
