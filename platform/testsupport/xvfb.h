#pragma once
// A private X server for a test (Xvfb), on a display number it chooses
// itself, reached by no other machine; it ends with the object, or when the
// test kills it (a display that goes away under a program).

#include <sys/types.h>

#include <string>

namespace plat::testkit {

class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // ":<n>", empty when no server could be started (Xvfb not installed).
  const std::string& display() const { return display_; }
  // Ends the server at once, as a crash of the display does.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace plat::testkit
