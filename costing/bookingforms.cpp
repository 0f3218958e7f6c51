/*
 * Provides the dialogs of the invoice book: taking an invoice over, choosing the output, removing
 * an invoice and showing the list. Each form class has a static declaration of its controls and
 * binds them by tag to variables of the caller. The run functions convert texts where needed,
 * execute the form and report whether it was confirmed. The last function enters them into the
 * dialog tables through which the booking commands reach them.
 */
#include "costing/bookingforms.h"

#include <memory>

#include "foundation/shortstr.h"
#include "masterdata/browserform.h"
#include "masterdata/browserstate.h"
#include "platform/application.h"
#include "platform/controls.h"

namespace costing {

namespace {

using namespace forms::decl;

// Builds the control list for both takeover forms, which differ only in the cost centre field.
// Only the due date and the cost centre can be edited; the other fields show the invoice. The
// controls are bound by tag, so the order here (106, 107, then 101 to 105) is free to differ from
// the numbering.
std::vector<forms::CtlDecl> InvoiceBookControls(bool withCostCentre) {
  std::vector<forms::CtlDecl> c{
      Text("\xDC"
           "bernahme in RA-Buch?"),
      Field(106, "&F\xE4llig", forms::pftDate, {.mask = "dd.mm.yyyy", .inputRequired = true})};
  if (withCostCentre) c.push_back(Field(107, "Kostenstelle", forms::pftString, {.maxLength = 8}));
  c.push_back(Field(101, "Rechnungs-Nr.", forms::pftString, {.maxLength = 10, .readOnly = true}));
  c.push_back(Field(102, "Datum", forms::pftDate, {.mask = "dd.mm.yyyy", .readOnly = true}));
  c.push_back(Field(103, "Kunden-Name", forms::pftString, {.maxLength = 18, .readOnly = true}));
  c.push_back(Field(104, "Kunden-Nr.", forms::pftString, {.maxLength = 10, .readOnly = true}));
  c.push_back(Field(105, "Betrag", forms::pftReal, {.mask = "########.##", .decimals = 2, .readOnly = true}));
  c.push_back(Button(1, "&Ja", true));
  c.push_back(Button(2, "&Nein"));
  return c;
}

// The runs of the forms over the main window; texts cross into the window
// code page and back.
bool RunInvoiceBookForm(InvoiceBookDialogParams& p) {
  // The form edits this copy, which stays alive until the form has finished.
  InvoiceBookFormFields f{p.dueDate,
                          p.date,
                          foundation::OemToAnsiStr(p.costCentre),
                          foundation::OemToAnsiStr(p.number),
                          foundation::OemToAnsiStr(p.customerName),
                          foundation::OemToAnsiStr(p.customerNumber),
                          p.amount};
  plat::Component* owner = plat::Application::instance().mainForm();
  const bool ok = p.withCostCentre ? forms::ExecuteForm(std::make_unique<TFRABuch2>(owner, f))
                                   : forms::ExecuteForm(std::make_unique<TFRABuch>(owner, f));
  // A refusal leaves the caller's parameters as they were.
  if (!ok) return false;
  // Only the two editable values go back. Without the cost centre field, the cost centre still
  // holds the text it was given and returns trimmed.
  p.dueDate = f.dueDate;
  p.costCentre = foundation::AnsiToOemStr(foundation::TrimBlanks(f.costCentre));
  return true;
}

// The form is bound directly to the caller's parameters. They need no code page conversion, since
// the bound values are flags and dates.
bool RunPrintBookForm(InvoiceBookPrintParams& p) {
  return forms::ExecuteForm(std::make_unique<TR_DRUCK2>(plat::Application::instance().mainForm(), p));
}

// The field starts empty, and the number is set only after OK.
bool RunRemoveForm(ShortStr& number) {
  std::string text;
  if (!forms::ExecuteForm(std::make_unique<TR_ENTFERNEN>(plat::Application::instance().mainForm(), text)))
    return false;
  number = foundation::AnsiToOemStr(text);
  return true;
}

// The browser with the list's column titles as its header.
void ShowBookList(const ShortStr& head, std::size_t count, const std::function<ShortStr(std::size_t)>& line) {
  auto& g = masterdata::browserGlobals();
  // The header belongs to the browser's shared state and has to be set before the list opens. The
  // lines themselves are fetched by index through the function passed on.
  g.headerText = head;
  masterdata::PickListLine(plat::Application::instance().mainForm(), "RA-Buch", count, line, {}, 1, 25);
}

}  // namespace

const forms::FormDecl& TFRABuch::Declaration() {
  // Built at the first call and kept until the program ends, so the reference handed out stays
  // valid for every form made from it.
  static const forms::FormDecl d{"TFRABuch",
                                 "\xDC"
                                 "bernahme RA-Buch",
                                 0,
                                 0,
                                 plat::FormBorder::Dialog,
                                 InvoiceBookControls(false)};
  return d;
}

TFRABuch::TFRABuch(plat::Component* owner, InvoiceBookFormFields& fields)
    : TFRABuch(owner, Declaration(), fields) {}

// Shared by both takeover forms: the derived form passes its own declaration and gets the common
// fields bound here. The cost centre, 107, is left out because the plain form has no such control.
// The lengths repeat the limits in the declaration and must be changed together with them. The
// fields are held by reference, so they must outlive the form.
TFRABuch::TFRABuch(plat::Component* owner, const forms::FormDecl& decl, InvoiceBookFormFields& f)
    : TEntryForm(owner, decl) {
  BindDate(106, f.dueDate);
  BindString(101, f.number, 10);
  BindDate(102, f.date);
  BindString(103, f.customerName, 18);
  BindString(104, f.customerNumber, 10);
  BindReal(105, f.amount);
}

const forms::FormDecl& TFRABuch2::Declaration() {
  static const forms::FormDecl d{"TFRABuch2",
                                 "\xDC"
                                 "bernahme RA-Buch",
                                 0,
                                 0,
                                 plat::FormBorder::Dialog,
                                 InvoiceBookControls(true)};
  return d;
}

// The declaration is static and can therefore be passed on before the base is constructed. The
// extra field can be bound only after the base constructor has set up the form from it.
TFRABuch2::TFRABuch2(plat::Component* owner, InvoiceBookFormFields& f) : TFRABuch(owner, Declaration(), f) {
  BindString(107, f.costCentre, 8);
}

const forms::FormDecl& TR_DRUCK2::Declaration() {
  static const forms::FormDecl d{
      "TR_DRUCK2",
      "RA-Buch ausgeben",
      0,
      0,
      plat::FormBorder::Dialog,
      {Radio(102, "&Liste"), Radio(103, "&Bildschirm / Drucker"), Group("Sortierung"), Radio(104, "&Datum"),
       Radio(105, "&Rechnungs-Nummer"), Check(106, "Datums-Selektion"),
       Field(107, "von Datum", forms::pftDate, {.mask = "dd.mm.yyyy"}),
       Field(108, "bis Datum", forms::pftDate, {.mask = "dd.mm.yyyy"}), Button(1, "&OK", true),
       Button(2, "&Abbruch")}};
  return d;
}

TR_DRUCK2::TR_DRUCK2(plat::Component* owner, InvoiceBookPrintParams& p) : TEntryForm(owner, Declaration()) {
  // The sort order is a choice of its own: its two buttons move into the
  // group box, out of the output choice's group.
  auto* group = dynamic_cast<plat::GroupBox*>(findComponent("GroupBox1"));
  for (int k = 0; k < 2 && group; ++k)
    if (auto* radio = dynamic_cast<plat::RadioButton*>(FindTag(104 + k))) {
      // Only the width is taken from the old bounds, as the position now counts from the group
      // box. The first button gets top 20, the second 20 + 22 = 42 and ends at 64, within the
      // height of 70 set below.
      const plat::Rect r = radio->bounds();
      radio->setParent(group);
      radio->setBounds(8, 20 + 22 * k, r.right - r.left, 22);
    }
  if (group) group->setBounds(group->left(), group->top(), group->width(), 70);
  // Each radio button has a flag of its own, so a choice between two buttons arrives as two
  // booleans.
  BindBoolean(102, p.list);
  BindBoolean(103, p.printer);
  BindBoolean(104, p.byDate);
  BindBoolean(105, p.byNumber);
  BindBoolean(106, p.dateSelection);
  BindDate(107, p.from);
  BindDate(108, p.to);
}

const forms::FormDecl& TR_ENTFERNEN::Declaration() {
  static const forms::FormDecl d{"TR_ENTFERNEN",
                                 "Rechnung aus RA-Buch entfernen",
                                 0,
                                 0,
                                 plat::FormBorder::Dialog,
                                 {Field(100, "Rechnung Nr. :", forms::pftString, {.maxLength = 10}),
                                  Button(1, "&Entfernen", true), Button(2, "&Abbruch")}};
  return d;
}

// The caller's string is bound directly and must outlive the form; its text is still in the window
// code page.
TR_ENTFERNEN::TR_ENTFERNEN(plat::Component* owner, std::string& number) : TEntryForm(owner, Declaration()) {
  BindString(100, number, 10);
}

// Two tables are filled: one holds the takeover dialog used when booking, the other the dialogs of
// the invoice book commands.
void InstallInvoiceBookDialogs() {
  bookingDialogs().invoiceBook = RunInvoiceBookForm;
  auto& d = invoiceBookCommandDialogs();
  d.printBook = RunPrintBookForm;
  d.removeInvoice = RunRemoveForm;
  d.showList = ShowBookList;
}

}  // namespace costing
