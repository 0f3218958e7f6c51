// The null text device, in a child process of its own since it takes the
// process's standard streams.
#include "output/tpcrt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/io/testsupport/childprocess.h"

namespace output {
namespace {

TEST(NullTextDevice, InputReadsNothingAndOutputGoesNowhere) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = plat::testkit::ForkChild([&] {
    // Standard output is the pipe before, /dev/null after.
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    if (!OpenNullTextDevice()) return 1;
    std::printf("verloren\n");
    std::fflush(stdout);
    return std::getchar() == EOF ? 0 : 2;
  });
  ::close(pipeFds[1]);
  char c;
  EXPECT_EQ(::read(pipeFds[0], &c, 1), 0);
  ::close(pipeFds[0]);
  EXPECT_EQ(plat::testkit::WaitChild(child), 0);
}

}  // namespace
}  // namespace output
