/*
 * Keeps the hook it replaces and reinstates it, so nested traps unwind in order.
 */
#include "platform/io/testsupport/hooks.h"

namespace plat::testkit {

TerminateTrap::TerminateTrap() : previous_(setTerminateHook([](int code) { throw Terminated{code}; })) {}
TerminateTrap::~TerminateTrap() {
  setTerminateHook(std::move(previous_));
}

}  // namespace plat::testkit
