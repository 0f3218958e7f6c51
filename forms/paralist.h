#pragma once
// The text model of the multi-line editor: a list of paragraphs, each cut
// into display lines by word wrap, with the size limits, ten bookmarks that
// follow the text, and an undo buffer whose records are grouped into steps.
// Paragraphs, positions and lines count from 1; texts are window code page
// bytes without line ends. Qt-free.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// Error codes of the editor's text operations.
enum EditorErrorCode : uint16_t {
  kEdOk = 0,
  kEdNoMemory = 263,
  kEdClipboardTooLarge = 264,
  kEdTooManyParagraphs = 265,
  kEdCannotJoin = 266,
  kEdTextTooLarge = 267,
  kEdParagraphTooLarge = 268,
};
std::string EditorErrorText(uint16_t code);

inline constexpr int32_t kNoLimit = 0x7FFFFFFF;

// Display column (0-based, tabs to the next multiple of tabSize) before the
// character at 0-based index `index`; beyond the end each index counts one
// column.
int32_t DisplayColumnOf(std::string_view line, int32_t index, int tabSize);
// The 0-based character index at a display column (beyond the end: length
// plus the surplus columns); a column inside a tab gives the tab.
int32_t IndexAtDisplayColumn(std::string_view line, int32_t column, int tabSize);
// The line with its tabs expanded to blanks.
std::string ExpandTabs(std::string_view line, int tabSize);

class TParaNode {
 public:
  explicit TParaNode(std::string text = {}) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }
  int32_t Length() const { return static_cast<int32_t>(text_.size()); }
  int32_t LineCount() const { return static_cast<int32_t>(starts_.size()); }
  // Offset (0-based) of line n (1-based).
  int32_t LineStart(int32_t n) const { return starts_[n - 1]; }
  // Line n's text; empty outside 1..LineCount.
  std::string_view GetLine(int32_t n) const;
  // Line (1-based) and 0-based column of the 0-based character offset.
  std::pair<int32_t, int32_t> PosToLine(int32_t offset) const;
  // Recomputes the line starts for the wrap column (kNoLimit or 0: one line).
  void WrapParagraph(int32_t wrapColumn, int tabSize);
  // Blanks removed from the end.
  int32_t TrimTrailingBlanks();

 private:
  friend class TParaList;
  std::string text_;
  std::vector<int32_t> starts_{0};
};

class TParaList;

// One record of the undo buffer. A record of kind 2, 3 or 5 owns its
// paragraph only while the paragraph is out of the list.
struct UndoRecord {
  uint8_t kind = 0;
  bool modifiedBefore = false;
  uint8_t group = 0;
  int32_t para = 0, pos = 0;
  std::string data, newData;  // kind 6: old and new text
  TParaNode* node = nullptr;
  std::unique_ptr<TParaNode> owned;
  // Bytes of the area the record takes.
  int32_t Size() const;
};

// Reads and writes records; kept as a name for the record access.
struct TUndoNode {
  static int32_t SizeOf(uint8_t kind, size_t dataLength, size_t newLength = 0);
};

class TUndoBuffer {
 public:
  explicit TUndoBuffer(int32_t areaSize);
  int32_t AreaSize() const { return area_; }
  int32_t FreeBytes() const { return area_ - used_; }
  int UndoCount() const { return static_cast<int>(current_); }
  int RedoCount() const { return static_cast<int>(records_.size() - current_); }
  [[nodiscard]] bool CanUndo() const { return UndoCount() > 0; }
  [[nodiscard]] bool CanRedo() const { return RedoCount() > 0; }
  [[nodiscard]] bool GroupOpen() const { return groupOpen_; }

  // Opens a group when none is open; returns whether one was open.
  [[nodiscard]] bool BeginGroup();
  void EndGroup(bool wasOpen);
  // Records an operation (merging typing into one record); false when it
  // was not recorded.
  bool Record(UndoRecord rec);
  void Clear();

 private:
  friend class TParaList;
  [[nodiscard]] bool TryMerge(const UndoRecord& rec);
  [[nodiscard]] bool MakeRoom(int32_t needed);
  void DropRedo();
  void Recount();

  int32_t area_;
  int32_t used_ = 0;
  std::vector<UndoRecord> records_;
  size_t current_ = 0;  // records before it can be undone
  uint8_t group_ = 0;
  bool groupOpen_ = false, suspended_ = false;
};

struct TextMarker {
  int32_t para = 0, pos = 0;  // (0, 0): not set
  [[nodiscard]] bool IsSet() const { return para != 0; }
};

// What a change did, for the editor to move its caret and selection.
enum class ParaChange { Inserted, Deleted, ParaInserted, ParaDeleted };

class TParaList {
 public:
  explicit TParaList(bool wordWrap = false, int32_t undoSize = 8192);
  ~TParaList();

