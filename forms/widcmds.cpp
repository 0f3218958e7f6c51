/*
 * Turns key presses into command numbers by searching tables of one- and two-key sequences.
 * TranslateKey picks the active tables, TranslateKeyUsing the named ones, and both hand over to
 * Translate, which asks LookupIn table by table and takes the first hit. The processor carries
 * state between calls: idle, waiting for a second key, or passing the next key through
 * untranslated. The built-in tables are also the baseline for saving: StoreTables writes the
 * differences and ReadTables applies them again.
 */
#include "forms/widcmds.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "forms/widexcpt.h"

namespace forms {

namespace {

enum : uint8_t {
  kBack = 0x08,
  kTab = 0x09,
  kReturn = 0x0D,
  kShiftKey = 0x10,
  kCtrlKey = 0x11,
  kAltKey = 0x12,
  kCapital = 0x14,
  kPrior = 0x21,
  kNext = 0x22,
  kEnd = 0x23,
  kHome = 0x24,
  kLeft = 0x25,
  kUp = 0x26,
  kRight = 0x27,
  kDown = 0x28,
  kInsert = 0x2D,
  kDelete = 0x2E,
  kF2 = 0x71,
  kNumLock = 0x90,
  kScroll = 0x91,
};
constexpr uint8_t S = kShiftShift, C = kShiftCtrl, A = kShiftAlt, SC = kShiftShift | kShiftCtrl;

// A key2 of 0 marks a one-key command; LookupIn tells the two kinds apart by it.
TWidCommandEntry One(uint8_t key, uint8_t shift, uint16_t command) {
  return {key, shift, 0, 0, command};
}
// The first key needs Ctrl, the second may come with or without it: in the WordStar table Ctrl+Q
// then S and Ctrl+Q then Ctrl+S both give ccHome.
TWidCommandEntry Two(uint8_t key1, uint8_t key2, uint16_t command) {
  return {key1, C, key2, kShiftNoneOrCtrl, command};
}

// The shift state of a first key is matched exactly, so each combination needs its own entry, as
// Backspace with and without Shift shows.
std::vector<TWidCommandEntry> MakeDefault() {
  std::vector<TWidCommandEntry> t = {One(kLeft, 0, ccLeft),
                                     One(kRight, 0, ccRight),
                                     One(kLeft, C, ccWordLeft),
                                     One(kRight, C, ccWordRight),
                                     One(kHome, 0, ccHome),
                                     One(kEnd, 0, ccEnd),
                                     One(kDelete, 0, ccDel),
                                     One(kBack, 0, ccBack),
                                     One(kBack, S, ccBack),
                                     One(kPrior, C, ccTopOfPage),
                                     One(kNext, C, ccBotOfPage),
                                     One(kInsert, 0, ccIns),
                                     One('Z', C, ccUndo),
                                     One(kBack, A, ccRestore),
                                     One(kUp, 0, ccUp),
                                     One(kDown, 0, ccDown),
                                     One(kReturn, C, ccNewLine),
                                     One(kLeft, S, ccExtendLeft),
                                     One(kRight, S, ccExtendRight),
                                     One(kHome, S, ccExtendHome),
                                     One(kEnd, S, ccExtendEnd),
                                     One(kLeft, SC, ccExtWordLeft),
                                     One(kRight, SC, ccExtWordRight),
                                     One(kPrior, S, ccExtendPgUp),
                                     One(kNext, S, ccExtendPgDn),
                                     One(kUp, S, ccExtendUp),
                                     One(kDown, S, ccExtendDown),
                                     One(kHome, SC, ccExtFirstPage),
                                     One(kEnd, SC, ccExtLastPage),
                                     One(kPrior, SC, ccExtTopOfPage),
                                     One(kNext, SC, ccExtBotOfPage),
                                     One(kDelete, S, ccCut),
                                     One('X', C, ccCut),
                                     One(kInsert, C, ccCopy),
                                     One('C', C, ccCopy),
                                     One(kInsert, S, ccPaste),
                                     One('V', C, ccPaste),
                                     One(kPrior, 0, ccPrevPage),
                                     One(kNext, 0, ccNextPage),
                                     One(kHome, C, ccFirstPage),
                                     One(kEnd, C, ccLastPage),
                                     One(kTab, 0, ccTab),
                                     One(kTab, C, ccTab),
                                     One('Z', SC, ccRedo)};
  // Relies on the ten marker commands of each kind being numbered in a row: Ctrl+3 gives
  // ccGotoMarker0 + 3.
  for (int i = 0; i <= 9; ++i) t.push_back(One(static_cast<uint8_t>('0' + i), C, ccGotoMarker0 + i));
  for (int i = 0; i <= 9; ++i) t.push_back(One(static_cast<uint8_t>('0' + i), SC, ccSetMarker0 + i));
  return t;
}

// Ctrl+Q and Ctrl+K serve as prefixes. LookupIn stops at the first entry whose first key fits, so
// a one-key entry for either, placed ahead of the sequences, would make them unreachable.
std::vector<TWidCommandEntry> MakeWordStar() {
  std::vector<TWidCommandEntry> t = {
      One('S', C, ccLeft),     One('D', C, ccRight),     One('E', C, ccUp),       One('X', C, ccDown),
      One('R', C, ccPrevPage), One('C', C, ccNextPage),  One('W', C, ccScrollUp), One('Z', C, ccScrollDown),
      One('A', C, ccWordLeft), One('F', C, ccWordRight), Two('Q', 'S', ccHome),   Two('Q', 'D', ccEnd),
      One('G', C, ccDel),      One('H', C, ccBack),      One('Y', C, ccDelLine),  Two('Q', 'Y', ccDelEol),
      One('V', C, ccIns),      One('T', C, ccDelWord),   One('P', C, ccCtrlChar), Two('Q', 'L', ccRestore)};
  for (int i = 0; i <= 9; ++i) t.push_back(Two('Q', static_cast<uint8_t>('0' + i), ccGotoMarker0 + i));
  for (int i = 0; i <= 9; ++i) t.push_back(Two('K', static_cast<uint8_t>('0' + i), ccSetMarker0 + i));
  return t;
}

std::vector<TWidCommandEntry> MakeGrid() {
  return {One(kLeft, 0, ccLeft),
          One(kRight, 0, ccRight),
          One(kLeft, C, ccPageLeft),
          One(kRight, C, ccPageRight),
          One(kHome, 0, ccHome),
          One(kEnd, 0, ccEnd),
          One(kDelete, 0, ccDel),
          One(kBack, 0, ccBack),
          One(kNext, C, ccBotOfPage),
          One(kPrior, C, ccTopOfPage),
          One(kInsert, 0, ccIns),
          One('Z', C, ccRestore),
          One(kUp, 0, ccUp),
          One(kDown, 0, ccDown),
          One(kLeft, S, ccExtendLeft),
          One(kRight, S, ccExtendRight),
          One(kHome, S, ccExtendHome),
          One(kEnd, S, ccExtendEnd),
          One(kLeft, SC, ccExtWordLeft),
          One(kRight, SC, ccExtWordRight),
          One(kPrior, S, ccExtendPgUp),
          One(kNext, S, ccExtendPgDn),
          One(kUp, S, ccExtendUp),
          One(kDown, S, ccExtendDown),
          One(kHome, SC, ccExtFirstPage),
          One(kEnd, SC, ccExtLastPage),
          One(kPrior, SC, ccExtTopOfPage),
          One(kNext, SC, ccExtBotOfPage),
          One('X', C, ccCut),
          One('C', C, ccCopy),
          One('V', C, ccPaste),
          One(kPrior, 0, ccPrevPage),
          One(kHome, C, ccFirstPage),
          One(kNext, 0, ccNextPage),
          One(kEnd, C, ccLastPage),
          One(kUp, C, ccTopLeftCell),
          One(kDown, C, ccBotRightCell),
          One(kF2, 0, ccTableEdit)};
}

bool IEquals(const std::string& a, const std::string& b) {
  // The size test must come first: this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

[[noreturn]] void IoFailure(const std::string& fileName) {
  throw std::system_error(errno ? errno : EIO, std::generic_category(), fileName);
}

}  // namespace

// The name arrays follow the numeric order of the command constants, so a new constant in between
// shifts both the arrays and the offsets. The 32 is the length of kNames: command 35 gives
// "ccGotoMarker3". A number outside the ranges gives an empty string.
std::string WidCommandName(uint16_t command) {
  static const char* const kNames[] = {"ccNone",         "ccBack",         "ccBotOfPage",    "ccBotRightCell",
                                       "ccCompleteDate", "ccCompleteTime", "ccCopy",         "ccCtrlChar",
                                       "ccCut",          "ccDec",          "ccDel",          "ccDelBol",
                                       "ccDelEol",       "ccDelLine",      "ccDelWord",      "ccDown",
                                       "ccEnd",          "ccExtendDown",   "ccExtendEnd",    "ccExtendHome",
                                       "ccExtendLeft",   "ccExtendPgDn",   "ccExtendPgUp",   "ccExtendRight",
                                       "ccExtendUp",     "ccExtBotOfPage", "ccExtFirstPage", "ccExtLastPage",
                                       "ccExtTopOfPage", "ccExtWordLeft",  "ccExtWordRight", "ccFirstPage"};
  if (command < std::size(kNames)) return kNames[command];
  if (command >= ccGotoMarker0 && command <= ccGotoMarker9)
    return "ccGotoMarker" + std::to_string(command - 32);
  if (command >= ccSetMarker0 && command <= ccSetMarker9) return "ccSetMarker" + std::to_string(command - 58);
  static const char* const kRest[] = {"ccHome",      "ccInc",     "ccIns",        "ccLastPage",
                                      "ccLeft",      "ccNewLine", "ccNextPage",   "ccPageLeft",
                                      "ccPageRight", "ccPaste",   "ccPrevPage",   "ccRedo",
                                      "ccRestore",   "ccRight",   "ccScrollDown", "ccScrollUp"};
  if (command >= ccHome && command <= ccScrollUp) return kRest[command - ccHome];
  static const char* const kTail[] = {"ccTab",  "ccTableEdit", "ccTopLeftCell", "ccTopOfPage",
                                      "ccUndo", "ccUp",        "ccWordLeft",    "ccWordRight"};
  if (command >= ccTab && command <= ccWordRight) return kTail[command - ccTab];
  return {};
}

// The tables are built once and live until the program ends, so the references stay valid. An
// unknown name gives the empty table, which StoreTables and ReadTables take as the sign of a
// custom table.
const std::vector<TWidCommandEntry>& BuiltInCommandTable(const std::string& name) {
  static const std::vector<TWidCommandEntry> def = MakeDefault(), ws = MakeWordStar(), grid = MakeGrid(),
                                             none;
  if (IEquals(name, "Default")) return def;
  if (IEquals(name, "WordStar")) return ws;
  if (IEquals(name, "Grid")) return grid;
  return none;
}

void TWidCommandTable::ReplaceEntry(size_t index, const TWidCommandEntry& e) {
  entries_.at(index) = e;
}
void TWidCommandTable::DeleteEntry(size_t index) {
  if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

int TWidCommandTable::FindKeySequence(const TWidCommandEntry& keys) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].SameKeys(keys)) return static_cast<int>(i);
  return -1;
}

