/*
 * Builds three dialogs that each ask for one line of text, and runs them modally for the site
 * bookings. One shared helper declares a labelled field with tag 100 and its buttons, and each
 * constructor binds the caller's string to that field. The Run functions create the form over the
 * main window, centre it and pass back whether it was confirmed. Only the site number dialog has
 * behaviour of its own: its list button replaces the field's content with a number picked from the
 * projects.
 */
#include "costing/sitedialogs.h"

#include "costing/sitefiles.h"
#include "foundation/shortstr.h"

namespace costing {

namespace {

constexpr uint16_t kSiteNumberLength = 10;
constexpr uint16_t kTextLength = 40;
constexpr int kListButton = 12;  // the F2 role

// The field always gets tag 100, which the constructors' BindString calls and FocusTag rely on;
// the buttons follow it in the order given.
forms::FormDecl OneFieldDecl(std::string cls, std::string caption, std::string label, uint16_t length,
                             std::vector<forms::CtlDecl> buttons) {
  using namespace forms::decl;
  std::vector<forms::CtlDecl> controls{Field(100, std::move(label), forms::pftString, {.maxLength = length})};
  for (auto& b : buttons) controls.push_back(std::move(b));
  return forms::FormDecl{std::move(cls),           std::move(caption), 0, 0,
                         plat::FormBorder::Dialog, std::move(controls)};
}

// The form works on the caller's string by reference, so that string has to live until ExecuteForm
// returns.
template <class F>
bool RunCentred(std::string& text) {
  auto form = std::make_unique<F>(plat::Application::instance().mainForm(), text);
  form->CenterOnOwner();
  return forms::ExecuteForm(std::move(form));
}

}  // namespace

const forms::FormDecl& TBAUSTELLE::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d =
      OneFieldDecl("TBAUSTELLE", "Baustelle", "Projekt-Nr.", kSiteNumberLength,
                   {Button(1, "&OK", true), Button(kListButton, "&Liste"), Button(2, "&Abbruch")});
  return d;
}

// The reference is kept as well as bound, because F2Action writes the picked number through it.
TBAUSTELLE::TBAUSTELLE(plat::Component* owner, std::string& number)
    : TEntryForm(owner, Declaration()), number_(number) {
  BindString(100, number_, kSiteNumberLength);
}

void TBAUSTELLE::F2Action() {
  const auto& choose = siteFiles().chooseProject;
  // A chooser set in siteFiles() takes precedence; ChooseProject runs only when none is set.
  const ShortStr chosen = choose ? choose() : ChooseProject();
  // The field holds ten characters, as the bookings do; a longer number is cut.
  number_ = foundation::TrimBlanks(chosen).substr(0, 18).substr(0, kSiteNumberLength);
  // The bound string must already hold the new number here, since this copies it into the control.
  // A picked "123456789012" shows as "1234567890".
  TransferFields(forms::kFieldsToControls);
  FocusTag(100);
}

const forms::FormDecl& TBAUSTBEZ::Declaration() {
  using namespace forms::decl;
  // The caption literal is split after \xDC because a hex escape takes in every hex digit that
  // follows, and the "be" of "bergabe" would be read as part of it.
  static const forms::FormDecl d =
      OneFieldDecl("TBAUSTBEZ",
                   "\xDC"
                   "bergabe an Baustellenabrechnung",
                   "Baustellenbezeichnung", kTextLength, {Button(1, "&OK", true), Button(2, "&Abbruch")});
  return d;
}

TBAUSTBEZ::TBAUSTBEZ(plat::Component* owner, std::string& designation) : TEntryForm(owner, Declaration()) {
  BindString(100, designation, kTextLength);
}

const forms::FormDecl& TBUCH_EINLESEN::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d = OneFieldDecl("TBUCH_EINLESEN", "Buchungen einlesen", "Suche in Bemerkung",
                                                kTextLength, {Button(1, "&OK", true), Button(2, "&Abbruch")});
  return d;
}

TBUCH_EINLESEN::TBUCH_EINLESEN(plat::Component* owner, std::string& search)
    : TEntryForm(owner, Declaration()) {
  BindString(100, search, kTextLength);
}

bool RunSiteNumberDialog(std::string& number) {
  return RunCentred<TBAUSTELLE>(number);
}

bool RunSiteDesignationDialog(std::string& designation) {
  return RunCentred<TBAUSTBEZ>(designation);
}

bool RunBookingSearchDialog(std::string& search) {
  return RunCentred<TBUCH_EINLESEN>(search);
}

}  // namespace costing
