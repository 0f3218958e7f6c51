#pragma once
// Command tables and the command processor: keys and two-key sequences (with
// shift states) map to 16-bit editing commands. Three tables are built in;
// only "Default" is active unless a form activates another.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace forms {

// Shift bits of key entries; kShiftNoneOrCtrl on a second key accepts it
// without shift or with Ctrl only.
inline constexpr uint8_t kShiftShift = 2, kShiftCtrl = 4, kShiftAlt = 8, kShiftNoneOrCtrl = 0x80;

enum WidCommand : uint16_t {
  ccNone = 0,
  ccBack,
  ccBotOfPage,
  ccBotRightCell,
  ccCompleteDate,
  ccCompleteTime,
  ccCopy,
  ccCtrlChar,
  ccCut,
  ccDec,
  ccDel,
  ccDelBol,
  ccDelEol,
  ccDelLine,
  ccDelWord,
  ccDown,
  ccEnd,
  ccExtendDown,
  ccExtendEnd,
  ccExtendHome,
  ccExtendLeft,
  ccExtendPgDn,
  ccExtendPgUp,
  ccExtendRight,
  ccExtendUp,
  ccExtBotOfPage,
  ccExtFirstPage,
  ccExtLastPage,
  ccExtTopOfPage,
  ccExtWordLeft,
  ccExtWordRight,
  ccFirstPage,
  ccGotoMarker0,
  ccGotoMarker9 = 41,
  ccHome = 42,
  ccInc,
  ccIns,
  ccLastPage,
  ccLeft,
  ccNewLine,
  ccNextPage,
  ccPageLeft,
  ccPageRight,
  ccPaste,
  ccPrevPage,
  ccRedo,
  ccRestore,
  ccRight,
  ccScrollDown,
  ccScrollUp,
  ccSetMarker0,
  ccSetMarker9 = 67,
  ccTab = 68,
  ccTableEdit,
  ccTopLeftCell,
  ccTopOfPage,
  ccUndo,
  ccUp,
  ccWordLeft,
  ccWordRight,
  // Internal commands of the entry fields.
  ccTypedChar = 249,
  ccMouseDown = 250,
  ccMouseDrag = 251,
  ccDoubleClick = 253,
  ccUserFirst = 256,
};
// Translation results beyond the commands.
inline constexpr uint16_t kNoCommand = 252, kSequenceBroken = 254, kSequencePending = 255;

// The name of a command (0..75), as the string table lists them; empty
// beyond.
std::string WidCommandName(uint16_t command);

struct TWidCommandEntry {
  uint8_t key1 = 0, shift1 = 0, key2 = 0, shift2 = 0;
  uint16_t command = 0;
  [[nodiscard]] bool SameKeys(const TWidCommandEntry& o) const {
    return key1 == o.key1 && shift1 == o.shift1 && key2 == o.key2 && shift2 == o.shift2;
  }
  [[nodiscard]] bool operator==(const TWidCommandEntry&) const = default;
};

class TWidCommandTable {
 public:
  TWidCommandTable() = default;
  TWidCommandTable(std::string name, bool active) : TableName(std::move(name)), Active(active) {}

  std::string TableName = "(Unknown)";
  bool Active = true;

  void AddEntry(const TWidCommandEntry& e) { entries_.push_back(e); }
  void ReplaceEntry(size_t index, const TWidCommandEntry& e);
  void DeleteEntry(size_t index);
  size_t Count() const { return entries_.size(); }
  int FindKeySequence(const TWidCommandEntry& keys) const;  // -1 when absent
  void Clear() { entries_.clear(); }
  const std::vector<TWidCommandEntry>& Entries() const { return entries_; }

  // Text file: the name on the first line, then "key1 shift1 key2 shift2
  // command" per line. Failures raise std::system_error-like I/O errors.
  void LoadCommandTable(const std::string& fileName);
  void SaveCommandTable(const std::string& fileName) const;

 private:
  std::vector<TWidCommandEntry> entries_;
};

// The built-in contents of "Default", "WordStar" and "Grid".
const std::vector<TWidCommandEntry>& BuiltInCommandTable(const std::string& name);  // empty when not built in

// What a form stores of one table: differences from the built-in contents
// for the three built-in names, every entry for others.
struct StoredCommandTable {
  std::string name;
  bool active = true;
  std::vector<TWidCommandEntry> entries;
};

class TWidCommandProcessor {
 public:
  TWidCommandProcessor();  // "Default" (active), "WordStar", "Grid"

  size_t CreateCommandTable(const std::string& name, bool active);
  size_t AddCommandTable(std::unique_ptr<TWidCommandTable> table);
  TWidCommandTable* FindCommandTable(const std::string& name) const;
  TWidCommandTable& Table(size_t index) const { return *tables_.at(index); }
  size_t TableCount() const { return tables_.size(); }
  void AddCommand(const std::string& tableName, const TWidCommandEntry& entry);

  uint16_t TranslateKey(uint16_t virtualKey, uint8_t shift);
  uint16_t TranslateKeyUsing(uint16_t virtualKey, uint8_t shift, const std::vector<std::string>& tableNames);
  void ResetState() { state_ = State::Idle; }

  // Form streaming of the table list.
  std::vector<StoredCommandTable> StoreTables() const;
  void ReadTables(const std::vector<StoredCommandTable>& stored);

 private:
  enum class State : uint8_t { Idle, Pending, Literal };
  uint16_t LookupIn(const TWidCommandTable& table, uint8_t key, uint8_t shift, State& next) const;
  uint16_t Translate(uint16_t virtualKey, uint8_t shift, const std::vector<TWidCommandTable*>& tables);

  std::vector<std::unique_ptr<TWidCommandTable>> tables_;
  State state_ = State::Idle;
  uint8_t pendingKey_ = 0, pendingShift_ = 0;
};

}  // namespace forms
