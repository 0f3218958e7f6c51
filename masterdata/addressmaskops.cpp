// What the address mask does with the current address: memo, copy, rename,
// delete, links, open items, clipboard and printing.

#include <algorithm>
#include <cstring>

#include "forms/widarray.h"
#include "forms/widgetdecl.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "masterdata/addressmaskform.h"
#include "masterdata/customerchange.h"
#include "output/dde.h"
#include "output/orvaclip.h"
#include "output/printengine.h"
#include "platform/clipboard.h"
#include "platform/io/profile.h"
#include "platform/shell.h"

namespace masterdata {

using foundation::TrimBlanks;

// ---- memo ----------------------------------------------------------------------

const forms::FormDecl& TLANGTEXT_A::Declaration() {
  using namespace forms;
  // Built once on the first call and shared by all instances. Tag 100 is the number the
  // constructor, TransferFields and both row actions use to find the editor, so it must not change
  // on its own. The captions are written in the window code page (\xF6 is ö), while the notices in
  // this module use code page 437, where ö is \x94.
  static const FormDecl d{
      "TLANGTEXT_A",
      "Memotext",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::ArrayEditor(100, "Memotext",
                         {.dataType = pftString, .field = {.maxLength = 40}, .numItems = kMemoRows},
                         plat::Rect{10, 10, 340, 10 + 17 * 16}),
       decl::Button(1, "&Ende", true), decl::Button(11, "&Hilfe"), decl::Button(19, "E&inf"),
       decl::Button(20, "&L\xF6sch")}};
  return d;
}

TLANGTEXT_A::TLANGTEXT_A(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  // The editor holds no text of its own here: it asks for row i through this callback and gets the
  // buffer in Rows. Indexes outside 0-83 leave the cell as it was passed in.
  if (auto* editor = dynamic_cast<forms::TWidPictureArrayEditor*>(FindTag(100))) {
    editor->OnGetItem = [this](plat::Component&, int32_t i, forms::TCellData& d) {
      if (i >= 0 && i < kMemoRows) d = forms::TCellData(Rows[i]);
    };
  }
}

void TLANGTEXT_A::TransferFields(uint16_t direction) {
  auto& lines = addressState().lines;
  auto* editor = dynamic_cast<forms::TWidPictureArrayEditor*>(FindTag(100));
  if (direction == forms::kFieldsToControls) {
    for (int i = 0; i < kMemoRows; ++i) {
      const ShortStr& s = lines[15 + i];
      const size_t n = std::min<size_t>(s.size(), 40);
      // The whole row is cleared first, so no characters of a longer earlier text stay behind the
      // new end.
      Rows[i] = {};
      Rows[i][0] = static_cast<uint8_t>(n);
      std::memcpy(Rows[i].data() + 1, s.data(), n);
    }
    // Rows has changed underneath the editor, so the active item is loaded again and the control
    // repainted.
    if (editor) {
      editor->LoadItem(editor->ActiveItem());
      editor->invalidate();
    }
  } else {
    // Must come before Rows is read, so that the entry still being edited goes into the address
    // lines too.
    if (editor) editor->SaveSilently();
    for (int i = 0; i < kMemoRows; ++i)
      lines[15 + i] = ShortStr(reinterpret_cast<const char*>(Rows[i].data() + 1), Rows[i][0]);
  }
  TEntryForm::TransferFields(direction);
}

// The row is inserted in the address lines, not in Rows. The editor's text therefore goes into the
// lines first and comes back afterwards; without the first transfer the second would overwrite
// what the user has just typed.
void TLANGTEXT_A::F9Action() {
  auto* editor = dynamic_cast<forms::TWidPictureArrayEditor*>(FindTag(100));
  if (!editor) return;
  TransferFields(forms::kControlsToFields);
  if (!InsertMemoRow(editor->ActiveItem())) foundation::ShowNotice("Die letzte Zeile ist bereits belegt!");
  TransferFields(forms::kFieldsToControls);
  editor->setFocus();
}

// Follows the same path as F9Action: controls to lines, change the lines, lines back to controls.
void TLANGTEXT_A::F10Action() {
  auto* editor = dynamic_cast<forms::TWidPictureArrayEditor*>(FindTag(100));
  if (!editor) return;
  TransferFields(forms::kControlsToFields);
  DeleteMemoRow(editor->ActiveItem());
  TransferFields(forms::kFieldsToControls);
  editor->setFocus();
}

