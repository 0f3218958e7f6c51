/*
 * Checks that a form entered in the catalogue can be built from its registration and that
 * mismatches between its declaration and its bindings are reported as text. Entry registers a
 * small form over the shared test declaration, lets the caller alter that declaration, and hands
 * back the registration. CheckCatalogueForm takes it and returns the problems, an empty list
 * meaning none. The last test covers the binding error handler, which is global state that the
 * check has to leave as it found it.
 */
#include "forms/formcatalog.h"

#include <gtest/gtest.h>

#include <set>

#include "forms/tests/testmask.h"
#include "platform/testsupport/harness.h"

namespace forms {
namespace {

// The test mask as a catalogue form of its own class.
class TKatalogMaske : public TEntryForm {
 public:
  TKatalogMaske(plat::Component* owner, MaskVars& vars, const FormDecl& d)
      : TEntryForm(owner, d), vars_(vars) {}
  // The bindings are made here and not in the constructor, so code that only creates the form must
  // call BeforeShow before it looks at Bindings().
  void BeforeShow() override { BindEveryKind(*this, vars_); }

 private:
  // Held by reference, so the variables must outlive the form.
  MaskVars& vars_;
};

// The catalogue entry of the form over a declaration, changed by `change`.
FormRegistration Entry(std::function<void(FormDecl&)> change = {}) {
  FormCatalog catalog;
  // The factory captures `change` by value because it runs through create, after Entry has
  // returned. Each call starts from a new declaration, so alterations do not add up.
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TKatalogMaske, MaskVars,
                                 [change](plat::Component* owner, MaskVars& vars) {
                                   FormDecl d = TestMaskDeclaration();
                                   d.cls = "TKatalogMaske";
                                   // Runs after the class name is set, so that a case can replace
                                   // the name too.
                                   if (change) change(d);
                                   return std::make_unique<TKatalogMaske>(owner, vars, d);
                                 });
  // Returned as a copy, since the catalogue is local and ends here.
  return catalog.Forms().front();
}

TEST(FormCatalogTest, AFormWithEveryBindingKindBuildsAndBinds) {
  const FormRegistration r = Entry();
  EXPECT_EQ(r.cls, "TKatalogMaske");
  EXPECT_EQ(CheckCatalogueForm(r), std::vector<std::string>{});
  // The check ran over real bindings, one of every kind.
  CatalogueForm built = r.create(nullptr);
  built.form->BeforeShow();
  std::set<BindingKind> kinds;
  for (const FieldBinding& b : built.form->Bindings()) kinds.insert(b.kind);
  // The set drops repeats, so this counts distinct kinds; a second binding of a kind already
  // present would not raise it.
  EXPECT_EQ(kinds.size(), 13u);
  // A base class that is never shown itself is known without being built.
  FormCatalog catalog;
  TRELMOSKAR_CATALOGUE_BASE(catalog, TKatalogMaske);
  EXPECT_TRUE(catalog.Knows("TKatalogMaske"));
  EXPECT_FALSE(catalog.Knows("TAndereMaske"));
  EXPECT_TRUE(catalog.Forms().empty());
}

TEST(FormCatalogTest, EveryFaultOfAFormIsFound) {
  // Returns a reference into the declaration, so a case edits the control in place. An unknown tag
  // throws, so that a mistyped case cannot pass unnoticed.
  auto control = [](FormDecl& d, int tag) -> CtlDecl& {
    for (CtlDecl& c : d.controls)
      if (c.tag == tag) return c;
    throw std::logic_error("no control");
  };
  struct Case {
    std::function<void(FormDecl&)> change;
    std::string problem;
  } cases[] = {
      {[&](FormDecl& d) { control(d, 101).dataType = pftDouble; }, "Feld falsch! 101"},
      {[&](FormDecl& d) { control(d, 100).tag = 99; }, "Feld fehlt! 100"},
      {[&](FormDecl& d) { control(d, 100).field.maxLength = 30; }, "Feldl\xE4nge falsch! 100"},
      {[&](FormDecl& d) { control(d, 107).dataType = pftString; }, "Feld falsch! 107"},
      {[&](FormDecl& d) { control(d, 111) = decl::Label("Art", 111); }, "binding without its control 111"},
      {[&](FormDecl& d) { d.controls.push_back(decl::Field(104, "Noch einmal", pftByte)); },
       "doubled tag 104"},
      {[&](FormDecl& d) { d.cls = "TAndereMaske"; }, "class name TAndereMaske"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> problems = CheckCatalogueForm(Entry(c.change));
    // Compares the whole list: one fault must give exactly one problem, without follow-up
    // messages.
    EXPECT_EQ(problems, std::vector<std::string>{c.problem}) << c.problem;
  }
  // A combo binding on another control shows "no combo" as the program
  // does, and the catalogue names it.
  plat::ModalScript script;
  // Has to be set up before the check, because the message appears while the check is running.
  script.onMessage({.textContains = "no combo"}, plat::ModalResult::Ok);
  EXPECT_EQ(CheckCatalogueForm(Entry([&](FormDecl& d) { control(d, 112) = decl::Check(112, "Liste"); })),
            std::vector<std::string>{"binding without its control 112"});
}

TEST(FormCatalogTest, TheCheckKeepsTheCallersBindingErrorHandler) {
  std::vector<std::string> mine;
  SetBindingErrorHandler([&](const std::string& m) { mine.push_back(m); });
  CheckCatalogueForm(Entry([](FormDecl& d) { d.controls.erase(d.controls.begin()); }));
  EXPECT_TRUE(mine.empty());
  // Reported after the check, this must reach the handler set above, which shows that it is
  // installed again.
  ReportBindingError("x");
  EXPECT_EQ(mine, std::vector<std::string>{"x"});
  // The handler refers to the local `mine`, so it is removed before that goes out of scope.
  SetBindingErrorHandler({});
}

}  // namespace
}  // namespace forms
