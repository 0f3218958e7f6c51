/*
 * Runs the numbered special functions of the document editor and registers many of its editing
 * commands. A number comes from the caller, from the dialog's field or from the dialog's menu, and
 * RunSpecialFunction checks it before passing it on. RegisterEditingOperations connects numbers to
 * actions, most of which change the shared settings, editor or line store. NewDocument and
 * PictureLineCallback work on that same state, to start a fresh document and to place a picture's
 * rows in the text.
 */
#include "documents/sonderfunktion.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/doccombine.h"
#include "documents/docerror.h"
#include "documents/docfile.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linecolumns.h"
#include "documents/linecommands.h"
#include "documents/linestore.h"
#include "documents/markedrange.h"
#include "forms/widvalues.h"
#include "foundation/helpers.h"
#include "output/crt.h"
#include "platform/menu.h"

namespace documents {

namespace {

constexpr int kMaxSpecialFunction = 99;
constexpr int kMenuButtonTag = 12;

// Some texts are split after a hex escape, since a following letter from a to f would otherwise
// count as part of it.
struct Caption {
  int number;
  const char* text;
};

// Captions in the window code page, as the dialog's menu shows them.
constexpr Caption kCaptions[] = {
    {1, "Write"},
    {2, "DATANORM"},
    {3, "Numerierung"},
    {4, "Festpreis"},
    {5, "Preisgruppe"},
    {6, "Zeiten Null setzen"},
    {7, "Neuberechnen (aus KI-Werten)"},
    {8, "Preise lesen"},
    {9, "Positionen buchen"},
    {10, "Setze Artikelpreis"},
    {11, "Lohn/Material"},
    {12, "Wandle KurzLang"},
    {13, "Erweiterung"},
    {14, "DIGIS-Import"},
    {15, "Akkord"},
    {20, "ASCII-Import"},
    {21,
     "\xFC"
     "ber Listenpreis / Rabatt"},
    {22, "Position Verteilen"},
    {25,
     "St\xFC"
     "ckl. aufl\xF6"
     "sen"},
    {58, "Klammer Auf"},
    {59, "Klammer Zu"},
    {70, "an Excel"},
    {71, "von Excel"},
    {72, "Massen von Excel"},
    {73, "an Merv"},
    {74, "von Merv"},
    {75, "Massen von Merv"},
    {76, "Reparatur"},
};

struct MenuGroup {
  const char* caption;
  std::vector<int> numbers;
};

// A number added here also needs a caption, or its menu item is blank, and a place in
// IsSpecialFunctionNumber, or choosing it does nothing.
const std::vector<MenuGroup>& MenuGroups() {
  static const std::vector<MenuGroup> groups = {
      {"Optionen", {2, 3, 5, 4, 11, 13, 15}},
      {"DDE", {70, 71, 72, 73, 74, 75}},
      {"Kalkulation", {10, 7, 6, 21, 22}},
      {"Import", {76, 14, 20}},
      {"Gliederung", {58, 59}},
      {"Serien-Nummern", {8, 9}},
      {"Sonstige", {1, 25, 12}},
  };
  return groups;
}

forms::FormDecl MakeSonderfunktionDeclaration() {
  using namespace forms::decl;
  // F2Action finds the input field by its tag 100, so the two must stay the same.
  return forms::FormDecl{"TFSonderfunktion",
                         "Sonderfunktion",
                         0,
                         0,
                         plat::FormBorder::Dialog,
                         {Field(100, "Nummer :", forms::pftString, {.maxLength = 3}), Button(1, "&Ok", true),
                          Button(2, "&Abbruch"), Button(kMenuButtonTag, "Men\xFC")}};
}

// The number asked for in the dialog; 0 when it was cancelled.
int AskSpecialFunctionNumber() {
  std::string text;
  if (!forms::InputStringDialogMain<TFSonderfunktion>(text, 3)) return 0;
  const long double value = foundation::TextToReal(text);
  // Checked before the conversion, so that the rounded value fits an int. Smaller values round to
  // the nearest whole number: 12.6 gives 13.
  if (std::fabs(value) > 1e6L) return 0;
  return static_cast<int>(std::lround(static_cast<double>(value)));
}

void Flip(bool& flag) {
  flag = !flag;
}

// A switch special function: flips the switch and changes nothing else.
void RegisterSwitch(int number, bool& flag) {
  // The lambda keeps a reference to the switch itself, so the flag must live as long as the
  // registration. A local variable would not do.
  SetSpecialFunction(number, [&flag] { Flip(flag); });
}

void CharacterAtCursor() {
  auto& ed = editor();
  ReadLine(ed.CursorLine);
  // Padding first makes sure the cursor's position exists in the string even when the cursor
  // stands beyond the end of the text.
  lineStore().CurrentLine = PadLine(lineStore().CurrentLine);
  lineStore().CurrentLine[ed.CursorColumn] = static_cast<char>(231);
  WriteLine(ed.CursorLine);
  RedrawCursorRow();
}

// Calling an empty std::function throws, so a hook that was not set shows the notice instead.
void RunHookOrNotice(const std::function<void()>& hook) {
  if (hook) {
    hook();
  } else {
    ShowNotBuiltNotice();
  }
}

// Lasts from one callback to the next: the first row of a picture decides, and the later rows are
// dropped if there was no room.
struct PictureState {
  bool refused = false;
};
PictureState& pictureState() {
  static PictureState s;
  return s;
}

}  // namespace

// The list has gaps, such as 16, 28, 29 and 37; RunSpecialFunction ignores those numbers without a
// message.
bool IsSpecialFunctionNumber(int number) {
  static constexpr int kNumbers[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33,
                                     34, 35, 36, 38, 39, 40, 50, 51, 52, 53, 58, 59, 60, 70, 71,
                                     72, 73, 74, 75, 76, 77, 79, 81, 82, 83, 85, 98, 99};
  return std::find(std::begin(kNumbers), std::end(kNumbers), number) != std::end(kNumbers);
}

// Gives an empty text, not null, for a number without a caption, such as 50.
const char* SpecialFunctionCaption(int number) {
  for (const Caption& c : kCaptions)
    if (c.number == number) return c.text;
  return "";
}

const forms::FormDecl& TFSonderfunktion::Declaration() {
  static const forms::FormDecl d = MakeSonderfunktionDeclaration();
  return d;
}

TFSonderfunktion::TFSonderfunktion(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

void TFSonderfunktion::F2Action() {
  plat::PopupMenu menu(this);
  for (const MenuGroup& group : MenuGroups()) {
    plat::MenuItem* sub = menu.items().add(group.caption);
    for (int number : group.numbers) {
      plat::MenuItem* item = sub->add(SpecialFunctionCaption(number), number);
      // A menu choice fills the field and then confirms the dialog, so it takes the same way as a
      // typed number.
      item->OnClick = [this](plat::MenuItem& chosen) {
        if (auto* field = FieldByTag(100)) field->SetFieldText(std::to_string(chosen.command()));
        OkAction();
      };
    }
  }
  const plat::Rect r = bounds();
  menu.popup(r.left, r.top);
}

// The cursor line is edited in a buffer of its own. It is written back first so that the function
// sees the latest typing, and read again afterwards because the function may have changed the line
// or moved the cursor.
void RunSpecialFunction(int number) {
  auto& ed = editor();
  WriteLine(ed.CursorLine);
  if (number == 0) number = AskSpecialFunctionNumber();
  // Zero is left out here, which covers a cancelled dialog and also keeps entry 0, which calls
  // this function, from calling itself again.
  if (number >= 1 && number <= kMaxSpecialFunction && IsSpecialFunctionNumber(number))
    RunSpecialFunctionOperation(number);
  ReadLine(ed.CursorLine);
}

void NewDocument() {
  auto& hooks = editorHooks();
  // Asked before anything is released, so a refusal leaves the open document as it was.
  if (hooks.mayEndDocument && !hooks.mayEndDocument()) return;
  auto& file = documentFile();
  if (!file.LockedKey.empty()) {
    if (services().unlockRecordByKey) services().unlockRecordByKey(file.LockedKey);
    // Cleared even without an unlock service, so the new document does not carry the old one's
    // key.
    file.LockedKey.clear();
  }
  // Comes before the line store is set up anew, while the lines that hold the attached data are
  // still there.
  FreeAttachedLineData();
  if (services().graphics) services().graphics->ClearDocumentGraphics();
  // The new store keeps the capacities of the old one.
  AllocateLineStore(lineStore().LineCapacity, lineStore().PositionCapacity);
  ResetMarks();
  if (hooks.initializeDocument) hooks.initializeDocument(false);
  if (services().setCaption) services().setCaption("Angebot/Rechnung");
}

// Takes row k of a picture of n rows, counted from 1. Row 1 must come first, since it makes room
// for the whole picture and settles whether the later rows are accepted.
void PictureLineCallback(int k, const ShortStr& row, int n) {
  auto& ed = editor();
  const int capacity = lineStore().LineCapacity;
  if (k == 1) {
    int freeLines = 0;
    // Counts only the unbroken run of free lines from the cursor line down; free lines below an
    // occupied one do not help.
    for (int line = ed.CursorLine; line <= capacity && freeLines < n && LineTypeOf(line) == kFreeLine; ++line)
      ++freeLines;
    const int missing = n - freeLines;
    pictureState().refused = false;
    if (missing > 0) {
      // Only the shortfall is inserted: with n = 5 and two free lines at the cursor, three are
      // added above them, which makes five in a row.
      if (!InsertLines(ed.CursorLine, missing)) {
        pictureState().refused = true;
        ShowDocError(kErrLineCapacity);
        return;
      }
      RedrawFromCursorRow();
    }
  }
  if (pictureState().refused) return;
  // Row 1 lands on the cursor line itself, row 3 two lines below it.
  const int line = ed.CursorLine + k - 1;
  if (k < 1 || line > capacity) return;
  ReadLine(line);
  ShortStr text = PadLine(lineStore().CurrentLine);
  // The cursor column counts from 0 and PutColumns from 1, hence the added 1.
  PutColumns(text, ed.CursorColumn + 1, row);
  lineStore().CurrentLine = text;
  WriteLine(line);
  SetLineType(line, kPictureLine);
  documentView().DrawScreenRow(ed.CursorRow + k - 1, line);
  // The line buffer was used for the picture row, so the cursor line is loaded again before
  // editing goes on.
  ReadLine(ed.CursorLine);
}

// Later changes to a setting need no new registration, because the actions look at the settings
// when they run.
void RegisterEditingOperations() {
  SetCommand(41, CopyMarkedRange);
  SetCommand(42, PasteClipboard);
  SetCommand(43, DeleteMarkedRange);
  SetCommand(46, MarkBegin);
  SetCommand(47, MarkEnd);
  SetCommand(127, NewDocument);
  SetCommand(131, DeleteCursorLine);
  SetCommand(132, InsertCursorLine);
  SetCommand(133, ClearToTextEnd);
  SetCommand(134, InsertLineCount);

  auto& s = settings();
  SetSpecialFunction(0, [] { RunSpecialFunction(0); });
  RegisterSwitch(19, s.BarcodeSwitch);
  // Steps through three modes: 0, 1, 2 and back to 0.
  SetSpecialFunction(23, [] { settings().ArticleLabourMode = (settings().ArticleLabourMode + 1) % 3; });
  // Switches between 1 and 2; any other value becomes 1.
  SetSpecialFunction(27, [] { settings().InvoiceBookMode = settings().InvoiceBookMode == 1 ? 2 : 1; });
  // The shared copy DRUCK.QOV of the positions the user selects.
  SetSpecialFunction(50, [] { (void)PrintDocumentCopy(true); });  // the command tells its outcome
  // Each flag is flipped by itself, so two flags that differ beforehand still differ afterwards.
  SetSpecialFunction(51, [] {
    Flip(settings().PrintOptionFlag50);
    Flip(settings().SecondPrintOption);
  });
  RegisterSwitch(52, s.CostingOption);
  SetSpecialFunction(53, [] {
    Flip(lineStore().UnitPriceOnly);
    RedrawShownLines();
  });
  RegisterSwitch(79, s.OutsideQuotesDirectory);
  SetSpecialFunction(81, [] {
    // Without a document screen there is no flag to flip, and only the redraw is requested.
    if (output::TCrt* crt = documentScreen()) Flip(crt->ShowControlChars);
    RedrawShownLines();
  });
  SetSpecialFunction(82, CharacterAtCursor);
  RegisterSwitch(83, s.SpareSwitch);
  // The hook is looked up when the function runs, so it may be set after this registration.
  SetSpecialFunction(99, [] { RunHookOrNotice(editorHooks().showSystemInformation); });
}

}  // namespace documents
