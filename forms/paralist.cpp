/*
 * Holds an editor's text as a list of paragraphs, each with its string and the offsets where its
 * wrapped lines start, and maps display lines to paragraph positions and back. An edit changes a
 * paragraph, rewraps it, moves the bookmarks and then notifies through OnChange. Edits also leave
 * records in an undo buffer of limited size, where records with one group number are undone
 * together. Undo and Redo replay those records through the same edit methods while undoRunning_
 * keeps them from recording again. Paragraphs, lines and text positions count from 1; offsets
 * within a paragraph and display columns count from 0.
 */
#include "forms/paralist.h"

#include <algorithm>

namespace forms {

std::string EditorErrorText(uint16_t code) {
  switch (code) {
    case kEdNoMemory:
      return "insufficient memory for requested operation";
    case kEdClipboardTooLarge:
      return "Die Selektion ist zu gro\xDF f\xFCr das Clipboard (> 64K)";
    case kEdTooManyParagraphs:
      return "Current operation will exceed the maximum number of allowed paragraphs";
    case kEdCannotJoin:
      return "Cannot join paragraphs. New paragraph size exceeds maximum paragraph size";
    case kEdTextTooLarge:
      return "Current operation will exceed the maximum editor text size";
    case kEdParagraphTooLarge:
      return "Current operation will exceed the maximum paragraph size";
    default:
      return "Unknown Error condition";
  }
}

// A tab jumps to the next multiple of tabSize, and an index past the end counts one column for
// each missing character. With "a\tb" and tabs of 4, index 2 gives column 4 and index 5 gives 5 +
// 2 = 7.
int32_t DisplayColumnOf(std::string_view line, int32_t index, int tabSize) {
  if (tabSize < 1) tabSize = 1;
  int32_t col = 0;
  const int32_t n = static_cast<int32_t>(line.size());
  for (int32_t i = 0; i < std::min(index, n); ++i)
    col = line[i] == '\t' ? (col / tabSize + 1) * tabSize : col + 1;
  return col + std::max(0, index - n);
}

// The reverse of DisplayColumnOf. A column inside a tab yields the tab itself: in "a\tb" with tabs
// of 4, column 2 gives index 1. A column past the end gives an index past the end, so column 7
// gives 3 + (7 - 5) = 5.
int32_t IndexAtDisplayColumn(std::string_view line, int32_t column, int tabSize) {
  if (tabSize < 1) tabSize = 1;
  int32_t col = 0;
  const int32_t n = static_cast<int32_t>(line.size());
  for (int32_t i = 0; i < n; ++i) {
    const int32_t next = line[i] == '\t' ? (col / tabSize + 1) * tabSize : col + 1;
    if (column < next) return i;
    col = next;
  }
  return n + (column - col);
}

// Each character takes one column, so the length of the output so far is the current column, and
// the padding to the next tab stop follows from it.
std::string ExpandTabs(std::string_view line, int tabSize) {
  if (tabSize < 1) tabSize = 1;
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\t')
      out.append(tabSize - out.size() % tabSize, ' ');
    else
      out.push_back(c);
  }
  return out;
}

// ---- TParaNode ------------------------------------------------------------------

std::string_view TParaNode::GetLine(int32_t n) const {
  if (n < 1 || n > LineCount()) return {};
  const int32_t b = starts_[n - 1];
  const int32_t e = n < LineCount() ? starts_[n] : Length();
  return std::string_view(text_).substr(b, e - b);
}

std::pair<int32_t, int32_t> TParaNode::PosToLine(int32_t offset) const {
  auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const int32_t line = static_cast<int32_t>(it - starts_.begin());
  return {std::max(line, 1), offset - starts_[std::max(line, 1) - 1]};
}

