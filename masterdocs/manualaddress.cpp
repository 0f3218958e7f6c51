// Entering a document address by hand, optionally filed as a new address.

#include "documents/addressblock.h"
#include "documents/docnumber.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/network.h"
#include "masterdata/addressfile.h"
#include "masterdata/addressmask.h"
#include "masterdata/customernumber.h"
#include "masterdocs/docaddress.h"
#include "platform/application.h"

namespace masterdata {

using foundation::TrimBlanks;

const forms::FormDecl& TADRMAN::Declaration() {
  using namespace forms;
  const FieldOptions line{.maxLength = 40};
  static const FormDecl d{
      "TADRMAN",
      "Manuelle Adre\xDF-Erfassung",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::Field(101, "Anrede", pftString, line), decl::Field(102, "Name", pftString, line),
       decl::Field(103, "Titel", pftString, line),
       decl::Field(104,
                   "Stra\xDF"
                   "e",
                   pftString, line),
       decl::Field(105, "PLZ/Ort", pftString, line), decl::Field(106, "Ansprech.", pftString, line),
       decl::Field(107, "Kunden-Nr.", pftString, {.maxLength = 10}),
       decl::Text("\xDC"
                  "bernahme in die Adre\xDF-Datei?"),
       decl::Button(1, "&Ja", true), decl::Button(2, "&Nein")}};
  return d;
}

TADRMAN::TADRMAN(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

// The flag only decides about filing. The document takes the typed address whichever button is
// used.
void TADRMAN::OkAction() {
  TakeIntoFile = true;
  TEntryForm::OkAction();
}

void TADRMAN::CancelAction() {
  TakeIntoFile = false;
  TEntryForm::CancelAction();
}

const forms::FormDecl& TADRMANUEB::Declaration() {
  using namespace forms;
  static const FormDecl d{
      "TADRMANUEB",
      "Manuelle Adresse speichern",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::Field(100, "Adre\xDFschl\xFCssel", pftString, {.mask = std::string(18, 'L'), .maxLength = 18}),
       decl::Button(1, "&Ok", true), decl::Button(2, "&Abbruch")}};
  return d;
}

