#include "platform/shell.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(Shell, ProgramsStartWithTheirArgumentsAndNeverThroughAShell) {
  const ShellHook old = SetShellHook(nullptr);
  EXPECT_TRUE(StartProgram({"true"}));
  EXPECT_FALSE(StartProgram({"/nonexistent/program", "a b; rm -rf /"}));
  EXPECT_FALSE(StartProgram({}));
  std::vector<std::vector<std::string>> started;
  SetShellHook([&](const std::vector<std::string>& argv) {
    started.push_back(argv);
    return true;
  });
  EXPECT_TRUE(OpenWithDesktop("/tmp/Angebot 1.txt"));
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", "/tmp/Angebot 1.txt"}}));
  SetShellHook(old);
}

TEST(Shell, NothingIsPostedWithoutAListeningPartner) {
  const PartnerHook old = SetPartnerHook(nullptr);
  EXPECT_FALSE(PostToPartner("RECORDER", 1027, 0, 393330));
  SetPartnerHook(old);
}

}  // namespace
}  // namespace plat
