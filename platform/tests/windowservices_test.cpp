#include "platform/io/windowservices.h"

#include <gtest/gtest.h>

namespace {

// The core reaches the window system only through these services: once the
// application runs, every one of them is there.
TEST(WindowServices, EveryServiceIsFilledOnceTheApplicationRuns) {
  const plat::WindowServices& services = plat::windowServices();
  EXPECT_TRUE(services.showMessageBox);
  EXPECT_TRUE(services.beep);
  EXPECT_TRUE(services.processMessages);
  EXPECT_TRUE(services.quit);
  EXPECT_TRUE(services.openLocalFile);
  EXPECT_TRUE(services.addMenuItem);
}

}  // namespace
