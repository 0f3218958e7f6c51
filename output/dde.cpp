/*
 * Carries pokes and requests over one process-wide conversation, whose kind decides whether they
 * go to a live partner or to cells held in memory. Opening sets the kind; Poke and Request branch
 * on it and fail without a message while it is None. Numbers travel as text: DdePokeCellNumber
 * writes a decimal comma, and RequestNumber reads answers through ParseDdeNumber. Sheet pokes
 * reach the disk only in DdeCloseConversation, so a caller must close to keep them. The fax job
 * uses a client of its own.
 */
#include "output/dde.h"

#include <chrono>
#include <optional>
#include <thread>

#include "forms/msgdlg.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "platform/application.h"
#include "platform/ddeclient.h"
#include "platform/form.h"
#include "platform/io/paths.h"
#include "platform/sheetfile.h"
#include "platform/shell.h"

namespace output {
namespace {

using foundation::CapShort;
using foundation::TrimBlanks;

// A started partner needs a moment before it serves its socket.
constexpr int kStartRetryMs = 100;

// The literal is split after \xDF because a hex escape takes in every hex digit that follows, and
// the 'e' of "en" is one.
const char* const kCloseFailed =
    "Fehler beim Schlie\xDF"
    "en der DDE-Verbidung";
const char* const kNotFound = "DDE-Server nicht gefunden ...\rAnwendung: ";

// The spreadsheet as a file: what was poked, or what the user saved.
struct SheetConversation {
  std::string sheet;  // its name, the table's name
  std::string path;
  plat::SheetFile cells;
  // Set by the first valid poke; without it the close writes nothing, and with it requests are
  // answered from memory instead of the file.
  bool poked = false;
  bool read = false;
};

// The process-wide state of the unit.
struct DdeConversation {
  // Says what is open, not whether the partner still answers: a partner that hung up keeps the
  // kind Partner until the conversation is closed or reset.
  enum class Kind { None, Partner, SheetFile } kind = Kind::None;
  plat::DdeClient partner;
  SheetConversation sheet;
  int startWaitMs = kDefaultPartnerStartWaitMs;
};

DdeConversation& conversation() {
  static DdeConversation c;
  return c;
}

void Show(const std::string& text) {
  forms::ShowInfoCentered(plat::Application::instance().activeForm(), text);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// "Z" row "S" column back to its numbers.
bool ParseCellName(const std::string& item, int& row, int& column) {
  const std::string name = Upper(item);
  const size_t s = name.find('S');
  if (name.size() < 4 || name[0] != 'Z' || s == std::string::npos || s < 2 || s + 1 >= name.size())
    return false;
  for (size_t i = 1; i < name.size(); ++i)
    if (i != s && (name[i] < '0' || name[i] > '9')) return false;
  // At most five digits a side keep std::stoi within int, so it can't throw: "Z12S3" has its 'S'
  // at index 3 and gives row 12, column 3, while "Z100000S1" is refused.
  if (s - 1 > 5 || name.size() - s - 1 > 5) return false;
  row = std::stoi(name.substr(1, s - 1));
  column = std::stoi(name.substr(s + 1));
  return row > 0 && column > 0;
}

// Numbers go in as number cells, so the sheet computes with them.
bool SheetPoke(SheetConversation& sheet, const std::string& item, const std::string& text, bool number) {
  int row = 0, column = 0;
  if (!ParseCellName(item, row, column)) return false;
  // The first poke starts from empty cells, but after a read it adds to the cells that were
  // loaded, so the close saves them together.
  if (!sheet.poked && !sheet.read) sheet.cells = plat::SheetFile();
  sheet.poked = true;
  Extended value = 0;
  int decimals = 0;
  if (number && ParseDdeNumber(text, value, decimals))
    sheet.cells.setNumber(row, column, double(value), TrimBlanks(text));
  else
    sheet.cells.setText(row, column, text);
  return true;
}

// The saved sheet, read on the first request; false after its message.
bool ReadSheet(SheetConversation& sheet) {
  if (sheet.read || sheet.poked) return true;
  if (!plat::FileExists(sheet.path)) {
    Show(std::string(kNotFound) + "EXCEL\rBlatt: " + sheet.sheet);
    return false;
  }
  std::string error;
  if (!sheet.cells.load(sheet.path, sheet.sheet, &error)) {
    Show("Die Tabelle " + sheet.path + " kann nicht gelesen werden:\r" + error);
    return false;
  }
  // Set only after a successful load, so a later request tries a missing or unreadable file again.
  sheet.read = true;
  return true;
}

// Writes a poked sheet and opens it for the user.
void CloseSheet(SheetConversation& sheet) {
  if (!sheet.poked) return;
  std::string error;
  if (!sheet.cells.save(sheet.path, sheet.sheet, &error)) {
    Show("Die Tabelle " + sheet.path + " konnte nicht geschrieben werden:\r" + error);
    return;
  }
  if (!plat::OpenWithDesktop(sheet.path))
    Show("Die Tabelle wurde in " + sheet.path +
         " gespeichert; kein Programm zum \xD6"
         "ffnen gefunden.");
}

// Both kinds report a failure with the same message, and in a sheet an item that is no cell name
// counts as one. `number` matters only to the sheet file; a partner gets the text alone.
bool Poke(const std::string& item, const std::string& text, bool number = false) {
  auto& c = conversation();
  bool ok = false;
  switch (c.kind) {
    case DdeConversation::Kind::None:
      return false;
    case DdeConversation::Kind::Partner:
      ok = c.partner.poke(item, text);
      break;
    case DdeConversation::Kind::SheetFile:
      ok = SheetPoke(c.sheet, item, text, number);
      break;
  }
  if (!ok) ShowDdeError(kDdePokeFailed, item);
  return ok;
}

std::optional<std::string> Request(const std::string& item) {
  auto& c = conversation();
  std::optional<std::string> answer;
  switch (c.kind) {
    case DdeConversation::Kind::None:
      return std::nullopt;
    case DdeConversation::Kind::Partner:
      answer = c.partner.request(item);
      break;
    case DdeConversation::Kind::SheetFile: {
      int row = 0, column = 0;
      if (!ReadSheet(c.sheet)) return std::nullopt;
      if (ParseCellName(item, row, column)) answer = c.sheet.cells.answer(row, column);
      break;
    }
  }
  if (!answer) {
    ShowDdeError(kDdeRequestFailed, item);
    return std::nullopt;
  }
  return CapShort(*answer);
}

// Fails silently without a conversation, after the message Request has shown when the transaction
// failed, and with kDdeNoData when an answer came but is no number.
bool RequestNumber(int row, int column, Extended& value, int& decimals) {
  const std::string cell = DdeCellName(row, column);
  const auto answer = Request(cell);
  if (!answer) return false;
  Extended v = 0;
  int d = 0;
  if (!ParseDdeNumber(*answer, v, d)) {
    ShowDdeError(kDdeNoData, cell);
    return false;
  }
  value = v;
  decimals = d;
  return true;
}

// Tries a running partner first, then starts the program and polls it every kStartRetryMs until
// the deadline, at most 30 times with the default wait. The sleeps block the calling thread, and
// the deadline is checked before each sleep, so the last try can come slightly after it.
bool ConnectStarting(const std::string& program, const std::string& topic) {
  auto& partner = conversation().partner;
  if (partner.connect(program, topic)) return true;
  const std::string dir = plat::ResolvePath(foundation::config().pathTable[foundation::kSystemDirectory]);
  const std::string file = plat::FindPartnerProgram(dir, program);
  std::vector<std::string> args;
  if (Upper(program) == "DEZA") args.push_back("/m");
  if (file.empty() || !plat::StartDetached(file, args)) return false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(conversation().startWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kStartRetryMs));
    if (partner.connect(program, topic)) return true;
  }
  return false;
}

}  // namespace

