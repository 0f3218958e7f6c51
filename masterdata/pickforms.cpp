/*
 * Lets the user pick one line from a list box dialog. A form is built from a declaration that
 * names its list, and the base form turns a double click or Enter in the list into the choice.
 * Forms fed by a line provider write a 1-based line number through their result pointer, the
 * others write the line's text. The variable behind that pointer belongs to the caller and must
 * outlive the run of the form.
 */
#include "masterdata/pickforms.h"

#include "forms/msgdlg.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/storefile.h"
#include "platform/application.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace masterdata {

namespace {

// The list gets its name here because the form's constructor looks it up by that name; declaration
// and constructor must use the same one.
forms::FormDecl PickDecl(const char* cls, const char* caption, const char* listName,
                         std::vector<forms::CtlDecl> buttons) {
  forms::FormDecl d{cls, caption, 0, 0, plat::FormBorder::Dialog, {}};
  auto list = forms::decl::List(0);
  list.name = listName;
  d.controls.push_back(list);
  for (auto& b : buttons) d.controls.push_back(std::move(b));
  return d;
}

ShortStr InfoListName(int field) {
  return foundation::config().pathTable[foundation::kAddressDirectory] + "INFOLIST.DA" +
         foundation::IntToShortStr(field);
}

}  // namespace

TListPickForm::TListPickForm(plat::Component* owner, const forms::FormDecl& declaration, const char* listName)
    : TEntryForm(owner, declaration) {
  list_ = dynamic_cast<plat::ListBox*>(findComponent(listName));
  list_->setTabStops(true);
  list_->OnDblClick = [this](plat::Control&) { ListChosen(); };
}

// Enter is the choice just while the list has the focus. On a button it goes on to the base form,
// so that Enter on the cancel button does not choose.
bool TListPickForm::onKeyPreview(plat::KeyEvent& e) {
  if (e.vk == plat::VK_ESCAPE) {
    CancelAction();
    return true;
  }
  if (e.vk == plat::VK_RETURN && activeControl() == list_) {
    ListChosen();
    return true;
  }
  return TEntryForm::onKeyPreview(e);
}

Tmybrowser::Tmybrowser(plat::Component* owner, const forms::FormDecl& declaration, const char* listName)
    : TListPickForm(owner, declaration, listName) {
  List().OnClick = [this](plat::Control&) {
    if (Result) *Result = List().itemIndex() + 1;
  };
}

// A start line beyond the list falls back to the first line, and 0 leaves the selection alone.
// With 50 lines, 12 selects index 11 and 51 selects index 0.
void Tmybrowser::BeforeShow() {
  for (int i = 1; i <= Count; ++i)
    List().addItem(foundation::ConvertOemToAnsi(Provider ? Provider(i) : ShortStr()));
  if (List().count() < StartLine) {
    List().setItemIndex(0);
  } else if (StartLine > 0) {
    List().setItemIndex(StartLine - 1);
  }
}

void Tmybrowser::OkAction() {
  if (Result) *Result = List().itemIndex() + 1;
  TEntryForm::OkAction();
}

void Tmybrowser::DoneAction() {
  if (Result) *Result = List().itemIndex() + 1;
  TEntryForm::DoneAction();
}

const forms::FormDecl& TfPickSb::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d =
      PickDecl("TfPickSb", "Wahl des Sachbearbeiters", "LB1",
               {Button(1, "&Ok", true, "Button1"), Button(2, "&Abbruch", false, "Button2")});
  return d;
}

// The start line is read from the list before the clear, which must come before the run because
// BeforeShow appends its lines. The result is a local variable, valid here since the form ends
// within ExecuteForm.
int PickFromList(std::unique_ptr<Tmybrowser> form, PickLineProvider provider, int count) {
  int result = 1;
  form->CenterOnOwner();
  form->Provider = std::move(provider);
  form->Count = count;
  form->Result = &result;
  form->StartLine = form->List().itemIndex() + 1;
  form->List().clear();
  return forms::ExecuteForm(std::move(form)) ? result : 0;
}

// Criteria 1 to 4 put their own caption in the title; 5 keeps the title of the declaration. A line
// shows as number, code and text in tab-separated columns.
int PickStoreCriterion(int criterion) {
  auto form = std::make_unique<TfPickSb>(plat::Application::instance().mainForm());
  if (criterion >= 1 && criterion <= 4) {
    form->setText(foundation::ConvertOemToAnsi(storeState().criterionCaptions[criterion - 1]) + " w\xE4hlen");
  }
  const int chosen = PickFromList(
      std::move(form),
      [criterion](int n) -> ShortStr {
        if (n < 1 || n > kStoreTermEntries || criterion < 1 || criterion > 5) return ShortStr();
        const auto& term = storeState().searchTerms[criterion - 1][n - 1];
        return foundation::IntToShortStr(n) + ":\t" + term.code + "\t" + term.text;
      },
      kStoreTermEntries);
  return chosen > kStoreTermEntries ? 1 : chosen;
}

// The text is cut to 255 characters, the most a short string holds. Without a selected line the
// result is empty.
void TLineChoiceForm::OkAction() {
  const auto items = List().items();
  const int i = List().itemIndex();
  if (Result)
    *Result = i >= 0 && i < static_cast<int>(items.size()) ? items[i].substr(0, 255) : std::string();
  TEntryForm::OkAction();
}

const forms::FormDecl& TFVostDateiname::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d =
      PickDecl("TFVostDateiname", "Vost Datei w\xE4hlen", "ListBox1",
               {Button(1, "&OK", true, "Button1"), Button(2, "&Abbrechen", false, "Button2"),
                Button(11, "&Hilfe", false, "Button3")});
  return d;
}

const forms::FormDecl& TFInfoTypAuswahl::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d =
      PickDecl("TFInfoTypAuswahl", "Auswahl eines Listeneintrags", "LB",
               {Button(1, "&Ok", true, "Button1"), Button(11, "&Hilfe", false, "Button2"),
                Button(2, "&Abbruch", false, "Button3")});
  return d;
}

int InfoFieldKinds(int field) {
  return plat::FileExists(InfoListName(field)) ? 2 : 0;
}

// The result is cleared first, so a missing list and a cancelled form both leave it empty. Lines
// are converted to the window code page for display and the choice is converted back.
void ChooseInfoListEntry(plat::Control* owner, int field, ShortStr& result) {
  result.clear();
  if (InfoFieldKinds(field) != 2) {
    return forms::ShowInfoCentered(owner, "Zu diesem Feld sind keine Listeneintr\xE4ge vorhanden!");
  }
  auto form = std::make_unique<TFInfoTypAuswahl>(owner);
  const auto file = plat::ReadWholeFile(InfoListName(field), 1 << 20);
  std::vector<std::string> lines;
  std::string line;
  // A line feed ends a line and carriage returns are dropped, so "A", CR, LF, "B" gives two lines.
  // Empty lines between others are kept.
  for (uint8_t b : file.bytes) {
    if (b == '\n') {
      lines.push_back(foundation::ConvertOemToAnsi(line));
      line.clear();
    } else if (b != '\r') {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty()) lines.push_back(foundation::ConvertOemToAnsi(line));
  form->List().setItems(lines);
  if (!lines.empty()) form->List().setItemIndex(0);
  std::string chosen;
  form->Result = &chosen;
  if (forms::ExecuteForm(std::move(form))) result = foundation::ConvertAnsiToOem(chosen);
}

}  // namespace masterdata