void TWidCommandTable::LoadCommandTable(const std::string& fileName) {
  // Cleared before the file is opened, so a failed load does not bring the former entries back;
  // after a bad line, the entries read before it remain.
  Clear();
  std::ifstream in(fileName);
  if (!in) IoFailure(fileName);
  std::getline(in, TableName);
  if (!TableName.empty() && TableName.back() == '\r') TableName.pop_back();
  int k1, s1, k2, s2, cmd;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (!(fields >> k1 >> s1 >> k2 >> s2 >> cmd)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      // A failed parse sets no errno, and IoFailure builds its exception from it.
      errno = EINVAL;
      IoFailure(fileName);
    }
    AddEntry({static_cast<uint8_t>(k1), static_cast<uint8_t>(s1), static_cast<uint8_t>(k2),
              static_cast<uint8_t>(s2), static_cast<uint16_t>(cmd)});
  }
  // The loop ends at the end of the file and on a read error alike; bad() singles out the latter.
  if (in.bad()) IoFailure(fileName);
}

void TWidCommandTable::SaveCommandTable(const std::string& fileName) const {
  std::ofstream out(fileName, std::ios::trunc);
  if (!out) IoFailure(fileName);
  out << TableName << "\r\n";
  char buf[64];
  for (const auto& e : entries_) {
    // The widths keep at least one blank between numbers, since a byte has at most 3 digits and a
    // command 5; LoadCommandTable splits on those blanks.
    std::snprintf(buf, sizeof buf, "%4d%4d%4d%4d%6d\r\n", e.key1, e.shift1, e.key2, e.shift2, e.command);
    out << buf;
  }
  // Forces buffered text out before the test; a write failure in the stream's destructor would go
  // unnoticed.
  out.flush();
  if (!out) IoFailure(fileName);
}