// Breaks greedily, searching back from the width limit for a blank or hyphen. "aaa bbb ccc" at
// width 5 gets the starts 0, 4 and 8. The first start is 0 even for an empty paragraph, so a
// wrapped paragraph has at least one line.
void TParaNode::WrapParagraph(int32_t w, int tabSize) {
  starts_.assign(1, 0);
  const int32_t len = Length();
  if (w == kNoLimit || w <= 0 || len == 0) return;
  const bool hasTab = text_.find('\t') != std::string::npos;
  auto limitFrom = [&](int32_t s) {
    if (!hasTab) return std::min(w, len - s);
    const std::string_view rest = std::string_view(text_).substr(s);
    int32_t i = 0;
    while (i < static_cast<int32_t>(rest.size()) && DisplayColumnOf(rest, i + 1, tabSize) <= w) ++i;
    // At least one character goes on a line, even a tab wider than the whole line; otherwise the
    // wrap loop would not advance.
    return std::max<int32_t>(i, 1);
  };
  int32_t s = 0;
  int32_t b = hasTab ? limitFrom(0) : w;
  while (len - s > b) {
    int32_t next = -1;
    // The search begins one character past the width because a blank there may hang over the edge.
    // A hyphen stays visible at the line's end and so has to fit, which is why it is tested with i
    // < s + b.
    for (int32_t i = s + b; i >= s; --i) {
      const char c = text_[i];
      if (c == ' ' || c == '\t') {
        next = i;
        while (next < len && (text_[next] == ' ' || text_[next] == '\t')) ++next;
        break;
      }
      if (c == '-' && i < s + b) {
        next = i + 1;
        break;
      }
    }
    // Without a break point the word is cut at the width limit.
    if (next <= s || next >= len) next = next >= len ? len : s + b;
    if (next >= len) break;  // only blanks follow: they stay on this line
    starts_.push_back(next);
    s = next;
    b = limitFrom(s);
  }
}

// Removes spaces but not tabs. The line starts are left alone, so the paragraph has to be wrapped
// again before its lines are read.
int32_t TParaNode::TrimTrailingBlanks() {
  const size_t end = text_.find_last_not_of(' ');
  const size_t keep = end == std::string::npos ? 0 : end + 1;
  const int32_t removed = static_cast<int32_t>(text_.size() - keep);
  text_.resize(keep);
  return removed;
}

// ---- undo records and buffer ----------------------------------------------------

int32_t TUndoNode::SizeOf(uint8_t kind, size_t dataLength, size_t newLength) {
  if (kind == 6) return static_cast<int32_t>(dataLength + newLength + 18);
  if (kind == 2 || kind == 3 || kind == 5) return 4 + 16;
  return static_cast<int32_t>(dataLength + 16);
}

int32_t UndoRecord::Size() const {
  return TUndoNode::SizeOf(kind, data.size(), newData.size());
}

TUndoBuffer::TUndoBuffer(int32_t areaSize) : area_(std::clamp(areaSize, 0, 65535)) {
  if (area_ < 17) area_ = 0;  // too small: the editor runs without undo
}

// Returns whether a group was already open. Callers pass that value to EndGroup, so nested edits
// such as a split within a paste join the outer group and the outermost caller alone closes it.
bool TUndoBuffer::BeginGroup() {
  if (groupOpen_) return true;
  groupOpen_ = true;
  ++group_;
  return false;
}

void TUndoBuffer::EndGroup(bool wasOpen) {
  if (wasOpen) return;
  groupOpen_ = false;
  suspended_ = false;
}

void TUndoBuffer::Recount() {
  used_ = 0;
  for (const auto& r : records_) used_ += r.Size();
}

// Records before current_ can be undone, those from current_ on can be redone. A new edit makes
// the latter invalid, because their positions refer to a text that no longer exists.
void TUndoBuffer::DropRedo() {
  records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(current_), records_.end());
  Recount();
}

void TUndoBuffer::Clear() {
  records_.clear();
  current_ = 0;
  used_ = 0;
}

// Lets a run of single edits become one undo step: "a" inserted at 1 and then "b" at 2 end up as
// one record "ab" at 1. Grouped edits are left separate, since their records have to replay one by
// one in order.
bool TUndoBuffer::TryMerge(const UndoRecord& rec) {
  if (groupOpen_ || current_ == 0) return false;
  UndoRecord& cur = records_[current_ - 1];
  if (cur.kind != rec.kind || cur.para != rec.para) return false;
  const int32_t grow = static_cast<int32_t>(rec.data.size() + rec.newData.size());
  // The records behind go anyway; only what stays must fit.
  int32_t redoBytes = 0;
  for (size_t i = current_; i < records_.size(); ++i) redoBytes += records_[i].Size();
  if (used_ - redoBytes + grow > area_) return false;
  bool merged = false;
  if (rec.kind == 1 && cur.pos + static_cast<int32_t>(cur.data.size()) == rec.pos) {
    cur.data += rec.data;
    merged = true;
  } else if (rec.kind == 4 && rec.pos == cur.pos) {
    // Deleting again at the same position removes what followed, so the text is appended. In the
    // next branch the deletion ended where the last one began, as with repeated backspacing, so
    // its text goes in front and the position moves back.
    cur.data += rec.data;
    merged = true;
  } else if (rec.kind == 4 && rec.pos + static_cast<int32_t>(rec.data.size()) == cur.pos) {
    cur.data.insert(0, rec.data);
    cur.pos = rec.pos;
    merged = true;
  } else if (rec.kind == 6 && cur.pos + static_cast<int32_t>(cur.newData.size()) == rec.pos) {
    cur.data += rec.data;
    cur.newData += rec.newData;
    merged = true;
  }
  // Also brings used_ up to date: the branches above grow the record without counting it, and
  // DropRedo recounts what remains.
  if (merged) DropRedo();
  return merged;
}

