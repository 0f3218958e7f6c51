#pragma once
// The multi-line plain-text editor over the paragraph list: word wrap,
// insert and overwrite mode, keyboard and mouse selection, clipboard, undo
// and redo, bookmarks, search and replace. Lines, columns, paragraphs and
// positions count from 1.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "forms/paralist.h"
#include "forms/viewer.h"
#include "forms/widbase.h"
#include "forms/widsupport.h"

namespace forms {

enum class TTabType { ttReal, ttFixed, ttSmart };

// Search option bits.
enum : uint16_t {
  kSearchBackwards = 2,
  kSearchMatchCase = 4,
  kSearchWholeText = 8,
  kSearchReplace = 16,
  kSearchReplaceAll = 32,
  kSearchWholeWords = 64,
  kSearchInSelection = 128,
};

// Tab, apostrophe, CR, LF, blank, backquote, double quote and punctuation.
[[nodiscard]] bool IsEditorWordDelimiter(char c);

struct EditorPos {
  int32_t para = 1, pos = 1;
  auto operator<=>(const EditorPos&) const = default;
};

class TWidEditBase : public TWidBase {
 public:
  using TWidBase::TWidBase;
};

class TWidCustomEditor : public TWidEditBase {
 public:
  explicit TWidCustomEditor(plat::Component* owner);
  ~TWidCustomEditor() override;

  // Properties.
  bool AutoIndent = false;
  bool HideSelection = true;
  bool InsertMode = true;
  int LeftMargin = 15, RightMargin = 5;
  TTabType TabType = TTabType::ttReal;
  bool TrimWhiteSpace = true;
  bool WantEnter = true, WantTab = false;
  bool ShowBookmarks = true;
  // The bars stay even when the text fits.
  bool ScrollBarsAlways = false;
  // The text is stored in code page 437: a character without a form there
  // is refused as it is typed or pasted, as the entry fields refuse it;
  // the euro sign, which the store writes as its letters, is taken.
  bool CodePage437Text = false;
  // With word wrap the wrap column follows the window (visible columns - 2).
  bool WrapToWindow = false;
  TWidColors HighlightColors;
  TWidFixedFont& FixedFont() { return fixedFont_; }
  [[nodiscard]] virtual bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  int32_t ByteLimit() const { return list_->ByteLimit; }
  // Shares the other editor's text: this editor's own text is dropped (freed
  // when no other editor shares it), the editor joins the other's ring and
  // starts at the beginning of the text. Every editor of a ring shows the
  // edits made in any of them.
  virtual void AttachTo(TWidCustomEditor& other);
  [[nodiscard]] bool SharesTextWith(const TWidCustomEditor& other) const { return list_ == other.list_; }
  // Tells whether the text still lives once the editors are gone.
  std::weak_ptr<const TParaList> TextHandle() const { return list_; }
  int32_t ParaLimit() const { return list_->ParaLimit; }
  void SetParaLimit(int32_t v) {
    if (v > 0) list_->ParaLimit = v;
  }
  int32_t ParaLengthLimit() const { return list_->ParaLengthLimit; }
  [[nodiscard]] bool WordWrap() const { return list_->WordWrap(); }
  void SetWordWrap(bool on);
  int32_t WrapColumn() const { return list_->WrapColumn(); }
  void SetWrapColumn(int32_t c);
  uint8_t TabSize() const { return static_cast<uint8_t>(list_->TabSize()); }
  void SetTabSize(uint8_t s);
  [[nodiscard]] bool ScrollPastEnd() const { return scrollPastEnd_; }
  void SetScrollPastEnd(bool on);
  [[nodiscard]] bool WrapAtLeft() const { return wrapAtLeft_; }
  uint16_t UndoBufferSize() const { return undoSize_; }
  void SetUndoBufferSize(uint16_t size);

  // Events.
  std::function<void(TWidCustomEditor&)> OnChange;
  std::function<void(TWidCustomEditor&, uint16_t& code)> OnError;
  std::function<void(TWidCustomEditor&, int32_t line, int32_t col)> OnShowStatus;
  std::function<void(TWidCustomEditor&, int32_t line)> OnTopLineChanged;
  std::function<void(TWidCustomEditor&, uint16_t command)> OnUserCommand;
  // Draws a line instead of the editor when it sets wasDrawn: the line's
  // rectangle, text (tabs expanded), line number, first visible column and
  // visible columns, and the selection's begin and end as (line, column).
  struct DrawLineArgs {
    plat::Canvas& canvas;
    plat::Rect rect;
    std::string_view text;
    int32_t line, pos, count;
    int32_t selBeginLine, selBeginCol, selEndLine, selEndCol;
  };
  std::function<void(TWidCustomEditor&, const DrawLineArgs&, bool& wasDrawn)> OnDrawLine;

