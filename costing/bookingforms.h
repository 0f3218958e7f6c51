#pragma once
// The dialogs of the invoice book: the booking question (TFRABuch, and
// TFRABuch2 with the cost centre), the output choice of the book list
// (TR_DRUCK2) and the removal of one invoice (TR_ENTFERNEN).

#include <string>

#include "costing/invoicebookcommands.h"
#include "costing/invoicebooking.h"
#include "forms/entryform.h"

namespace costing {

// Texts as the window shows them (the form declarations are in the window
// code page).
struct InvoiceBookFormFields {
  uint16_t dueDate = 0, date = 0;
  std::string costCentre, number, customerName, customerNumber;
  Real48 amount;
};

class TFRABuch : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TFRABuch(plat::Component* owner, InvoiceBookFormFields& fields);

 protected:
  TFRABuch(plat::Component* owner, const forms::FormDecl& decl, InvoiceBookFormFields& fields);
};

class TFRABuch2 : public TFRABuch {
 public:
  static const forms::FormDecl& Declaration();
  TFRABuch2(plat::Component* owner, InvoiceBookFormFields& fields);
};

class TR_DRUCK2 : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TR_DRUCK2(plat::Component* owner, InvoiceBookPrintParams& params);
};

class TR_ENTFERNEN : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TR_ENTFERNEN(plat::Component* owner, std::string& number);
};

// The program's answers to the booking dialogs: the forms above over the
// main window, and the browser for the book list.
void InstallInvoiceBookDialogs();

}  // namespace costing
