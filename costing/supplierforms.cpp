/*
 * Lets the user name the supplier for a purchase order, either typed in or picked from the
 * suppliers listed in bestell.tmp. RunCreatePurchaseOrderDialog shows the entry form, whose F2
 * action calls ChooseSupplier; that reads the text file, extracts the supplier keys and shows them
 * in a list form. The forms hand their result back through an object of the caller that they hold
 * by reference. Text in the controls is ANSI, while keys and results outside the forms are OEM, so
 * it is converted each time it crosses over.
 */
#include "costing/supplierforms.h"

#include <algorithm>

#include "costing/purchaseorders.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "platform/application.h"
#include "platform/io/file.h"

namespace costing {

namespace {

// Width of the key column in the list rows. Address rows leave this column blank, and OkAction
// relies on that to tell them from key rows.
constexpr int kKeyWidth = 6;
constexpr int kListButton = 12;  // the F2 role

// The flag line has no position for the address display (51 belongs to the
// print engine and the mail entry): the supplier's address helps the choice,
// so it is shown unless a caller switches it off.
bool AddressDisplayOn() {
  const auto& display = purchaseOrderState().addressDisplay;
  return display ? display() : true;
}

// The lines of a text file (CR LF or LF); nullopt when it cannot be read.
std::optional<std::vector<ShortStr>> ReadTextLines(const std::string& path) {
  const plat::WholeFile file = plat::ReadWholeFile(path, 64 << 20);
  if (!file.ok()) return std::nullopt;
  std::vector<ShortStr> lines;
  std::string line;
  for (uint8_t c : file.bytes) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(ShortStr(line).substr(0, 255));
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  // A last line without a line end still counts; a file ending in a line feed adds no empty line.
  if (!line.empty()) lines.push_back(ShortStr(line).substr(0, 255));
  return lines;
}

}  // namespace

// A key is taken from the line after one containing "#pm", up to and including the first dash:
// "12-Smith" gives "12-", padded to the key width. Duplicates are dropped and the order of the
// file is kept. The bound i + 1 also copes with an empty list, where size() - 1 would wrap around.
std::vector<ShortStr> SupplierKeys(const std::vector<ShortStr>& lines) {
  std::vector<ShortStr> keys;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].find("#pm") == ShortStr::npos) continue;
    const std::size_t dash = lines[i + 1].find('-');
    if (dash == ShortStr::npos) continue;
    const ShortStr key = foundation::PadLeftBlanks(lines[i + 1].substr(0, dash + 1), kKeyWidth);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  return keys;
}

const forms::FormDecl& TFLieferWahl::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d = [] {
    forms::FormDecl decl{"TFLieferWahl", "Wahl eines Lieferanten", 0, 0, plat::FormBorder::Dialog, {}};
    // Qualified because plain List would find the form's own list accessor here.
    auto list = forms::decl::List(0);
    // Must match the name the constructor passes to TListPickForm.
    list.name = "ListBox1";
    decl.controls.push_back(list);
    decl.controls.push_back(Button(1, "&Ok", true, "Button1"));
    decl.controls.push_back(Button(2, "&Abbruch", false, "Button2"));
    return decl;
  }();
  return d;
}

TFLieferWahl::TFLieferWahl(plat::Component* owner, SupplierChoice& choice)
    : TListPickForm(owner, Declaration(), "ListBox1"), choice_(choice) {}