// Makes space by dropping the oldest records. False means the new record must not be stored.
bool TUndoBuffer::MakeRoom(int32_t needed) {
  if (suspended_) return false;
  DropRedo();
  // The change cannot be recorded at all, and older records would no longer fit the text after it,
  // so the history is emptied. Within an open group recording stops until EndGroup, or half a
  // group could be undone.
  if (needed > area_) {
    Clear();
    if (groupOpen_) suspended_ = true;
    return false;
  }
  if (FreeBytes() >= needed) return true;
  // Frees at least a sixteenth of the area at once, so a full buffer is not trimmed on each
  // keystroke: an area of 1600 with 20 bytes needed aims for 100 free.
  const int32_t want = std::max(area_ / 16, needed);
  size_t drop = 0;
  int32_t freed = FreeBytes();
  while (drop < records_.size() && freed < want) {
    // Drops whole groups, because a group that lost its first records could be undone only in
    // part.
    const uint8_t g = records_[drop].group;
    while (drop < records_.size() && records_[drop].group == g) freed += records_[drop++].Size();
  }
  if (drop >= records_.size()) {
    Clear();
    // The open group may have lost its own earlier records here, so the rest of it goes
    // unrecorded.
    if (groupOpen_) {
      suspended_ = true;
      return false;
    }
    return true;
  }
  records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(drop));
  current_ = records_.size();
  Recount();
  return true;
}

bool TUndoBuffer::Record(UndoRecord rec) {
  if (area_ == 0 || suspended_) return false;
  if (TryMerge(rec)) return true;
  if (!MakeRoom(rec.Size())) return false;
  // Outside a group each new record gets a number of its own and is undone by itself.
  if (!groupOpen_) ++group_;
  rec.group = group_;
  used_ += rec.Size();
  records_.push_back(std::move(rec));
  current_ = records_.size();
  return true;
}

// ---- TParaList ------------------------------------------------------------------

TParaList::TParaList(bool wordWrap, int32_t undoSize) : wordWrap_(wordWrap) {
  paras_.push_back(std::make_unique<TParaNode>());
  SetUndoBufferSize(undoSize);
}

TParaList::~TParaList() = default;

// The new buffer replaces the old one together with its whole undo and redo history.
void TParaList::SetUndoBufferSize(int32_t size) {
  // A refused allocation halves the size down to nothing.
  undo_ = std::make_unique<TUndoBuffer>(size);
}

void TParaList::SetWordWrap(bool on) {
  if (on == wordWrap_) return;
  wordWrap_ = on;
  RewrapAll();
}
// The column is stored even while word wrap is off and takes effect once SetWordWrap turns it on.
void TParaList::SetWrapColumn(int32_t column) {
  if (column <= 0 || column == wrapColumn_) return;
  wrapColumn_ = column;
  if (wordWrap_) RewrapAll();
}
void TParaList::SetTabSize(int size) {
  if (size <= 0 || size == tabSize_) return;
  tabSize_ = size;
  if (wordWrap_) RewrapAll();
}

void TParaList::RewrapAll() {
  lineCount_ = 0;
  for (auto& p : paras_) {
    p->WrapParagraph(wordWrap_ ? wrapColumn_ : 32767, tabSize_);
    lineCount_ += p->LineCount();
  }
  InvalidateCache();
  ChangedFirst = 1;
  ChangedLast = kNoLimit;
}

TParaNode* TParaList::FindParagraph(int32_t n) {
  if (n < 1 || n > ParaCount()) return nullptr;
  return paras_[n - 1].get();
}

const std::string& TParaList::ParaText(int32_t n) {
  static const std::string empty;
  TParaNode* p = FindParagraph(n);
  return p ? p->text_ : empty;
}

int32_t TParaList::FirstLineOf(int32_t para) {
  para = std::clamp(para, 1, ParaCount());
  if (!wordWrap_) return para;
  // Walk from whichever known point is nearest: the start, the cache, the end.
  int32_t idx = 0, line = 1;
  if (cacheIndex_ >= 0 && std::abs(cacheIndex_ - (para - 1)) < para - 1) {
    idx = cacheIndex_;
    line = cacheLine_;
  }
  // Counting back from the end relies on lineCount_ matching the paragraphs, so edits must update
  // it before they call this.
  if (ParaCount() - para < std::abs(idx - (para - 1))) {
    idx = ParaCount() - 1;
    line = lineCount_ - paras_[idx]->LineCount() + 1;
  }
  while (idx < para - 1) line += paras_[idx++]->LineCount();
  while (idx > para - 1) line -= paras_[--idx]->LineCount();
  cacheIndex_ = idx;
  cacheLine_ = line;
  return line;
}

