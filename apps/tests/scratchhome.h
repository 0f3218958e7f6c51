#pragma once
// What every test that runs a whole program needs around it: a scratch
// folder with the installation folder `root_` in it, a home and config
// directory of its own so that no setting of the machine's user leaks in or
// out, a trap that turns std::terminate into a test failure, and the current
// directory the test moves into the installation.

#include <memory>
#include <string>

#include "platform/testsupport/ddepartner.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"

namespace apps::testing {

struct ScratchHome {
  plat::testkit::TempDir dir_;
  plat::testkit::TempDir home_;
  plat::testkit::ScopedEnvironment homeEnv_{"HOME", home_.path().c_str()};
  plat::testkit::ScopedEnvironment configEnv_{"XDG_CONFIG_HOME", nullptr};
  plat::testkit::TerminateTrap terminate_;
  std::string root_ = dir_.path() + "demo/";
  std::unique_ptr<plat::testkit::ScopedCurrentDirectory> cwd_;
};

}  // namespace apps::testing
