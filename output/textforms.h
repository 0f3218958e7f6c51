#pragma once
// The small windows several subsystems share: the text editor on a
// caller's block of fixed-length lines, the long-text list, the question
// asked when an output file exists, and the progress info.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "forms/editor.h"
#include "forms/entryform.h"
#include "output/textblock.h"
#include "platform/controls.h"

namespace output {

// The text editor "Texteditor".
class TFTextEditor : public forms::TEntryForm {
 public:
  TFTextEditor(plat::Component* owner, std::span<uint8_t> block, const TextBlockGeometry& geometry);
  static const forms::FormDecl& Declaration();

  forms::TWidEditor* Editor = nullptr;
  plat::Label* LineLabel = nullptr;
  plat::Label* ColumnLabel = nullptr;

  // Writes the text back and closes ("&Ende", Escape); a text longer than
  // the block is cut only when the user agrees.
  void Finish();
  void SearchText();
  // Escape writes back like "&Ende".
  void CancelAction() override;
  void HelpAction() override;

 private:
  std::span<uint8_t> block_;
  TextBlockGeometry geometry_;
};

// Edits the block of n records of L + 1 bytes, wrapping at W; false (and
// nothing shown) when the block is smaller than n × (L + 1).
[[nodiscard]] bool EditTextModal(std::span<uint8_t> block, int32_t n, int32_t l, int32_t w);

// The long-text list "Langtext": posts WM_USER + 1 to the browser it was
// told (else to itself) on Escape and when it closes.
inline constexpr uint32_t kMsgLangtextClosed = 0x401;
class TLangtext : public plat::Form {
 public:
  explicit TLangtext(plat::Component* owner);
  plat::ListBox* ListBox1 = nullptr;
  void SetBrowser(plat::Component* browser) { browser_ = plat::Ref<plat::Component>(browser); }
  [[nodiscard]] bool onKeyPreview(plat::KeyEvent& e) override;
  void onClose() override;

 private:
  void Notify();
  plat::Ref<plat::Component> browser_;
};

// "Achtung ...": whether an existing output file is replaced or appended to.
struct DateivorState {
  bool replace = false;  // the flag: true replace, false append
};
DateivorState& dateivorState();
class TDATEIVOR : public forms::TEntryForm {
 public:
  explicit TDATEIVOR(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// Asks; false when cancelled, else the flag holds the answer.
[[nodiscard]] bool AskAppendOrReplaceFile();

// The progress info.
class TFortInfo : public forms::TEntryForm {
 public:
  explicit TFortInfo(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  plat::Label* Label1 = nullptr;
  int32_t Counter = 0, Interval = 1;
  bool CancelRequested = false;
  // Escape asks the running operation to stop; the window stays.
  void CancelAction() override { CancelRequested = true; }
};
struct FortState {
  std::unique_ptr<TFortInfo> window;
};
FortState& fortState();
void StartProgressInfo(const std::string& caption, int32_t interval);
// Counts a step; every interval-th step shows the text (code page 437).
void StepProgressInfo(const std::string& oemText);
// Shows the text (code page 437) at once, whatever the count.
void ShowProgressInfoText(const std::string& oemText);
[[nodiscard]] bool ProgressInfoCancelled();
void EndProgressInfo();

}  // namespace output