TParaList::LineRef TParaList::LineToParagraph(int32_t line) {
  line = std::clamp(line, 1, lineCount_);
  if (!wordWrap_) return {paras_[line - 1].get(), line, 1};
  int32_t idx = 0, first = 1;
  if (cacheIndex_ >= 0 && std::abs(cacheLine_ - line) < line) {
    idx = cacheIndex_;
    first = cacheLine_;
  }
  if (lineCount_ - line < std::abs(first - line)) {
    idx = ParaCount() - 1;
    first = lineCount_ - paras_[idx]->LineCount() + 1;
  }
  while (line >= first + paras_[idx]->LineCount()) first += paras_[idx++]->LineCount();
  while (line < first) first -= paras_[--idx]->LineCount();
  cacheIndex_ = idx;
  cacheLine_ = first;
  return {paras_[idx].get(), idx + 1, line - first + 1};
}

std::pair<int32_t, int32_t> TParaList::ParaPosToLine(int32_t para, int32_t pos) {
  para = std::clamp(para, 1, ParaCount());
  const TParaNode& n = *paras_[para - 1];
  const int32_t first = FirstLineOf(para);
  auto [l, col] = n.PosToLine(std::max(pos - 1, 0));
  return {first + l - 1, col};
}

std::pair<int32_t, int32_t> TParaList::LineToParaPos(int32_t line) {
  const LineRef r = LineToParagraph(line);
  return {r.para, r.node->LineStart(r.lineInPara)};
}

std::string_view TParaList::LineText(int32_t line) {
  const LineRef r = LineToParagraph(line);
  return r.node->GetLine(r.lineInPara);
}

// Tells whether an edit would break a limit, before anything is changed. Callers adding a
// paragraph count 2 extra bytes for its CR LF. The sums are 64-bit so that large counts cannot
// overflow.
uint16_t TParaList::CheckLimits(int32_t para, int32_t newParas, int32_t addedBytes) {
  if (newParas > 0 || para > ParaLimit) {
    int64_t allowance = ParaLimit;
    // An empty last paragraph does not count: with a limit of 100 and 100 paragraphs, the last one
    // empty, one more is accepted.
    if (paras_.back()->Length() == 0 && ParaLimit != kNoLimit) ++allowance;
    if (int64_t{ParaCount()} + newParas > allowance) return kEdTooManyParagraphs;
  }
  if (int64_t{ByteCount()} + addedBytes > ByteLimit) return kEdTextTooLarge;
  // The length test covers edits within one paragraph; those that add paragraphs have to check the
  // resulting lengths themselves.
  if (newParas == 0) {
    const TParaNode* n = FindParagraph(para);
    if (n && int64_t{n->Length()} + addedBytes > ParaLengthLimit) return kEdParagraphTooLarge;
  }
  return kEdOk;
}

void TParaList::Record(uint8_t kind, int32_t para, int32_t pos, std::string data, std::string newData,
                       TParaNode* node) {
  // During undo and redo the edit methods run again, and recording them would alter the very
  // history being replayed.
  if (undoRunning_) return;
  UndoRecord r;
  r.kind = kind;
  // Holds the state before the edit only if Record runs ahead of Notify, which sets Modified.
  r.modifiedBefore = Modified;
  r.para = para;
  r.pos = pos;
  r.data = std::move(data);
  r.newData = std::move(newData);
  r.node = node;
  undo_->Record(std::move(r));
}

// Rewraps after an edit and sets the range of display lines to redraw. It starts one line above
// the edit, since a shortened word may move up, and runs to the end of the text when the line
// count changed and everything below shifts.
void TParaList::Rewrap(TParaNode& n, int32_t para, int32_t editOffset) {
  const int32_t oldLines = n.LineCount();
  n.WrapParagraph(wordWrap_ ? wrapColumn_ : 32767, tabSize_);
  lineCount_ += n.LineCount() - oldLines;
  InvalidateCache();
  const int32_t first = FirstLineOf(para);
  const int32_t editLine = first + n.PosToLine(std::max(editOffset, 0)).first - 1;
  ChangedFirst = std::max(first, editLine - 1);
  ChangedLast = n.LineCount() != oldLines ? kNoLimit : first + n.LineCount() - 1;
}

