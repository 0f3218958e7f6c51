#pragma once
// The DDE client in place of the Windows DDE management library: a partner
// program serves a service as a Unix-domain socket named like the service in
// capitals in the user's DDE directory, and the client talks a small line
// protocol to it (ddeprotocol.md beside this file tells partner authors).
// Texts are the window code page's bytes, as DDE's CF_TEXT carried them.

#include <optional>
#include <string>
#include <vector>

namespace plat {

// The directory of the services' sockets: $XDG_RUNTIME_DIR/trelmoskar-dde, or
// without XDG_RUNTIME_DIR /tmp/trelmoskar-dde-<uid>. Empty when it does not
// exist or is not the user's own with mode 0700: then nobody serves anything,
// since another user could listen there.
std::string DdeServiceDirectory();
// The same directory, created when missing (partners call it before they listen).
std::string CreateDdeServiceDirectory();
// The socket path of a service (empty when there is no service directory).
std::string DdeServicePath(const std::string& service);

// A field of the protocol: bytes below 0x21, '%' and 0x7F as %XX.
std::string DdeEscapeField(const std::string& bytes);
// The bytes of a field; nullopt for a malformed escape.
std::optional<std::string> DdeUnescapeField(const std::string& field);

// The fields of a line, split at each blank (two blanks: an empty field).
std::vector<std::string> DdeSplitFields(const std::string& line);

// Lines of the protocol are at most this long (LF included).
inline constexpr size_t kDdeMaxLine = 64 * 1024;

// One client conversation with one service.
class DdeClient {
 public:
  DdeClient() = default;
  ~DdeClient();
  DdeClient(const DdeClient&) = delete;
  DdeClient& operator=(const DdeClient&) = delete;

  // Connects to the service's socket and asks for the topic; false when no
  // partner serves it or the partner refuses the topic.
  [[nodiscard]] bool connect(const std::string& service, const std::string& topic);
  [[nodiscard]] bool connected() const { return fd_ >= 0; }
  // Each transaction waits for its one reply for at most the time-out; a
  // partner that hangs up, stays silent, answers a foreign line or names
  // another item in its reply fails it and ends the conversation.
  [[nodiscard]] bool poke(const std::string& item, const std::string& data);
  std::optional<std::string> request(const std::string& item);
  // Ends the conversation; the socket is closed whatever the partner says.
  // True only when it ended cleanly: open until now, so every transaction was
  // answered by one line, the partner agreed with one "OK" and then closed
  // the connection within the time-out with no line behind it. A partner that
  // does not name its items can shift its answers with a late surplus line;
  // only this tells that every answer was its request's.
  [[nodiscard]] bool disconnect();

  // Milliseconds a transaction may take (3000; tests shorten it).
  static int timeoutMs();
  static void setTimeoutMs(int ms);

 private:
  friend bool DdePostMessage(const std::string& service, int message, long wParam, long lParam);
  std::optional<std::string> transact(const std::string& line);
  void close();
  int fd_ = -1;
  std::string pending_;  // bytes read beyond the last reply
};

// Posts a window message to the service's program without a conversation;
// true when a partner took it.
[[nodiscard]] bool DdePostMessage(const std::string& service, int message, long wParam, long lParam);

}  // namespace plat
