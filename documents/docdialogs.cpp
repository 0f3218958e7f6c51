/*
 * Describes the entry dialogs of the document commands as data and builds the forms from it. A
 * macro turns a caption and a control list into a dialog's declaration and constructor; only the
 * print-parameter dialog is written out, because it binds its controls to values and adapts itself
 * to the configuration. Its values go from the print options into a structure, through the bound
 * controls, and back when the dialog is confirmed. The tag numbers join declaration, bindings and
 * the changes before showing, so they have to agree in all three.
 */
#include "documents/docdialogs.h"

#include "forms/widvalues.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/printoptions.h"
#include "platform/controls.h"

namespace documents {

namespace {

using namespace forms::decl;

// One '#' stands for one digit, so Digits(3) gives the mask "###".
forms::FieldOptions Digits(int n) {
  return {.mask = std::string(n, '#')};
}

// Limits only the length of the input and sets no mask.
forms::FieldOptions Chars(int n) {
  return {.maxLength = static_cast<uint16_t>(n)};
}

// The control list is taken by value and moved into the declaration, so a caller can pass a braced
// list directly.
forms::FormDecl Dialog(const char* cls, const char* caption, std::vector<forms::CtlDecl> controls) {
  return forms::FormDecl{cls, caption, 0, 0, plat::FormBorder::Dialog, std::move(controls)};
}

// These two tags have names because BeforeShow refers to them again, besides the declaration and
// the binding.
constexpr int kCopperTag = 108;
constexpr int kForeignTag = 107;

}  // namespace

// The constructor and declaration of a dialog built from its declaration.
#define DEFINE_DOCUMENT_DIALOG(F, ...)                        \
  const forms::FormDecl& F::Declaration() {                   \
    static const forms::FormDecl d = Dialog(#F, __VA_ARGS__); \
    return d;                                                 \
  }                                                           \
  F::F(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

// The class name also becomes the name in the declaration through #F. Each declaration is a local
// static, built on first use and shared by all instances of its dialog. The macro takes variable
// arguments because the commas inside the braced control list would otherwise split it. Some
// literals are broken after an escape such as \xFC: a hex escape takes in every hex digit that
// follows, so a "c" directly behind it would become part of the character code.
DEFINE_DOCUMENT_DIALOG(TPNUMMER, "Manuelle Nummerierung",
                       {Field(100, "Positions-Nummer:", forms::pftString, Chars(12)), Button(1, "&Ok", true)})

DEFINE_DOCUMENT_DIALOG(TSTUECKZAHL,
                       "Umrechnen Qm nach St\xFC"
                       "ck",
                       {Field(100,
                              "St\xFC"
                              "ckzahl",
                              forms::pftReal, Digits(4)),
                        Button(1, "&Speichern", true), Button(2, "&Abbruch")})

DEFINE_DOCUMENT_DIALOG(TZEITFAKTOR, "Zeitvorgabe-Faktor \xE4ndern",
                       {Field(100, "Zeitvorgabefaktor :", forms::pftReal, {.mask = "#.###", .decimals = 3}),
                        Button(1, "&Speichern", true), Button(2, "&Abbruch")})

DEFINE_DOCUMENT_DIALOG(TKENNZEICHEN, "Kennzeichnung f\xFCr den Ausdruck",
                       {Radio(100, "&1 Lohn / Material"), Radio(101, "&2 Lohn"), Radio(102, "&3 Material"),
                        Radio(103, "&4 Lohn / Material bauseits"), Radio(104, "&5 Lohn bauseits / Material"),
                        Radio(105, "&6 Pauschal"), Radio(106, "&7 Material und Lohn"),
                        Button(1, "&OK", true)})

DEFINE_DOCUMENT_DIALOG(TSTARTSEITENR, "Vorgabe Startwerte",
                       {Field(100, "Seitennummer", forms::pftWord, Digits(3)),
                        Field(101, "LOS-Nummer", forms::pftWord, Digits(2)),
                        Field(102, "Titel-Nummer", forms::pftWord, Digits(2)),
                        Field(103, "Position-Nummer", forms::pftWord, Digits(3)),
                        Field(104, "Pos.-Schrittweite", forms::pftWord, Digits(2)), Button(1, "&OK", true)})

DEFINE_DOCUMENT_DIALOG(TSPRINGEN, "Springen auf eine Zeile, Position oder Titel",
                       {Field(100, "Nummer :", forms::pftString, Chars(12)), Button(1, "&Springen", true),
                        Button(2, "&Abbruch")})

DEFINE_DOCUMENT_DIALOG(TPREISGRUPPE, "Preisgruppe w\xE4hlen",
                       {Field(100, "Preisgruppe", forms::pftWord, Digits(1)), Button(1, "OK", true)})

DEFINE_DOCUMENT_DIALOG(TFPosition, "Auswahl von Bausteinen",
                       {Field(100, "Nummer :", forms::pftString, Chars(18)), Button(1, "&OK", true),
                        Button(2, "&Abbruch")})

DEFINE_DOCUMENT_DIALOG(TS_DRUCKEN, "Warteschlange drucken",
                       {Text("Ausdruck der Drucker-Warteschlange. Wollen Sie die Texte jetzt drucken ?"),
                        Button(1, "&Ja", true), Button(2, "&Abbruch")})

DEFINE_DOCUMENT_DIALOG(TStAufloesen,
                       "St\xFC"
                       "cklisten Aufl\xF6sen",
                       {RadioGroup(101, "Ursprungsposition",
                                   {"entf\xE4llt", "Position erhalten", "Text erhalten"}),
                        RadioGroup(102, "Aufl\xF6sung", {"&vollst\xE4ndig", "&eine Ebene"}),
                        Button(1, "&OK", true), Button(2, "&Abbruch")})

DEFINE_DOCUMENT_DIALOG(TQOVTOSOLVEK, "Aufma\xDF aus Angebot erzeugen",
                       {Text("Mit dieser Funktion erzeugen Sie aus dem Angebot ein \"leeres\" Aufma\xDF."),
                        Text("Nach Best\xE4tigen des OK-Knopfes wechseln Sie in das Aufma\xDF-Programm und "
                             "w\xE4hlen dort die Funktion "
                             "Automatik (#&&) an."),
                        Check(100, "Soll &Massen vorgeben"), Button(1, "&OK", true), Button(2, "&Abbruch")})

#undef DEFINE_DOCUMENT_DIALOG

PrintParameterValues CurrentPrintParameters() {
  // Quantity, unit price and total are stored as "without" but shown as "with", so they are
  // negated here. The values are matched to the members of PrintParameterValues by position, so a
  // change of their order there has to be followed here.
  const auto& o = output::printOptions();
  return {o.Copies,       !o.WithoutQuantity,     !o.WithoutUnitPrice, !o.WithoutTotal, o.LabourMaterialSplit,
          o.TimeListGrid, o.ForeignCurrencyPrint, o.CopperSplit,       o.FromPage,      o.ToPage};
}

void ApplyPrintParameters(const PrintParameterValues& v) {
  // The counterpart of CurrentPrintParameters. It negates the same three options again, so a
  // stored WithoutTotal of true shows an unticked box and comes back as true when nothing was
  // changed. An option added to one function has to be added to the other.
  auto& o = output::printOptions();
  o.Copies = v.copies;
  o.WithoutQuantity = !v.withQuantity;
  o.WithoutUnitPrice = !v.withUnitPrice;
  o.WithoutTotal = !v.withTotal;
  o.LabourMaterialSplit = v.labourMaterialSplit;
  o.TimeListGrid = v.timeListGrid;
  o.ForeignCurrencyPrint = v.foreignCurrency;
  o.CopperSplit = v.copperSplit;
  o.FromPage = v.fromPage;
  o.ToPage = v.toPage;
}

const forms::FormDecl& TUD::Declaration() {
  // The tags 101 to 110 are the ones the constructor binds. The caption of the foreign-currency
  // box is only a start value, which BeforeShow extends by the currency.
  static const forms::FormDecl d = Dialog(
      "TUD", "Druckparameter",
      {Field(101, "&Zahl der Druck-Exemplare", forms::pftWord, Digits(2)),
       Check(102, "&Menge mit Ausdrucken"), Check(103, "&Einzel-Preis mit Ausdrucken"),
       Check(104, "&Gesamt-Preis mit Ausdrucken"), Check(105, "Aufschl\xFCsselung &Lohn/Material"),
       Check(106, "&Raster bei Zeitvorgabe"), Check(kForeignTag, "Ausdruck in &Fremdw\xE4hrung"),
       Check(kCopperTag, "&Kupferanteil aufschl\xFCsseln"),
       Field(109, "&Von Seite", forms::pftWord, Digits(3)),
       Field(110, "&Bis Seite", forms::pftWord, Digits(3)), Button(1, "&OK", true), Button(2, "&Abbruch")});
  return d;
}

// The controls are bound to the members of the caller's structure, so v has to live as long as the
// form.
TUD::TUD(plat::Component* owner, PrintParameterValues& v) : TEntryForm(owner, Declaration()) {
  BindWord(101, v.copies);
  BindCheckBox(102, v.withQuantity);
  BindCheckBox(103, v.withUnitPrice);
  BindCheckBox(104, v.withTotal);
  BindCheckBox(105, v.labourMaterialSplit);
  BindCheckBox(106, v.timeListGrid);
  BindCheckBox(kForeignTag, v.foreignCurrency);
  // The copper share exists only with exactly one metal price.
  if (foundation::config().options.metalMode == 1) BindCheckBox(kCopperTag, v.copperSplit);
  BindWord(109, v.fromPage);
  BindWord(110, v.toPage);
}

void TUD::BeforeShow() {
  // The box is hidden under exactly the condition that leaves it unbound in the constructor;
  // v.copperSplit then keeps the value it came with.
  HideTag(kCopperTag, foundation::config().options.metalMode != 1);
  // The configured currency text is in the OEM character set while the captions here are ANSI, so
  // it is converted before it is appended.
  const foundation::ShortStr currency = foundation::TrimBlanks(foundation::config().currency.other4);
  // The cast gives null when the tag is missing or belongs to another kind of control; the
  // declared caption then stays.
  if (auto* box = dynamic_cast<plat::CheckBox*>(FindTag(kForeignTag)))
    box->setText("Ausdruck in &Fremdw\xE4hrung " + foundation::ConvertOemToAnsi(currency));
}

void EditPrintParameters() {
  // The dialog works on a copy: a cancelled dialog changes nothing of the
  // next printout.
  PrintParameterValues values = CurrentPrintParameters();
  // The form is handed over to ExecuteForm and must not be used after that call. The result is
  // read from values, which is declared before the form and outlives it.
  auto form = std::make_unique<TUD>(plat::Application::instance().mainForm(), values);
  form->CenterOnOwner();
  if (forms::ExecuteForm(std::move(form))) ApplyPrintParameters(values);
}

}  // namespace documents
