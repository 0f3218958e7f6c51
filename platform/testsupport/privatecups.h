#pragma once
// A CUPS scheduler of a test's own: configuration, spool and logs in a
// directory of the test, listening at the socket the test main points the
// program to (CUPS_SERVER), so that no job reaches the machine's printers.
// Its queues print on a capture device: each job's bytes are appended to
// the queue's output file, and a line per job in "<output>.jobs" notes the
// job's title, copies and options as the scheduler handed them on.

#include <string>
#include <vector>

namespace plat::testkit {

// A driver description that hands PDF and PostScript to the device as the
// program sent them, with A4 (the default) and Letter and three trays.
extern const char kTrayPpd[];

struct CapturedJob {
  std::string id, title, copies, options;
};

class PrivateCups {
 public:
  PrivateCups() = default;
  ~PrivateCups();  // ends the scheduler
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Starts it in `root` (a directory of the test's own). Empty when it
  // runs; else why it cannot here (the test skips then).
  std::string start(const std::string& root);
  // A queue printing on the capture device; raw without a description.
  [[nodiscard]] bool addQueue(const std::string& name, const std::string& ppd = "");
  // Runs a CUPS command line ("cupsreject roh") against this scheduler.
  [[nodiscard]] bool command(const std::string& line) const;

  std::string outputOf(const std::string& queue) const;
  std::string arrived(const std::string& queue) const;
  std::vector<CapturedJob> jobs(const std::string& queue) const;
  // Waits (the scheduler and its device are programs of their own) until
  // that many jobs reached the queue's device; false when they did not.
  bool waitForJobs(const std::string& queue, std::size_t count) const;
  // The jobs the scheduler still holds for the queue ("lpstat -o").
  std::string pending(const std::string& queue) const;

 private:
  std::string root_, socket_;
  int pid_ = -1;
};

}  // namespace plat::testkit
