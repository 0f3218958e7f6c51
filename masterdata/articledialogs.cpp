/*
 * Declares the small dialogs of the master masks and runs the steps that lead to a new record key.
 * The key question shows one of two equally laid out forms, normalises the input, locks the key,
 * looks it up and asks before an overwrite. The price form binds its fields to the shared article
 * state; leaving the list price or the rate recalculates the purchase and sales prices there and
 * refreshes the owning mask.
 */
#include "masterdata/articledialogs.h"

#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "masterdata/articlefile.h"
#include "masterdata/articlemask.h"

namespace masterdata {

namespace {

forms::FormDecl KeyDialog(const char* cls, const char* caption) {
  using namespace forms::decl;
  return {
      cls,
      caption,
      0,
      0,
      plat::FormBorder::Dialog,
      {Text("Bitte geben Sie den neuen Schl\xFCssel ein:"),
       Field(100, "", forms::pftString, {.maxLength = 18}), Button(1, "&Ok", true), Button(2, "&Abbruch")}};
}

}  // namespace

const forms::FormDecl& TKOPIE::Declaration() {
  static const forms::FormDecl d = KeyDialog("TKOPIE", "Datensatz kopieren");
  return d;
}
TKOPIE::TKOPIE(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

const forms::FormDecl& TUMBENENN::Declaration() {
  static const forms::FormDecl d = KeyDialog("TUMBENENN", "Datensatz umbenennen");
  return d;
}
TUMBENENN::TUMBENENN(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

bool AskNewRecordKey(forms::TEntryForm& owner, const NewKeyQuestion& question, const ShortStr& current,
                     const RecordLookup& lookup, MasterRecordLock& lock, NewRecordKey& target) {
  std::string key;
  const bool ok = question.rename ? forms::InputStringDialogFor<TUMBENENN>(&owner, key, 18)
                                  : forms::InputStringDialogFor<TKOPIE>(&owner, key, 18);
  const auto keyOf = [&](const ShortStr& typed) {
    return question.keyOf ? question.keyOf(typed) : foundation::TrimBlanks(typed);
  };
  // Both sides pass through the same keyOf, so with the article rule a typed "*A1" equals the
  // current "A1" and ends the operation.
  target = NewRecordKey{keyOf(key)};
  if (!ok || target.key.empty() || target.key == keyOf(current)) return false;
  if (!lock.Take(target.key)) return false;
  target.existed = lookup(target.key, target.ref);
  return !target.existed || foundation::AskYesNoFor(&owner, question.overwrite);
}

const forms::FormDecl& TFestpreis2::Declaration() {
  using namespace forms::decl;
  const forms::FieldOptions price{.mask = "#########.##", .decimals = 2};
  static const forms::FormDecl d{
      "TFestpreis2",
      "Festpreise",
      0,
      0,
      plat::FormBorder::Dialog,
      {Field(100, "Festpreis 1", forms::pftReal, price), Field(101, "Festpreis 2", forms::pftReal, price),
       Field(102, "Festpreis 3", forms::pftReal, price), Field(103, "Festpreis 4", forms::pftReal, price),
       Field(104, "Festpreis 5", forms::pftReal, price), Field(105, "Listenpreis", forms::pftReal, price),
       Field(106, "Rabattsatz", forms::pftReal, {.mask = "###.##", .decimals = 2, .unit = "%"}),
       Button(10, "&Ende", true)}};
  return d;
}

TFestpreis2::TFestpreis2(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  auto& s = articleState();
  auto& x = s.extension;
  // Tags 100 to 104 stand for fixedPrices[0] to fixedPrices[4].
  for (int i = 0; i < 5; ++i) BindReal(static_cast<uint16_t>(100 + i), x.fixedPrices[i]);
  BindReal(105, x.listPrice);
  // The rate is worked out from list price and purchase price each time the form is built.
  rate_ = DiscountRateOf(x.listPrice, s.main.purchasePrice);
  BindReal(106, rate_);
}

void TFestpreis2::FieldExited(plat::Control& control) {
  if (control.tag() != 105 && control.tag() != 106) return;
  // The typed values must reach the fields first, or the calculation would use the prices from
  // before the edit. The sales price comes last because it depends on the new purchase price.
  TransferFields(forms::kControlsToFields);
  auto& s = articleState();
  s.main.purchasePrice = PurchaseOfListPrice(s.extension.listPrice, rate_);
  s.main.salesPrice = SalesPriceOf(s.main.purchasePrice, s.markup);
  // An owner that is not an entry form is skipped; the prices in the state have changed all the
  // same.
  if (auto* mask = dynamic_cast<forms::TEntryForm*>(owner())) mask->TransferFields(forms::kFieldsToControls);
}

}  // namespace masterdata