void TParaList::Notify(ParaChange c, int32_t para, int32_t pos, int32_t count) {
  Modified = true;
  if (OnChange) OnChange(c, para, pos, count);
}

// A position past the end is reached by filling with blanks: "x" at position 6 of a 3-character
// paragraph inserts two blanks and "x" at position 4. The blanks are part of the undo record, so
// undoing removes them too.
uint16_t TParaList::InsertText(int32_t para, int32_t pos, std::string_view text) {
  TParaNode* n = FindParagraph(para);
  if (!n || text.empty()) return kEdOk;
  pos = std::max(pos, 1);
  const int32_t fill = std::max(0, pos - 1 - n->Length());
  const int32_t added = fill + static_cast<int32_t>(text.size());
  if (uint16_t e = CheckLimits(para, 0, added)) return e;
  std::string inserted(fill, ' ');
  inserted += text;
  const int32_t at = pos - fill;
  Record(1, para, at, inserted);
  n->text_.insert(static_cast<size_t>(at - 1), inserted);
  chars_ += added;
  Rewrap(*n, para, at - 1);
  for (auto& m : markers_)
    if (m.para == para && m.pos >= at) m.pos += added;
  Notify(ParaChange::Inserted, para, at, added);
  return kEdOk;
}

void TParaList::DeleteText(int32_t para, int32_t pos, int32_t count) {
  TParaNode* n = FindParagraph(para);
  if (!n || pos < 1 || pos > n->Length()) return;
  // Cutting the count to the paragraph's end lets callers pass kNoLimit for "the rest".
  count = std::min(count, n->Length() - pos + 1);
  if (count <= 0) return;
  Record(4, para, pos, n->text_.substr(pos - 1, count));
  n->text_.erase(pos - 1, count);
  chars_ -= count;
  Rewrap(*n, para, pos - 1);
  for (auto& m : markers_) {
    if (m.para != para || m.pos < pos) continue;
    // Bookmarks within the deleted text are reset, those behind it move left.
    if (m.pos < pos + count)
      m = {};
    else
      m.pos -= count;
  }
  Notify(ParaChange::Deleted, para, pos, count);
}

uint16_t TParaList::ReplaceText(int32_t para, int32_t pos, int32_t oldCount, std::string_view text) {
  TParaNode* n = FindParagraph(para);
  if (!n || pos < 1) return kEdOk;
  oldCount = std::clamp(oldCount, 0, std::max(0, n->Length() - pos + 1));
  const int32_t diff = static_cast<int32_t>(text.size()) - oldCount;
  if (diff > 0)
    if (uint16_t e = CheckLimits(para, 0, diff)) return e;
  // Past the end there is nothing to replace, so InsertText fills the gap and writes its own
  // record.
  if (pos > n->Length() + 1) return InsertText(para, pos, text);
  Record(6, para, pos, n->text_.substr(pos - 1, oldCount), std::string(text));
  n->text_.replace(pos - 1, oldCount, text);
  chars_ += diff;
  Rewrap(*n, para, pos - 1);
  for (auto& m : markers_)
    if (m.para == para && m.pos >= pos + oldCount) m.pos += diff;
  // The count passed on is the signed change in length: 2 when 3 characters become 5, -2 the other
  // way round.
  Notify(diff >= 0 ? ParaChange::Inserted : ParaChange::Deleted, para, pos, diff);
  return kEdOk;
}

void TParaList::ShiftMarkers(int32_t fromPara, int32_t delta) {
  for (auto& m : markers_)
    if (m.para >= fromPara) m.para += delta;
}

void TParaList::LinkAt(int32_t index, std::unique_ptr<TParaNode> node) {
  // Wrapped anew because a paragraph returning from an undo record may have been wrapped at an
  // older width or tab size.
  node->WrapParagraph(wordWrap_ ? wrapColumn_ : 32767, tabSize_);
  lineCount_ += node->LineCount();
  chars_ += node->Length();
  paras_.insert(paras_.begin() + index, std::move(node));
  // The cache must go before FirstLineOf is called below, as its entry may lie behind the inserted
  // paragraph.
  InvalidateCache();
  ShiftMarkers(index + 1, 1);
  ChangedFirst = std::max(1, FirstLineOf(index + 1) - 1);
  ChangedLast = kNoLimit;
  Notify(ParaChange::ParaInserted, index + 1, 1, 1);
}

