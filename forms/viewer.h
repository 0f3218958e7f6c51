#pragma once
// The fixed font property and the read-only text-file viewer: a scrolling
// view of a file's lines with a caret, a selection that can be copied, ten
// bookmarks in a left margin, tab expansion and a per-line hook for
// subclasses. Lines and columns count from 0.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/widbase.h"
#include "forms/widexcpt.h"
#include "forms/widsupport.h"
#include "platform/graphics.h"

namespace plat {
class Canvas;
}

namespace forms {

// Installed fixed-pitch families plus the Windows names the platform
// substitutes; built on first use. A name is fixed when it equals an entry.
const std::vector<std::string>& FixedFontList();
[[nodiscard]] bool IsFixedFontName(const std::string& name);

class TWidFixedFont {
 public:
  TWidFixedFont();
  const plat::Font& Font() const { return font_; }
  const std::string& Name() const { return font_.name(); }
  // A name outside FixedFontList is ignored.
  void SetName(const std::string& name);
  void SetSize(int points);
  void SetStyle(plat::FontStyles style);
  void SetColor(plat::Color color);
  void Assign(const TWidFixedFont& source);
  // A plain font is taken only when its name is fixed (EInvalidFixedFont).
  void Assign(const plat::Font& source);
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  plat::Font font_;
};

// A viewer error chosen by the system's DOS error code.
class EViewerIoError : public EViewerError {
 public:
  explicit EViewerIoError(int dosCode);
  int Code;
};
[[noreturn]] void RaiseViewerIoError(int dosCode);

// One viewer line.
struct TStringNode {
  const char* text = "";
  int32_t length = 0;
};

// The viewer's lines, kept in one block of text so that large files cost
// little more than their size, also files of many short lines.
class TVwrStringList {
 public:
  void Reserve(size_t bytes) { text_.reserve(bytes); }
  // A line of at most 64 KB (the loader cuts them far shorter).
  void Append(std::string_view line);
  int32_t Count() const { return count_; }
  // The line, or nothing outside 0..Count-1.
  const TStringNode* Lines(int32_t index) const;
  size_t Bytes() const {
    return text_.capacity() + chunks_.size() * kChunkLines * sizeof(uint32_t) +
           chunkBase_.capacity() * sizeof(size_t) + chunks_.capacity() * sizeof(chunks_[0]);
  }

 private:
  // The line starts, in chunks of a fixed count of lines: each chunk notes
  // where its first line starts and every line its distance from there, so
  // a line costs four bytes of index and nothing is ever copied to grow.
  static constexpr int kChunkBits = 14;
  static constexpr int32_t kChunkLines = 1 << kChunkBits;
  size_t Start(int32_t index) const {
    return chunkBase_[static_cast<size_t>(index >> kChunkBits)] +
           chunks_[static_cast<size_t>(index >> kChunkBits)][index & (kChunkLines - 1)];
  }
  std::string text_;  // every line followed by a zero
  std::vector<size_t> chunkBase_;
  std::vector<std::unique_ptr<uint32_t[]>> chunks_;
  int32_t count_ = 0;
  mutable TStringNode node_;
};

struct ViewerPos {
  int32_t line = 0, col = 0;
  auto operator<=>(const ViewerPos&) const = default;
};

class TWidBaseViewer : public TWidBase {
 public:
  explicit TWidBaseViewer(plat::Component* owner);
  ~TWidBaseViewer() override;

  // Properties.
  [[nodiscard]] bool ExpandTabs() const { return expandTabs_; }
  void SetExpandTabs(bool on);
  uint8_t TabSize() const { return tabSize_; }
  void SetTabSize(uint8_t size);
  [[nodiscard]] bool ShowCaret() const { return showCaret_; }
  bool ShowBookmarks = true;
  plat::Color MarginColor = plat::clWindow;
  TWidColors HighlightColors;
  TWidFixedFont& FixedFont() { return fixedFont_; }

  std::function<void(TWidBaseViewer&, int32_t line, int32_t col)> OnShowStatus;
  std::function<void(TWidBaseViewer&, int32_t line)> OnTopLineChanged;
  std::function<void(TWidBaseViewer&, uint16_t command)> OnUserCommand;

  // The line's text (none in the base) and the line clamp.
  virtual std::string_view LineText(int32_t line) const { return {}; }
  virtual int32_t ClampLine(int32_t line) const { return line; }
  virtual void DrawLine(plat::Canvas& canvas, int32_t line, const plat::Rect& rect);

  int32_t LineCount() const { return lineCount_; }
  ViewerPos Caret() const { return caret_; }
  ViewerPos SelStart() const { return selStart_; }
  ViewerPos SelEnd() const { return selEnd_; }
  [[nodiscard]] bool HasSelection() const { return selStart_ != selEnd_; }
  int32_t TopLine() const { return topLine_; }
  void SetTopLine(int32_t line);
  int32_t VisibleLines() const { return visLines_; }
  int32_t VisibleColumns() const { return visCols_; }
  int LineHeight() const { return lineHeight_; }
  int CharWidth() const { return charWidth_; }
  static constexpr int kMargin = 16;