void TFLieferWahl::BeforeShow() {
  TListPickForm::BeforeShow();
  const bool withAddress = AddressDisplayOn();
  const auto& lookup = purchaseOrderState().supplierAddress;
  std::vector<std::string> items;
  for (const ShortStr& raw : choice_.keys) {
    const ShortStr key = foundation::FitToLength(foundation::TrimBlanks(raw), kKeyWidth);
    if (!withAddress) {
      items.push_back(foundation::ConvertOemToAnsi(key));
      continue;
    }
    std::vector<ShortStr> lines = lookup
                                      ? lookup(foundation::TrimBlanks(raw)).value_or(std::vector<ShortStr>{})
                                      : std::vector<ShortStr>{};
    // Rows 2, 4 and 5 are read below, so a missing or short address is filled up with empty lines.
    lines.resize(std::max<std::size_t>(lines.size(), 6));
    const ShortStr blanks(kKeyWidth, ' ');
    items.push_back(foundation::ConvertOemToAnsi(key + lines[2]));
    items.push_back(foundation::ConvertOemToAnsi(blanks + lines[4]));
    items.push_back(foundation::ConvertOemToAnsi(blanks + lines[5]));
  }
  List().setItems(items);
  if (!items.empty()) List().setItemIndex(0);
}

// With addresses shown, each supplier takes three rows. If row 5 is selected, rows 5 and 4 have a
// blank key column and row 3 yields the key. Without a selection the choice stays empty, yet the
// form is still confirmed.
void TFLieferWahl::OkAction() {
  const auto items = List().items();
  int i = List().itemIndex();
  choice_.chosen.clear();
  // An address line names no key: the key stands one or two lines above.
  for (int step = 0; step < 3 && i >= 0 && i < static_cast<int>(items.size()); ++step, --i) {
    const ShortStr key = foundation::TrimBlanks(ShortStr(items[i]).substr(0, kKeyWidth));
    if (!key.empty()) {
      choice_.chosen = foundation::ConvertAnsiToOem(key);
      break;
    }
  }
  TListPickForm::OkAction();
}

const forms::FormDecl& TFBestellung::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{
      "TFBestellung",
      "Bestellung erzeugen",
      0,
      0,
      plat::FormBorder::Dialog,
      {Field(100, "Kennung des Lieferanten :", forms::pftString, {.maxLength = 3}),
       Button(1, "&Erzeugen", true, "Button1"), Button(2, "&Abbruch", false, "Button2"),
       Button(kListButton, "...", false, "Button3")}};
  return d;
}

TFBestellung::TFBestellung(plat::Component* owner, std::string& supplier)
    : TEntryForm(owner, Declaration()), supplier_(supplier) {
  BindString(100, supplier_, 3);
}

// Closes the address file only if it was opened here, so one already open stays open. The key is
// cut to the field's three characters: "123-" becomes "123".
void TFBestellung::F2Action() {
  const bool opened = masterdata::AddressFileBlock() == nullptr && masterdata::OpenAddressFile();
  ShortStr chosen;
  if (ChooseSupplier(this, chosen)) {
    supplier_ = foundation::ConvertOemToAnsi(chosen).substr(0, 3);
    TransferFields(forms::kFieldsToControls);
  }
  if (opened) masterdata::CloseAddressFile();
}

// An unreadable file leaves result untouched after a notice; a file without keys empties it and
// returns false silently.
bool ChooseSupplier(plat::Component* owner, ShortStr& result) {
  const std::string path = foundation::config().pathTable[foundation::kNetworkUserDirectory] + "bestell.tmp";
  const auto lines = ReadTextLines(path);
  if (!lines) {
    foundation::ShowNotice("Datei BESTELL.TMP nicht gefunden!");
    return false;
  }
  SupplierChoice choice;
  choice.keys = SupplierKeys(*lines);
  result.clear();
  if (choice.keys.empty()) return false;
  auto form = std::make_unique<TFLieferWahl>(owner, choice);
  const bool ok = forms::ExecuteForm(std::move(form));
  result = choice.chosen;
  return ok;
}

bool RunCreatePurchaseOrderDialog(ShortStr& result) {
  // The form writes into this string, so it has to outlive the form. On cancel, result keeps its
  // old value.
  std::string supplier;
  auto form = std::make_unique<TFBestellung>(plat::Application::instance().mainForm(), supplier);
  form->CenterOnOwner();
  if (!forms::ExecuteForm(std::move(form))) return false;
  result = foundation::ConvertAnsiToOem(supplier);
  return true;
}

}  // namespace costing
