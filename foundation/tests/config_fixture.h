#pragma once
// A test that starts and ends with the configuration, the helpers' state and
// the installation profile as at program start.

#include <gtest/gtest.h>

#include "foundation/helpers.h"
#include "foundation/startconfig.h"
#include "platform/io/profile.h"

namespace foundation {

class FreshConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

 private:
  static void Reset() {
    ResetConfig();
    helperState() = HelperState{};
    plat::InstallationProfile().clear();
  }
};

}  // namespace foundation