std::unique_ptr<TParaNode> TParaList::Unlink(int32_t n) {
  // Computed while the paragraph is still in the list, since FirstLineOf needs the old line
  // counts.
  ChangedFirst = std::max(1, FirstLineOf(n) - 1);
  std::unique_ptr<TParaNode> node = std::move(paras_[n - 1]);
  ChangedLast = kNoLimit;
  paras_.erase(paras_.begin() + (n - 1));
  lineCount_ -= node->LineCount();
  chars_ -= node->Length();
  InvalidateCache();
  for (auto& m : markers_) {
    if (m.para == n)
      m = {};
    else if (m.para > n)
      --m.para;
  }
  Notify(ParaChange::ParaDeleted, n, 1, 1);
  return node;
}

// Accepts ParaCount() + 1 to append at the end. The record keeps a plain pointer, while the list
// owns the new paragraph until an undo moves it into the record.
uint16_t TParaList::InsertParagraphBefore(int32_t n, std::string_view text) {
  n = std::clamp(n, 1, ParaCount() + 1);
  if (uint16_t e = CheckLimits(n, 1, static_cast<int32_t>(text.size()) + 2)) return e;
  auto node = std::make_unique<TParaNode>(std::string(text));
  Record(2, n, 1, {}, {}, node.get());
  LinkAt(n - 1, std::move(node));
  return kEdOk;
}

uint16_t TParaList::InsertParagraphAfter(int32_t n, std::string_view text) {
  n = std::clamp(n, 0, ParaCount());
  if (uint16_t e = CheckLimits(n, 1, static_cast<int32_t>(text.size()) + 2)) return e;
  auto node = std::make_unique<TParaNode>(std::string(text));
  Record(3, n, 1, {}, {}, node.get());
  LinkAt(n, std::move(node));
  return kEdOk;
}

void TParaList::DeleteParagraph(int32_t n) {
  if (n < 1 || n > ParaCount()) return;
  if (ParaCount() == 1) {
    // The text never has no paragraph: the last one only loses its text.
    DeleteText(1, 1, paras_[0]->Length());
    return;
  }
  TParaNode* raw = paras_[n - 1].get();
  // Read before Unlink, whose Notify sets Modified.
  const bool wasModified = Modified;
  std::unique_ptr<TParaNode> node = Unlink(n);
  if (undoRunning_) {
    // An undo or redo hands the node to its record (ApplyUndo/ApplyRedo).
    parked_ = std::move(node);
    return;
  }
  UndoRecord r;
  r.kind = 5;
  r.modifiedBefore = wasModified;
  r.para = n;
  r.pos = 1;
  r.node = raw;
  r.owned = std::move(node);
  undo_->Record(std::move(r));  // a record that is not kept frees the node
}

uint16_t TParaList::SplitParagraph(int32_t para, int32_t pos, bool trimBlanks, int32_t indentColumns,
                                   int tabSize, int32_t* inserted) {
  if (inserted) *inserted = 0;
  TParaNode* n = FindParagraph(para);
  if (!n) return kEdOk;
  if (uint16_t e = CheckLimits(para, 1, std::max(indentColumns, 0) + 2)) return e;
  const bool wasOpen = BeginGroup();
  // Kind 0 changes no text and only carries a caret position. As the group's first record it is
  // the last one undone, so undo puts the caret back at the split point; the one recorded at the
  // end does the same for redo.
  Record(0, para, pos);
  pos = std::clamp(pos, 1, n->Length() + 1);
  int32_t ins = 0;
  // At the start of a paragraph an empty one goes in before it, so the text and its bookmarks move
  // down untouched.
  if (pos == 1) {
    InsertParagraphBefore(para, {});
  } else {
    const std::string tail = n->text_.substr(pos - 1);
    InsertParagraphAfter(para, tail);
    // Bookmarks behind the split move with their text.
    for (auto& m : markers_)
      if (m.para == para && m.pos >= pos) m = {para + 1, m.pos - pos + 1};
    int32_t from = pos;
    if (trimBlanks)
      while (from > 1 && (n->text_[from - 2] == ' ' || n->text_[from - 2] == '\t')) --from;
    DeleteText(para, from, n->Length() - from + 1);
    if (indentColumns > 0) {
      // Ten columns with tabs of 4 become two tabs and two blanks, so ins is 4 characters, not 10.
      std::string indent =
          tabSize > 0 ? std::string(indentColumns / tabSize, '\t') + std::string(indentColumns % tabSize, ' ')
                      : std::string(indentColumns, ' ');
      InsertText(para + 1, 1, indent);
      ins = static_cast<int32_t>(indent.size());
    }
  }
  Record(0, para + 1, ins + 1);
  EndGroup(wasOpen);
  if (inserted) *inserted = ins;
  return kEdOk;
}

