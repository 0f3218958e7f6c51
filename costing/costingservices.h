#pragma once
// What the costing needs from outside its folder and reaches through
// replaceable entries: the costing dialogs (each takes a parameter record
// with its start values and answers OK or cancel), the list printer and the
// pick lists of the master data. Tests answer them; the program installs the
// real forms, the print engine and the browser. An entry left empty answers
// cancel, does not print, or picks nothing.

#include <array>
#include <functional>
#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace plat {
class Component;
enum class MouseButton;
}  // namespace plat
namespace forms {
class TEntryForm;
class TWidBaseEntryField;
}  // namespace forms

namespace costing {

using foundation::Extended;
using foundation::ShortStr;

// TK_GESAMT and TK_ENDPREIS: the one text field of Tag 100.
struct TextEntryParams {
  ShortStr text;
};

// TK_TITEL.
struct TitleCostingParams {
  ShortStr title;    // Tag 100, at most 5 characters
  ShortStr percent;  // Tag 101, at most 7 characters
};

// TK_LOHN.
struct LabourCostingParams {
  bool ekPercentOn = false;   // 100 "Lohnfaktor-EK prozentual"
  Extended ekPercent = 0;     // 101
  bool ekAbsoluteOn = false;  // 102 "Lohnfaktor-EK absolut"
  Extended ekRate = 0;        // 103
  bool vkPercentOn = true;    // 104 "Lohnfaktor-VK prozentual"
  Extended vkPercent = 0;     // 105
  bool vkAbsoluteOn = false;  // 106 "Lohnfaktor-VK absolut"
  Extended vkRate = 0;        // 107
};

// TK_MATERIAL.
enum class CostKind { Material, Equipment, Subcontract };  // 100, 101, 102
enum class CostChange { ChangeEk, SetMarkup, ChangeVk };   // 103, 104, 105
struct MaterialCostingParams {
  CostKind kind = CostKind::Material;
  CostChange change = CostChange::ChangeVk;
  Extended percent = 0;               // 106
  ShortStr fromArticle, toArticle;    // 107, 108
  bool positionRange = false;         // 110 (off: 109 "alle Positionen")
  ShortStr fromPosition, toPosition;  // 111, 112
};

// TRundung.
struct RoundingParams {
  Extended tenthsFrom = 0;   // 101 "auf 0,10 DM ab DM"
  Extended wholeFrom = 10;   // 102 "auf 1,00 DM ab DM"
  Extended tensFrom = 1000;  // 103 "auf 10,00 DM ab DM"
};

// TK_SETZEPREIS.
struct SetPriceParams {
  ShortStr number;     // 100
  Extended price = 0;  // 101
};

// TK_UEBERSICHT: the 22 values of Tags 100..121 (shown; the dialog may open
// the time-value conversion, which calls RecomputeAfterTimeValues).
struct OverviewParams {
  std::array<Extended, 22> values{};
};

// TK_Individual (mode 0) and TK_Matfaktor (mode 1): Tags 100..111, and for
// mode 0 also 200..202. The dialog edits the current position buffer and
// the costing globals in place.
struct PositionCostingParams {
  int mode = 0;
  std::array<Extended, 12> values{};
  ShortStr number;
  char mark1 = ' ', mark2 = ' ';
};

// TB_BEREICH: Tag 100 the percentage, 101 "Anzahl der Positionen".
// TBereichPosition: 100 the percentage, 101 "von Position", 102 "bis
// Position", 103 the cost kind (0 "Alle", 1 "Lohn", 2 "Material").
struct RangeSurchargeParams {
  ShortStr percent;
  ShortStr count;
  ShortStr fromPosition, toPosition;
  int costKind = 0;
};

// TK_WAR: the group line split in two, and the new mark-up.
struct GroupDialogParams {
  ShortStr groupText;   // Tag 100
  ShortStr valuesText;  // Tag 101 (hidden for "/CU")
  bool valuesHidden = false;
  Extended newMarkup = 0;  // Tag 102
  // Runs the group costing with the value entered (the form's post-edit
  // step) and gives the rebuilt group line.
  std::function<ShortStr(Extended)> apply;
};

struct CostingDialogs {
  std::function<bool(TextEntryParams&)> percentCosting;         // TK_GESAMT
  std::function<bool(TitleCostingParams&)> titleCosting;        // TK_TITEL
  std::function<bool(LabourCostingParams&)> labourCosting;      // TK_LOHN
  std::function<bool(MaterialCostingParams&)> materialCosting;  // TK_MATERIAL
  std::function<bool(TextEntryParams&)> endPrice;               // TK_ENDPREIS
  std::function<bool(RoundingParams&)> rounding;                // TRundung
  std::function<bool(SetPriceParams&)> setPrice;                // TK_SETZEPREIS
  std::function<void(OverviewParams&)> overview;                // TK_UEBERSICHT
  std::function<bool(PositionCostingParams&)> positionCosting;  // TK_Individual, TK_Matfaktor
  std::function<bool(TextEntryParams&)> percentSurcharge;       // TB_PROZENT
  std::function<bool(TextEntryParams&)> absoluteSurcharge;      // TB_ABSOLUT
  std::function<bool(RangeSurchargeParams&)> rangeSurcharge;    // TB_BEREICH
  std::function<bool(RangeSurchargeParams&)> rangePosition;     // TBereichPosition
  std::function<void(GroupDialogParams&)> groupDialog;          // TK_WAR
  // TVerteilung, F6 of the overview (its owner): scales the VK parts of the
  // positions and refills the overview's values in costingState().
  std::function<void(plat::Component* owner)> distributeCostTypes;
  // TFOctransFremd on a mouse-down in an amount field: true when an amount
  // in the other currency was taken into the field; the form then runs its
  // PostEdit for that field.
  std::function<bool(forms::TEntryForm& form, forms::TWidBaseEntryField& field, plat::MouseButton button)>
      foreignCurrencyEntry;
};

// The list print job of the print engine.
struct ListPrinter {
  // Starts the job after the user chose the destination; the head names the
  // job. False: the job did not start.
  std::function<bool(const ShortStr& head)> begin;
  std::function<void(const ShortStr&)> line;
  std::function<void(bool on)> wide;
  // True when n more lines do not fit on the page (the page was filled): the
  // caller prints its own page head.
  std::function<bool(int n)> ensureLines;
  std::function<void()> end;
  std::function<int()> linesPerPage;
};

// The master data's pick lists.
struct MasterPickers {
  // The contents list of costing groups: the index of the chosen entry, -1
  // when the list was left, -2 for its "Druck" button.
  std::function<int(const std::vector<ShortStr>& lines)> groupList;
  // The first key marked in the pick list of that kind (1 services, 2
  // articles), removed from the marks; empty when nothing is marked.
  std::function<ShortStr(int kind)> takeFirstMark;
  // Asks for a master number (caption, default answer); false on cancel.
  std::function<bool(const ShortStr& caption, ShortStr& answer)> askNumber;
  // The contents directory: a number chosen there, or empty.
  std::function<ShortStr(int kind)> contentsDirectory;
  // The article list by number (1), search key (2) or text (3) over the
  // owner: the chosen number, empty when none.
  std::function<ShortStr(plat::Component* owner, int kind)> pickArticle;
  // The article mask on the current article record; `fileOpen`: the
  // article file is open already.
  std::function<void(plat::Component* owner, bool fileOpen)> showArticleMask;
};

struct CostingServices {
  CostingDialogs dialogs;
  ListPrinter printer;
  MasterPickers pickers;
};
CostingServices& costingServices();
void ResetCostingServices();

// The list printer's entries, each doing nothing when not installed.
[[nodiscard]] bool BeginListPrint(const ShortStr& head);
void PrintLine(const ShortStr& text);
void PrintWide(bool on);
[[nodiscard]] bool EnsurePrintLines(int n);
void EndPrintJob();
int GetPrintLinesPerPage();

}  // namespace costing