  int32_t ParaCount() const { return static_cast<int32_t>(paras_.size()); }
  int32_t LineCount() const { return lineCount_; }
  int32_t ByteCount() const { return chars_ + 2 * (ParaCount() - 1); }

  int32_t ParaLimit = kNoLimit, ByteLimit = kNoLimit, ParaLengthLimit = 32767;
  bool Modified = false;

  [[nodiscard]] bool WordWrap() const { return wordWrap_; }
  int32_t WrapColumn() const { return wrapColumn_; }
  int TabSize() const { return tabSize_; }
  void SetWordWrap(bool on);
  void SetWrapColumn(int32_t column);
  void SetTabSize(int size);
  void RewrapAll();

  // Paragraph n, or none outside 1..count.
  TParaNode* FindParagraph(int32_t n);
  const std::string& ParaText(int32_t n);
  struct LineRef {
    TParaNode* node;
    int32_t para, lineInPara;
  };
  // The line is clamped to 1..LineCount.
  LineRef LineToParagraph(int32_t line);
  // Absolute line and 0-based column of (paragraph, 1-based position).
  std::pair<int32_t, int32_t> ParaPosToLine(int32_t para, int32_t pos);
  // Paragraph and the 0-based offset of the line's start.
  std::pair<int32_t, int32_t> LineToParaPos(int32_t line);
  std::string_view LineText(int32_t line);
  int32_t FirstLineOf(int32_t para);

  uint16_t CheckLimits(int32_t para, int32_t newParas, int32_t addedBytes);
  uint16_t InsertText(int32_t para, int32_t pos, std::string_view text);
  void DeleteText(int32_t para, int32_t pos, int32_t count);
  uint16_t ReplaceText(int32_t para, int32_t pos, int32_t oldCount, std::string_view text);
  // Enter: the number of indent characters inserted comes back.
  uint16_t SplitParagraph(int32_t para, int32_t pos, bool trimBlanks, int32_t indentColumns, int tabSize,
                          int32_t* inserted = nullptr);
  uint16_t JoinParagraphs(int32_t para, int32_t caretPos);
  void DeleteParagraph(int32_t n);
  uint16_t InsertParagraphBefore(int32_t n, std::string_view text);
  uint16_t InsertParagraphAfter(int32_t n, std::string_view text);
  // Paste: the whole text is checked first; para and pos come back behind it.
  uint16_t InsertMultiLineText(int32_t& para, int32_t& pos, std::string_view text);
  void DeleteRange(int32_t para1, int32_t pos1, int32_t para2, int32_t pos2);
  // The whole text with CR LF between paragraphs.
  std::string Text() const;

  // Bookmarks; indexes of 10 and more are ignored.
  void SetMarker(int index, int32_t para, int32_t pos);
  TextMarker Marker(int index) const { return index >= 0 && index < 10 ? markers_[index] : TextMarker{}; }

  TUndoBuffer& Undos() { return *undo_; }
  void SetUndoBufferSize(int32_t size);
  [[nodiscard]] bool BeginGroup() { return undo_->BeginGroup(); }
  void EndGroup(bool wasOpen) { undo_->EndGroup(wasOpen); }
  // The caret after the step; false when there was nothing to do.
  [[nodiscard]] bool Undo(int32_t& para, int32_t& pos);
  [[nodiscard]] bool Redo(int32_t& para, int32_t& pos);

  // Changed wrapped lines of the last edit (last kNoLimit: to the end).
  int32_t ChangedFirst = 0, ChangedLast = 0;
  // Told after every change (paragraph, position, count).
  std::function<void(ParaChange, int32_t, int32_t, int32_t)> OnChange;

 private:
  void Record(uint8_t kind, int32_t para, int32_t pos, std::string data = {}, std::string newData = {},
              TParaNode* node = nullptr);
  void Rewrap(TParaNode& n, int32_t para, int32_t editOffset);
  void Notify(ParaChange c, int32_t para, int32_t pos, int32_t count);
  void LinkAt(int32_t index, std::unique_ptr<TParaNode> node);
  std::unique_ptr<TParaNode> Unlink(int32_t n);
  void ShiftMarkers(int32_t fromPara, int32_t delta);
  void ApplyUndo(UndoRecord& r);
  void ApplyRedo(UndoRecord& r);
  void InvalidateCache() { cacheIndex_ = -1; }

  std::vector<std::unique_ptr<TParaNode>> paras_;
  int32_t lineCount_ = 1, chars_ = 0;
  bool wordWrap_;
  int32_t wrapColumn_ = 80;
  int tabSize_ = 8;
  std::array<TextMarker, 10> markers_{};
  std::unique_ptr<TUndoBuffer> undo_;
  bool undoRunning_ = false;
  // A paragraph an undo or redo took out of the list, until its record takes it.
  std::unique_ptr<TParaNode> parked_;
  // Cache of a paragraph index (0-based) and its first line.
  int32_t cacheIndex_ = -1, cacheLine_ = 0;
};

}  // namespace forms
