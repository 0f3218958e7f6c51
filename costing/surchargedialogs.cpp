/*
 * Builds the four dialogs that ask for a surcharge or discount and puts the typed values where the
 * caller can read them. Each form has one static declaration, made by SurchargeDialog, and
 * inherits the key handling for the value field. The two forms with a single value are run with
 * the caller's text and a length limit. The two range forms keep a reference to the caller's
 * parameters: BeforeShow binds the fields, and AfterShow writes back the one value that had to be
 * held in another type.
 */
#include "costing/surchargedialogs.h"

#include <cmath>

#include "costing/dialogsupport.h"
#include "costing/documentcosting.h"
#include "forms/widvalues.h"

namespace costing {

namespace {

using forms::FormDecl;

// The percent and amount limits equal the number of places in the masks below, 7 and 11. Change a
// mask and its limit together.
constexpr uint16_t kPercentLength = 7;
constexpr uint16_t kAmountLength = 11;
constexpr uint16_t kPositionLength = 12;

// The tag is fixed at 100 because the comma handling and the BindString calls address the value
// field by that number.
forms::CtlDecl ValueField(const char* label, const char* mask, const char* unit = "") {
  return forms::decl::Field(100, label, forms::pftString, {.mask = mask, .unit = unit});
}

// Takes the controls by value, so the two buttons are appended to its own copy and come last in
// each dialog. OK has tag 1, Abbruch tag 2.
FormDecl SurchargeDialog(const char* cls, const char* caption, std::vector<forms::CtlDecl> controls) {
  controls.push_back(forms::decl::Button(1, "&OK", true));
  controls.push_back(forms::decl::Button(2, "&Abbruch"));
  return DialogDecl(cls, caption, std::move(controls));
}

}  // namespace

// ---- the common part -----------------------------------------------------------------

bool TSurchargeValueForm::Feld100KeyPress(plat::CharEvent& e) {
  // The event is changed in place and false is returned, so the key goes on to the field, now as a
  // point.
  CommaAsPointInField100(*this, e);
  return false;
}

// ---- TB_PROZENT ---------------------------------------------------------------------

const FormDecl& TB_PROZENT::Declaration() {
  using namespace forms::decl;
  // Built on the first call and kept for the whole run, so the returned reference stays valid for
  // each later form.
  static const FormDecl d = SurchargeDialog("TB_PROZENT", "Prozentualer Ab- oder Zuschlag",
                                            {Text("Es wird in der Cursorzeile ein Ab-/Zuschlag in H\xF6he "
                                                  "des eingegebenen Prozentsatztes aufgef\xFChrt "
                                                  "(Abschl\xE4ge mit einem Minuszeichen eingeben)."),
                                             ValueField("Prozentsatz :", "#######", "Prozent")});
  return d;
}

TB_PROZENT::TB_PROZENT(plat::Component* owner) : TSurchargeValueForm(owner, Declaration()) {}

// ---- TB_ABSOLUT ---------------------------------------------------------------------

const FormDecl& TB_ABSOLUT::Declaration() {
  using namespace forms::decl;
  static const FormDecl d = SurchargeDialog(
      "TB_ABSOLUT", "Absoluter Ab- oder Zuschlag",
      {Text("Es wird in der Cursorzeile ein Ab-/Zuschlag in H\xF6he des eingegebenen Betrages aufgef\xFChrt "
            "(Abschl\xE4ge mit einem Minuszeichen eingeben)."),
       ValueField("Wert des Ab-/Zuschlags :", "###########", "DM")});
  return d;
}

// The shared declaration keeps "DM"; the replacement works on the labels of this instance and so
// has to follow the base constructor.
TB_ABSOLUT::TB_ABSOLUT(plat::Component* owner) : TSurchargeValueForm(owner, Declaration()) {
  // The unit label and the explanatory text.
  ReplaceCurrencyInLabels(*this);
}

// ---- TB_BEREICH ---------------------------------------------------------------------

const FormDecl& TB_BEREICH::Declaration() {
  using namespace forms::decl;
  // The literal is split after \xFC because the next letter, "c", is a hex digit and would
  // otherwise be read as part of the escape.
  static const FormDecl d =
      SurchargeDialog("TB_BEREICH", "Ab-/Zuschlag Bereichsweise",
                      {Text("Es wird in der Cursorzeile ein Ab-/Zuschlag in H\xF6he des eingegebenen "
                            "Prozentsatzes aufgef\xFChrt, der "
                            "sich nur auf eine bestimmte Anzahl von Positionen bezieht (r\xFC"
                            "ckgerechnet ab Cursorzeile). "
                            "(Abschl\xE4ge mit einem Minuszeichen eingeben)."),
                       ValueField("Wert des Ab-/Zuschlags :", "#######"),
                       Field(101, "Anzahl der Positionen :", forms::pftWord,
                             {.mask = "999", .rangeLo = "1", .rangeHi = "999"})});
  return d;
}

// Only the reference is stored, so the caller's params must outlive the form.
TB_BEREICH::TB_BEREICH(plat::Component* owner, RangeSurchargeParams& params)
    : TSurchargeValueForm(owner, Declaration()), params_(params) {}

void TB_BEREICH::BeforeShow() {
  const Extended n = NumberOfText(params_.count);
  // The range is tested before rounding: 2.6 becomes 3, while 0, 1000 or 999.4 shows as 0. The
  // test also keeps the cast within uint16_t.
  count_ = n >= 1 && n <= 999 ? static_cast<uint16_t>(std::lround(n)) : 0;
  // The percentage is bound to the caller's own string and needs no step in AfterShow. The count
  // is text there but a number in its field, hence the detour through count_.
  BindString(100, params_.percent, kPercentLength);
  BindWord(101, count_);
}

// Turns the count back into text. A count of 0 becomes "0", which the range commands then turn
// down as outside 1 to 999.
void TB_BEREICH::AfterShow() {
  params_.count = std::to_string(count_);
}

// ---- TBereichPosition ---------------------------------------------------------------

const FormDecl& TBereichPosition::Declaration() {
  using namespace forms::decl;
  // The order of the combo entries is a rule: the index 0, 1 or 2 is stored as the cost kind, and
  // MakeNumberedSurchargePosition maps it to a blank, "L" or "M".
  static const FormDecl d = SurchargeDialog(
      "TBereichPosition", "Ab-/Zuschlag Bereichsweise",
      {Text("Es wird in der Cursorzeile eine Position mit einem Ab-/Zuschlag in H\xF6he des eingegebenen "
            "Prozentsatzes aufgef\xFChrt, der sich nur auf eine bestimmten  Bereich von Positionen bezieht. "
            "(Abschl\xE4ge mit einem Minuszeichen eingeben)."),
       ValueField("Wert des Ab-/Zuschlags :", "#######"),
       Field(101, "von Position:", forms::pftString, {.maxLength = kPositionLength}),
       Field(102, "bis Position:", forms::pftString, {.maxLength = kPositionLength}),
       Combo(103, "Zuschlag auf Kostenart:", {"Alle", "Lohn", "Material"})});
  return d;
}

TBereichPosition::TBereichPosition(plat::Component* owner, RangeSurchargeParams& params)
    : TSurchargeValueForm(owner, Declaration()), params_(params) {}

void TBereichPosition::BeforeShow() {
  // The combo box works on an int16_t member, so the index is copied in here and back in
  // AfterShow. The three texts are bound in place.
  costKind_ = static_cast<int16_t>(params_.costKind);
  BindString(100, params_.percent, kPercentLength);
  BindString(101, params_.fromPosition, kPositionLength);
  BindString(102, params_.toPosition, kPositionLength);
  BindComboBox(103, costKind_);
}

void TBereichPosition::AfterShow() {
  params_.costKind = costKind_;
}

// ---- the dialog entries -------------------------------------------------------------

bool AskPercentSurcharge(TextEntryParams& params) {
  return AskTextOnMain<TB_PROZENT>(params.text, kPercentLength);
}

bool AskAbsoluteSurcharge(TextEntryParams& params) {
  return AskTextOnMain<TB_ABSOLUT>(params.text, kAmountLength);
}

bool AskRangeSurcharge(RangeSurchargeParams& params) {
  return AskOnMain<TB_BEREICH>(params);
}

bool AskRangePosition(RangeSurchargeParams& params) {
  return AskOnMain<TBereichPosition>(params);
}

}  // namespace costing
