#pragma once
// The long-text editors of the master masks: an array editor "Langtext" over
// a table of 150 fixed-width text lines, with a line insert, a line delete
// and the full-screen text editor. TLANGTEXT_M edits the article's text
// lines (40 characters), TLANGTEXT_L the service's (43 characters).

#include <cstdint>
#include <span>
#include <vector>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"

namespace forms::entryform {
class TWidPictureArrayEditor;
}

namespace masterdata {

// Line operations on a text table (line numbers from 1).
// A blank line at `line`, the lines below moving down; refused with the
// notice "Die letzte Zeile ist bereits belegt!" when the last line is in use.
[[nodiscard]] bool InsertBlankTextLine(std::span<foundation::ShortStr> lines, int line, int width);
// The line goes, the lines below move up, the last line is blank.
void DeleteTextLine(std::span<foundation::ShortStr> lines, int line, int width);
// Every line cut or padded to exactly `width`.
void FitTextLines(std::span<foundation::ShortStr> lines, int width);

class TLongTextEditor : public forms::TEntryForm {
 public:
  // Tags: the array editor 100; "E&ditor" 15, "E&inf" 19, "&Lösch" 20.
  TLongTextEditor(plat::Component* owner, const forms::FormDecl& declaration,
                  std::span<foundation::ShortStr> lines, int width);
  ~TLongTextEditor() override;

  void F5Action() override { RunEditor(); }
  void F9Action() override { InsertLine(); }
  void F10Action() override { DeleteLine(); }
  void InsertLine();
  void DeleteLine();
  void RunEditor();
  // The edited lines back into the caller's table (code page 437); lines
  // the user did not change keep their bytes.
  void StoreLines();
  forms::entryform::TWidPictureArrayEditor& Editor() { return *editor_; }

 private:
  // The editor's storage: one short string of `width` per line, in code
  // page 437 as the lines themselves.
  void LoadBlock();
  void ApplyToLines(void (*action)(TLongTextEditor&));
  std::span<uint8_t> Item(int32_t index);
  foundation::ShortStr ItemText(std::span<const uint8_t> item) const;
  void SetItemText(std::span<uint8_t> item, const foundation::ShortStr& text) const;

  std::span<foundation::ShortStr> lines_;
  std::vector<foundation::ShortStr> original_;
  int width_;
  std::vector<uint8_t> block_;
  forms::entryform::TWidPictureArrayEditor* editor_ = nullptr;
};

// "Langtext" over the current article's text lines.
class TLANGTEXT_M : public TLongTextEditor {
 public:
  static const forms::FormDecl& Declaration();
  explicit TLANGTEXT_M(plat::Component* owner);
};

// "Langtext" over the current service's 150 text lines.
class TLANGTEXT_L : public TLongTextEditor {
 public:
  static const forms::FormDecl& Declaration();
  explicit TLANGTEXT_L(plat::Component* owner);
};

// Runs the editor centred on its owner and stores the lines back.
void RunLongTextEditor(std::unique_ptr<TLongTextEditor> editor);

}  // namespace masterdata