uint16_t TParaList::JoinParagraphs(int32_t para, int32_t caretPos) {
  TParaNode* n = FindParagraph(para);
  TParaNode* next = FindParagraph(para + 1);
  if (!n || !next) return kEdOk;
  caretPos = std::max(caretPos, 1);
  const int32_t fill = std::max(0, caretPos - 1 - n->Length());
  if (int64_t{n->Length()} + fill + next->Length() > ParaLengthLimit ||
      int64_t{ByteCount()} + fill - 2 > ByteLimit)
    return kEdCannotJoin;
  const bool wasOpen = BeginGroup();
  // An empty paragraph is simply removed, and the next one moves up with its text intact.
  if (caretPos == 1 && n->Length() == 0) {
    DeleteParagraph(para);
  } else {
    const std::string text = next->text_;
    for (auto& m : markers_)
      if (m.para == para + 1) m = {para, m.pos + caretPos - 1};
    // The limits were checked for the joined paragraph as a whole.
    const int32_t keep = ParaLengthLimit;
    ParaLengthLimit = kNoLimit;
    if (!text.empty())
      InsertText(para, caretPos, text);
    else if (fill > 0)
      InsertText(para, n->Length() + 1, std::string(fill, ' '));
    ParaLengthLimit = keep;
    DeleteParagraph(para + 1);
    // Leaves the caret at the joint after a redo, rather than behind the inserted text.
    Record(0, para, caretPos);
  }
  EndGroup(wasOpen);
  return kEdOk;
}

// Inserts text that may span lines and leaves para and pos just behind it. "a\nb" at position 3 of
// "xxyy" gives "xxa" and "byy", with the caret at paragraph 2, position 2.
uint16_t TParaList::InsertMultiLineText(int32_t& para, int32_t& pos, std::string_view text) {
  TParaNode* n = FindParagraph(para);
  if (!n) return kEdOk;
  pos = std::max(pos, 1);
  // Pieces between line feeds, without their CR and LF.
  // Lines end at CR LF, LF or CR.
  std::vector<std::string_view> pieces;
  size_t b = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    pieces.push_back(text.substr(b, i - b));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    b = i + 1;
  }
  // Text that ends in a line break yields an empty last piece, so the caret lands on a new line.
  pieces.push_back(text.substr(b));
  const int32_t newParas = static_cast<int32_t>(pieces.size()) - 1;
  // The paste is checked as a whole: a refused one changes nothing.
  int64_t bytes = 2LL * newParas + std::max(0, pos - 1 - n->Length());
  for (auto p : pieces) bytes += static_cast<int64_t>(p.size());
  if (bytes > kNoLimit) return kEdTextTooLarge;
  if (uint16_t e = CheckLimits(para, newParas, static_cast<int32_t>(bytes))) return e;
  const int32_t head = std::min(pos - 1, n->Length()) + std::max(0, pos - 1 - n->Length());
  const int32_t tail = std::max(0, n->Length() - (pos - 1));
  for (size_t i = 0; i < pieces.size(); ++i) {
    int64_t len = static_cast<int64_t>(pieces[i].size());
    // The first piece joins the text before the caret, the last one the text behind it, and both
    // must fit the paragraph limit.
    if (i == 0) len += head;
    if (i + 1 == pieces.size()) len += tail;
    if (len > ParaLengthLimit) return kEdParagraphTooLarge;
  }
  const bool wasOpen = BeginGroup();
  for (size_t i = 0; i < pieces.size(); ++i) {
    const bool lineEnd = i + 1 < pieces.size();
    // At the start of a paragraph a complete line goes in as a paragraph of its own, without an
    // insert followed by a split.
    if (lineEnd && pos == 1) {
      InsertParagraphBefore(para, pieces[i]);
      ++para;
      continue;
    }
    InsertText(para, pos, pieces[i]);
    pos += static_cast<int32_t>(pieces[i].size());
    if (lineEnd) {
      SplitParagraph(para, pos, true, 0, 0);
      ++para;
      pos = 1;
    }
  }
  EndGroup(wasOpen);
  ChangedFirst = std::max(1, ChangedFirst - 1);
  ChangedLast = kNoLimit;
  return kEdOk;
}

