#pragma once
// A test stand-in for the end of the program: it throws instead of exiting,
// installed for its lifetime. Message boxes and beeps are answered and
// counted by the test environment (platform/io/testsupport/boxscript.h).

#include "platform/io/application_hooks.h"

namespace plat::testkit {

// Thrown in place of ending the program.
struct Terminated {
  int code;
};

class TerminateTrap {
 public:
  TerminateTrap();
  ~TerminateTrap();
  TerminateTrap(const TerminateTrap&) = delete;
  TerminateTrap& operator=(const TerminateTrap&) = delete;

 private:
  TerminateHook previous_;
};

}  // namespace plat::testkit
