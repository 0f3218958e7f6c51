#pragma once
// TBrowser ("Browser"): the pick-list window around the record-list
// browser's list: the character-screen list area Crt1, the column header,
// the scroll bar, the buttons and the search line. And the front end that
// opens it (ShowBrowserList, ShowBrowserListMain, ShowBrowserArray).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "forms/entryform.h"
#include "masterdata/browser.h"
#include "output/crt.h"
#include "output/crtview.h"
#include "platform/controls.h"
#include "platform/headercontrol.h"

namespace masterdata {

inline constexpr uint32_t kLongTextClosedMessage = 0x401;
// Posted by a list whose first page met a damaged index entry, to tell it
// once the window is shown.
inline constexpr uint32_t kTellDamageMessage = 0x402;

class TBrowser : public forms::TEntryForm {
 public:
  explicit TBrowser(plat::Component* owner);
  ~TBrowser() override;

  // Caption and the screen rows of the list.
  void SetUpWindow(const ShortStr& caption, int firstRow, int lastRow);
  // The button panel, heading, list, scroll bar and footer around a list
  // area of that size; the window fits them.
  void PlaceParts(int listWidth, int listHeight, int headerHeight);
  void OpenList(BrowserLineCallback callback, foundation::IsamFileBlock* fb, int listNumber,
                bool startKeyFlag, int keyNumber);
  void OpenArray(BrowserLineCallback callback, int32_t total, int listNumber);

  BrowserList& List() { return list_; }
  output::TCrt& Crt() { return crt_; }
  // Runs a command (a key code of the list area when fromKey) and closes
  // the window when it ended the run.
  void RunCommand(bool fromKey, int code);

  [[nodiscard]] bool onKeyPreview(plat::KeyEvent& e) override;
  [[nodiscard]] bool isDialogKey(const plat::KeyEvent& e, plat::Control* active) override;
  void onMessage(plat::Message& m) override;
  void onActivate() override;

 private:
  void AfterCommand();
  void Scrolled(plat::ScrollCode code, int& position);

  output::TCrt crt_;
  BrowserList list_{crt_};
  output::CrtView* view_ = nullptr;
  plat::Panel* panel1_ = nullptr;
  plat::Panel* panel2_ = nullptr;
  plat::Label* search_ = nullptr;
  plat::HeaderControl* header_ = nullptr;
  plat::ScrollBarControl* scroll_ = nullptr;
  int firstRow_ = 1, lastRow_ = 1;
};

// Opens the browser over an index of a file; true always: the outcome is in
// BrowserResultCode (9 or 15 chosen, 10 ended, 22-28 function keys),
// BrowserResultRef and the result key.
bool ShowBrowserList(plat::Component* owner, BrowserLineCallback callback, int ignored, int firstRow,
                     int columns, int lastRow, const ListColours& colours, const ShortStr& caption,
                     ShortStr& resultKey, foundation::IsamFileBlock* fb, int listNumber, bool startKeyFlag,
                     int keyNumber);
bool ShowBrowserListMain(BrowserLineCallback callback, int ignored, int firstRow, int columns, int lastRow,
                         const ListColours& colours, const ShortStr& caption, ShortStr& resultKey,
                         foundation::IsamFileBlock* fb, int listNumber, bool startKeyFlag, int keyNumber);
// A master-file list with the second-line button ("Zeile 2"); true when an
// entry was chosen (its key in `key`, its reference in BrowserResultRef).
[[nodiscard]] bool RunMasterList(plat::Component* owner, BrowserLineCallback callback, int firstRow,
                                 int lastRow, const ShortStr& caption, foundation::IsamFileBlock* fb,
                                 int keyNumber, ShortStr& key);
// The same in array mode over ordinals 1..total; the ordinal chosen.
bool ShowBrowserArray(plat::Component* owner, BrowserLineCallback callback, int32_t total, int ignored,
                      int firstRow, int columns, int lastRow, const ListColours& colours,
                      const ShortStr& caption, int32_t& resultOrdinal, int listNumber);

// A pick list over lines the caller gives (code page 437), in array mode:
// the index of the chosen line, -1 when the list was left, -2 for the extra
// button (shown with `buttonCaption` when that is not empty); the list
// stands on screen rows firstRow..lastRow.
int PickListLine(plat::Component* owner, const ShortStr& caption, const std::vector<ShortStr>& lines,
                 const ShortStr& buttonCaption = {}, int firstRow = 5, int lastRow = 20);
// The same over `count` lines made by `line` (0-based) when the list shows
// them: a long list costs only the lines that come on screen.
using PickLineMaker = std::function<ShortStr(std::size_t index)>;
int PickListLine(plat::Component* owner, const ShortStr& caption, std::size_t count,
                 const PickLineMaker& line, const ShortStr& buttonCaption = {}, int firstRow = 5,
                 int lastRow = 20);

}  // namespace masterdata