// The end position itself is not deleted, and the two ends may come in either order. From (1,3) to
// (3,2), "abcd", "mid" and "wxyz" become "abxyz".
void TParaList::DeleteRange(int32_t para1, int32_t pos1, int32_t para2, int32_t pos2) {
  if (para1 > para2 || (para1 == para2 && pos1 > pos2)) {
    std::swap(para1, para2);
    std::swap(pos1, pos2);
  }
  if (para1 == para2) {
    DeleteText(para1, pos1, pos2 - pos1);
    return;
  }
  const bool wasOpen = BeginGroup();
  if (pos1 == 1 && pos2 == 1) {
    // The same number is deleted each time because the following paragraphs move up.
    for (int32_t i = para1; i < para2; ++i) DeleteParagraph(para1);
  } else {
    DeleteText(para1, pos1, kNoLimit);
    DeleteText(para2, 1, pos2 - 1);
    for (int32_t i = para1 + 1; i < para2; ++i) DeleteParagraph(para1 + 1);
    const int32_t keep = ParaLengthLimit;
    ParaLengthLimit = kNoLimit;  // the joined text was there before
    JoinParagraphs(para1, pos1);
    ParaLengthLimit = keep;
  }
  EndGroup(wasOpen);
}

std::string TParaList::Text() const {
  std::string out;
  for (size_t i = 0; i < paras_.size(); ++i) {
    if (i) out += "\r\n";
    out += paras_[i]->text_;
  }
  return out;
}

void TParaList::SetMarker(int index, int32_t para, int32_t pos) {
  if (index < 0 || index >= 10) return;
  markers_[index] = {para, pos};
}

// Reverses one record by running the opposite edit. Paragraphs move by ownership instead of being
// copied: DeleteParagraph leaves the node in parked_, from where the record takes it for a later
// redo, and kind 5 gives its node back to the list.
void TParaList::ApplyUndo(UndoRecord& r) {
  switch (r.kind) {
    case 1:
      DeleteText(r.para, r.pos, static_cast<int32_t>(r.data.size()));
      break;
    case 4:
      InsertText(r.para, r.pos, r.data);
      break;
    case 6:
      ReplaceText(r.para, r.pos, static_cast<int32_t>(r.newData.size()), r.data);
      break;
    case 2:
    case 3: {
      const int32_t n = r.kind == 2 ? r.para : r.para + 1;
      DeleteParagraph(n);
      r.owned = std::move(parked_);
      break;
    }
    case 5:
      LinkAt(r.para - 1, std::move(r.owned));
      break;
    default:
      break;
  }
}

void TParaList::ApplyRedo(UndoRecord& r) {
  switch (r.kind) {
    case 1:
      InsertText(r.para, r.pos, r.data);
      break;
    case 4:
      DeleteText(r.para, r.pos, static_cast<int32_t>(r.data.size()));
      break;
    case 6:
      ReplaceText(r.para, r.pos, static_cast<int32_t>(r.data.size()), r.newData);
      break;
    case 2:
      LinkAt(r.para - 1, std::move(r.owned));
      break;
    case 3:
      LinkAt(r.para, std::move(r.owned));
      break;
    case 5:
      DeleteParagraph(r.para);
      r.owned = std::move(parked_);
      break;
    default:
      break;
  }
}

bool TParaList::Undo(int32_t& para, int32_t& pos) {
  TUndoBuffer& u = *undo_;
  if (!u.CanUndo()) return false;
  undoRunning_ = true;
  const uint8_t g = u.records_[u.current_ - 1].group;
  bool modified = Modified;
  // Runs backwards, since each record's positions hold only for the text as it was right after
  // that edit.
  while (u.current_ > 0 && u.records_[u.current_ - 1].group == g) {
    UndoRecord& r = u.records_[--u.current_];
    ApplyUndo(r);
    para = r.para;
    pos = r.pos;
    modified = r.modifiedBefore;
  }
  undoRunning_ = false;
  // The replayed edits set Modified, so it is put back to the value from before the group's first
  // edit.
  Modified = modified;
  para = std::clamp(para, 1, ParaCount());
  return true;
}

bool TParaList::Redo(int32_t& para, int32_t& pos) {
  TUndoBuffer& u = *undo_;
  if (!u.CanRedo()) return false;
  undoRunning_ = true;
  const uint8_t g = u.records_[u.current_].group;
  const bool before = Modified;
  while (u.current_ < u.records_.size() && u.records_[u.current_].group == g) {
    UndoRecord& r = u.records_[u.current_++];
    // The text may have been saved since the record was made, so a later undo should return to the
    // state found now.
    r.modifiedBefore = before;
    ApplyRedo(r);
    para = r.para;
    // After inserted or replaced text the caret goes behind the new text; otherwise it takes the
    // recorded position.
    pos = r.pos + (r.kind == 1   ? static_cast<int32_t>(r.data.size())
                   : r.kind == 6 ? static_cast<int32_t>(r.newData.size())
                                 : 0);
  }
  undoRunning_ = false;
  para = std::clamp(para, 1, ParaCount());
  return true;
}

}  // namespace forms