TADRMANUEB::TADRMANUEB(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

namespace {

// The document head's terms as the address image's terms.
void TermsFromHeader() {
  const auto& h = documents::lineStore().header;
  AddressTerms& t = addressState().terms;
  t.customerNumber = h.customerNumber.str();
  t.priceGroup = h.priceGroup;
  t.discount = h.defaultDiscountPercent;
  t.dueDays = h.paymentDays;
  t.discountDays = h.cashDiscountDays;
  t.discountPerMille = h.cashDiscountPerMille;
  t.paymentTerms = h.termsCode.str();
  t.vat = h.vatFlag != 0;
  t.blocked = h.blocked != 0;
  t.created = h.createdDay;
  t.changed = h.changedDay;
}

// Asks for the key the typed address is filed under; holds its record lock
// from before the file is looked at. Empty when the user gave up.
ShortStr AskManualAddressKey() {
  auto* main = plat::Application::instance().mainForm();
  for (;;) {
    std::string key;
    // Cancelling and an empty key both end the loop, as does a refused lock below. Each returns an
    // empty key with no lock left for the caller to release.
    if (!forms::InputStringDialogFor<TADRMANUEB>(main, key, 18) || key.empty()) return {};
    // Locking before the lookup keeps another station that honours the lock from filing the same
    // key between the check and the write. A key that is returned is still locked, and
    // FileManualAddress releases it.
    foundation::LockRecordByKey(key);
    if (foundation::NetworkLockRefused()) return {};
    IsamRef ref = 0;
    foundation::IsamFindKey(AddressFileBlock(), 1, ref, key);
    const bool exists = foundation::IsamOK();
    foundation::isamStatus().reset();
    if (!exists) return key;
    if (foundation::AskYesNo("Schl\x81ssel existiert bereits! \x9A"
                             "berschreiben?")) {
      FindAddressByKey(key);
      // When overwriting, the packed terms of the existing record replace those of the typed
      // address, so only its address lines are exchanged.
      documents::documentAddress().current[7] = addressState().lines[7];
      return key;
    }
    // The refused key is released before another is asked for; otherwise its lock would stay
    // behind.
    foundation::UnlockRecordByKey(key);
  }
}

// Files the typed address under a key and lets the user complete it in the
// address mask; true when it was written.
bool FileManualAddress() {
  if (!OpenAddressFile()) return false;
  const ShortStr key = AskManualAddressKey();
  if (key.empty()) {
    CloseAddressFile();
    return false;
  }
  auto& a = addressState();
  const auto& block = documents::documentAddress().current;
  // Needed because the overwrite check may have loaded the old record into the shared state, and
  // its remaining lines would otherwise be written back under the new address.
  ClearAddressRecord();
  a.lines[0] = key;
  a.keyName = key;
  for (int i = 1; i <= 6; ++i) a.lines[i] = foundation::TrimTrailing(block[i]);
  a.lines[7] = block[7];
  UnpackAddressTerms(a.lines[7]);
  const bool written = WriteAddress(key);
  if (written) {
    FindAddressByKey(key);
    UnpackAddressTerms(a.lines[7]);
    ShowAddressMaskFor(plat::Application::instance().mainForm(), true);
    // The mask may leave a different key name, and the document must then take the address stored
    // under that one. A blank name falls back to the key used for writing.
    const ShortStr shown = TrimBlanks(a.keyName).empty() ? key : TrimBlanks(a.keyName);
    FindAddressByKey(shown);
    TakeOverAddressIntoDocument(shown);
  }
  CloseAddressFile();
  // Releases the key that was locked, not the one shown in the mask, and does so whether or not
  // the write succeeded.
  foundation::UnlockRecordByKey(key);
  FormatDocumentAddressHead();
  return written;
}

}  // namespace

void EnterManualAddress() {
  auto& h = documents::lineStore().header;
  auto& block = documents::documentAddress().current;
  ShortStr proposal;
  // Without a proposal the header keeps its customer number, and no number is stored at the end.
  if (!ProposeCustomerNumber(proposal)) proposal.clear();
  if (!proposal.empty()) h.customerNumber = proposal.substr(0, 10);
  TermsFromHeader();
  block[7] = PackAddressTerms();

  auto form = std::make_unique<TADRMAN>(plat::Application::instance().mainForm());
  for (int i = 1; i <= 6; ++i) form->BindString(static_cast<uint16_t>(100 + i), block[i], 40);
  form->BindString(107, h.customerNumber);
  form->CenterOnOwner();
  form->Execute();
  // The answer has to be read before the form is destroyed on the next line.
  const bool intoFile = form->TakeIntoFile;
  form.reset();

  // Either way the document takes the typed address.
  ClearAddressRecord();
  // The terms are built a second time because the dialog can change the customer number in the
  // header. The copy packed before the dialog would still carry the proposal.
  TermsFromHeader();
  auto& a = addressState();
  // A typed address counts as created and changed today, whatever dates the header held.
  a.terms.created = a.terms.changed = foundation::GetToday();
  block[7] = PackAddressTerms();
  for (int i = 1; i <= 14; ++i) a.lines[i] = block[i];
  // This may shift the lines in the block, and FileManualAddress files them from there in their
  // shifted form.
  FormatDocumentAddressHead();
  if (!intoFile) return;

  // The proposed number is stored only once the address has been written, so giving up leaves the
  // number record alone. Its own lock covers just that update.
  if (!FileManualAddress() || proposal.empty()) return;
  foundation::LockRecordByKey(documents::kNumberLockKey);
  if (foundation::NetworkLockRefused()) return;
  (void)StoreCustomerNumber(proposal);  // it tells its own failure
  foundation::UnlockRecordByKey(documents::kNumberLockKey);
}

}  // namespace masterdata
