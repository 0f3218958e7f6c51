// Print queues: jobs queued in codes, printed with the slot's strings as they
// are then, shown and emptied, and several processes queueing at once.
#include "output/printqueue.h"

#include <sys/wait.h>
#include <unistd.h>

#include "foundation/helpers.h"
#include "output/lineconv.h"
#include "output/tests/print_fixture.h"

namespace output {
namespace {

using namespace std::string_literals;
using plat::ModalResult;
using plat::ModalScript;
using plat::testkit::ReadFileBytes;
using plat::testkit::WriteFileBytes;

class PrintQueueTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    // Stands in for the queue selection dialog and always picks the queue of the fixture.
    printDialogHooks().choosePrintQueue = [this] {
      printJob().slot = queueSlot;
      return true;
    };
    PrinterSlot& s = printTables().slot(2);
    s.formFeed = true;
    s.controlStrings[0] = "\x8E<N>";  // raw bytes that look like a special character
    s.controlStrings[8] = "<B>";
    s.controlStrings[9] = "</B>";
    printTables().form(3).controlStrings[0][0] = "[F3]";
  }
  void QueueJob(const std::string& word) {
    ASSERT_TRUE(List(kDeviceQueue, 2));
    // The form is set only after the job has begun, and before the control string is fetched,
    // since the queue records the form number with it.
    printJob().form = 3;
    printJob().formOutput = true;
    PrintLine("\xCC" + word + "\xCD \x8E");
    SendControlString(GetFormControlString(1, 0));
    PrintLine("x");
    printEngineOptions().fillLastPage = false;
    FinishPrintPage();
    EndPrintJob();
  }
  int queueSlot = 2;
};

TEST_F(PrintQueueTest, TwoJobsArePrintedInOrderWithTheSlotAsItIsNow) {
  QueueJob("eins");
  QueueJob("zwei");
  const std::string queued = ReadFileBytes(dir / "Drucker2.war");
  // A zero byte and a number stand for an attribute string: 1, 9 and 10 are entries 0, 8 and 9 of
  // the slot. The s suffix keeps the zero bytes in the literal.
  EXPECT_EQ(queued.substr(0, 16),
            "\x00\x01 \x00\x09"
            "eins\x00\x0A  \x8E\r\n"s);
  // A form string is queued as a reference as well: 2, then form 3 and the indices 1 and 0. Its
  // text [F3] is looked up only on printing.
  EXPECT_NE(queued.find("\x02\x03\x01\x00x\r\n"s), std::string::npos);

  printTables().slot(2).specialChars[0] = '!';  // changed since the jobs were queued
  ModalScript script;
  script.onMessage({.textContains = "gel\xC3\xB6scht werden ???"}, ModalResult::No);
  printDialogHooks().confirmQueuePrint = [] { return true; };
  PrintQueueCommand('d');
  const std::string printed = Port(2);
  // The queued 8E comes out as the new "!", which shows that conversion happens on printing. The
  // 8E inside the slot's own string is sent unconverted.
  const std::string job1 = "\x8E<N> <B>eins</B>  !\r\n[F3]x\r\n";
  EXPECT_EQ(printed.find(job1), 0u) << printed;
  EXPECT_NE(printed.find("\x0C\r\n\x8E<N> <B>zwei</B>  !\r\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.back(), '\x0C') << "the last form feed ends the output without a line end";
  EXPECT_EQ(ReadFileBytes(dir / "Drucker2.war"), queued) << "No keeps the queue";

  script.onMessage({.textContains = "gel\xC3\xB6scht werden ???"}, ModalResult::Yes);
  PrintQueueCommand('l');
  EXPECT_EQ(ReadFileBytes(dir / "Drucker2.war"), "");
}

TEST_F(PrintQueueTest, MissingQueueShowsTheTextAndTheWindowsModeRefuses) {
  ModalScript script(ModalScript::OtherMessages::Answer);
  printDialogHooks().confirmQueuePrint = [] { return true; };
  PrintQueueCommand('d');  // the program goes on
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_NE(script.messages()[0].text.find("DRUCKER2.WAR"), std::string::npos);
  PrintQueueCommand('a');
  EXPECT_NE(script.lastMessage().text.find(") nicht gefunden"), std::string::npos);

  SetDirectPrintMode(false);
  PrintQueueCommand('d');
  EXPECT_NE(script.lastMessage().text.find("nicht unterst"), std::string::npos);
  // The confirmation comes before the check of the mode, so declining it leaves no message at all.
  printDialogHooks().confirmQueuePrint = [] { return false; };
  const std::size_t seen = script.messages().size();
  PrintQueueCommand('d');
  EXPECT_EQ(script.messages().size(), seen);
}

TEST_F(PrintQueueTest, ProcessesQueueingAtOnceLeaveWholeJobs) {
  constexpr int kChildren = 4, kLines = 200;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    const pid_t pid = fork();
    // The child inherits the fixture and its directory. It leaves through _exit, because a normal
    // return would run the remaining tests and the cleanup, which would remove the directory under
    // the other processes.
    if (pid == 0) {
      printDialogHooks().setupListOutput = [](const ShortStr&, bool) {
        printJob().device = kDeviceQueue;
        printJob().slot = 2;
        return true;
      };
      if (!BeginListPrint()) _exit(1);
      for (int i = 0; i < kLines; ++i) PrintLine("job" + std::to_string(c) + " line" + std::to_string(i));
      printEngineOptions().fillLastPage = false;
      EndPrintJob();
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string queued = ReadFileBytes(dir / "Drucker2.war");
  // Each job's lines stand together and in order.
  std::string lastJob;
  int run = 0, runs = 0;
  for (std::string line : SplitQueueLines(queued)) {
    // The first line of a job starts with the code of attribute 1, which would hide the word
    // searched for.
    if (line.rfind("\0\x01"s, 0) == 0) line.erase(0, 2);
    if (line.rfind("job", 0) != 0) continue;  // margins and form feeds
    // Four characters suffice for the name as long as the child numbers have one digit.
    const std::string job = line.substr(0, 4);
    if (job != lastJob) {
      EXPECT_TRUE(lastJob.empty() || run == kLines) << "job " << lastJob << " broken after " << run;
      lastJob = job;
      run = 0;
      ++runs;
    }
    EXPECT_EQ(line, job + " line" + std::to_string(run));
    ++run;
  }
  // Had two jobs been mixed, the name would have changed more often and there would be more runs
  // than children.
  EXPECT_EQ(runs, kChildren);
}

}  // namespace
}  // namespace output
