#pragma once
// The small list-box pick forms: Tmybrowser and its TfPickSb for the store
// criteria, TFVostDateiname for a store document's file, TFInfoTypAuswahl
// for a line of an info field's choice list.

#include <functional>
#include <string>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"
#include "platform/controls.h"

namespace masterdata {

using foundation::ShortStr;

// The list boxes of the pick forms (TListbox) have tab stops, so that
// tab-separated lines show as columns.
// A form whose list box takes Enter and double clicks as its choice.
class TListPickForm : public forms::TEntryForm {
 public:
  TListPickForm(plat::Component* owner, const forms::FormDecl& declaration, const char* listName);
  plat::ListBox& List() { return *list_; }
  [[nodiscard]] bool onKeyPreview(plat::KeyEvent& e) override;

 protected:
  virtual void ListChosen() = 0;

 private:
  plat::ListBox* list_ = nullptr;
};

// The line provider of Tmybrowser: line n (1-based).
using PickLineProvider = std::function<ShortStr(int line)>;

class Tmybrowser : public TListPickForm {
 public:
  Tmybrowser(plat::Component* owner, const forms::FormDecl& declaration, const char* listName);
  PickLineProvider Provider;
  int Count = 0;
  int* Result = nullptr;
  int StartLine = 0;
  void BeforeShow() override;
  void OkAction() override;
  void DoneAction() override;

 protected:
  void ListChosen() override { DoneAction(); }
};

class TfPickSb : public Tmybrowser {
 public:
  static const forms::FormDecl& Declaration();
  explicit TfPickSb(plat::Component* owner) : Tmybrowser(owner, Declaration(), "LB1") {}
};

// Picks from a Tmybrowser form: the chosen line (1..count), 0 when cancelled.
int PickFromList(std::unique_ptr<Tmybrowser> form, PickLineProvider provider, int count);
// One of the 50 entries of a store criterion (1-4, 5 the clerks).
int PickStoreCriterion(int criterion);

// A form that copies the chosen line of its list into a result text.
class TLineChoiceForm : public TListPickForm {
 public:
  using TListPickForm::TListPickForm;
  std::string* Result = nullptr;
  void OkAction() override;

 protected:
  void ListChosen() override { OkAction(); }
};

class TFVostDateiname : public TLineChoiceForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TFVostDateiname(plat::Component* owner) : TLineChoiceForm(owner, Declaration(), "ListBox1") {}
};

class TFInfoTypAuswahl : public TLineChoiceForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TFInfoTypAuswahl(plat::Component* owner) : TLineChoiceForm(owner, Declaration(), "LB") {}
};

// 2 when the info field (1..7) has a choice list INFOLIST.DA<n> in the
// addresses directory, else 0.
int InfoFieldKinds(int field);
// A line of the info field's choice list (code page 437); empty when none.
void ChooseInfoListEntry(plat::Control* owner, int field, ShortStr& result);

}  // namespace masterdata