  void SetCaretPosition(int32_t line, int32_t col) { MoveCaretTo(line, col, false); }
  void SetSelection(int32_t line1, int32_t col1, int32_t line2, int32_t col2, bool caretAtStart);
  void SelectAll();
  // Copies the selection as CF_TEXT (lines joined by CR LF); ERegionTooLarge
  // from 65521 bytes on.
  void CopyToClipboard();
  // The selected text as it goes to the clipboard.
  std::string SelectedText() const;
  void GotoBookmark(int index);
  // Setting a bookmark where it stands clears it; 10 and more are ignored.
  void SetBookmark(int index, int32_t line, int32_t col);
  ViewerPos Bookmark(int index) const;

  void MoveCaretBy(int32_t dcol, int32_t dline, bool extend, bool keepRow);
  void MoveCaretTo(int32_t line, int32_t col, bool extend);
  void ScrollViewBy(int32_t cols, int32_t lines);
  // Runs an editing command; false when it is not handled.
  bool ProcessCommand(uint16_t command);
  ViewerPos PointToPosition(plat::Point p) const;
  // The display column of a character position on a line, and back.
  int32_t DisplayColumn(int32_t line, int32_t col) const;
  int32_t CharColumn(int32_t line, int32_t displayCol) const;

  // Window handling.
  void paint(plat::Canvas& canvas, const plat::Rect& clip) override;
  void onKeyDown(plat::KeyEvent& e) override;
  void onMouseDown(plat::MouseEvent& e) override;
  void onMouseMove(plat::MouseEvent& e) override;
  void onMouseUp(plat::MouseEvent& e) override;
  void onDblClick(plat::MouseEvent& e) override;
  void onVScroll(plat::ScrollCode code, int pos) override;
  void onHScroll(plat::ScrollCode code, int pos) override;
  void onResize() override;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
  void onMessage(plat::Message& m) override;
  plat::DialogCodes dialogCodes() const override;

 protected:
  // Clears caret, selection, view and bookmarks for a new line count.
  void SetLineCount(int32_t count);
  void Measure();
  // Draws a run of a line's visible text.
  virtual void DrawRun(plat::Canvas& canvas, int x, int y, std::string_view text);

 private:
  void MoveCaret(int64_t dcol, int64_t dline, bool extend, bool keepRow, bool jump);
  void PlaceCaret();
  void UpdateScrollBars();
  void InvalidateLines(int32_t from, int32_t to);
  void DragTo(plat::Point p);
  void SelectMarginLines(int32_t anchor, int32_t line);
  int32_t LineLength(int32_t line) const { return static_cast<int32_t>(LineText(line).size()); }

  bool expandTabs_ = true, showCaret_ = true, focused_ = false;
  uint8_t tabSize_ = 8;
  TWidFixedFont fixedFont_;
  int32_t lineCount_ = 0;
  ViewerPos caret_, anchor_, selStart_, selEnd_;
  int32_t dispCol_ = 0;
  int32_t topLine_ = 0, hOffset_ = 0;
  int lineHeight_ = 12, charWidth_ = 8;
  int32_t visLines_ = 1, visCols_ = 1;
  int vFactor_ = 1;
  std::array<ViewerPos, 10> bookmarks_;
  bool dragging_ = false, dragInMargin_ = false;
  int32_t marginAnchor_ = 0;
  std::unique_ptr<plat::Timer> dragTimer_;
};

class TWidCustomTextFileViewer : public TWidBaseViewer {
 public:
  using TWidBaseViewer::TWidBaseViewer;
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& name);
  [[nodiscard]] bool IsOpen() const { return isOpen_; }
  // True loads the file (viewer errors by DOS code), false frees the lines.
  void SetIsOpen(bool open);
  int64_t FileSize() const { return fileSize_; }

  std::string_view LineText(int32_t line) const override;
  int32_t ClampLine(int32_t line) const override;
  const TVwrStringList* Lines() const { return lines_.get(); }

 protected:
  // Each line as read (at most 1023 characters, capacity 1023); the hook may
  // rewrite the buffer in place and change the length.
  virtual void LineLoaded(char* buffer, int capacity, int& length) {}
  void LoadFile();

 private:
  std::string fileName_;
  bool isOpen_ = false;
  int64_t fileSize_ = 0;
  std::unique_ptr<TVwrStringList> lines_;
};

class TWidTextFileViewer : public TWidCustomTextFileViewer {
 public:
  using TWidCustomTextFileViewer::TWidCustomTextFileViewer;
};

}  // namespace forms
