/*
 * Runs a cupsd as a child process in a directory tree built for it and reads back what its queues
 * print. start() must succeed first, since it sets the root the other paths build on and writes
 * the backend script. addQueue() then gives a queue a device URI that carries the output path to
 * that script. The script appends to files there, and arrived(), jobs() and waitForJobs() read
 * them.
 */
#include "platform/testsupport/privatecups.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

extern char** environ;

namespace plat::testkit {

const char kTrayPpd[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TRAYS.PPD"
*Manufacturer: "Test"
*Product: "(Trays)"
*ModelName: "Trays"
*ShortNickName: "Trays"
*NickName: "Trays"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*cupsFilter2: "application/postscript application/vnd.cups-postscript 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea Letter/Letter: "18 36 594 756"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
*OpenUI *InputSlot/Media Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Default
*InputSlot Default/Default: ""
*InputSlot Upper/Briefpapier: "<</MediaPosition 1>>setpagedevice"
*InputSlot Lower/Normalpapier: "<</MediaPosition 2>>setpagedevice"
*CloseUI: *InputSlot
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd";

namespace {

bool Installed(const char* path) {
  return ::access(path, X_OK) == 0;
}

}  // namespace

PrivateCups::~PrivateCups() {
  // pid_ is still -1 when nothing was spawned, and kill() with -1 would signal every process
  // within reach. waitpid() blocks until the scheduler has gone.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string PrivateCups::start(const std::string& root) {
  const char* socket = std::getenv("CUPS_SERVER");
  if (!socket || !Installed("/usr/sbin/cupsd") || !Installed("/usr/bin/lp") || !Installed("/usr/sbin/lpadmin"))
    return "no CUPS scheduler installed";
  if (::geteuid() != 0) return "the scheduler runs its backends as another user only for root";
  socket_ = socket;
  root_ = root.empty() || root.back() == '/' ? root : root + "/";
  // The scheduler runs its filters and backends as its own user: its folders
  // and what it makes there must be open to that user, whatever umask the
  // program under test keeps for the business's files.
  const mode_t umaskBefore = ::umask(022);
  // Puts the mask back at every return below. The scheduler is spawned before that, so it inherits
  // 022.
  struct RestoreUmask {
    mode_t mask;
    ~RestoreUmask() { ::umask(mask); }
  } restoreUmask{umaskBefore};
  ::chmod(root_.c_str(), 0755);
  // mkdir() makes one level at a time, so bin comes before bin/backend. The mask would cut the
  // next loop's 0777 to 0755, hence its chmod().
  for (const char* d : {"spool", "cache", "state", "log", "bin", "bin/backend"})
    ::mkdir((root_ + d).c_str(), 0755);
  // The device runs as the scheduler's own user.
  for (const char* d : {"tmp", "out"}) {
    ::mkdir((root_ + d).c_str(), 0777);
    ::chmod((root_ + d).c_str(), 0777);
  }
  // ServerBin points to this bin folder, so the system's helpers are linked in beside the private
  // backend folder.
  for (const char* d : {"daemon", "notifier", "monitor", "filter"})
    ::symlink((std::string("/usr/lib/cups/") + d).c_str(), (root_ + "bin/" + d).c_str());
  // CUPS calls a backend without arguments to list its devices, else with job id, user, title,
  // copies, options and perhaps a file; without the file the data comes on standard input. The job
  // line is written after the data, so a job is listed only once its bytes were copied.
  WriteFileBytes(root_ + "bin/backend/capture",
                 "#!/bin/sh\n"
                 "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                 "out=\"${DEVICE_URI#capture:}\"\n"
                 "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n"
                 "printf '%s\\t%s\\t%s\\t%s\\n' \"$1\" \"$3\" \"$4\" \"$5\" >> \"$out.jobs\"\n");
  ::chmod((root_ + "bin/backend/capture").c_str(), 0755);
  WriteFileBytes(root_ + "cupsd.conf", "Listen " + socket_ +
                                           "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
  WriteFileBytes(root_ + "cups-files.conf",
                 "FileDevice Yes\nServerRoot " + root_ + "\nServerBin " + root_ + "bin\nRequestRoot " + root_ +
                     "spool\nTempDir " + root_ + "tmp\nCacheDir " + root_ + "cache\nStateDir " + root_ +
                     "state\nErrorLog " + root_ + "log/error_log\nAccessLog " + root_ + "log/access_log\nPageLog " +
                     root_ + "log/page_log\nDataDir /usr/share/cups\n");
  const std::string conf = root_ + "cupsd.conf", files = root_ + "cups-files.conf";
  // -f keeps cupsd in the foreground, so the spawned pid is the scheduler itself, which the
  // destructor relies on.
  const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
  ::unlink(socket_.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, "/usr/sbin/cupsd", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return "the scheduler did not start";
  // Kept before the wait, so the destructor ends the scheduler even when the wait fails.
  pid_ = pid;
  // The socket file is the sign of readiness; one left from an earlier run is unlinked above, or
  // it would end the wait at once.
  if (!WaitUntil([&] { return ::access(socket_.c_str(), F_OK) == 0; })) return "the scheduler did not start";
  return {};
}

bool PrivateCups::addQueue(const std::string& name, const std::string& ppd) {
  std::string model = " -m raw";
  if (!ppd.empty()) {
    WriteFileBytes(root_ + name + ".ppd", ppd);
    model = " -P " + root_ + name + ".ppd";
  }
  // -E after -p enables the queue and lets it accept jobs; placed before -p, it would ask for
  // encryption.
  return command("/usr/sbin/lpadmin -p " + name + " -E -v capture:" + outputOf(name) + model);
}

bool PrivateCups::command(const std::string& line) const {
  return std::system((line + " >/dev/null 2>&1").c_str()) == 0;
}

std::string PrivateCups::outputOf(const std::string& queue) const {
  return root_ + "out/" + queue + ".prn";
}

std::string PrivateCups::arrived(const std::string& queue) const {
  return ::access(outputOf(queue).c_str(), F_OK) == 0 ? ReadFileBytes(outputOf(queue)) : std::string();
}

std::vector<CapturedJob> PrivateCups::jobs(const std::string& queue) const {
  std::vector<CapturedJob> jobs;
  const std::string file = outputOf(queue) + ".jobs";
  if (::access(file.c_str(), F_OK) != 0) return jobs;
  std::istringstream lines(ReadFileBytes(file));
  for (std::string line; std::getline(lines, line);) {
    CapturedJob job;
    // Fields come in the order the backend printed them: "5", "Brief", "2" and "media=A4" become
    // id, title, copies and options. A field missing at the end stays empty.
    std::istringstream fields(line);
    std::getline(fields, job.id, '\t');
    std::getline(fields, job.title, '\t');
    std::getline(fields, job.copies, '\t');
    std::getline(fields, job.options, '\t');
    jobs.push_back(job);
  }
  return jobs;
}

// The count is the total in the queue's job file, not the number of new jobs: after one job, wait
// for 2 to see the next.
bool PrivateCups::waitForJobs(const std::string& queue, std::size_t count) const {
  return WaitUntil([&] { return jobs(queue).size() >= count; });
}

std::string PrivateCups::pending(const std::string& queue) const {
  const std::string file = root_ + "tmp/lpstat.txt";
  // system() yields only a status, so the listing goes through a file that each call overwrites.
  // Only a failure to run the shell gives an empty result here; a nonzero exit of lpstat still
  // returns what it wrote.
  if (std::system(("/usr/bin/lpstat -o " + queue + " > " + file + " 2>/dev/null").c_str()) < 0) return {};
  return ReadFileBytes(file);
}

}  // namespace plat::testkit
