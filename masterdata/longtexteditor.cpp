/*
 * Edits a caller-owned table of fixed-width text lines in a form with an array editor. The lines
 * are copied into one byte block of length-prefixed items, which feeds the array editor and the
 * full-screen editor, and go back into the table through StoreLines. Inserting and deleting work
 * on the table itself, so they store the block first and reload it afterwards. The table is held
 * as a span and must outlive the form.
 */
#include "masterdata/longtexteditor.h"

#include <algorithm>
#include <cstring>

#include "forms/msgdlg.h"
#include "forms/widarray.h"
#include "forms/widgetdecl.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "output/textforms.h"
#include "platform/controls.h"

namespace masterdata {

using foundation::ShortStr;

bool InsertBlankTextLine(std::span<ShortStr> lines, int line, int width) {
  const int count = static_cast<int>(lines.size());
  if (line < 1 || line > count) return false;
  if (!foundation::TrimBlanks(lines.back()).empty()) {
    forms::ShowInfoCenteredMain("Die letzte Zeile ist bereits belegt!");
    return false;
  }
  for (int i = count - 1; i >= line; --i) lines[i] = lines[i - 1];
  lines[line - 1] = ShortStr(width, ' ');
  return true;
}

void DeleteTextLine(std::span<ShortStr> lines, int line, int width) {
  const int count = static_cast<int>(lines.size());
  if (line < 1 || line > count) return;
  for (int i = line - 1; i + 1 < count; ++i) lines[i] = lines[i + 1];
  lines.back() = ShortStr(width, ' ');
}

void FitTextLines(std::span<ShortStr> lines, int width) {
  for (auto& line : lines) line = foundation::FitToLength(line, width);
}

namespace {

forms::FormDecl EditorDeclaration(const char* cls, int width, int endTag) {
  using namespace forms::decl;
  forms::ArrayEditorDecl editor{
      .dataType = forms::pftString, .field = {.maxLength = static_cast<uint16_t>(width)}, .numItems = 150};
  return {cls,
          "Langtext",
          0,
          0,
          plat::FormBorder::Dialog,
          {ArrayEditor(100, "Langtext", editor), Button(endTag, "&Ende", true), Button(11, "&Hilfe"),
           Button(15, "E&ditor"), Button(19, "E&inf"), Button(20, "&L\xF6sch")}};
}

}  // namespace

TLongTextEditor::TLongTextEditor(plat::Component* owner, const forms::FormDecl& declaration,
                                 std::span<ShortStr> lines, int width)
    : TEntryForm(owner, declaration),
      lines_(lines),
      original_(lines.begin(), lines.end()),
      width_(width),
      block_(lines.size() * static_cast<std::size_t>(width + 1)) {
  editor_ = dynamic_cast<forms::entryform::TWidPictureArrayEditor*>(FindTag(100));
  // Twenty lines in view: the editor grows, the buttons move down with it.
  const int grow = 20 * editor_->RowHeight() - editor_->height();
  if (grow > 0) {
    for (plat::Component* c : components()) {
      auto* button = dynamic_cast<plat::Button*>(c);
      if (button) button->setBounds(button->left(), button->top() + grow, button->width(), button->height());
    }
    editor_->setHeight(editor_->height() + grow);
    setClientSize(this->width(), height() + grow);
  }
  editor_->CellField().Model().SetTrimBlanks(false);
  editor_->OnGetItem = [this](plat::Component&, int32_t i, forms::TCellData& d) { d = Item(i); };
  LoadBlock();
}

TLongTextEditor::~TLongTextEditor() = default;

std::span<uint8_t> TLongTextEditor::Item(int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return {};
  // An item is a length byte plus width_ text bytes: at width 40, item 2 starts at byte 82 and is
  // 41 bytes long.
  return std::span<uint8_t>(block_).subspan(static_cast<std::size_t>(index) * (width_ + 1), width_ + 1);
}

ShortStr TLongTextEditor::ItemText(std::span<const uint8_t> item) const {
  // The cap keeps a length byte above width_ from reading into the next item.
  return ShortStr(reinterpret_cast<const char*>(item.data() + 1), std::min<std::size_t>(item[0], width_));
}

void TLongTextEditor::SetItemText(std::span<uint8_t> item, const ShortStr& text) const {
  const std::size_t n = std::min<std::size_t>(text.size(), width_);
  // Bytes behind a shorter text keep their old content; ItemText goes by this length byte.
  item[0] = static_cast<uint8_t>(n);
  std::memcpy(item.data() + 1, text.data(), n);
}

void TLongTextEditor::LoadBlock() {
  // The items hold the lines' own bytes (code page 437): the array editor's
  // field converts what it shows and what it takes.
  for (std::size_t i = 0; i < lines_.size(); ++i) SetItemText(Item(static_cast<int32_t>(i)), lines_[i]);
  if (editor_) {
    editor_->LoadItem(editor_->ActiveItem());
    editor_->invalidate();
  }
}

void TLongTextEditor::StoreLines() {
  // Brings the cell still being edited into the block first; without it the last typing would be
  // missing from the table.
  editor_->SaveSilently();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    auto item = Item(static_cast<int32_t>(i));
    lines_[i] = ItemText(item);
  }
}

