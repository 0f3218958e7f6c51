#pragma once
// Operations the master files call that other parts of the program provide
// (the progress window, the open document, the number file). Each is a
// replaceable function: the owner installs its implementation at start,
// tests install doubles; without one the call does nothing.

#include <functional>
#include <vector>

#include "foundation/shortstrtype.h"

namespace plat {
class Component;
}

namespace masterdata {

struct MasterSeams {
  std::function<void(const foundation::ShortStr& caption, long step)> startProgressInfo;
  std::function<void(long value)> stepProgressInfo;
  std::function<void()> endProgressInfo;
  // The one text line of the progress window ("ausgabefenster").
  std::function<void(const foundation::ShortStr& text)> showProgressText;
  // The long-text window (TLangtext) of the record-list browser: opened
  // beside it, given the lines (window code page) of the cursor entry, and
  // closed; its own closing is reported back to the browser.
  std::function<void()> openLongTextWindow;
  std::function<void(const std::vector<foundation::ShortStr>& lines)> showLongTextLines;
  std::function<void()> closeLongTextWindow;
  // The long-text editor TLANGTEXT_M ("Langtext"): edits the article's text
  // lines in its array editor.
  std::function<void()> runArticleLongTextEditor;
  // The store entry dialog (Tfchange) on the current store record; true
  // when the entry was changed.
  std::function<bool(plat::Component* owner)> showStoreEntryDialog;
  // The open document's address key as the document holds it; without an
  // entry there is no open document and no key.
  std::function<foundation::ShortStr()> openDocumentAddressKey;
  // The number file (nummer.dat) that keeps the customer-number counter:
  // its name, and one record read or written (flushed), 0 or the I/O code.
  // Without these the counter cannot be reached: no number is given.
  std::function<foundation::ShortStr()> numberFileName;
  std::function<int(int record, foundation::ShortStr& text)> readNumberRecord;
  std::function<int(int record, const foundation::ShortStr& text)> writeNumberRecord;
};
MasterSeams& masterSeams();

void StartProgressInfo(const foundation::ShortStr& caption, long step);
void StepProgressInfo(long value);
void EndProgressInfo();
void ShowProgressText(const foundation::ShortStr& text);
foundation::ShortStr OpenDocumentAddressKey();

// Installs the program's own progress window (TFortInfo) and long-text
// window (TLangtext) in the seams; the masks install theirs.
void InstallMasterSeams();

}  // namespace masterdata
