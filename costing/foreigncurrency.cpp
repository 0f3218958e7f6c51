/*
 * Lets the user enter an amount field's value in the other currency. A right click goes from the
 * connected mouse handler through the entry hook of the costing services; ForeignCurrencyEntry
 * converts the field's amount, has a small form edit it, converts the answer back and checks it
 * against the field's mask before storing it. EuroMouseDown then passes a taken amount to the
 * form's PostEdit.
 */
#include "costing/foreigncurrency.h"

#include <algorithm>
#include <cmath>

#include "costing/costingservices.h"
#include "costing/dialogsupport.h"
#include "costing/documentcosting.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

constexpr int kCurrencyTextLength = 12;
const char* const kAmountLabel = "LabelBetrag";

// Whether the amount shows within the digit places of an amount mask such
// as "######.##" (a minus sign takes one of them).
bool FitsAmountMask(const std::string& mask, Extended amount) {
  // With "######.##" there are six places and two decimals, so the limit is 1000000 - 0.005:
  // 999999.99 fits, 999999.996 would round up to a seventh digit and is refused. A negative amount
  // has five places left, so -99999.99 fits and -100000 does not. A mask without '#' before the
  // point sets no limit.
  const auto point = mask.find('.');
  const std::string whole = mask.substr(0, point);
  const int places = static_cast<int>(std::count(whole.begin(), whole.end(), '#'));
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(mask.size() - point - 1);
  const Extended halfCent = 0.5L / std::pow(10.0L, decimals);  // what the mask still shows rounded down
  const int digits = amount < 0 ? places - 1 : places;
  return places == 0 || std::fabs(amount) < std::pow(10.0L, digits) - halfCent;
}

}  // namespace

const forms::FormDecl& TFOctransFremd::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d =
      DialogDecl("TFOctransFremd", "Fremdw\xE4hrung eingeben",
                 {Label("Betrag in ", 0, kAmountLabel), RealFieldDecl(101, "", kAmountMask),
                  Button(1, "&Ok", true), Button(2, "&Abbruch")});
  return d;
}

// The form edits the caller's variable through the reference, so that variable must outlive the
// form.
TFOctransFremd::TFOctransFremd(plat::Component* owner, Real48& amount)
    : TEntryForm(owner, Declaration()), amount_(amount) {}

void TFOctransFremd::BeforeShow() {
  EnterAsTab = false;
  // The declaration is static and built once, so the configured currency name is put into the
  // label here.
  if (auto* label = dynamic_cast<plat::Control*>(findComponent(kAmountLabel)))
    label->setText("Betrag in " + foundation::config().currency.other2.substr(0, kCurrencyTextLength));
  BindReal(101, amount_);
}

bool ForeignCurrencyEntry(forms::TEntryForm& form, forms::TWidBaseEntryField& field,
                          plat::MouseButton button) {
  if (button != plat::MouseButton::Right) return false;
  const bool euroMode = foundation::config().options.euroMode;
  Real48 amount = StoredValue(ToOtherCurrency(field.GetFieldAsExtended(), euroMode));
  if (!forms::ExecuteForm(std::make_unique<TFOctransFremd>(&form, amount))) return false;
  const Extended back = FromOtherCurrency(amount.value(), euroMode);
  auto* picture = dynamic_cast<forms::TWidCustomPictureField*>(&field);
  // The check is on the converted amount, since that is what the field has to show; a field
  // without a picture mask takes any amount.
  if (picture && !FitsAmountMask(picture->PictureMask(), back)) {
    foundation::ShowNoticeFor(&field, "Betrag zu gro\xE1 f\x81r dieses Feld!");
    return false;
  }
  field.SetFieldAsExtended(back);
  field.SetFieldModified(true);
  return true;
}

void EuroMouseDown(forms::TEntryForm& form, forms::TWidBaseEntryField& field, plat::MouseEvent& e) {
  const auto& entry = costingServices().dialogs.foreignCurrencyEntry;
  if (!entry || !entry(form, field, e.button)) return;
  // PostEdit runs before the modified mark is cleared, so it still finds the mark that
  // ForeignCurrencyEntry sets.
  form.PostEdit(field);
  // Taken into account: leaving the field later is no second edit.
  field.SetFieldModified(false);
}

void ConnectEuroMouseDown(forms::TEntryForm& form, std::initializer_list<int> tags) {
  for (int tag : tags) {
    // Tags without a field are passed over. The handler keeps a reference to the form, which must
    // live as long as the handler can be called.
    if (auto* field = form.FieldByTag(tag))
      field->OnMouseDown = [&form](forms::TWidBaseEntryField& f, plat::MouseEvent& e) {
        EuroMouseDown(form, f, e);
      };
  }
}

}  // namespace costing
