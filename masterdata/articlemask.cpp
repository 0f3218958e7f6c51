/*
 * Runs the article mask, whose fields are bound directly to the program-wide current article, so
 * that TransferFields moves values between the controls and that shared state. Most actions
 * therefore follow one pattern: controls to fields, work on the state, fields back to controls;
 * without the first step typed input is missed, without the last the screen shows old values. A
 * key scheme tells number entry from editing and holds the record lock while an article is edited.
 * Actions that leave or duplicate an edited article store it first, and a failed store stops them
 * with the edit still on the mask. Two layouts share all this and differ only in the fields
 * declared.
 */
#include "masterdata/articlemask.h"

#include <cmath>

#include "forms/msgdlg.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlecopy.h"
#include "masterdata/articledialogs.h"
#include "masterdata/articlefile.h"
#include "masterdata/articletextform.h"
#include "platform/controls.h"

namespace masterdata {

using foundation::Decimal;
using foundation::Real48;
using foundation::TrimBlanks;

namespace {

constexpr char kPackingNotice[] =
    "Die Verpackungseinheit kann keine ,32 als Nachkommastellen speichern! Bitte einen anderen Wert "
    "eingeben.";

Real48 Stored(const Decimal& d) {
  return Real48(d.stored());
}

const foundation::Options& Options() {
  return foundation::config().options;
}

// Declares fields and buttons by tag; Bind later connects the same tags to the article. A field
// added under some condition here needs its binding under the same condition there, and a label
// named in kFieldLabels must keep its place in the order.
forms::FormDecl ArticleMaskDeclaration(const char* cls, bool full) {
  using namespace forms::decl;
  using forms::pftDate;
  using forms::pftReal;
  using forms::pftString;
  using forms::pftWord;
  const auto text = [](uint16_t n) { return forms::FieldOptions{.maxLength = n}; };
  forms::FormDecl d{cls, "Pflege der Artikel-Stammdaten", 0, 0, plat::FormBorder::Dialog, {}};
  auto& c = d.controls;
  // The text limits follow the record: 40 characters for the two text lines, 15 for the search
  // key, 4 for the unit. The packing unit ends at 65535.99 because the record keeps its whole part
  // in 16 bits and its hundredths in a separate byte.
  c = {Field(100, "Artikel-Nr.", pftString, text(18)),
       Field(101, "Mengeneinheit", pftString, text(4)),
       Field(102, "Bezeichnung", pftString, text(40)),
       Field(103, "", pftString, text(40)),
       Field(104, full ? "Preis Einkauf" : "Einkaufs-Preis", pftReal,
             {.mask = "#########.##", .decimals = 2, .unit = "DM"}),
       Field(105, "Aufschlag", pftReal, {.mask = "####.##", .decimals = 2, .unit = "%"}),
       Field(106, full ? "Preis Verkauf" : "Verkaufs-Preis", pftReal,
             {.mask = "#########.##", .decimals = 2, .unit = "DM"}),
       Field(107, "Suchbegriff", pftString, text(15)),
       Field(108, "Verpack-Eh", pftReal,
             {.mask = "#####.##", .decimals = 2, .rangeLo = "0", .rangeHi = "65535.99"})};
  if (full) c.push_back(Field(109, "Zeitwert (min)", pftWord, {.mask = "#####"}));
  c.push_back(Field(110, "Rabattgruppe", pftString, text(4)));
  c.push_back(Field(111, "Preis Datum", pftDate, {.readOnly = true}));
  if (full) {
    c.push_back(Field(124, "EAN-Nummer", pftString, text(13)));
    c.push_back(Field(125, "Alternativ-Nr.", pftString, text(15)));
    c.push_back(Field(126, "Warengruppe", pftString, text(3)));
  }
  // Only the fields the options call for are built, so that the mask has
  // no gaps; their labels get the Tags 200-217 (kFieldLabels).
  const auto& options = Options();
  // Metal mode 1 shows two weights and their two price codes. Mode 2 shows only the two value
  // fields, which BeforeShow relabels as weight and surface.
  if (options.metalMode == 1 || options.metalMode == 2) {
    const forms::FieldOptions weight{.mask = "#####.###", .decimals = 3, .unit = "kg"};
    c.push_back(Field(112, "Cu-Gewicht", pftReal, weight));
    c.push_back(Field(113, "Ag-Gewicht", pftReal, weight));
  }
  if (options.metalMode == 1) {
    c.push_back(Field(114, "Cu-Basispreis", pftString, {.maxLength = 3, .unit = "Cu"}));
    c.push_back(Field(115, "Ag-Basispreis", pftString, {.maxLength = 3, .unit = "Ag"}));
  }
  if (options.furtherArticleFields) {
    const forms::FieldOptions quantity{.mask = "#########.##", .decimals = 2, .readOnly = true};
    c.push_back(Field(116, "Bestand", pftReal, quantity));
    c.push_back(Field(117, "Abgang", pftReal, quantity));
    c.push_back(Field(118, "Mittel-Ek", pftReal, {.mask = "#########.##", .decimals = 2, .unit = "DM"}));
    c.push_back(Field(119, "Mindestbest.", pftReal, {.mask = "#########.##", .decimals = 2}));
    c.push_back(Field(120, "Zugang", pftReal, quantity));
    c.push_back(Field(121, "Lagerort", pftString, text(10)));
  }
  for (auto b : {Button(21, "&<"), Button(22, "&>"), Button(10, "&Ende"), Button(11, "&Hilfe"),
                 Button(12, "Liste &Nummer"), Button(13, "&Suchbegriff"), Button(14, "Suche &im Text")})
    c.push_back(b);
  // These tags are the list kinds 4 to 6 plus 28; ShowArticleMask relies on that offset when it
  // connects the buttons.
  if (full && options.extendedDatabase) {
    c.push_back(Button(32, "EAN-Nr."));
    c.push_back(Button(33, "Alternativ-Nr."));
    c.push_back(Button(34, "Warengruppen"));
  }
  for (auto b : {Button(15, "&Textfenster"), Button(16, "&Kopieren"), Button(17, "&Umbenennen"),
                 Button(18, "&L\xF6schen"), Button(19, "&Festpreise")})
    c.push_back(b);
  return d;
}

// The field labels the options hide or relabel, in declaration order.
const std::vector<std::pair<std::string, int>> kFieldLabels = {{"Zeitwert (min)", 206},
                                                               {"Cu-Gewicht", 210},
                                                               {"kg", 212},
                                                               {"Ag-Gewicht", 211},
                                                               {"kg", 213},
                                                               {"Cu-Basispreis", 214},
                                                               {"Cu", 216},
                                                               {"Ag-Basispreis", 215},
                                                               {"Ag", 217},
                                                               {"Bestand", 200},
                                                               {"Abgang", 201},
                                                               {"Mittel-Ek", 202},
                                                               {"Mindestbest.", 203},
                                                               {"Zugang", 204},
                                                               {"Lagerort", 205}};

struct Hint {
  int tag;
  const char* text;
};
// Some literals are split after a hex escape on purpose: the next letter, such as the c after
// \xE4, is itself a hex digit and would be read as part of the escape.
constexpr Hint kHints[] = {{21, "Bild-unten=Vorheriger Artikel"},
                           {22,
                            "Bild-oben=N\xE4"
                            "chster Artikel"},
                           {10, "ESC=Ende und Speichern"},
                           {11, "F1=Hilfe"},
                           {12, "F2=Liste nach Artikelnummer"},
                           {13, "F3=Liste nach Suchbegriff"},
                           {14, "F4=Suche nach Textfragmenten"},
                           {32, "Liste nach EAN-Nummmern"},
                           {33, "Liste nach Alternativ-Artikelnummern"},
                           {34, "Liste nach Warengruppen"},
                           {15, "F5=Langtext bearbeiten"},
                           {16, "F6=Artikel kopieren"},
                           {17, "F7=Artikel umbenennen"},
                           {18, "F8=Artikel l\xF6schen"},
                           {19, "F9=Festpreise bearbeiten"}};

}  // namespace

// Purchase price times (100 + markup) over 100, rounded to cents: 80.00 with a markup of 25 gives
// 80 * 125 / 100 = 100.00. The factors are multiplied before the division, so rounding happens
// once.
Real48 SalesPriceOf(Real48 purchase, Real48 markup) {
  return Stored(foundation::RoundedCents({Decimal::Of(purchase), Decimal(100) + Decimal::Of(markup)}, {100}));
}

// The reverse of SalesPriceOf: 80.00 bought and 100.00 sold gives 20 * 100 / 80 = 25 percent. The
// result has two decimals, so 3.00 to 4.00 yields 33.33.
Real48 MarkupOf(Real48 purchase, Real48 sales) {
  const Decimal ek = Decimal::Of(purchase);
  // Without a purchase price there is no percentage to form; 0 is returned instead of dividing by
  // zero.
  if (ek.sign() == 0) return Real48(0.0L);
  return Stored(foundation::RoundedCents({Decimal::Of(sales) - ek, 100}, {ek}));
}

// Takes the discount off the list price: 200.00 at a rate of 35 gives 200 * 65 / 100 = 130.00.
Real48 PurchaseOfListPrice(Real48 listPrice, Real48 rate) {
  return Stored(foundation::RoundedCents({Decimal::Of(listPrice), Decimal(100) - Decimal::Of(rate)}, {100}));
}

// The rate that leads from the list price to the purchase price: 200.00 and 130.00 give 70 * 100 /
// 200 = 35. A list price of zero yields 0, as it would be the divisor.
Real48 DiscountRateOf(Real48 listPrice, Real48 purchase) {
  const Decimal list = Decimal::Of(listPrice);
  if (list.sign() == 0) return Real48(0.0L);
  return Stored(foundation::RoundedCents({list - Decimal::Of(purchase), 100}, {list}));
}

// The record keeps the hundredths in one byte, and there 32, the code of a blank, reads as 0, so
// 2.32 would come back as 2.00. The fraction is rounded, not cut off, because .32 has no exact
// binary form and could otherwise count as 31.
bool PackingUnitStorable(Real48 unit) {
  const long double v = unit.value();
  return std::lround((v - std::trunc(v)) * 100) != 32;
}

// ---- the mask ------------------------------------------------------------------

TMatMaske::TMatMaske(plat::Component* owner, const forms::FormDecl& declaration)
    : TEntryForm(owner, declaration), scheme_(*this) {
  // The three extra list buttons exist only in the full layout with the extended database, hence
  // the test before each is registered with the scheme.
  for (int tag : {32, 33, 34})
    if (FindTag(tag)) scheme_.AddNumberEntryTag(tag);
  // The labels are matched by text and order together, as "kg" occurs twice: the first becomes
  // 212, the second 213. This has to happen while the captions still read as declared, before
  // BeforeShow changes some of them.
  TagLabels(*this, kFieldLabels);
  // The currency labels name the current currency.
  for (plat::Component* c : components()) {
    if (auto* label = dynamic_cast<plat::Label*>(c); label && label->text() == "DM")
      label->setText(foundation::ReplaceCurrencyWord(label->text(), foundation::config().currency.current3));
  }
  Bind();
}

// Asks the mask that was built, not the options: field 126 is declared only in the full layout.
bool TMatMaske::Extended() const {
  return FindTag(126) != nullptr;
}

// Every binding points into the shared article state, so the mask has no copy of its own and a
// transfer from the controls changes the current article at once, stored or not.
void TMatMaske::Bind() {
  auto& s = articleState();
  auto& m = s.main;
  auto& x = s.extension;
  BindString(100, s.editNumber, 18);
  BindChars(101, m.unit);
  BindString(102, m.text1);
  BindString(103, m.text2);
  BindReal(104, m.purchasePrice);
  BindReal(105, s.markup);
  BindReal(106, m.salesPrice);
  BindString(107, m.searchKey);
  BindReal(108, s.packingUnit);
  BindChars(110, m.discountGroup);
  // The lambdas capture a local reference, yet stay valid after Bind returns because they refer to
  // the record inside the program-wide state, not to the local name.
  BindDate(
      111, [&m] { return m.priceDate; }, [&m](uint16_t day) { m.priceDate = day; });
  if (Extended()) {
    BindWord(
        109, [&m] { return m.timeValue; }, [&m](uint16_t value) { m.timeValue = value; });
    BindString(124, x.ean);
    BindString(125, x.alternativeNumber);
    BindChars(126, m.goodsGroup);
  }
  // The conditions from here on repeat those of ArticleMaskDeclaration, so that only tags that
  // were built get bound.
  const int metal = Options().metalMode;
  if (metal == 1 || metal == 2) {
    BindReal(112, x.metalWeight1);
    BindReal(113, x.metalWeight2);
  }
  if (metal == 1) {
    BindChars(114, x.metalCode1);
    BindChars(115, x.metalCode2);
  }
  if (Options().furtherArticleFields) {
    BindReal(116, x.stock);
    BindReal(117, x.issues);
    BindReal(118, x.averagePurchasePrice);
    BindReal(119, x.minimumStock);
    BindReal(120, x.receipts);
    BindString(121, x.storagePlace);
  }
}

void TMatMaske::BeforeShow() {
  TEntryForm::BeforeShow();
  // The mask always starts by asking for a number, even when an article is already shown; editing
  // begins only when another field is entered.
  scheme_.SetState(MasterMaskState::NumberEntry);
  const int metal = Options().metalMode;
  for (int tag : {112, 113, 114, 115, 210, 211, 212, 213, 214, 215, 216, 217}) HideTag(tag, metal == 0);
  // In mode 2 the same two record fields carry a weight and a surface, both per unit. Only the
  // captions change: tag 213, the second "kg", becomes "qm", while the bindings to metalWeight1
  // and metalWeight2 stay.
  if (metal == 2) {
    SetTagCaption(210, "Gewicht/ME");
    SetTagCaption(211,
                  "Oberfl\xE4"
                  "che/ME");
    SetTagCaption(213, "qm");
    for (int tag : {114, 115, 214, 215, 216, 217}) HideTag(tag, true);
  }
  const bool stock = Options().furtherArticleFields;
  for (int tag : {116, 117, 118, 119, 120, 121, 200, 201, 202, 203, 204, 205}) HideTag(tag, !stock);
  if (!Options().articleMinutes) {
    HideTag(109, true);
    HideTag(206, true);
  }
  for (int tag : {32, 33, 34}) HideTag(tag, !Options().extendedDatabase);
}

// The common gate before an article is left, copied, renamed or deleted while edited. The controls
// are transferred first, so the check and the save see what was typed last; on false the caller
// must stop and leave the mask as it is.
bool TMatMaske::StoreEdited() {
  TransferFields(forms::kControlsToFields);
  if (!PackingUnitStorable(articleState().packingUnit)) {
    forms::ShowInfoCentered(this, kPackingNotice);
    FocusTag(108);
    return false;
  }
  // A failed write keeps the edit on the mask; the file layer showed why.
  return SaveArticle(articleState().editNumber);
}

void TMatMaske::FieldEntered(plat::Control& control) {
  TEntryForm::FieldEntered(control);
  // Controls with lower tags, the buttons among them, neither open a record nor trigger a
  // transfer.
  if (control.tag() < kMaskNumberTag) return;
  TransferFields(forms::kControlsToFields);
  auto& s = articleState();
  // A "*" in front marks a position, not the number: the mask opens, locks,
  // stores, renames and deletes the article of the number.
  if (TrimBlanks(s.editNumber).starts_with('*')) s.editNumber = ArticleNumberKey(s.editNumber);
  // The scheme decides first whether entering this field opens the record; only then is the
  // article read, so the values shown are those found after opening. In the other cases the state
  // keeps what was just transferred.
  if (scheme_.FieldEntered(control.tag(), s.editNumber) != MasterMaskKeyScheme::Entry::Opened) return;
  if (!TrimBlanks(s.editNumber).empty()) FindArticleByNumber(s.editNumber);
  TransferFields(forms::kFieldsToControls);
}

// Keeps purchase price, markup and sales price in step. Leaving purchase price or markup
// recomputes the sales price; leaving the sales price recomputes the markup, and the purchase
// price is never derived. With 80.00 and 25 the sales price becomes 100.00; typing 90.00 there
// turns the markup into 12.50.
void TMatMaske::FieldExited(plat::Control& control) {
  const int tag = control.tag();
  if (tag < kMaskNumberTag) return;
  TransferFields(forms::kControlsToFields);
  auto& s = articleState();
  if (tag == 104 || tag == 105) {
    s.main.salesPrice = SalesPriceOf(s.main.purchasePrice, s.markup);
  } else if (tag == 106) {
    s.markup = MarkupOf(s.main.purchasePrice, s.main.salesPrice);
  } else {
    return;
  }
  TransferFields(forms::kFieldsToControls);
}

void TMatMaske::DoneAction() {
  // Ending works in two stages: while an article is edited it is stored and the mask returns to
  // number entry; only when nothing is edited does the form's own ending run.
  if (!scheme_.Editing()) return TEntryForm::DoneAction();
  if (!StoreEdited()) return;
  // Cleared only after the store succeeded, since the mask edits the shared record itself and
  // clearing earlier would wipe the input.
  ClearArticleRecord();
  TransferFields(forms::kFieldsToControls);
  scheme_.EndEditing();
}

void TMatMaske::HelpAction() {
  TEntryForm::HelpAction();
}

// Moves to the neighbouring article in number order. An edited article is stored and its editing
// ended first; otherwise the number just typed serves as the starting point, even if no such
// article was read.
void TMatMaske::Step(bool next) {
  auto& s = articleState();
  if (scheme_.Editing()) {
    if (!StoreEdited()) return;
    TransferFields(forms::kFieldsToControls);
    scheme_.EndEditing();
  } else {
    TransferFields(forms::kControlsToFields);  // the number just typed
  }
  ShortStr key;
  if (StepKey1(ArticleFileBlock(), s.editNumber, next, key)) {
    s.editNumber = key;
    FindArticleByNumber(key);
  } else {
    // No neighbour in that direction: number and record are emptied, so the mask does not go on
    // showing the article it came from.
    s.editNumber.clear();
    ClearArticleRecord();
  }
  TransferFields(forms::kFieldsToControls);
}

void TMatMaske::PageUpAction() {
  Step(false);
}

void TMatMaske::PageDownAction() {
  Step(true);
}

// The chosen article is looked up again by number, because a list may have read other records into
// the shared state, for instance when showing an article's text. Leaving the list without a choice
// empties the number and skips the look-up.
void TMatMaske::PickByList(int kind) {
  if (!scheme_.ListsActive()) return;
  auto& s = articleState();
  ShortStr number;
  PickArticleFromList(this, kind, number);
  s.editNumber = number;
  if (!number.empty()) FindArticleByNumber(number);
  TransferFields(forms::kFieldsToControls);
  FocusTag(kMaskNumberTag);
}

void TMatMaske::F2Action() {
  PickByList(1);
}
void TMatMaske::F3Action() {
  PickByList(2);
}
void TMatMaske::F4Action() {
  PickByList(3);
}

void TMatMaske::F5Action() {
  if (!scheme_.RecordActionsActive()) return;
  TransferFields(forms::kControlsToFields);
  // The packing unit is checked before the text window opens; the fields are copied back only in
  // this branch, as the other one changes nothing.
  if (PackingUnitStorable(articleState().packingUnit)) {
    EditArticleLongText();
    TransferFields(forms::kFieldsToControls);
  } else {
    forms::ShowInfoCentered(this, kPackingNotice);
  }
  scheme_.ReturnFocus();
}

void TMatMaske::F6Action() {
  if (!scheme_.RecordActionsActive()) return;
  TransferFields(forms::kControlsToFields);
  CopyArticle();
  TransferFields(forms::kFieldsToControls);
  scheme_.ReturnFocus();
}

void TMatMaske::F7Action() {
  if (!scheme_.RecordActionsActive()) return;
  TransferFields(forms::kControlsToFields);
  RenameArticle();
  TransferFields(forms::kFieldsToControls);
  scheme_.ReturnFocus();
}

// Works during editing and also on a number merely typed in. The number is brought to its key form
// first, so "*4711" locks and deletes article 4711.
void TMatMaske::F8Action() {
  TransferFields(forms::kControlsToFields);
  auto& s = articleState();
  const ShortStr number = ArticleNumberKey(s.editNumber);
  if (!scheme_.Editing() && number.empty()) return;
  // The record stays locked from before the question until it is gone: the
  // mask's own lock while it edits it, else one taken for the delete.
  MasterRecordLock deleteLock;
  if (scheme_.Editing()) {
    // Storing first also gives a newly typed article a record that the look-up below can find; a
    // packing unit that cannot be stored ends the action here.
    if (!StoreEdited()) return;
  } else if (!deleteLock.Take(number)) {
    FocusTag(kMaskNumberTag);
    return;
  }
  IsamRef ref = 0;
  // The reference is looked up only once the lock is held, so it belongs to the record as it
  // stands while the question is open.
  if (FindArticleNumber(number, ref)) {
    // The \x94 is an o umlaut in the DOS code page, whereas the captions and hints of the mask use
    // the Windows code \xF6. The two must not be exchanged when texts are moved between them.
    if (foundation::AskYesNoFor(this, "Artikel l\x94schen (J/N) ?")) {
      (void)DeleteArticleChain(ref);  // it tells its own failure
      s.editNumber.clear();
      ClearArticleRecord();
    } else {
      foundation::PlayBeep();
    }
  }
  TransferFields(forms::kFieldsToControls);
  scheme_.EndEditing();
}

void TMatMaske::F9Action() {
  if (!scheme_.RecordActionsActive()) return;
  TransferFields(forms::kControlsToFields);
  EditFixedPrices();
  TransferFields(forms::kFieldsToControls);
  scheme_.ReturnFocus();
}

bool TMatMaske::onCloseQuery() {
  return scheme_.QueryClose();
}

// Copies from the file, not from the mask, which is why the edited article is stored before the
// chain is copied. The mask itself stays on the source article.
void TMatMaske::CopyArticle() {
  const ShortStr current = TrimBlanks(articleState().editNumber);
  const NewKeyQuestion question{false,
                                "Schl\x81ssel existiert bereits! \x9A"
                                "berschreiben?",
                                ArticleNumberKey};
  MasterRecordLock targetLock;
  NewRecordKey target;
  if (!AskNewRecordKey(*this, question, current, ArticleNumberExists, targetLock, target)) return;
  if (!StoreEdited()) return;
  // An existing target is deleted only after its overwriting was agreed and the source was stored,
  // so a failed store costs no data. If the delete fails, nothing is copied.
  if (target.existed && !DeleteArticleChain(target.ref)) return;
  (void)CopyArticleChain(current, target.key);  // it tells its own failure
}

// Runs in the same order as CopyArticle: ask for and lock the new number, store the edit, remove
// an existing target, then rename the chain in the file. Number and lock change on the mask only
// after the file has followed.
void TMatMaske::RenameArticle() {
  auto& s = articleState();
  const ShortStr current = TrimBlanks(s.editNumber);
  const NewKeyQuestion question{true,
                                "Schl\x81ssel existiert bereits! \x9A"
                                "berschreiben (J/N)?",
                                ArticleNumberKey};
  MasterRecordLock targetLock;
  NewRecordKey target;
  if (!AskNewRecordKey(*this, question, current, ArticleNumberExists, targetLock, target)) return;
  if (!StoreEdited()) return;
  if (target.existed && !DeleteArticleChain(target.ref)) return;
  if (!RenameArticleChain(current, target.key)) return;
  s.editNumber = target.key;
  // The record in memory must carry the new key as well, because the mask goes on editing it.
  s.main.header.key = target.key;
  // The mask goes on with the new number, still locked; the old one is free.
  scheme_.AdoptLock(targetLock);
}

void TMatMaske::EditFixedPrices() {
  auto& s = articleState();
  IsamRef ref = 0;
  // The fixed prices lie in the extension record, which hangs on a main record. An article not yet
  // in the file is therefore stored first and looked up again for its reference.
  if (!FindArticleNumber(s.editNumber, ref)) {
    if (!StoreEdited() || !FindArticleNumber(s.editNumber, ref)) return;
  }
  // When chains do not normally carry extensions, reading the article need not have loaded one; it
  // is fetched here so that the dialog starts from the stored values.
  if (!ArticleExtensionsInUse()) LoadArticleExtension(ref);
  auto dialog = std::make_unique<TFestpreis2>(this);
  dialog->CenterOnOwner();
  // The dialog is handed over and may not be used after this call. The extension is written back
  // however the dialog was closed.
  forms::ExecuteForm(std::move(dialog));
  (void)SaveArticleExtension(ref);  // it tells its own failure
}

// ---- the two layouts -------------------------------------------------------------

forms::FormDecl TFMaterial::Declaration() {
  return ArticleMaskDeclaration("TFMaterial", false);
}
TFMaterial::TFMaterial(plat::Component* owner) : TMatMaske(owner, Declaration()) {}

forms::FormDecl TFMaterial2::Declaration() {
  return ArticleMaskDeclaration("TFMaterial2", true);
}
TFMaterial2::TFMaterial2(plat::Component* owner) : TMatMaske(owner, Declaration()) {}

// Opens the file, prepares the shared article, and only then builds the mask that is bound to it.
// With startWithCurrent the article is read afresh by its number, otherwise the mask starts empty.
void ShowArticleMask(plat::Component* owner, bool startWithCurrent) {
  auto& s = articleState();
  OpenArticleFile();
  if (startWithCurrent) {
    s.editNumber = TrimBlanks(s.main.header.key.str());
    FindArticleByNumber(s.editNumber);
  } else {
    s.editNumber.clear();
    ClearArticleRecord();
  }
  std::unique_ptr<TMatMaske> mask;
  // The option for article minutes picks the full layout, which alone has the time value, EAN,
  // alternative number and goods group.
  if (Options().articleMinutes)
    mask = std::make_unique<TFMaterial2>(owner);
  else
    mask = std::make_unique<TFMaterial>(owner);
  for (const Hint& h : kHints) {
    // Which buttons exist depends on layout and options; for an absent one the cast yields null
    // and its hint is skipped.
    if (auto* c = dynamic_cast<plat::Control*>(mask->FindTag(h.tag))) c->setHint(h.text);
  }
  mask->setShowHint(true);
  // The button handlers need a plain pointer, as the owning one is moved into ExecuteForm below.
  // They belong to buttons of this same mask.
  TMatMaske* m = mask.get();
  // Kinds 4, 5 and 6 sit on the tags 32, 33 and 34: EAN, alternative number and goods group.
  for (int kind = 4; kind <= 6; ++kind) {
    if (auto* b = dynamic_cast<plat::Button*>(m->FindTag(kind + 28)))
      b->OnClick = [m, kind](plat::Control&) { m->PickByList(kind); };
  }
  forms::ExecuteForm(std::move(mask));
  // Comes after the form has run, so that everything stored from the mask is written back; the
  // file itself stays open for the next use.
  ReleaseArticleFile();
}

}  // namespace masterdata
