/*
 * Holds the layout of the costing dialogs and moves values between them and the parameter structs
 * of the commands. Each form declares its controls by tag, BeforeShow binds the tags to variables,
 * and an Ask function runs the form on the main window. Texts and check boxes are bound to the
 * parameters directly, while real numbers and radio buttons go through members of the form, which
 * AfterShow writes back. TK_GESAMT and TK_ENDPREIS bind nothing themselves; AskTextOnMain handles
 * their single text.
 */
#include "costing/costingdialogs.h"

#include "costing/dialogsupport.h"
#include "forms/widgetdecl.h"
#include "forms/widvalues.h"
#include "foundation/helpers.h"

namespace costing {

namespace {

using forms::FormDecl;
using foundation::Real48;

// These lengths go both into a field's declaration and into the binding or AskTextOnMain call for
// the same text. Use the constant in both places, or the field and its text would differ in size.
constexpr uint16_t kPercentLength = 7;
constexpr uint16_t kTitleLength = 5;
constexpr uint16_t kEndPriceLength = 11;
constexpr uint16_t kNumberLength = 18;
const char* const kShortNumberMask = "XXXXXXXXXXXXXXX";  // 15 places of the 18

forms::CtlDecl TextField(int tag, const char* label, uint16_t length, const char* unit = "",
                         const char* mask = "") {
  return forms::decl::Field(tag, label, forms::pftString, {.mask = mask, .maxLength = length, .unit = unit});
}

forms::CtlDecl RealField(int tag, const char* label, const char* mask, const char* unit = "") {
  return RealFieldDecl(tag, label, mask, unit);
}

}  // namespace

// ---- TK_GESAMT ----------------------------------------------------------------------

const FormDecl& TK_GESAMT::Declaration() {
  using namespace forms::decl;
  // Built at the first call and shared by all later forms of the class, so the returned reference
  // stays valid; the other declarations here work the same way.
  static const FormDecl d = DialogDecl(
      "TK_GESAMT", "Prozentuale Gesamtkalkulation",
      {Text("Es werden alle Einzelpreise/Kalkulations- werte um den eingegebenen Prozentsatz erh\xF6ht bzw. "
            "erniedrigt."),
       TextField(100, "Prozentsatz :", kPercentLength, "Prozent"), Button(1, "&Kalkulation", true),
       Button(2, "&Abbruch")});
  return d;
}

TK_GESAMT::TK_GESAMT(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

// ---- TK_ENDPREIS --------------------------------------------------------------------

const FormDecl& TK_ENDPREIS::Declaration() {
  using namespace forms::decl;
  static const FormDecl d = DialogDecl("TK_ENDPREIS", "Kalkulation auf einen Endpreis",
                                       {TextField(100, "Endpreis :", kEndPriceLength, "DM"),
                                        Button(1, "&Kalkulation", true), Button(2, "&Abbruch")});
  return d;
}

TK_ENDPREIS::TK_ENDPREIS(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  // The declaration names DM. The word is replaced in the labels of this form after the base
  // constructor has run, so the shared declaration stays as it is and the next dialog picks up a
  // changed currency.
  ReplaceCurrencyInLabels(*this);
}

// ---- TK_TITEL -----------------------------------------------------------------------

const FormDecl& TK_TITEL::Declaration() {
  using namespace forms::decl;
  static const FormDecl d = DialogDecl(
      "TK_TITEL", "Titelweise Kalkulation",
      {Text("Es werden in allen Positionen eines Titels die Einzelpreise um den Prozentzatz ge\xE4ndert."),
       TextField(100, "Titelnummer :", kTitleLength),
       TextField(101, "Prozentsatz :", kPercentLength, "Prozent"), Button(1, "&Kalkulation", true),
       Button(2, "&Abbruch")});
  return d;
}

TK_TITEL::TK_TITEL(plat::Component* owner, TitleCostingParams& params)
    : TEntryForm(owner, Declaration()), params_(params) {}

// Title and percentage are both texts in the parameters, so they need neither a conversion nor an
// AfterShow.
void TK_TITEL::BeforeShow() {
  BindString(100, params_.title, kTitleLength);
  BindString(101, params_.percent, kPercentLength);
}

// ---- TK_LOHN ------------------------------------------------------------------------

const FormDecl& TK_LOHN::Declaration() {
  using namespace forms::decl;
  // The title is split after \xFC because a hex escape swallows every hex digit that follows:
  // unsplit, the b and e of "ber" would join the number. Before an n, as in ge\xE4ndert, no split
  // is needed. The tags run in pairs, an even one for the check box and the next odd one for its
  // value, so 100 belongs to 101.
  static const FormDecl d = DialogDecl(
      "TK_LOHN",
      "Kalkulation \xFC"
      "ber den Lohnanteil",
      {Text("Es wird in allen Positionen der Lohnanteil ge\xE4ndert und damit alle Preise neu berechnet ."),
       Check(100, "Lohnfaktor-EK prozentual"), RealField(101, "", "###.##", "%"),
       Check(102, "Lohnfaktor-EK absolut"), RealField(103, "", "###.##", "DM"),
       Check(104, "Lohnfaktor-VK prozentual"), RealField(105, "", "###.##", "%"),
       Check(106, "Lohnfaktor-VK absolut"), RealField(107, "", "###.##", "DM"),
       Button(1, "&Kalkulation", true), Button(2, "&Abbruch")});
  return d;
}

TK_LOHN::TK_LOHN(plat::Component* owner, LabourCostingParams& params)
    : TEntryForm(owner, Declaration()), params_(params) {
  ReplaceCurrencyInLabels(*this);
}

// The number fields work on Real48, so the parameters are copied into members, which live as long
// as the form. The four flags need no conversion and are independent of each other, so more than
// one can be on.
void TK_LOHN::BeforeShow() {
  ekPercent_ = Real48(params_.ekPercent);
  ekRate_ = Real48(params_.ekRate);
  vkPercent_ = Real48(params_.vkPercent);
  vkRate_ = Real48(params_.vkRate);
  BindCheckBox(100, params_.ekPercentOn);
  BindReal(101, ekPercent_);
  BindCheckBox(102, params_.ekAbsoluteOn);
  BindReal(103, ekRate_);
  BindCheckBox(104, params_.vkPercentOn);
  BindReal(105, vkPercent_);
  BindCheckBox(106, params_.vkAbsoluteOn);
  BindReal(107, vkRate_);
}

// Without this the edited numbers would be lost with the form; the flags are already in params_.
void TK_LOHN::AfterShow() {
  params_.ekPercent = ekPercent_.value();
  params_.ekRate = ekRate_.value();
  params_.vkPercent = vkPercent_.value();
  params_.vkRate = vkRate_.value();
}

// ---- TK_MATERIAL --------------------------------------------------------------------

const FormDecl& TK_MATERIAL::Declaration() {
  using namespace forms::decl;
  // The tags go by meaning, not by place on the form: 100 to 102 are the cost kind, 103 to 105 the
  // change, 106 its value, 107 and 108 the article range, 109 and 110 the scope, 111 and 112 the
  // position range. BeforeShow derives the first six from enum values, so they must stay without
  // gaps and in the order of CostKind and CostChange.
  static const FormDecl d = DialogDecl(
      "TK_MATERIAL", "Kalkulation Material, Ger\xE4te, Fremd",
      {Text("Es wird in allen Positionen der Anteil der gew\xFCnschten Kostenart ge\xE4ndert und damit alle "
            "Preise "
            "neu berechnet ."),
       Text("Bitte w\xE4hlen Sie eine Kostenart!"), Radio(100, "Material-Kosten"),
       Radio(101, "Ger\xE4te-Kosten"), Radio(102, "Fremd-Kosten"),
       TextField(107, "von/bis Art.Nr.", kNumberLength, "", kShortNumberMask),
       Beside(TextField(108, "bis", kNumberLength, "", kShortNumberMask)),
       Text("Bitte w\xE4hlen Sie die gew\xFCnschte \xC4nderung!"), Radio(103, "\xC4ndere EK-Anteil um "),
       Radio(104, "Setze Aufschlag auf"), Radio(105, "\xC4ndere VK-Anteil um "),
       Beside(RealField(106, "Wert", "####.###", "%")), Text("Ge\xE4ndert werden sollen:"),
       Radio(109, "alle Positionen"), Radio(110, "von/bis Position-Nr."),
       Beside(TextField(111, "von", kNumberLength, "", kShortNumberMask)),
       Beside(TextField(112, "bis", kNumberLength, "", kShortNumberMask)), Button(1, "&Kalkulation", true),
       Button(2, "&Abbruch")});
  return d;
}

TK_MATERIAL::TK_MATERIAL(plat::Component* owner, MaterialCostingParams& params)
    : TEntryForm(owner, Declaration()), params_(params) {
  // Three separate groups, so that choosing a change does not clear the chosen kind or scope.
  GroupRadioButtons(*this, {100, 101, 102});
  GroupRadioButtons(*this, {103, 104, 105});
  GroupRadioButtons(*this, {109, 110});
}

void TK_MATERIAL::BeforeShow() {
  // Unfolds each enum into one flag per button: a kind with the value 1 gives false, true, false,
  // and tag 101 starts selected.
  for (int i = 0; i < 3; ++i) {
    kinds_[i] = static_cast<int>(params_.kind) == i;
    changes_[i] = static_cast<int>(params_.change) == i;
  }
  range_ = params_.positionRange;
  // Always the opposite of range_, so exactly one scope button starts selected. AfterShow reads
  // only range_ back.
  all_ = !range_;
  percent_ = Real48(params_.percent);
  for (int i = 0; i < 3; ++i) {
    BindRadioButton(static_cast<uint16_t>(100 + i), kinds_[i]);
    BindRadioButton(static_cast<uint16_t>(103 + i), changes_[i]);
  }
  BindReal(106, percent_);
  BindString(107, params_.fromArticle, kNumberLength);
  BindString(108, params_.toArticle, kNumberLength);
  BindRadioButton(109, all_);
  BindRadioButton(110, range_);
  BindString(111, params_.fromPosition, kNumberLength);
  BindString(112, params_.toPosition, kNumberLength);
}

void TK_MATERIAL::AfterShow() {
  // Folds the flags back into the enums: with the third flag set, the kind gets the value 2. If no
  // flag of a group is set, the parameter keeps its former value.
  for (int i = 0; i < 3; ++i) {
    if (kinds_[i]) params_.kind = static_cast<CostKind>(i);
    if (changes_[i]) params_.change = static_cast<CostChange>(i);
  }
  params_.positionRange = range_;
  params_.percent = percent_.value();
  // The places beyond the mask come back as blanks, which would take part
  // in the comparisons of numbers.
  for (ShortStr* number :
       {&params_.fromArticle, &params_.toArticle, &params_.fromPosition, &params_.toPosition})
    foundation::TrimTrailingInPlace(*number);
}

// ---- TRundung -----------------------------------------------------------------------

const FormDecl& TRundung::Declaration() {
  using namespace forms::decl;
  // The label gives the rounding step and the field the price from which it applies. The tags rise
  // with the step: 101 for 0.10, 102 for 1.00, 103 for 10.00.
  static const FormDecl d = DialogDecl(
      "TRundung", "Rundung der Einheitspreise",
      {RealField(101, "auf 0,10 DM ab DM", "########.##"), RealField(102, "auf 1,00 DM ab DM", "########.##"),
       RealField(103, "auf 10,00 DM ab DM", "########.##"), Button(1, "&OK", true), Button(2, "&Abbruch")});
  return d;
}

TRundung::TRundung(plat::Component* owner, RoundingParams& params)
    : TEntryForm(owner, Declaration()), params_(params) {
  // Each label names the currency twice.
  ReplaceCurrencyInLabels(*this, 2);
}

void TRundung::BeforeShow() {
  tenths_ = Real48(params_.tenthsFrom);
  whole_ = Real48(params_.wholeFrom);
  tens_ = Real48(params_.tensFrom);
  BindReal(101, tenths_);
  BindReal(102, whole_);
  BindReal(103, tens_);
}

// Must keep the same pairs as BeforeShow; a mix-up would swap the thresholds without any error.
void TRundung::AfterShow() {
  params_.tenthsFrom = tenths_.value();
  params_.wholeFrom = whole_.value();
  params_.tensFrom = tens_.value();
}

// ---- TK_SETZEPREIS ------------------------------------------------------------------

const FormDecl& TK_SETZEPREIS::Declaration() {
  using namespace forms::decl;
  // Here too the literals are split after \xFC, as the c of "cklisten" would count as a hex digit.
  static const FormDecl d =
      DialogDecl("TK_SETZEPREIS",
                 "Setze Artikelpreis in St\xFC"
                 "cklisten",
                 {Text("F\xFCr alle Leistungen, in deren St\xFC"
                       "ckliste der genannte Artikel enthalten ist, wird der Artikelpreis "
                       "ge\xE4ndert."),
                  TextField(100, "Artikelnummer", kNumberLength), RealField(101, "Neuer Preis", "#####.##"),
                  Button(1, "&Ok", true), Button(2, "&Abbruch")});
  return d;
}

TK_SETZEPREIS::TK_SETZEPREIS(plat::Component* owner, SetPriceParams& params)
    : TEntryForm(owner, Declaration()), params_(params) {}

// Only the price needs a Real48 member; the article number is edited in the caller's parameters.
void TK_SETZEPREIS::BeforeShow() {
  price_ = Real48(params_.price);
  BindString(100, params_.number, kNumberLength);
  BindReal(101, price_);
}

void TK_SETZEPREIS::AfterShow() {
  params_.price = price_.value();
}

// ---- the dialog entries -------------------------------------------------------------

bool AskPercentCosting(TextEntryParams& params) {
  // The form class and the length belong together: the length must be the one in that form's
  // declaration.
  return AskTextOnMain<TK_GESAMT>(params.text, kPercentLength);
}

bool AskEndPrice(TextEntryParams& params) {
  return AskTextOnMain<TK_ENDPREIS>(params.text, kEndPriceLength);
}

// The form works on a reference to params, so the caller finds the entries in its own struct.
bool AskTitleCosting(TitleCostingParams& params) {
  return AskOnMain<TK_TITEL>(params);
}

bool AskLabourCosting(LabourCostingParams& params) {
  return AskOnMain<TK_LOHN>(params);
}

bool AskMaterialCosting(MaterialCostingParams& params) {
  return AskOnMain<TK_MATERIAL>(params);
}

bool AskRounding(RoundingParams& params) {
  return AskOnMain<TRundung>(params);
}

bool AskSetPrice(SetPriceParams& params) {
  return AskOnMain<TK_SETZEPREIS>(params);
}

}  // namespace costing
