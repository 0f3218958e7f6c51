#pragma once
// A job on a CUPS queue through the scheduler's own interface. It is created
// when the document starts, so that the queue lists it under its title from
// the first page on and a queue that takes no jobs says so at once; its
// document is sent whole at the end. What the scheduler answered is kept: a
// job refused, lost with its queue, cancelled or aborted is never taken for
// a printed one, and a job the queue holds is told.

#include <string>
#include <utility>
#include <vector>

namespace plat {

using JobOptions = std::vector<std::pair<std::string, std::string>>;

class CupsJob {
 public:
  CupsJob() = default;
  ~CupsJob();  // a job created and never sent is cancelled
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  // False (error() says why) when the queue does not take the job.
  [[nodiscard]] bool create(const std::string& queue, const std::string& title, const JobOptions& options);
  // Sends the file as the job's one and last document; false when the
  // scheduler did not take it whole or the job ended unprinted.
  [[nodiscard]] bool send(const std::string& path, const std::string& format);
  void cancel();
  [[nodiscard]] bool created() const { return id_ > 0; }

  // The scheduler's reason of the last failure (UTF-8).
  const std::string& error() const { return error_; }
  // After a successful send: why the job waits in the queue (the job held,
  // the queue stopped), UTF-8 and never empty then; empty when it goes on.
  const std::string& waiting() const { return waiting_; }
  [[nodiscard]] bool waits() const { return waits_; }

 private:
  void checkState();
  std::string queue_;
  int id_ = 0;
  bool sent_ = false;
  bool waits_ = false;
  std::string error_, waiting_;
};

// Why the queue holds its jobs (UTF-8: the message its stopping left, else
// its state's reasons); empty when it prints.
std::string QueueStopped(const std::string& queue);

// A choice of an option of the queue's driver description (PPD) with the
// PostScript code that selects it; none when the queue has no description.
struct PpdChoice {
  std::string name, code;
};
std::vector<PpdChoice> QueuePpdChoices(const std::string& queue, const std::string& option);

// A PostScript document (with a page setup per page, as pdftops writes it)
// with each page's choice of the option put into its page setup, as the
// description's code in a feature of its own; a page without a choice
// (nullptr, or past the list's end) keeps the job's setting.
std::string WithPageFeatures(const std::string& postscript, const std::string& option,
                             const std::vector<const PpdChoice*>& pages);

}  // namespace plat
