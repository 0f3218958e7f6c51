/*
 * Builds and runs the position costing dialogs, whose fields are bound straight to the costing
 * globals and the current position record. An edited field goes from the controls into those
 * variables, ApplyPositionCostingEdit recomputes what depends on it, and the new values go back to
 * the controls. F5 and F9 hand over to the end-price scaling and the master take-over.
 * ShowPositionCostingDialog copies the outcome into the caller's params once the form has run.
 */
#include "costing/individualdialog.h"

#include <memory>

#include "costing/costingformtools.h"
#include "costing/costingstate.h"
#include "costing/dialogsupport.h"
#include "costing/factordialog.h"
#include "costing/foreigncurrency.h"
#include "costing/individualcosting.h"
#include "costing/positioncosting.h"
#include "documents/linestore.h"
#include "forms/widgetdecl.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "platform/application.h"
#include "platform/controls.h"

namespace costing {

namespace {

constexpr int kTimeCaptionTag = 91, kFactorCaptionTag = 92, kFactorUnitTag = 93, kTimeUnitTag = 50;

documents::PositionRecord& Current() {
  return documents::lineStore().CurrentPositionRecord;
}

// Gives the caption label before a field and the unit label after it the
// Tags by which the dialog renames them.
void TagFieldLabels(forms::TEntryForm& form, int fieldTag, int captionTag, int unitTag) {
  const auto& all = form.components();
  for (size_t i = 0; i < all.size(); ++i) {
    // Labels are found by position: a caption must stand directly before its field in the
    // component list and a unit directly after it. The type is tested too, so that another
    // component with the same Tag is passed over.
    if (all[i]->tag() != fieldTag || !dynamic_cast<forms::TWidPictureField*>(all[i])) continue;
    if (i > 0 && dynamic_cast<plat::Label*>(all[i - 1])) all[i - 1]->setTag(captionTag);
    if (i + 1 < all.size() && dynamic_cast<plat::Label*>(all[i + 1])) all[i + 1]->setTag(unitTag);
    return;
  }
}

forms::FormDecl MakeIndividualDeclaration() {
  using namespace forms::decl;
  forms::FormDecl d{"TK_Individual",          "Individuelle Kalkulation einer Position", 0, 0,
                    plat::FormBorder::Dialog, TPositionCostingForm::HeadControls()};
  d.controls.push_back(Field(200, "Nummer", forms::pftString, {.maxLength = 18, .disabled = true}));
  d.controls.push_back(Field(201, "Kennz.", forms::pftChar, {.mask = "X"}));
  d.controls.push_back(Beside(Field(202, "", forms::pftChar, {.mask = "X"})));
  d.controls.push_back(Button(1, "&Ende", true));
  d.controls.push_back(Button(19, "->&Stamm"));
  return d;
}

}  // namespace

// The Tags follow the order of PositionCostingSlots, which BeforeShow binds by index, and
// ApplyPositionCostingEdit switches on the same numbers: 103, 104 and 105 are EK, mark-up and VK
// of material, then equipment and subcontract follow in threes. A field added or moved here needs
// all three places changed.
std::vector<forms::CtlDecl> TPositionCostingForm::HeadControls() {
  using namespace forms::decl;
  constexpr const char* kAmount = "######.##";
  constexpr const char* kMarkup = "####.###";
  auto amount = [&](int tag, const char* label) {
    return Field(tag, label, forms::pftReal, {.mask = kAmount, .unit = "DM"});
  };
  auto markup = [&](int tag) {
    return Field(tag, "Aufschlag", forms::pftReal, {.mask = kMarkup, .unit = "%"});
  };
  return {Field(100, "Zeit", forms::pftReal, {.mask = kAmount, .unit = "min"}),
          Field(101, "Lohnfaktor", forms::pftReal, {.mask = "####.##", .unit = "DM/h"}),
          amount(102, "Lohnanteil"),
          amount(103, "Material EK"),
          markup(104),
          amount(105, "Material VK"),
          amount(106, "Ger\xE4t EK"),
          markup(107),
          amount(108, "Ger\xE4t VK"),
          amount(109, "Fremd EK"),
          markup(110),
          amount(111, "Fremd VK")};
}

TPositionCostingForm::TPositionCostingForm(plat::Component* owner, const forms::FormDecl& declaration)
    : TEntryForm(owner, declaration) {
  TagFieldLabels(*this, 100, kTimeCaptionTag, kTimeUnitTag);
  TagFieldLabels(*this, 101, kFactorCaptionTag, kFactorUnitTag);
}

void TPositionCostingForm::BeforeShow() {
  const auto slots = PositionCostingSlots();
  // Slot i belongs to Tag 100 + i, so slot 4 is the material mark-up.
  for (int i = 0; i < static_cast<int>(slots.size()); ++i)
    BindReal(static_cast<uint16_t>(100 + i), *slots[i]);
  ReplaceCurrencyInLabels(*this);
  const auto& config = foundation::config();
  ShortStr unit = config.options.timesInHours ? "Std" : "min";
  if (config.options.pieceRateLabour) {
    // Piece rate wins over timesInHours: the time field then carries the currency as its unit and
    // the factor becomes a percentage.
    unit = config.currency.current3;
    SetTagCaption(kTimeCaptionTag, "Akk.-Lohn");
    SetTagCaption(kFactorCaptionTag, "Aufschlag");
    SetTagCaption(kFactorUnitTag, "%");
  }
  SetTagCaption(kTimeUnitTag, unit);
  // The time field 100 is left out, and so are the mark-ups 104, 107 and 110, which are
  // percentages and not amounts.
  ConnectEuroMouseDown(*this, {101, 102, 103, 105, 106, 108, 109, 111});
}

void TPositionCostingForm::PostEdit(plat::Control& control) {
  // Passing through a field is no edit: recomputing from the values as
  // their masks show them would move the position (a mark-up shown as
  // 233.333 would turn a VK of 10,000.00 into 9,999.99).
  if (!IsModifiedField(control)) return;
  TransferFields(forms::kControlsToFields);
  ApplyPositionCostingEdit(control.tag());
  // One edit can change several fields, so all are shown again: a new labour VK, for example,
  // changes the time as well.
  TransferFields(forms::kFieldsToControls);
}

void TPositionCostingForm::TakeCostingIntoMaster(bool materialFactors) {
  if (foundation::AskYesNoFor(this, "Kalkulation in Stammdaten uebernehmen?")) {
    // TimeTooLarge is the one result with a notice here. The focus goes back below after a No as
    // well.
    const ShortStr notice = MasterTakeOverNotice(TakePositionCostingIntoMaster(materialFactors));
    if (!notice.empty()) foundation::ShowNoticeFor(this, notice);
  }
  FocusTag(LastDataTag);
}

const forms::FormDecl& TK_Individual::Declaration() {
  static const forms::FormDecl d = MakeIndividualDeclaration();
  return d;
}

TK_Individual::TK_Individual(plat::Component* owner) : TPositionCostingForm(owner, Declaration()) {}

void TK_Individual::BeforeShow() {
  TPositionCostingForm::BeforeShow();
  documents::PositionRecord& r = Current();
  BindString(200, r.number);
  BindChar(201, r.marks[0]);
  BindChar(202, r.marks[1]);
  // The number can be changed only while it is 1 or the kind is kPercentPosition. Typing another
  // number over 1 sets that kind, so the condition still holds afterwards.
  DisableTag(200, !(r.kind == documents::kPercentPosition || foundation::TrimBlanks(r.number.str()) == "1"));
}

void TK_Individual::F5Action() {
  // Input still standing in the controls has to reach the record before it is scaled. When
  // endPrice is unset or returns false, or the scaling is refused, the controls stay as they are.
  TransferFields(forms::kControlsToFields);
  TextEntryParams params;
  const auto& endPrice = costingServices().dialogs.endPrice;
  if (!endPrice || !endPrice(params)) return;
  if (ScalePositionToEndPrice(foundation::TextToReal(params.text))) TransferFields(forms::kFieldsToControls);
}

void TK_Individual::F9Action() {
  TakeCostingIntoMaster(false);
}

bool ShowPositionCostingDialog(PositionCostingParams& params) {
  NoCentring centring;
  plat::Component* owner = plat::Application::instance().mainForm();
  bool ok = false;
  if (params.mode == 0) {
    auto form = std::make_unique<TK_Individual>(owner);
    form->Mode = 0;
    ok = forms::ExecuteForm(std::move(form));
  } else {
    auto form = std::make_unique<TK_Matfaktor>(owner);
    form->Mode = 1;
    form->TableChanged = false;
    ok = forms::ExecuteForm(std::move(form));
  }
  // What the dialog left in the position and the globals is the result.
  const auto slots = PositionCostingSlots();
  // Copied whatever ok says, because edits went into the record and the globals as they were made.
  // params.values takes the slots in Tag order, 100 first.
  for (size_t i = 0; i < slots.size(); ++i) params.values[i] = slots[i]->value();
  const documents::PositionRecord& r = Current();
  params.number = r.number.str();
  params.mark1 = r.marks[0];
  params.mark2 = r.marks[1];
  return ok;
}

}  // namespace costing
