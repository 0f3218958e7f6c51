// Editors that share one text: the ring, attaching, and how an editor
// follows the edits another editor of the ring makes. The paragraph list is
// shared; the last editor that leaves the ring frees it.

#include <algorithm>

#include "forms/editor.h"

namespace forms {

EditorPos TWidCustomEditor::ClampPos(EditorPos p) const {
  p.para = std::clamp(p.para, 1, ParagraphCount());
  const int32_t maxPos = scrollPastEnd_ ? ParaLengthLimit() + 1 : ParaLen(p.para) + 1;
  p.pos = std::clamp(p.pos, 1, maxPos);
  return p;
}

void TWidCustomEditor::Layout(bool followWindow) {
  Measure();
  if (followWindow && WordWrap() && WrapToWindow && visCols_ - 2 > 0 && visCols_ - 2 != WrapColumn()) {
    list_->SetWrapColumn(visCols_ - 2);
    Measure();
  }
  topLine_ = std::clamp(topLine_, 1, std::max(1, LineCount() - (visLines_ - 1)));
  UpdateScrollBars();
  invalidate();
  ShowCaretPos();
}

void TWidCustomEditor::Reformat() {
  Layout(true);
  TellRing();
}

void TWidCustomEditor::TellRing() {
  for (TWidCustomEditor* e = ringNext_; e != this; e = e->ringNext_) e->FollowSharedText();
}

void TWidCustomEditor::FollowSharedText() {
  // Word wrap is a setting of the shared text; what it implies holds here too.
  if (WordWrap()) {
    wrapAtLeft_ = true;
    scrollPastEnd_ = false;
  }
  // A position in a paragraph that is gone goes to the end of the text.
  const int32_t last = ParagraphCount();
  auto within = [&](EditorPos p) { return ClampPos(p.para > last ? EditorPos{last, ParaLen(last) + 1} : p); };
  caret_ = within(caret_);
  anchor_ = within(anchor_);
  // Only the editor that changed the text lets its window set the wrap column.
  Layout(false);
}

void TWidCustomEditor::AttachTo(TWidCustomEditor& other) {
  if (SharesTextWith(other)) return;
  LeaveRing();
  list_ = other.list_;  // the own text is freed unless another editor shares it
  undoSize_ = other.undoSize_;
  JoinRingOf(other);
  caret_ = anchor_ = {};
  wantedCol_ = 1;
  topLine_ = 1;
  hOffset_ = 0;
  FollowSharedText();
}

void TWidCustomEditor::JoinRingOf(TWidCustomEditor& other) {
  ringPrev_ = &other;
  ringNext_ = other.ringNext_;
  other.ringNext_->ringPrev_ = this;
  other.ringNext_ = this;
}

void TWidCustomEditor::LeaveRing() {
  ringPrev_->ringNext_ = ringNext_;
  ringNext_->ringPrev_ = ringPrev_;
  ringPrev_ = ringNext_ = this;
}

}  // namespace forms