void ShowDdeError(int code, const std::string& item) {
  switch (code) {
    case kDdePokeFailed:
      return Show("Sende-Transaktion fehlgeschlagen\rZelle: " + item);
    case kDdeRequestFailed:
      return Show("Empfangs-Transaktion fehlgeschlagen\rZelle: " + item);
    case kDdeNoData:
      return Show("Keine Daten vom Server erhalten\rZelle: " + item);
    default:
      return Show(item);
  }
}

std::string DdeCellName(int row, int column) {
  std::string name(1, 'Z');
  name += std::to_string(row);
  name += 'S';
  name += std::to_string(column);
  return name;
}

// In "1.234,50" the comma is at index 5, `whole` becomes "1234" and the text "1234.50", so
// decimals is 7 - 4 - 1 = 2. Without a comma the point is the decimal one: "1.234" is 1.234 with
// three decimals.
bool ParseDdeNumber(const std::string& answer, Extended& value, int& decimals) {
  std::string text = TrimBlanks(answer);
  if (text.empty()) {
    value = 0;
    decimals = 0;
    return true;
  }
  size_t separator = text.find(',');
  if (separator != std::string::npos) {
    // "1.234,50": the points before the comma group thousands.
    std::string whole;
    for (size_t i = 0; i < separator; ++i)
      if (text[i] != '.') whole += text[i];
    text = whole + "." + text.substr(separator + 1);
    // The index must move to the rebuilt text, or the dropped points would spoil the count of
    // decimals below.
    separator = whole.size();
  } else {
    separator = text.find('.');
  }
  Extended v = 0;
  if (!foundation::StrToReal(text, v)) return false;
  value = v;
  decimals = separator == std::string::npos ? 0 : int(text.size() - separator - 1);
  return true;
}

bool DdeOpenConversation(const std::string& program, const std::string& topic) {
  auto& c = conversation();
  if (c.kind != DdeConversation::Kind::None) return true;
  const std::string name = TrimBlanks(program);
  if (!ConnectStarting(name, topic)) {
    Show(kNotFound + program);
    return false;
  }
  c.kind = DdeConversation::Kind::Partner;
  return true;
}