  // Text.
  TParaList& Paragraphs() { return *list_; }
  // Appends a paragraph (cut at the paragraph length limit, not undoable).
  uint16_t AppendText(std::string_view text);
  std::string_view GetParagraph(int32_t n) const;
  int32_t ParagraphCount() const { return list_->ParaCount(); }
  int32_t LineCount() const { return list_->LineCount(); }
  std::string Text() const { return list_->Text(); }
  void Clear();

  [[nodiscard]] bool CanUndo() const { return list_->Undos().CanUndo(); }
  [[nodiscard]] bool CanRedo() const { return list_->Undos().CanRedo(); }
  virtual void Undo();
  virtual void Redo();
  // Finds (and replaces) by the option bits; the number of replacements
  // for replace-all, else 1 for a hit and 0 for none.
  int32_t SearchText(const std::string& text, uint16_t options);
  int32_t Replace(const std::string& text, const std::string& replacement, uint16_t options);
  virtual void CopyToClipboard();
  virtual void Cut();
  virtual void Paste();
  void InsertString(std::string_view text);

  EditorPos CaretPos() const { return caret_; }
  int32_t CaretLine() const;
  int32_t CaretColumn() const;  // display column, 1-based
  void SetCaret(int32_t line, int32_t col);
  void SetCaretPara(int32_t para, int32_t pos, bool extend = false);
  void SetSelection(EditorPos anchor, EditorPos end);
  [[nodiscard]] bool HasSelection() const { return anchor_ != caret_; }
  EditorPos SelStart() const { return std::min(anchor_, caret_); }
  EditorPos SelEnd() const { return std::max(anchor_, caret_); }
  std::string SelectedText() const;
  int32_t TopLine() const { return topLine_; }
  void SetTopLine(int32_t line);
  int32_t VisibleLines() const { return visLines_; }
  int32_t VisibleColumns() const { return visCols_; }
  void Reformat();
  virtual void SetMarker(int index);
  void SetMarkerAt(int index, int32_t line, int32_t col);

  virtual bool ProcessCommand(uint16_t command);
  virtual void DoOnError(uint16_t code);

  // Window handling.
  void paint(plat::Canvas& canvas, const plat::Rect& clip) override;
  void onKeyDown(plat::KeyEvent& e) override;
  void onChar(plat::CharEvent& e) override;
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
  void InsertChar(char c);
  [[nodiscard]] bool Takes(char c) const;
  void NewLine();
  void InsertTab();
  void DeleteSelection();
  void MoveLines(int32_t dline, bool extend);
  void ScrollBy(int32_t cols, int32_t lines);
  void Changed();

 private:
  // The glyph of the lowest-numbered bookmark on the line, in the left margin.
  void DrawBookmarkGlyph(plat::Canvas& canvas, int32_t line, const plat::Rect& r);
  std::string_view ParaView(int32_t para) const;
  int32_t ParaLen(int32_t para) const;
  void Measure();
  void UpdateScrollBars();
  void ShowCaretPos();
  EditorPos PointToPos(plat::Point p);
  // The (para, pos) at a line and display column.
  EditorPos LineColToPos(int32_t line, int32_t displayCol);
  bool Check(uint16_t code);
  void WordLeft(bool extend);
  void WordRight(bool extend);
  // Within the text: the paragraph and the position (or the virtual space).
  EditorPos ClampPos(EditorPos p) const;
  // Measures and lays out this editor; `followWindow` lets the wrap column
  // follow this window's width.
  void Layout(bool followWindow);
  // Another editor of the ring changed the text: caret and selection kept
  // within it, the layout recomputed and repainted.
  void FollowSharedText();
  void TellRing();
  void JoinRingOf(TWidCustomEditor& other);
  void LeaveRing();

  std::shared_ptr<TParaList> list_;
  // The ring of editors sharing list_; a lone editor points at itself.
  TWidCustomEditor* ringPrev_ = this;
  TWidCustomEditor* ringNext_ = this;
  TWidFixedFont fixedFont_;
  bool readOnly_ = false, scrollPastEnd_ = false, wrapAtLeft_ = true, focused_ = false;
  uint16_t undoSize_ = 8192;
  EditorPos caret_, anchor_;
  int32_t wantedCol_ = 1;  // the display column vertical moves keep
  int32_t topLine_ = 1, hOffset_ = 0;
  int charWidth_ = 8, lineHeight_ = 14;
  int32_t visLines_ = 1, visCols_ = 1;
  int vFactor_ = 1;
  bool suppressChar_ = false, dragging_ = false;
};

class TWidEditor : public TWidCustomEditor {
 public:
  using TWidCustomEditor::TWidCustomEditor;
};

}  // namespace forms
