/*
 * Creates a job on a CUPS queue, streams a document into it and reads back what became of it. The
 * id that create stores is what send, checkState and cancel work on, so create has to succeed
 * first. After the upload, send calls checkState, which sorts the scheduler's answer into error_
 * for a dead job and waits_ with waiting_ for a stalled one. Apart from the job, QueuePpdChoices
 * reads an option's PostScript code from the queue's PPD, and WithPageFeatures writes such code
 * into the page setups of a document.
 */
#include "platform/cupsjob.h"

#include <fcntl.h>
#include <unistd.h>

// The driver descriptions' interface is marked for a later removal; queues
// with a PPD still select their trays through it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>

#include <memory>

namespace plat {

namespace {

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDeleter>;

// CUPS keeps just the latest error, so this has to run right after the failing call, before
// another request replaces it.
std::string LastError() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : ippErrorString(cupsLastError());
}

// The caller owns the request until it passes it to cupsDoRequest, which frees it.
ipp_t* RequestFor(ipp_op_t op, const std::string& queue) {
  ipp_t* request = ippNewRequest(op);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   queue.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

// Joins the values of an attribute with ", " and drops empty ones and the keyword "none". The
// values "none" and "media-empty" give "media-empty"; a missing attribute gives an empty string.
std::string Text(ipp_t* response, const char* name) {
  ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO);
  if (!a) return {};
  std::string text;
  for (int i = 0; i < ippGetCount(a); ++i) {
    const char* v = ippGetString(a, i, nullptr);
    if (!v || !*v || std::string(v) == "none") continue;
    if (!text.empty()) text += ", ";
    text += v;
  }
  return text;
}

// A missing attribute gives 0, which is no valid job or printer state, so the comparisons with
// states simply fail.
int Enum(ipp_t* response, const char* name) {
  ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ENUM);
  return a ? ippGetInteger(a, 0) : 0;
}

}  // namespace

CupsJob::~CupsJob() {
  if (id_ > 0 && !sent_) cancel();
}

bool CupsJob::create(const std::string& queue, const std::string& title, const JobOptions& options) {
  queue_ = queue;
  error_.clear();
  sent_ = false;
  cups_option_t* list = nullptr;
  int count = 0;
  // cupsAddOption may move the array and returns the new count, so both are carried from one round
  // to the next.
  for (const auto& [name, value] : options) count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
  id_ = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), count, list);
  cupsFreeOptions(count, list);
  if (id_ <= 0) {
    id_ = 0;
    error_ = LastError();
    return false;
  }
  return true;
}

bool CupsJob::send(const std::string& path, const std::string& format) {
  error_.clear();
  waiting_.clear();
  waits_ = false;
  if (id_ <= 0) {
    error_ = "no job";
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = "the job's document cannot be read";
    return false;
  }
  // The final 1 marks this as the last document, so the job does not wait for more.
  bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), id_, "document", format.c_str(), 1) ==
            HTTP_STATUS_CONTINUE;
  if (!ok) error_ = LastError();
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      error_ = "the job's document cannot be read";
    } else if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, static_cast<size_t>(n)) != HTTP_STATUS_CONTINUE) {
      ok = false;
      error_ = LastError();
    }
  }
  ::close(fd);
  // The request is finished in any case, so that the connection stays usable.
  const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str());
  // IPP success codes end at this value; anything above it is an error. An earlier failure keeps
  // its own message.
  if (ok && status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ok = false;
    error_ = LastError();
  }
  // error_ is already filled here, so the cancel request cannot overwrite the reason.
  if (!ok) {
    cancel();
    return false;
  }
  // Set before the state is checked: the scheduler has the whole document now, and the destructor
  // must leave the job alone even if checkState reports an error.
  sent_ = true;
  checkState();
  return error_.empty();
}