bool InsertMemoRow(int row) {
  auto& lines = addressState().lines;
  if (row < 0 || row >= kMemoRows) return false;
  if (!TrimBlanks(lines[98]).empty()) return false;
  for (int j = 98; j > 15 + row; --j) lines[j] = lines[j - 1];
  lines[15 + row] = ShortStr(40, ' ');
  return true;
}

void DeleteMemoRow(int row) {
  auto& lines = addressState().lines;
  if (row < 0 || row >= kMemoRows) return;
  for (int j = 15 + row; j < 98; ++j) lines[j] = lines[j + 1];
  lines[98] = ShortStr(40, ' ');
}

void EditAddressMemo(plat::Component* owner) {
  auto form = std::make_unique<TLANGTEXT_A>(owner);
  form->CenterOnOwner();
  forms::ExecuteForm(std::move(form));
}

// ---- key dialog, copy, rename, delete -------------------------------------------

const forms::FormDecl& TUMBENENN_A::Declaration() {
  using namespace forms;
  // The mask, the maximum length and the limit of 18 that AskNewKey passes to the dialog belong
  // together; change them as one.
  static const FormDecl d{"TUMBENENN_A",
                          "Datensatz umbenennen",
                          0,
                          0,
                          plat::FormBorder::Dialog,
                          {decl::Text("Bitte geben Sie den neuen Schl\xFCssel ein:"),
                           decl::Field(100, "", pftString, {.mask = std::string(18, 'L'), .maxLength = 18}),
                           decl::Button(1, "&Ok", true), decl::Button(2, "&Abbruch")}};
  return d;
}

