#pragma once
// A DDE partner program inside the test: it serves one service's socket on a
// thread of its own, records what the client sends and answers requests from
// a table, as a spreadsheet or partner program would. After its answer to
// DISCONNECT, and once every line it still had to send went out, it closes
// the connection.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/io/testsupport/tempdir.h"

namespace plat::testkit {

// Sets an environment variable for the lifetime of the guard (unset: nullptr).
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// A runtime directory of the test's own (XDG_RUNTIME_DIR), so partners of
// one test never meet those of another.
class PrivateRuntimeDirectory {
 public:
  PrivateRuntimeDirectory() : env_("XDG_RUNTIME_DIR", dir_.path().c_str()) {}
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnvironment env_;
};

class DdePartner {
 public:
  // Listens on the service's socket (creating the user's service directory).
  explicit DdePartner(std::string service);
  ~DdePartner();
  DdePartner(const DdePartner&) = delete;
  DdePartner& operator=(const DdePartner&) = delete;
  bool listening() const { return listenFd_ >= 0; }

  // REQUEST item answers data; with `afterPoke`, only when the item's last
  // poke was that text (a query). Items without an answer reply NO.
  void answer(const std::string& item, const std::string& data, const std::string& afterPoke = "");
  void refuseTopics(bool on);         // CONNECT answers NO
  void refusePokes(bool on);          // POKE answers NO
  void refuseDisconnect(bool on);     // DISCONNECT answers NO
  void silent(bool on);               // reads every line, answers none
  void answerRequestsTwice(bool on);  // sends each REQUEST reply twice in one piece
  // A slow partner that answers the first REQUEST a second time, late: the
  // copy goes out when the next line has come in, and from then on every
  // answer waits 50 ms.
  void repeatFirstAnswerLate(bool on);
  void nameItems(bool on);  // answers to POKE and REQUEST name their item
  // A slow partner: each answer goes out between `fromMs` and `toMs` after
  // its line came in and after the answer before it (0, 0: at once).
  void paceAnswers(int fromMs, int toMs);
  // Behind its `answer`-th answer on a connection (1: CONNECT's) the partner
  // sends these lines too, paced like answers: a surplus the client never
  // asked for.
  void addSurplus(int answer, std::vector<std::string> lines);
  // DISCONNECT is answered at once, ahead of answers still waiting.
  void answerDisconnectAtOnce(bool on);
  void keepConnectionsOpen(bool on);  // no close after DISCONNECT

  struct Poke {
    std::string item, data;
    friend bool operator==(const Poke&, const Poke&) = default;
  };
  std::vector<Poke> pokes() const;
  std::vector<std::string> topics() const;
  std::vector<std::string> posts() const;  // "message w l"
  int disconnects() const;

 private:
  struct Client;
  void serve();
  void take(Client& client, const std::string& line);
  int pace();
  std::string reply(const std::string& line, std::map<std::string, std::string>& lastPoke);

  std::string service_;
  int listenFd_ = -1;
  int stop_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> answers_;
  bool refuseTopics_ = false, refusePokes_ = false, refuseDisconnect_ = false, silent_ = false,
       answerRequestsTwice_ = false, repeatFirstAnswerLate_ = false, nameItems_ = false,
       answerDisconnectAtOnce_ = false, keepConnectionsOpen_ = false;
  int paceFromMs_ = 0, paceToMs_ = 0;
  unsigned paceSeed_ = 1;
  int surplusAfter_ = 0;
  std::vector<std::string> surplus_;
  std::vector<Poke> pokes_;
  std::vector<std::string> topics_, posts_;
  int disconnects_ = 0;
  std::thread thread_;
};

}  // namespace plat::testkit