void CupsJob::checkState() {
  ipp_t* request = RequestFor(IPP_OP_GET_JOB_ATTRIBUTES, queue_);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id_);
  IppPtr job(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
  if (!job || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    // The job is gone from the queue (the queue deleted with it).
    error_ = LastError();
    return;
  }
  const int state = Enum(job.get(), "job-state");
  const std::string reasons = Text(job.get(), "job-state-reasons");
  if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
    error_ = ippEnumString("job-state", state);
    const std::string message = Text(job.get(), "job-printer-state-message");
    // The printer's message is preferred to the bare reasons, giving for example "aborted (Filter
    // failed)".
    if (!message.empty() || !reasons.empty()) error_ += " (" + (message.empty() ? reasons : message) + ")";
    return;
  }
  if (state == IPP_JSTATE_HELD || state == IPP_JSTATE_STOPPED) {
    waits_ = true;
    waiting_ = !reasons.empty() ? reasons : ippEnumString("job-state", state);
  }
  // A stopped queue holds up every job in it, so its reason replaces the job's own.
  const std::string stopped = QueueStopped(queue_);
  if (!stopped.empty()) {
    waits_ = true;
    waiting_ = stopped;
  }
}

std::string QueueStopped(const std::string& queue) {
  IppPtr printer(cupsDoRequest(CUPS_HTTP_DEFAULT, RequestFor(IPP_OP_GET_PRINTER_ATTRIBUTES, queue), "/"));
  if (!printer || Enum(printer.get(), "printer-state") != IPP_PSTATE_STOPPED) return {};
  std::string why = Text(printer.get(), "printer-state-message");
  if (why.empty()) why = Text(printer.get(), "printer-state-reasons");
  return why.empty() ? "stopped" : why;
}

void CupsJob::cancel() {
  if (id_ > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), id_, 0);
  sent_ = true;  // nothing left to cancel
}

std::vector<PpdChoice> QueuePpdChoices(const std::string& queue, const std::string& option) {
  std::vector<PpdChoice> choices;
  const char* copy = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str());
  if (!copy) return choices;
  // The returned name lies in a buffer that CUPS owns, so it is copied; the temporary file is the
  // caller's to delete.
  const std::string file = copy;
  if (ppd_file_t* ppd = ppdOpenFile(file.c_str())) {
    if (ppd_option_t* o = ppdFindOption(ppd, option.c_str()))
      for (int i = 0; i < o->num_choices; ++i)
        choices.push_back({o->choices[i].choice, o->choices[i].code ? o->choices[i].code : ""});
    ppdClose(ppd);
  }
  ::unlink(file.c_str());
  return choices;
}

// Copies the document line by line and adds the feature right after the page's %%BeginPageSetup
// line. With pages {nullptr, &c}, page 1 stays as it was and page 2 gets the code of c.
std::string WithPageFeatures(const std::string& postscript, const std::string& option,
                             const std::vector<const PpdChoice*>& pages) {
  std::string out;
  out.reserve(postscript.size() + 64 * pages.size());
  std::size_t page = 0, pos = 0;
  bool inPage = false;
  while (pos < postscript.size()) {
    std::size_t end = postscript.find('\n', pos);
    end = end == std::string::npos ? postscript.size() : end + 1;
    const std::string_view line(postscript.data() + pos, end - pos);
    out.append(line);
    // The colon keeps the %%Pages: header line from counting as a page.
    if (line.starts_with("%%Page:")) {
      ++page;
      inPage = true;
    } else if (inPage && line.starts_with("%%BeginPageSetup")) {
      // Cleared so that a page gets its feature once, even if another setup line follows.
      inPage = false;
      // page is at least 1 here, since inPage is set only after the count has gone up.
      if (page <= pages.size() && pages[page - 1]) {
        const PpdChoice& c = *pages[page - 1];
        // DSC comments must start a line, so a missing line end is added here and after the code.
        if (!line.ends_with('\n')) out += '\n';
        out += "%%BeginFeature: *" + option + " " + c.name + "\n" + c.code;
        if (!c.code.empty() && c.code.back() != '\n') out += '\n';
        out += "%%EndFeature\n";
      }
    }
    pos = end;
  }
  return out;
}

}  // namespace plat

#pragma GCC diagnostic pop