TUMBENENN_A::TUMBENENN_A(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

AddressImage SaveAddressImage() {
  return AddressImage{addressState().keyName, addressState()};
}

// Everything comes back from the image except the captions, which stay as they are now.
void RestoreAddressImage(const AddressImage& image) {
  auto& a = addressState();
  const auto captions = a.captions;
  a = image.state;
  a.captions = captions;
  a.keyName = image.keyName;
}

namespace {

// The new key of a copy or rename; empty when cancelled or the same.
ShortStr AskNewKey(plat::Component* owner, const char* caption) {
  auto form = std::make_unique<TUMBENENN_A>(owner);
  form->setCaption(caption);
  std::string key;
  if (!forms::InputStringDialog(std::move(form), key, 18)) return {};
  // Trimmed before the comparison, so a key that differs from the current one just by blanks at
  // its ends counts as the same. Callers need to test for an empty result only.
  key = TrimBlanks(key);
  if (key.empty() || key == TrimBlanks(addressState().keyName)) return {};
  return key;
}

bool KeyExists(const ShortStr& key) {
  const bool exists = foundation::IsamHasKeyLocked(AddressFileBlock(), key);
  // A key that is not found is a normal answer here, so the status of the lookup is cleared and
  // later status checks do not see it.
  foundation::isamStatus().reset();
  return exists;
}

// Writes the image under another key; the image keeps its own key.
bool WriteImageUnder(const ShortStr& key) {
  auto& a = addressState();
  const ShortStr line0 = a.lines[0];
  const bool written = WriteAddress(key);
  a.lines[0] = line0;
  return written;
}

}  // namespace

// The question about overwriting comes before the lock, so the new key is not locked while the
// user decides. The mask stays on the old address after the copy.
void CopyAddressRecord(plat::Component* owner) {
  const ShortStr key = AskNewKey(owner, "Datensatz kopieren");
  if (key.empty()) return;
  if (KeyExists(key) && !foundation::AskYesNo("Schl\x81ssel existiert bereits! \x9A"
                                              "berschreiben (J/N)?"))
    return;
  MasterRecordLock lock;
  if (!lock.Take(key)) return;
  WriteImageUnder(key);
}

// Returns false when the user cancels, the new key's lock is not granted or RenameCustomer fails.
// In these cases the key in memory and the caller's lock stay as they were.
bool RenameAddressRecord(plat::Component* owner, MasterRecordLock& lock) {
  auto& a = addressState();
  const ShortStr old = TrimBlanks(a.keyName);
  if (old.empty()) return false;
  const ShortStr key = AskNewKey(owner, "Datensatz umbenennen");
  if (key.empty()) return false;
  // Kept in a variable because RenameCustomer also has to know whether an existing address is
  // being replaced.
  const bool replace = KeyExists(key);
  if (replace && !foundation::AskYesNo("Schl\x81ssel existiert bereits! \x9A"
                                       "berschreiben (J/N)?"))
    return false;
  // The new key's lock first; the old key stays locked until it is moved.
  MasterRecordLock target;
  if (!target.Take(key)) return false;
  a.lines[7] = PackAddressTerms();
  if (!RenameCustomer(old, key, replace)) return false;
  // The record lock moves to the new key.
  lock.Adopt(target);
  a.keyName = key;
  a.lines[0] = key;
  return true;
}

// Unlike in copy and rename, the lock is taken before the question and held until the deletion is
// done. A "no" beeps and returns false without calling DeleteCustomer.
bool DeleteMaskAddress(const ShortStr& key) {
  if (key.empty() || !KeyExists(key)) return false;
  MasterRecordLock lock;
  if (!lock.Take(key)) return false;
  const bool yes = foundation::AskYesNo("Adresse l\x94schen (J/N) ?");
  if (!yes) foundation::PlayBeep();
  return yes && DeleteCustomer(key);
}

// ---- labels, links, open items, clipboard ----------------------------------------

std::string LinkedAddressLabel(const ShortStr& key) {
  if (key.empty()) return {};
  foundation::IsamFileBlock* fb = AddressFileBlock();
  if (!fb) return {};
  // The linked address is read into a local record, so the address shown in the mask is not
  // disturbed.
  AddressRecord r;
  IsamRef ref = 0;
  // One read lock covers both the search and the read, so the reference found still fits the
  // record when it is fetched. The unlock and the status reset below run whether or not the key
  // was found.
  foundation::IsamReadLockFile(fb);
  foundation::IsamFindKey(fb, 1, ref, key);
  bool found = foundation::IsamOK();
  if (found) {
    foundation::IsamGetRecord(fb, ref, r);
    found = foundation::IsamOK();
  }
  foundation::IsamUnlockFile(fb);
  foundation::isamStatus().reset();
  if (!found) return {};
  ShortStr text =
      TrimBlanks(r.lines[1].str()) + " " + TrimBlanks(r.lines[2].str()) + " " + TrimBlanks(r.lines[4].str());
  // The cut to 40 comes before the doubling of "&". The doubled signs may make the string longer
  // than 40, but not the text the label shows.
  text = foundation::ConvertOemToAnsi(text.substr(0, 40));
  std::string doubled;
  for (char c : text) {
    doubled += c;
    // In a caption a single "&" marks the shortcut letter, so "Maier & Co" has to become "Maier &&
    // Co" to appear as written.
    if (c == '&') doubled += '&';
  }
  return doubled;
}

namespace {

bool SafeLinkText(const ShortStr& s) {
  return !s.empty() && std::none_of(s.begin(), s.end(), [](char c) {
    // The cast matters: with a signed char, umlauts above 0x7F would be negative and fall under
    // the test for blanks and control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x21 || u == 0x7F;
  });
}

// True when the text begins with a scheme of its own ("file:", "ftp:"),
// not with a host and port.
bool HasOtherScheme(const ShortStr& s) {
  const size_t colon = s.find(':');
  if (colon == ShortStr::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (size_t k = 1; k < colon; ++k) {
    const auto c = static_cast<unsigned char>(s[k]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return !(colon + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[colon + 1])));
}

}  // namespace

std::string ContactLink(const ShortStr& name, const ShortStr& extension, bool& mail) {
  const ShortStr kind = foundation::UpperStr(TrimBlanks(name));
  const ShortStr target = TrimBlanks(extension);
  // Set before the first return, because callers use it to tell a refused mail address from a
  // refused web address when the link is empty.
  mail = kind == "EMAIL" || kind == "E-MAIL";
  if (mail) {
    if (!SafeLinkText(target) || HasOtherScheme(target)) return {};
    return "mailto:" + target.substr(0, 40);
  }
  if (kind != "INTERNET" || !SafeLinkText(target)) return {};
  const ShortStr upper = foundation::UpperStr(target);
  // Must be tested before HasOtherScheme, which would also report "http:". The comparison uses the
  // upper-case copy, but the address is returned as typed and uncut.
  if (upper.rfind("HTTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0) return target;
  if (HasOtherScheme(target)) return {};
  return ("http://" + target).substr(0, 47);
}

ShortStr ContactLinkRefusal(const ShortStr& name, const ShortStr& extension) {
  bool mail = false;
  // Asks ContactLink itself, so there is a refusal text exactly when a mail or web contact yields
  // no link.
  if (!ContactLink(name, extension, mail).empty()) return {};
  if (!mail && foundation::UpperStr(TrimBlanks(name)) != "INTERNET") return {};
  const ShortStr target = TrimBlanks(extension);
  const ShortStr what = mail ? "E-Mail-Adresse" : "Internet-Adresse";
  if (target.empty()) return "Keine " + what + " im Feld Durchwahl eingetragen!";
  if (SafeLinkText(target) && HasOtherScheme(target))
    return "Adressen mit \"" + target.substr(0, target.find(':') + 1) +
           "\" werden nicht ge\x94"
           "ffnet!\r\n\r\nErlaubt sind " +
           (mail ? ShortStr("E-Mail-Adressen.") : ShortStr("Adressen mit \"http:\" oder \"https:\"."));
  return "Die " + what +
         " enth\x84lt Leer- oder Steuerzeichen und wird nicht ge\x94"
         "ffnet!";
}

// Contacts are counted from 1, the arrays from 0. A number out of range is ignored.
void OpenContactLink(int contact) {
  if (contact < 1 || contact > kAddressContacts) return;
  const auto& a = addressState();
  bool mail = false;
  const std::string link = ContactLink(a.contacts[contact - 1], a.extensions[contact - 1], mail);
  const ShortStr kind = foundation::UpperStr(TrimBlanks(a.contacts[contact - 1]));
  // A contact of another kind also has an empty link, so it must leave here, before the empty link
  // leads to a notice.
  if (!mail && kind != "INTERNET") return;
  if (link.empty()) {
    // Nothing to start: the user learns what is wrong with the address.
    foundation::ShowNotice(ContactLinkRefusal(a.contacts[contact - 1], a.extensions[contact - 1]));
    return;
  }
  bool opened = false;
  if (mail) {
    if (foundation::config().options.mailViaClipboard) {
      // The recipient travels on the clipboard: "mailto:" (7 characters) is cut off and "to:" put
      // in front, at most 3 + 40 = 43 characters. The mail program is started with the alias from
      // the profile, or without an argument when there is none.
      plat::Clipboard::setText(foundation::ConvertOemToAnsi(("to:" + link.substr(7)).substr(0, 43)));
      const std::string alias = plat::GetProfileString("Mail", "Alias", "");
      opened = plat::OpenLinkWith("xdg-email", alias.empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{"mailto:" + alias});
    } else {
      opened = plat::OpenLinkWith("xdg-email", {link});
    }
    if (!opened) {
      foundation::ShowNotice(
          "Konnte Mail-Programm nicht starten!\r\n\r\n"
          "Stellen Sie sicher, da\xE1 ein Mailclient auf ihrem System korrekt eingerichtet ist!");
    }
    return;
  }
  opened = plat::OpenLinkWith("xdg-open", {link});
  if (!opened) {
    foundation::ShowNotice(
        "Konnte Web-Browser nicht starten. \r\n\r\n"
        "Stellen Sie sicher, da\xE1 ein Browser auf ihrem System korrekt eingerichtet ist!");
  }
}

namespace {

// The customer number to the open-items program; nothing is sent without a
// conversation.
void SendOpenItemsRequest(const char* service, const char* topic, const char* item,
                          const ShortStr& customerNumber) {
  // The conversation is closed after the poke whatever its result was. The number is sent trimmed
  // and in the window code page.
  if (!output::DdeOpenConversation(service, topic)) return;
  // A one-way request: the partner shows the items; nothing comes back to check.
  (void)output::DdePokeItem(item, foundation::ConvertOemToAnsi(TrimBlanks(customerNumber)));
  (void)output::DdeCloseConversation();
}

}  // namespace

void ShowOpenItemsFibu(const ShortStr& customerNumber) {
  SendOpenItemsRequest("DEZA", "DEZA", "OPLISTE", customerNumber);
}

void ShowOpenItems(const ShortStr& customerNumber) {
  // The option chooses the partner; the request goes to one of the two, not to both.
  if (foundation::config().options.openItemsFromAccounting) return ShowOpenItemsFibu(customerNumber);
  SendOpenItemsRequest("RIZEZOZ", "OPLISTE", "RIZEZOZ", customerNumber);
}

void PutAddressLinesOnClipboard(const ShortStr* lines, int count) {
  std::string text;
  // An empty line still gives its CR LF, so the number of lines on the clipboard is always
  // `count`.
  for (int i = 0; i < count; ++i) text += foundation::ConvertOemToAnsi(TrimBlanks(lines[i])) + "\r\n";
  // A NUL ends clipboard text for the program that pastes it, so any inside the lines become
  // blanks.
  std::replace(text.begin(), text.end(), '\0', ' ');
  output::TOrvaClipboard clip(10000);
  if (!clip.Write(1, text)) return;
  clip.PutData(static_cast<uint32_t>(text.size()), output::kClipText, true);
}

void CopyAddressLinesToClipboard() {
  PutAddressLinesOnClipboard(&addressState().lines[1], 5);
}

// ---- printing --------------------------------------------------------------------

namespace {

// The value starts after 8 + 20 = 28 characters, which lines up the values of the sheet. Captions
// should stay shorter than 20.
ShortStr Item(const char* caption, const ShortStr& value) {
  return foundation::MakeBlanks(8) + foundation::PadRightBlanks(caption, 20) + value;
}

ShortStr YesNo(bool b) {
  return b ? "Ja" : "Nein";
}

ShortStr Number(long n) {
  return foundation::IntToShortStr(n);
}

}  // namespace

void PrintAddressCard() {
  const auto& a = addressState();
  const AddressTerms& t = a.terms;
  // When the print does not start, nothing is printed and EndPrintJob is not called.
  if (!output::BeginListPrint()) return;
  auto line = [](const char* caption, const ShortStr& value) {
    output::PrintLine(ShortStr(caption) + ": " + value);
  };
  // The literal for "Straße" is split because "e" is a hex digit and would otherwise become part
  // of the escape \xE1.
  const char* captions[5] = {"Anrede", "Name", "Titel",
                             "Stra\xE1"
                             "e",
                             "PLZ/Ort"};
  for (int i = 0; i < 5; ++i) line(captions[i], TrimBlanks(a.lines[i + 1]));
  line("Kunden-Nummer", TrimBlanks(t.customerNumber));
  line("Zahlungsbedingung", TrimBlanks(t.paymentTerms));
  line("Skonto-Tage", Number(t.discountDays));
  line("Rabatt", TrimBlanks(foundation::RealToStr(t.discount.value(), 5, 2)));
  line("Skonto-Promille", Number(t.discountPerMille));
  line("Preisgruppe", Number(t.priceGroup));
  line("MwSt berechnen", YesNo(t.vat));
  output::EndPrintJob();
}

void PrintAddressSheet(bool loadFirst, const ShortStr& key) {
  auto& a = addressState();
  if (loadFirst) {
    // This replaces the address in memory. An empty key is not searched for and is refused below
    // regardless of `found`, which could still stem from an earlier search.
    if (!key.empty()) FindAddressByKey(key);
    if (key.empty() || !a.found) return foundation::ShowNotice("Adresse nicht gefunden!");
    // The sheet prints from the unpacked terms, which after loading would otherwise still be those
    // of the previous address.
    UnpackAddressTerms(a.lines[7]);
  }
  const AddressTerms& t = a.terms;
  if (!output::BeginListPrint()) return;
  output::PrintLine(TrimBlanks(a.keyName.empty() ? a.lines[0] : a.keyName));
  output::PrintLine("");
  const char* captions[6] = {"Anrede",
                             "Name",
                             "Titel",
                             "Stra\xE1"
                             "e",
                             "PLZ/Ort",
                             "Pers. Anrede"};
  for (int i = 0; i < 6; ++i) output::PrintLine(Item(captions[i], TrimBlanks(a.lines[i + 1])));
  output::PrintLine(Item("Kunden-Nummer", TrimBlanks(t.customerNumber)));
  output::PrintLine(Item("Zahlungsbedingung", TrimBlanks(t.paymentTerms)));
  output::PrintLine(Item("Rabatt", foundation::RealToStr(t.discount.value(), 5, 2)));
  output::PrintLine(Item("Skonto-Tage", Number(t.discountDays)));
  output::PrintLine(Item("Skonto-Promille", Number(t.discountPerMille)));
  output::PrintLine(Item("Preisgruppe", Number(t.priceGroup)));
  output::PrintLine(Item("MwSt.-berechnen", YesNo(t.vat)));
  output::PrintLine(Item("Gesperrt", YesNo(t.blocked)));
  output::PrintLine("");
  output::PrintLine("Ansprechpartner:");
  output::PrintLine("----------------");
  for (int k = 0; k < kAddressContacts; ++k) {
    // A contact is left out only when both its name and its extension are blank.
    if (TrimBlanks(a.contacts[k]).empty() && TrimBlanks(a.extensions[k]).empty()) continue;
    output::PrintLine(foundation::MakeBlanks(8) + foundation::PadRightBlanks(TrimBlanks(a.contacts[k]), 40) +
                      TrimBlanks(a.extensions[k]));
  }
  output::PrintLine("");
  output::PrintLine("Memotext");
  output::PrintLine("--------");
  int last = 98;
  while (last >= 15 && TrimBlanks(a.lines[last]).empty()) --last;
  for (int i = 15; i <= last; ++i)
    output::PrintLine(foundation::MakeBlanks(8) + foundation::TrimTrailing(a.lines[i]));
  output::EndPrintJob();
}

}  // namespace masterdata