// Succeeds even when neither a spreadsheet nor a file exists: a missing file is noticed only by
// the first request, in ReadSheet. Unlike DdeOpenConversation it doesn't start a program.
bool DdeConnectSpreadsheet(const std::string& sheet) {
  auto& c = conversation();
  if (c.kind != DdeConversation::Kind::None) return true;
  if (c.partner.connect("EXCEL", sheet + ".XLS")) {
    c.kind = DdeConversation::Kind::Partner;
    return true;
  }
  c.sheet = SheetConversation{sheet, plat::UserDocumentsDirectory() + sheet + ".fods", {}, false, false};
  c.kind = DdeConversation::Kind::SheetFile;
  return true;
}

bool DdeCloseConversation() {
  auto& c = conversation();
  // The kind is cleared before any message is shown, so code that runs meanwhile finds no
  // conversation open, and no failure below can leave one behind.
  const auto kind = std::exchange(c.kind, DdeConversation::Kind::None);
  bool clean = kind != DdeConversation::Kind::None;
  // A partner that hung up, fell silent or answered amiss has had its
  // message already.
  if (kind == DdeConversation::Kind::Partner) {
    clean = c.partner.connected();
    if (clean && !c.partner.disconnect()) {
      Show(kCloseFailed);
      clean = false;
    }
  }
  if (kind == DdeConversation::Kind::SheetFile) CloseSheet(c.sheet);
  c.sheet = SheetConversation();
  return clean;
}

bool IsDdeConnected() {
  return conversation().kind != DdeConversation::Kind::None;
}

// The decimal point of RealToStr becomes a comma for partner and sheet alike: "12.50" goes out as
// "12,50".
bool DdePokeCellNumber(int row, int column, int width, Extended value, int decimals) {
  std::string text = foundation::RealToStr(value, width, decimals);
  if (const auto dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
  return Poke(DdeCellName(row, column), text, true);
}

bool DdePokeCellText(int row, int column, const std::string& text) {
  return Poke(DdeCellName(row, column), CapShort(text));
}

bool DdeRequestCellNumber(int row, int column, Extended& value) {
  int decimals = 0;
  return RequestNumber(row, column, value, decimals);
}

bool DdeRequestCellText(int row, int column, Extended& value, int& decimals) {
  return RequestNumber(row, column, value, decimals);
}

bool DdePokeItem(const std::string& item, const std::string& text) {
  return Poke(item, text);
}

// A failed poke ends it before the request, so the answer to an earlier text can't be taken for
// this one.
bool DdeRequestItem(const std::string& item, const std::string& text, std::string& answer) {
  return Poke(item, text) && DdeRequestPlainItem(item, answer);
}

bool DdeRequestPlainItem(const std::string& item, std::string& answer) {
  const auto reply = Request(item);
  if (!reply) return false;
  answer = TrimBlanks(*reply);
  return true;
}

bool DdeQueryItem(const std::string& item, int a, int b, std::string& answer) {
  return DdeRequestItem(item, "REQUEST;" + std::to_string(a) + ";" + std::to_string(b) + ";", answer);
}

// Checks the key and the digits before connecting, then sends receiver, number and close in turn;
// the first failure shows its message and ends the job. Every digit after "FAX:" counts up to the
// end of the text, so with prefix "0" the text "Tel. 12 Fax: 040/55" gives "004055".
bool DdeSendFax(const std::string& addressKey, const std::string& prefix, const std::string& text) {
  if (TrimBlanks(addressKey).empty()) {
    Show("Adressschluessel leer!");
    return false;
  }
  const std::string upper = foundation::UpperStr(text);
  const size_t from = upper.find("FAX:");
  std::string digits;
  for (size_t i = from == std::string::npos ? 0 : from; i < upper.size(); ++i)
    if (upper[i] >= '0' && upper[i] <= '9') digits += upper[i];
  // A prefix alone dials nowhere.
  if (digits.empty()) {
    Show("Faxnr gefunden aber nicht sinnvoll!");
    return false;
  }
  plat::DdeClient fax;
  if (!fax.connect("FAXMNG", "Transmit")) {
    Show(std::string(kNotFound) + "WINFAX");
    return false;
  }
  if (!fax.poke("receiver", addressKey)) {
    Show("Empfaenger konnte nicht gesetzt werden!");
    return false;
  }
  if (!fax.poke("fax number", prefix + digits)) {
    Show("Faxnr konnte nicht gesetzt werden!");
    return false;
  }
  if (!fax.disconnect()) {
    Show(
        "Fehler beim Schlie\xDF"
        "en der Winfax-DDE-Verbidung");
    return false;
  }
  return true;
}

bool PostToPartner(const std::string& service, int message, long wParam, long lParam) {
  return plat::DdePostMessage(service, message, wParam, lParam);
}

void SetPartnerStartWait(int ms) {
  conversation().startWaitMs = ms;
}

// Differs from closing in that poked cells are dropped without being written and the start wait
// returns to its default.
void ResetDdeConversation() {
  auto& c = conversation();
  c.kind = DdeConversation::Kind::None;
  (void)c.partner.disconnect();  // a reset drops the conversation however it ends
  c.sheet = SheetConversation();
  c.startWaitMs = kDefaultPartnerStartWaitMs;
}

}  // namespace output