// Store, change and reload must keep this order: the action sees the newest typing, and without
// LoadBlock the next StoreLines would write the old block over the change.
void TLongTextEditor::ApplyToLines(void (*action)(TLongTextEditor&)) {
  StoreLines();
  action(*this);
  original_.assign(lines_.begin(), lines_.end());
  LoadBlock();
  FocusTag(100);
}

// ActiveItem counts from 0, line numbers from 1. After a refused insert the reload only brings
// back the same text.
void TLongTextEditor::InsertLine() {
  ApplyToLines(
      // A full text takes no line.
      [](TLongTextEditor& e) { (void)InsertBlankTextLine(e.lines_, e.editor_->ActiveItem() + 1, e.width_); });
}

void TLongTextEditor::DeleteLine() {
  ApplyToLines([](TLongTextEditor& e) { DeleteTextLine(e.lines_, e.editor_->ActiveItem() + 1, e.width_); });
}

void TLongTextEditor::RunEditor() {
  editor_->SaveSilently();
  // The text editor takes the lines' own bytes and converts them itself.
  // The block is made to its size.
  (void)output::EditTextModal(block_, static_cast<int32_t>(lines_.size()), width_, width_);
  // Every line exactly as wide as the table's lines.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    auto item = Item(static_cast<int32_t>(i));
    // The padding sets the length byte to the full width again: a 3-character line of a 40-wide
    // table is stored with 37 blanks behind it.
    SetItemText(item, foundation::FitToLength(ItemText(item), width_));
  }
  editor_->LoadItem(editor_->ActiveItem());
  editor_->invalidate();
  FocusTag(100);
}

void RunLongTextEditor(std::unique_ptr<TLongTextEditor> editor) {
  editor->CenterOnOwner();
  TLongTextEditor& e = *editor;
  e.ExecuteKeep();
  // Runs after the form has ended, whatever ExecuteKeep returned; the form still exists because
  // the unique_ptr holds it until return.
  e.StoreLines();
}

const forms::FormDecl& TLANGTEXT_M::Declaration() {
  static const forms::FormDecl d = EditorDeclaration("TLANGTEXT_M", 40, 1);
  return d;
}
// The width passed here must match the one in Declaration(): this one sets the item size of the
// block, the other the length of the field.
TLANGTEXT_M::TLANGTEXT_M(plat::Component* owner)
    : TLongTextEditor(owner, Declaration(), articleState().textLines, 40) {}

const forms::FormDecl& TLANGTEXT_L::Declaration() {
  static const forms::FormDecl d = EditorDeclaration("TLANGTEXT_L", kServiceLineWidth, 10);
  return d;
}
TLANGTEXT_L::TLANGTEXT_L(plat::Component* owner)
    : TLongTextEditor(owner, Declaration(), serviceState().textTable, kServiceLineWidth) {}

}  // namespace masterdata