TWidCommandProcessor::TWidCommandProcessor() {
  for (auto [name, active] : {std::pair{"Default", true}, {"WordStar", false}, {"Grid", false}}) {
    auto t = std::make_unique<TWidCommandTable>(name, active);
    for (const auto& e : BuiltInCommandTable(name)) t->AddEntry(e);
    tables_.push_back(std::move(t));
  }
}

size_t TWidCommandProcessor::CreateCommandTable(const std::string& name, bool active) {
  return AddCommandTable(std::make_unique<TWidCommandTable>(name, active));
}

// Takes ownership and returns the new table's index. Trailing digits are dropped to get a base
// name, of at least one character; if that base is taken, numbers are tried in turn, so a second
// "Grid" becomes "Grid1" and a third "Grid2". If the base is free, the name stays as given.
size_t TWidCommandProcessor::AddCommandTable(std::unique_ptr<TWidCommandTable> table) {
  std::string base = table->TableName;
  while (base.size() > 1 && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
  std::string candidate = base;
  bool rejected = false;
  for (int n = 1; FindCommandTable(candidate); ++n) {
    rejected = true;
    candidate = base + std::to_string(n);
  }
  if (rejected) table->TableName = candidate;
  tables_.push_back(std::move(table));
  return tables_.size() - 1;
}

// Names are compared without regard to case. The processor keeps ownership; the pointer survives
// added tables, since the vector holds unique_ptrs, but not ReadTables.
TWidCommandTable* TWidCommandProcessor::FindCommandTable(const std::string& name) const {
  for (const auto& t : tables_)
    if (IEquals(t->TableName, name)) return t.get();
  return nullptr;
}

void TWidCommandProcessor::AddCommand(const std::string& tableName, const TWidCommandEntry& entry) {
  TWidCommandTable* t = FindCommandTable(tableName);
  if (!t) throw ETableNotFound();
  // LookupIn takes the first match, so a second entry with the same keys would never be reached.
  if (t->FindKeySequence(entry) >= 0) throw EDuplicateCommand();
  t->AddEntry(entry);
}

// Looks one key up in one table without touching the processor's state; the state to follow goes
// out through next, and 0 means no match. For Ctrl+Q then S, the first call, idle, meets an entry
// with key2 set and returns kSequencePending. The second compares the remembered Ctrl+Q and the S,
// accepts the missing Ctrl through kShiftNoneOrCtrl and returns ccHome.
uint16_t TWidCommandProcessor::LookupIn(const TWidCommandTable& table, uint8_t key, uint8_t shift,
                                        State& next) const {
  for (const auto& e : table.Entries()) {
    if (state_ == State::Idle) {
      if (e.key1 != key || e.shift1 != shift) continue;
      if (e.key2 != 0) {
        next = State::Pending;
        return kSequencePending;
      }
    } else {
      bool shiftOk =
          e.shift2 == shift || (e.shift2 == kShiftNoneOrCtrl && (shift == 0 || shift == kShiftCtrl));
      if (e.key1 != pendingKey_ || e.shift1 != pendingShift_ || e.key2 == 0 || e.key2 != key || !shiftOk)
        continue;
    }
    // After ccCtrlChar the next key is reported as no command, even if it is bound.
    next = e.command == ccCtrlChar ? State::Literal : State::Idle;
    return e.command;
  }
  return 0;
}

uint16_t TWidCommandProcessor::Translate(uint16_t virtualKey, uint8_t shift,
                                         const std::vector<TWidCommandTable*>& tables) {
  switch (virtualKey) {
    case kShiftKey:
    case kCtrlKey:
    case kAltKey:
    case kCapital:
    case kNumLock:
    case kScroll:
      // A modifier or lock key alone must not break a sequence: Ctrl may be released and pressed
      // again between the two keys.
      return state_ == State::Pending ? kSequencePending : kNoCommand;
    default:
      break;
  }
  if (state_ == State::Literal) {
    state_ = State::Idle;
    return kNoCommand;
  }
  uint8_t key = static_cast<uint8_t>(virtualKey);
  // The first table with a hit wins. A second key is searched in all the given tables, so a
  // sequence may end in another table than the one that began it.
  for (TWidCommandTable* t : tables) {
    State next = State::Idle;
    uint16_t r = LookupIn(*t, key, shift, next);
    if (r == 0) continue;
    if (next == State::Pending) {
      pendingKey_ = key;
      pendingShift_ = shift;
    }
    state_ = next;
    return r;
  }
  // An unmatched second key is reported as a broken sequence and used up; it is not tried again as
  // a first key.
  uint16_t r = state_ == State::Pending ? kSequenceBroken : kNoCommand;
  state_ = State::Idle;
  return r;
}

uint16_t TWidCommandProcessor::TranslateKey(uint16_t virtualKey, uint8_t shift) {
  // Tables are searched in the order they were added: with Default and WordStar both active,
  // Ctrl+C gives ccCopy, not ccNextPage.
  std::vector<TWidCommandTable*> active;
  for (const auto& t : tables_)
    if (t->Active) active.push_back(t.get());
  return Translate(virtualKey, shift, active);
}

// The order of the names sets the priority, the Active flag is ignored and unknown names are
// skipped. The sequence state is shared with TranslateKey.
uint16_t TWidCommandProcessor::TranslateKeyUsing(uint16_t virtualKey, uint8_t shift,
                                                 const std::vector<std::string>& tableNames) {
  std::vector<TWidCommandTable*> named;
  for (const auto& n : tableNames)
    if (TWidCommandTable* t = FindCommandTable(n)) named.push_back(t);
  return Translate(virtualKey, shift, named);
}

// Stores a built-in table as its differences and a custom one whole. A removed built-in key is
// stored with command 0, an added or rebound key with its new command. Unbinding Ctrl+X in Default
// thus stores 'X' with Ctrl and command 0, while an unchanged built-in table stores no entries.
std::vector<StoredCommandTable> TWidCommandProcessor::StoreTables() const {
  std::vector<StoredCommandTable> out;
  for (const auto& t : tables_) {
    StoredCommandTable s{t->TableName, t->Active, {}};
    const auto& builtIn = BuiltInCommandTable(t->TableName);
    if (builtIn.empty()) {
      s.entries = t->Entries();
    } else {
      for (const auto& b : builtIn)
        if (t->FindKeySequence(b) < 0) s.entries.push_back({b.key1, b.shift1, b.key2, b.shift2, 0});
      for (const auto& e : t->Entries())
        if (std::find(builtIn.begin(), builtIn.end(), e) == builtIn.end()) s.entries.push_back(e);
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Replaces all tables: built-in ones absent from stored are gone afterwards, and table pointers
// obtained earlier dangle. Differences are laid over a fresh copy of the built-in table, matched
// by their keys.
void TWidCommandProcessor::ReadTables(const std::vector<StoredCommandTable>& stored) {
  tables_.clear();
  for (const auto& s : stored) {
    auto t = std::make_unique<TWidCommandTable>(s.name, s.active);
    const auto& builtIn = BuiltInCommandTable(s.name);
    if (builtIn.empty()) {
      for (const auto& e : s.entries) t->AddEntry(e);
    } else {
      for (const auto& b : builtIn) t->AddEntry(b);
      for (const auto& e : s.entries) {
        int at = t->FindKeySequence(e);
        if (at < 0) {
          // Command 0 asks for a deletion, so for keys the table lacks there is nothing to do.
          if (e.command != 0) t->AddEntry(e);
        } else if (e.command == 0) {
          t->DeleteEntry(static_cast<size_t>(at));
        } else {
          t->ReplaceEntry(static_cast<size_t>(at), e);
        }
      }
    }
    AddCommandTable(std::move(t));
  }
}

}  // namespace forms
