// The address mask: declaration, binding, the two states and the keys.

#include "masterdata/addressmask.h"

#include <cstring>
#include <utility>

#include "forms/widarray.h"
#include "forms/widgetdecl.h"
#include "forms/widnote.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "masterdata/addressfile.h"
#include "masterdata/addressmaskform.h"
#include "masterdata/bitmapform.h"
#include "masterdata/customerchange.h"
#include "masterdata/customernumber.h"
#include "masterdata/masterkeyscheme.h"
#include "masterdata/pickforms.h"
#include "masterdata/serialmask.h"
#include "masterdata/storefile.h"
#include "platform/application.h"

namespace masterdata {

using foundation::TrimBlanks;

// Runs the form on which an address is looked up, edited, stored, renamed and deleted. Its
// controls are bound to the program-wide address state, so an action typically moves the controls
// into that state, calls a helper that works on it and moves it back. In the search state a key is
// typed or picked; entering a further field opens the record for editing, and finishing saves it
// and returns to the search state. The key scheme decides these changes, while the flags returned
// here bar single fields.
std::array<bool, 24>& addressFieldLocks() {
  static std::array<bool, 24> locks{};
  return locks;
}

namespace {

// Tags tie declaration, binding and focus handling together. 140-149 are the contact names and
// 150-159 their extensions, so the contact range spans both groups and the last digit is the
// contact's index from 0.
constexpr int kKeyTag = 100, kLinkedTag = 123, kFirstContactTag = 140, kLastContactTag = 159;
constexpr int kFirstInfoTag = 115, kLastInfoTag = 121;
constexpr int kPageGeneral = 0, kPageLinked = 2, kPageExtra = 3;

std::string LowerMask(int n) {
  return std::string(static_cast<size_t>(n), 'L');
}

forms::NotebookDecl AddressPages() {
  forms::NotebookDecl nb;
  nb.pages = {"&Allgemein", "Ansp&rechpartner", "Verbundene Adr.", "Zusatzin&fo"};
  std::vector<std::string> general, contacts, linked, extra;
  // Row by row, so that Tab walks them in reading order: a term, then the
  // info field beside it.
  for (int tag = 107; tag <= 114; ++tag) {
    general.push_back("Feld" + std::to_string(tag));
    // Tag 107 is paired with field 115 and label Info1, 113 with 121 and Info7; 114 would give
    // 122, the notebook's own tag, and so stays alone.
    const int info = tag - 107 + kFirstInfoTag;
    if (info > kLastInfoTag) continue;
    general.push_back("Info" + std::to_string(info - 114));
    general.push_back("Feld" + std::to_string(info));
  }
  general.insert(general.end(), {"Feld160", "BtnListe"});
  // Each contact's row: the name, then its extension.
  for (int k = 0; k < 10; ++k) {
    contacts.push_back("Feld" + std::to_string(kFirstContactTag + k));
    contacts.push_back("Feld" + std::to_string(150 + k));
  }
  contacts.push_back("BtnWaehlen");
  linked = {"verbunden", "BtnZeigen"};
  for (int i = 1; i <= kLinkedLabelRows; ++i) linked.push_back("Verbunden" + std::to_string(i));
  extra = {"Feld124", "Feld125", "LblWartung", "BtnObjekt", "BtnRechnung"};
  nb.pageControls = {general, contacts, linked, extra};
  return nb;
}

std::vector<forms::CtlDecl> AddressControls() {
  using namespace forms;
  const FieldOptions line{.maxLength = 40};
  // The street caption is written as two literals because a hex escape takes in all hex digits
  // that follow; in one literal the e would become part of \xDF.
  std::vector<CtlDecl> c = {
      decl::Field(100, "Schl\xFCsselname", pftString, {.mask = LowerMask(18), .maxLength = 18}),
      decl::Field(101, "Anrede", pftString, line),
      decl::Field(102, "Name", pftString, line),
      decl::Field(103, "Titel", pftString, line),
      decl::Field(104,
                  "Stra\xDF"
                  "e",
                  pftString, line),
      decl::Field(105, "PLZ/Ort", pftString, line),
      decl::Field(106, "Pers\xF6nliche Anrede", pftString, line),
  };
  // The terms on the left of the general page, an info field with its
  // label beside each of the first seven.
  const CtlDecl terms[] = {decl::Field(107, "Kundennummer", pftString, {.maxLength = 10}),
                           decl::Field(108, "Zahlungsbeding.", pftString, {.maxLength = 8}),
                           decl::Field(109, "Rabatt %", pftReal, {.mask = "##.##", .decimals = 2}),
                           decl::Field(110, "F\xE4llig-Tage", pftWord, {.mask = "999"}),
                           decl::Field(111, "Skonto-Tage", pftWord, {.mask = "999"}),
                           decl::Field(112, "Skonto-Prom.", pftWord, {.mask = "999"}),
                           decl::Check(113, "Mwst.-berechnen"),
                           decl::Field(114, "Preisgruppe", pftWord, {.mask = "9"})};
  for (const CtlDecl& term : terms) {
    c.push_back(term);
    // Label tags run 17 above their field: 115 gets 132, 121 gets 138. BeforeShow writes the
    // captions to 132-138, so both must change together.
    const int info = term.tag - 107 + kFirstInfoTag;
    if (info > kLastInfoTag) continue;
    c.push_back(decl::Beside(decl::Label("", info + 17, "Info" + std::to_string(info - 114))));
    c.push_back(decl::Beside(decl::Field(info, "", pftString, line)));
  }
  c.push_back(decl::Check(160, "Gesperrt"));
  c.push_back(decl::Button(26, "Liste", false, "BtnListe"));
  for (int k = 0; k < 10; ++k) {
    c.push_back(decl::Field(kFirstContactTag + k, "Name " + std::to_string(k + 1), pftString, line));
    c.push_back(decl::Beside(decl::Field(150 + k, "Durchwahl", pftString, {.maxLength = 20})));
  }
  c.push_back(decl::Button(0, "&W\xE4hlen", false, "BtnWaehlen"));
  // The editor gets a height of 17 per visible row, and the labels below use the same step and
  // top, so label 2, at 27 to 44, lies beside the second row.
  c.push_back(decl::ArrayEditor(kLinkedTag, "verbunden",
                                {.dataType = pftString,
                                 .field = {.mask = LowerMask(18), .maxLength = 18},
                                 .numItems = kAddressLinkedKeys},
                                plat::Rect{10, 10, 170, 10 + 17 * kLinkedLabelRows}));
  // A label beside each row of the linked keys names that address.
  for (int i = 1; i <= kLinkedLabelRows; ++i) {
    CtlDecl label = decl::Label("", 0, "Verbunden" + std::to_string(i));
    label.bounds = {180, 10 + 17 * (i - 1), 180 + 400, 10 + 17 * i};
    c.push_back(label);
  }
  c.push_back(decl::Button(25, "&Zeigen", false, "BtnZeigen"));
  c.push_back(decl::Field(124, "Anlagedatum", pftDate, {.disabled = true}));
  c.push_back(decl::Field(125, "letzte \xC4nderung", pftDate, {.disabled = true}));
  c.push_back(decl::Label("Wartungsvertr\xE4ge", 0, "LblWartung"));
  c.push_back(decl::Button(0, "Objektadresse", false, "BtnObjekt"));
  c.push_back(decl::Button(0, "Rechnungsadr.", false, "BtnRechnung"));
  CtlDecl nb = decl::Notebook("NB", AddressPages());
  nb.tag = 122;
  c.push_back(nb);
  c.push_back(decl::Label("(Memo vorhanden)", 0, "LblMemo"));
  for (auto [tag, caption] : std::initializer_list<std::pair<int, const char*>>{{10, "&Ende"},
                                                                                {11, "&Hilfe"},
                                                                                {12, "Liste &Name"},
                                                                                {13, "Liste &K-Nr."},
                                                                                {14, "Liste &PLZ"},
                                                                                {15, "&Textfenster"},
                                                                                {16, "&Vergebe K-Nr."},
                                                                                {17, "&Umbenennen"},
                                                                                {18, "&L\xF6schen"},
                                                                                {19, "&VOS-Liste"},
                                                                                {20, "&Seriennummer"},
                                                                                {21, "&<"},
                                                                                {22, "&>"},
                                                                                {23, "Suche i&m Text"},
                                                                                {24, "&Bilder"}})
    c.push_back(decl::Button(tag, caption));
  c.push_back(decl::Button(0, "&OP-Info", false, "BtnOpInfo"));
  return c;
}

plat::Button* ButtonNamed(forms::TEntryForm& f, const char* name) {
  return dynamic_cast<plat::Button*>(f.findComponent(name));
}

}  // namespace

const forms::FormDecl& TAdressMaske::Declaration() {
  static const forms::FormDecl d{
      "TAdressMaske", "Pflege der Adre\xDF-Stammdaten", 0, 0, plat::FormBorder::Dialog, AddressControls()};
  return d;
}

// Wires the controls to the methods. Buttons declared with tag 0, such as BtnWaehlen, can only be
// reached by name; a control that is not found is skipped. The linked-key editor draws its cells
// from linked_.
TAdressMaske::TAdressMaske(plat::Component* owner)
    : TEntryForm(owner, Declaration()),
      scheme_(*this, MasterMaskKeyScheme::Layout{{kKeyTag, 12, 13, 14, 23}, {15, 16, 17, 24}}) {
  HasDoneButton = true;
  auto on = [this](const char* name, void (TAdressMaske::*action)()) {
    if (auto* b = ButtonNamed(*this, name))
      b->OnClick = [this, action](plat::Control&) { (this->*action)(); };
  };
  on("BtnWaehlen", &TAdressMaske::LinkAction);
  on("BtnOpInfo", &TAdressMaske::OpenItemsAction);
  on("BtnListe", &TAdressMaske::InfoListAction);
  on("BtnZeigen", &TAdressMaske::ShowLinkedAction);
  if (auto* b = dynamic_cast<plat::Button*>(FindTag(23)))
    b->OnClick = [this](plat::Control&) { TextSearchAction(); };
  if (auto* b = dynamic_cast<plat::Button*>(FindTag(24)))
    b->OnClick = [this](plat::Control&) { PicturesAction(); };
  if (auto* editor = dynamic_cast<forms::TWidPictureArrayEditor*>(FindTag(kLinkedTag))) {
    editor->OnGetItem = [this](plat::Component&, int32_t i, forms::TCellData& d) {
      if (i >= 0 && i < static_cast<int32_t>(linked_.size())) d = forms::TCellData(linked_[i]);
    };
    editor->OnSelect = [this](plat::Component&, int32_t) { ShowLinkedAddressLabels(); };
  }
  if (auto* nb = dynamic_cast<forms::TWidNotebook*>(findComponent("NB"))) {
    // Which buttons are allowed while editing depends on the page, so the edit state is set again
    // on each change.
    nb->OnPageChanged = [this](plat::Component&, int) {
      if (OnLinkedPage()) ShowLinkedAddressLabels();
      if (EditState) SetAddressEditState();
    };
  }
}

bool TAdressMaske::OnLinkedPage() const {
  auto* nb = dynamic_cast<forms::TWidNotebook*>(findComponent("NB"));
  return nb && nb->PageIndex() == kPageLinked;
}

// Binds the controls straight to the program-wide state, so a transfer reads or writes those
// variables. Ten of the 14 contacts have controls; the last four are not touched by the mask's
// fields. The linked keys are not bound here but copied by TransferFields.
void TAdressMaske::BindAddress() {
  auto& a = addressState();
  BindString(100, a.keyName, 18);
  for (int i = 1; i <= 6; ++i) BindString(static_cast<uint16_t>(100 + i), a.lines[i], 40);
  BindString(107, a.terms.customerNumber, 10);
  BindString(108, a.terms.paymentTerms, 8);
  BindReal(109, a.terms.discount);
  BindWord(110, a.terms.dueDays);
  BindWord(111, a.terms.discountDays);
  BindWord(112, a.terms.discountPerMille);
  BindBoolean(113, a.terms.vat);
  BindWord(114, a.terms.priceGroup);
  for (int i = 0; i < 7; ++i) BindString(static_cast<uint16_t>(kFirstInfoTag + i), a.lines[8 + i], 40);
  BindBoolean(160, a.terms.blocked);
  for (int k = 0; k < 10; ++k) {
    BindString(static_cast<uint16_t>(kFirstContactTag + k), a.contacts[k], 40);
    BindString(static_cast<uint16_t>(150 + k), a.extensions[k], 20);
  }
  BindDate(124, a.terms.created);
  BindDate(125, a.terms.changed);
}

// Adds the linked keys to the normal transfer. linked_ holds each as a length byte and up to 18
// characters, so "Bau" is 3 followed by its letters; it is filled before the base call and read
// back after it. On the way to the controls the labels and the memo note are renewed too, as they
// depend on the address shown.
void TAdressMaske::TransferFields(uint16_t direction) {
  auto& keys = addressState().linkedKeys;
  if (direction == forms::kFieldsToControls) {
    for (size_t i = 0; i < linked_.size(); ++i) {
      const ShortStr& k = keys[i];
      const size_t n = std::min<size_t>(k.size(), 18);
      linked_[i] = {};
      linked_[i][0] = static_cast<uint8_t>(n);
      std::memcpy(linked_[i].data() + 1, k.data(), n);
    }
  }
  TEntryForm::TransferFields(direction);
  if (direction == forms::kControlsToFields) {
    for (size_t i = 0; i < linked_.size(); ++i)
      keys[i] =
          ShortStr(reinterpret_cast<const char*>(linked_[i].data() + 1), std::min<int>(linked_[i][0], 18));
  } else if (auto* editor = dynamic_cast<forms::TWidPictureArrayEditor*>(FindTag(kLinkedTag))) {
    editor->LoadItem(editor->ActiveItem());
    editor->invalidate();
    ShowLinkedAddressLabels();
    UpdateMemoLabel();
  }
}

void TAdressMaske::BeforeShow() {
  TEntryForm::BeforeShow();
  const auto& captions = addressState().captions;
  // Captions 8 to 14 sit at indexes 7 to 13 and go to label tags 132 to 138; they are kept in the
  // OEM character set and need converting.
  for (int i = 0; i < 7; ++i) SetTagCaption(132 + i, foundation::ConvertOemToAnsi(captions[7 + i]));
  for (const char* hidden : {"LblWartung", "BtnObjekt", "BtnRechnung"})
    if (auto* c = dynamic_cast<plat::Control*>(findComponent(hidden))) c->setVisible(false);
  const auto& locks = addressFieldLocks();
  // Lock i stands for tag 100 + i, so 1-21 cover 101-121; 22 bars the contact and extension
  // fields, 23 the linked keys. Index 0 is not looked at, so the key field is not locked here.
  for (int i = 1; i <= 21; ++i)
    if (locks[i]) DisableTag(100 + i, true);
  if (locks[22])
    for (int tag = kFirstContactTag; tag <= kLastContactTag; ++tag) DisableTag(tag, true);
  if (locks[23]) DisableTag(kLinkedTag, true);
  SetAddressSearchState();
}

void TAdressMaske::SetAddressSearchState() {
  scheme_.SetState(MasterMaskState::NumberEntry);
  EditState = false;
  DisableTag(25, true);
  DisableTag(19, FromStore);
  HideTag(26, true);
}

void TAdressMaske::SetAddressEditState() {
  // This comes first because the lines after it overrule it: on the linked page the list and
  // search buttons are freed again, since there they pick a linked address instead of opening one.
  scheme_.SetState(MasterMaskState::RecordEditing);
  EditState = true;
  DisableTag(25, true);
  DisableTag(17, FromStore);
  DisableTag(19, FromStore);
  if (OnLinkedPage())
    for (int tag : {12, 13, 14, 23, 25}) DisableTag(tag, false);
  UpdateListButton();
}

// Shows the list button only while editing and only if the info field last entered has a list
// kind; tag 118, for example, asks for field 4.
void TAdressMaske::UpdateListButton() {
  const bool show = EditState && LastEntered >= kFirstInfoTag && LastEntered <= kLastInfoTag &&
                    InfoFieldKinds(LastEntered - kFirstInfoTag + 1) != 0;
  HideTag(26, !show);
}

void TAdressMaske::LoadMaskAddress() {
  auto& a = addressState();
  a.keyName = TrimBlanks(a.keyName);
  const ShortStr key = a.keyName;
  FindAddressByKey(key);
  UnpackAddressTerms(a.lines[7]);
  if (!a.found) a.terms.created = foundation::GetToday();
  TransferFields(forms::kFieldsToControls);
  SetAddressEditState();
}

void TAdressMaske::SaveMaskAddress() {
  auto& a = addressState();
  TransferFields(forms::kControlsToFields);
  a.keyName = TrimBlanks(a.keyName);
  a.terms.changed = foundation::GetToday();
  a.lines[7] = PackAddressTerms();
  (void)WriteAddress(a.keyName);  // the engine's error is told
}

void TAdressMaske::LeaveEditState() {
  scheme_.EndEditing();
  SetAddressSearchState();
}

// Moves the mask from searching to editing. The transfer comes first so that the key scheme sees
// what was just typed. If the scheme sends the focus back to the key, nothing more happens; if it
// opened a record, that is loaded before the list button is set.
void TAdressMaske::FieldEntered(plat::Control& control) {
  TEntryForm::FieldEntered(control);
  // The focus moving while the mask closes opens nothing.
  if (Closing) return;
  TransferFields(forms::kControlsToFields);
  const int tag = control.tag();
  if (tag < 100 && tag != 122) return;
  // Only tags from 100 up are remembered, so after a click on a button LastEntered still names the
  // field that the list, dial and return actions refer to.
  if (tag >= 100) LastEntered = static_cast<uint16_t>(tag);
  const ShortStr key = TrimBlanks(addressState().keyName);
  if (tag == kLinkedTag) {
    // The linked addresses open no record; without a key they are left.
    if (key.empty()) FocusTag(kKeyTag);
    return;
  }
  const auto entry = scheme_.FieldEntered(tag, key);
  if (entry == MasterMaskKeyScheme::Entry::BackToNumber) return;
  if (entry == MasterMaskKeyScheme::Entry::Opened) LoadMaskAddress();
  if (tag == 122) {
    // The notebook itself: on to the first field of the page shown.
    auto* nb = dynamic_cast<forms::TWidNotebook*>(findComponent("NB"));
    const int page = nb ? nb->PageIndex() : kPageGeneral;
    PostFocusTag(page == 1 ? kFirstContactTag : page == kPageLinked ? kLinkedTag : 107);
  }
  if (EditState) UpdateListButton();
}

void TAdressMaske::ReturnToField() {
  FocusTag(LastEntered);
}

// Shows an address without opening it: unlike LoadMaskAddress, it neither gives an unknown key a
// creation date nor enters the edit state.
void TAdressMaske::LoadKey(const ShortStr& key) {
  auto& a = addressState();
  a.keyName = key;
  FindAddressByKey(key);
  UnpackAddressTerms(a.lines[7]);
  TransferFields(forms::kFieldsToControls);
}

// While editing, this saves and returns to the search state; the next call closes the mask. With
// Loaded set the address stays in the shared tables for the caller, otherwise they are emptied.
void TAdressMaske::DoneAction() {
  if (!EditState) return TEntryForm::DoneAction();
  SaveMaskAddress();
  if (!Loaded) {
    ClearAddressRecord();
    addressState().keyName.clear();
  }
  TransferFields(forms::kFieldsToControls);
  LeaveEditState();
}

// The lists serve two ends: when searching, the chosen address is loaded; when editing, it becomes
// a linked key, and only on the linked page with lock 23 not set.
void TAdressMaske::ListAction(int mode) {
  if (EditState) {
    if (!OnLinkedPage() || addressFieldLocks()[23]) return;
    PickLinkedAddress(mode);
    return;
  }
  ShortStr key;
  PickAddressKey(this, mode, key);
  if (!key.empty()) LoadKey(key);
  FocusTag(kKeyTag);
}

void TAdressMaske::TextSearchAction() {
  if (EditState) {
    if (OnLinkedPage()) PickLinkedAddress(4);
    return;
  }
  auto& a = addressState();
  // Cleared first because a search without a choice leaves the search key alone; an old one would
  // be taken for a new hit.
  a.searchKey.clear();
  SearchAddressText(this);
  if (!a.searchKey.empty()) LoadKey(a.searchKey);
  FocusTag(kKeyTag);
}

// Modes 1 to 3 are the lists, 4 is the text search. The latter answers through the shared search
// key, whose earlier value is put back afterwards.
void TAdressMaske::PickLinkedAddress(int mode) {
  auto* editor = dynamic_cast<forms::TWidPictureArrayEditor*>(FindTag(kLinkedTag));
  if (!editor) return;
  if (addressFieldLocks()[23]) return foundation::ShowNotice("Keine Rechte!");
  ShortStr key;
  if (mode == 4) {
    auto& a = addressState();
    const ShortStr kept = a.searchKey;
    a.searchKey.clear();
    SearchAddressText(this);
    key = a.searchKey;
    a.searchKey = kept;
  } else {
    // The list reads records into its own buffer; the image stays.
    PickAddressKey(this, mode, key);
  }
  if (!key.empty()) {
    // Brings entries not yet transferred into the state; without it the transfer back would
    // overwrite them with old values.
    TransferFields(forms::kControlsToFields);
    addressState().linkedKeys[editor->ActiveItem()] = key.substr(0, 18);
    TransferFields(forms::kFieldsToControls);
  }
  editor->setFocus();
}

// The memo is edited in the shared state, so the controls are written there before and refreshed
// from there afterwards, which also renews the memo label. Several actions below use the same
// frame.
void TAdressMaske::F5Action() {
  if (!EditState) return;
  TransferFields(forms::kControlsToFields);
  EditAddressMemo(this);
  TransferFields(forms::kFieldsToControls);
  ReturnToField();
}

void TAdressMaske::F6Action() {
  if (!EditState) return;
  TransferFields(forms::kControlsToFields);
  (void)AssignNewCustomerNumber(addressState().terms.customerNumber);  // it tells its own failure
  TransferFields(forms::kFieldsToControls);
  ReturnToField();
}

void TAdressMaske::F7Action() {
  if (!EditState || FromStore) return;
  TransferFields(forms::kControlsToFields);
  (void)RenameAddressRecord(this, scheme_.Lock());  // it tells its own failure
  TransferFields(forms::kFieldsToControls);
  ReturnToField();
}

// An address being edited is saved and its edit state ended before the deletion, so a refused
// deletion does not discard what was typed. The fields are emptied only after a successful one,
// and in the search state a blank key does nothing.
void TAdressMaske::F8Action() {
  TransferFields(forms::kControlsToFields);
  auto& a = addressState();
  if (!EditState && TrimBlanks(a.keyName).empty()) return;
  if (EditState) {
    SaveMaskAddress();
    LeaveEditState();
  }
  if (DeleteMaskAddress(TrimBlanks(a.keyName))) {
    a.keyName.clear();
    ClearAddressRecord();
  }
  TransferFields(forms::kFieldsToControls);
  FocusTag(kKeyTag);
}

void TAdressMaske::F9Action() {
  if (FromStore) return;
  TransferFields(forms::kControlsToFields);
  BrowseInfoStore(this, ' ', TrimBlanks(addressState().keyName).substr(0, 20));
  if (EditState) ReturnToField();
}

void TAdressMaske::F10Action() {
  if (!EditState) return;
  TransferFields(forms::kControlsToFields);
  // Kept and put back so that whatever the serial number mask loads into the shared state does not
  // end up in the address being edited.
  AddressImage saved = SaveAddressImage();
  ShowSerialNumbersMask(this, true, false);
  RestoreAddressImage(saved);
  TransferFields(forms::kFieldsToControls);
  ReturnToField();
}

// The step starts from the key in the shared state, so the controls are transferred first, by the
// save or directly. Without a neighbour in that direction the mask is emptied.
void TAdressMaske::StepAction(int direction) {
  auto& a = addressState();
  if (EditState) {
    SaveMaskAddress();
    LeaveEditState();
  } else {
    TransferFields(forms::kControlsToFields);
  }
  ShortStr key;
  if (StepKey1(AddressFileBlock(), a.keyName, direction > 0, key)) {
    LoadKey(TrimBlanks(key));
  } else {
    ClearAddressRecord();
    a.keyName.clear();
    TransferFields(forms::kFieldsToControls);
  }
}

bool TAdressMaske::onKeyPreview(plat::KeyEvent& e) {
  // Ctrl is excluded because AltGr arrives as Ctrl+Alt on Windows; without the test, typing a
  // character with AltGr could set off an action.
  if (!Busy && (e.shift & plat::kAlt) && !(e.shift & plat::kCtrl) && AddressMaskKeyHook(e.vk)) {
    e.handled = true;
    return true;
  }
  return TEntryForm::onKeyPreview(e);
}

// True means the key is used up; false passes it on to the form's normal handling, as for S and O
// on the extra page. B has two meanings: text search before editing, pictures during it.
bool TAdressMaske::AddressMaskKeyHook(uint16_t vk) {
  auto* nb = dynamic_cast<forms::TWidNotebook*>(findComponent("NB"));
  const bool extraPage = nb && nb->PageIndex() == kPageExtra;
  switch (vk) {
    case 'S':
      if (extraPage) return false;
      F10Action();
      return true;
    case 'Z':
      if (!EditState) return false;
      TransferFields(forms::kControlsToFields);
      CopyAddressLinesToClipboard();
      return true;
    case 'O':
      if (!EditState || extraPage) return false;
      OpenItemsAction();
      return true;
    case 'C':
      if (!EditState) return false;
      TransferFields(forms::kControlsToFields);
      // The copy takes the terms as the mask shows them, as a save would.
      addressState().lines[7] = PackAddressTerms();
      CopyAddressRecord(this);
      TransferFields(forms::kFieldsToControls);
      return true;
    case 'B':
      if (!EditState) {
        TextSearchAction();
        return true;
      }
      if (extraPage) return false;
      PicturesAction();
      return true;
    case 'X':
      TransferFields(forms::kControlsToFields);
      PrintAddressSheet(!EditState, TrimBlanks(addressState().keyName));
      return true;
    default:
      return false;
  }
}

void TAdressMaske::PicturesAction() {
  if (!EditState) return;
  TransferFields(forms::kControlsToFields);
  ShowPictures(this, addressState().pictures);
  TransferFields(forms::kFieldsToControls);
}

void TAdressMaske::InfoListAction() {
  if (!EditState || LastEntered < kFirstInfoTag || LastEntered > kLastInfoTag) return;
  TransferFields(forms::kControlsToFields);
  ShortStr chosen;
  ChooseInfoListEntry(this, LastEntered - kFirstInfoTag + 1, chosen);
  if (!chosen.empty()) addressState().lines[8 + LastEntered - kFirstInfoTag] = chosen.substr(0, 40);
  TransferFields(forms::kFieldsToControls);
  ReturnToField();
}

void TAdressMaske::LinkAction() {
  if (LastEntered < kFirstContactTag || LastEntered > kLastContactTag) return;
  TransferFields(forms::kControlsToFields);
  // The last digit picks the contact in both ranges: 143, a name, and 153, its extension, both
  // give 4; 149 gives 10.
  OpenContactLink(LastEntered % 10 + 1);
}

void TAdressMaske::OpenItemsAction() {
  TransferFields(forms::kControlsToFields);
  ShowOpenItems(addressState().terms.customerNumber);
}

// The linked address is loaded over the one being edited, so the image is saved before and
// restored afterwards, whether or not the key was found. Nothing is transferred to the controls,
// so the form keeps showing its own address.
void TAdressMaske::ShowLinkedAction() {
  auto* editor = dynamic_cast<forms::TWidPictureArrayEditor*>(FindTag(kLinkedTag));
  if (!editor || !OnLinkedPage()) return;
  TransferFields(forms::kControlsToFields);
  const ShortStr key = TrimBlanks(addressState().linkedKeys[editor->ActiveItem()]);
  AddressImage saved = SaveAddressImage();
  FindAddressByKey(key);
  if (addressState().found) {
    UnpackAddressTerms(addressState().lines[7]);
    PrintAddressCard();
  }
  RestoreAddressImage(saved);
}

// Labels belong to visible rows, so the editor's top item is added: with top item 5, the first
// label names entry 5, counted from 0. Rows beyond the end get an empty key.
void TAdressMaske::ShowLinkedAddressLabels() {
  auto* editor = dynamic_cast<forms::TWidPictureArrayEditor*>(FindTag(kLinkedTag));
  const int top = editor ? editor->TopItem() : 0;
  for (int i = 0; i < kLinkedLabelRows; ++i) {
    const int row = top + i;
    ShortStr key;
    if (row < static_cast<int>(linked_.size()))
      key = ShortStr(reinterpret_cast<const char*>(linked_[row].data() + 1),
                     std::min<int>(linked_[row][0], 18));
    LinkedLabels[i] = LinkedAddressLabel(TrimBlanks(key));
    if (auto* label = dynamic_cast<plat::Label*>(findComponent("Verbunden" + std::to_string(i + 1))))
      label->setText(LinkedLabels[i]);
  }
}

void TAdressMaske::UpdateMemoLabel() {
  bool memo = false;
  for (int i = 15; i <= 98 && !memo; ++i) memo = !TrimBlanks(addressState().lines[i]).empty();
  if (auto* label = dynamic_cast<plat::Control*>(findComponent("LblMemo"))) label->setVisible(memo);
}

bool TAdressMaske::onCloseQuery() {
  if (!scheme_.QueryClose()) return false;
  EditState = false;
  return TEntryForm::onCloseQuery();
}

// With loaded set, the caller already has the address in the shared tables, and the file is
// neither opened nor closed here. Otherwise the mask starts with empty tables, and the file is
// closed once ExecuteForm returns. If it cannot be opened, no mask appears.
void ShowAddressMaskFor(plat::Component* owner, bool loaded) {
  if (!loaded) {
    if (!OpenAddressFile()) return;
    FinishCustomerChanges();
    ClearAddressRecord();
    addressState().keyName.clear();
  } else {
    addressState().keyName = TrimBlanks(addressState().lines[0]);
  }
  auto form = std::make_unique<TAdressMaske>(owner);
  form->Loaded = loaded;
  form->BindAddress();
  form->CenterOnOwner();
  forms::ExecuteForm(std::move(form));
  if (!loaded) CloseAddressFile();
}

void ShowAddressMask(bool loaded) {
  ShowAddressMaskFor(plat::Application::instance().mainForm(), loaded);
}

// Shows the address already in the shared tables. FromStore must be set before the form runs, as
// BeforeShow already uses it to disable buttons; it also bars renaming and the info store.
void ShowAddressMaskFromStore(plat::Component* owner) {
  addressState().keyName = TrimBlanks(addressState().lines[0]);
  auto form = std::make_unique<TAdressMaske>(owner);
  form->Loaded = true;
  form->FromStore = true;
  form->BindAddress();
  form->CenterOnOwner();
  forms::ExecuteForm(std::move(form));
}

}  // namespace masterdata
