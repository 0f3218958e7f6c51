/*
 * Runs the search dialog: AskFind binds local copies to the fields of a TFFind and writes them
 * back only once the form was confirmed, so a cancel changes nothing. The field numbers 101 to 104
 * it binds must match those in Declaration.
 */
#include "output/find.h"

#include "forms/widvalues.h"
#include "foundation/shortstr.h"

namespace output {

FindState& findState() {
  static FindState state;
  return state;
}

const forms::FormDecl& TFFind::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{
      "TFFind",
      "Suchen",
      0,
      0,
      plat::FormBorder::Dialog,
      {Field(101, "Such-String:", forms::pftString, {.maxLength = 80}), Radio(102, "Vorw\xE4rts"),
       Radio(103,
             "R\xFC"
             "ckw\xE4rts"),
       Check(104, "Gro\xDF-/Kleinschreibung beachten"), Button(1, "&Suchen", true), Button(2, "&Abbruch")}};
  return d;
}

TFFind::TFFind(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

bool AskFind(plat::Component* owner, FindOptions& options) {
  auto form = std::make_unique<TFFind>(owner);
  // The field starts with the last search text, not with options.text.
  std::string text = findState().lastText;
  bool forward = !options.backwards, backward = options.backwards, matchCase = options.matchCase;
  form->BindString(101, text, 80);
  form->BindBoolean(102, forward);
  form->BindBoolean(103, backward);
  form->BindBoolean(104, matchCase);
  if (!forms::ExecuteForm(std::move(form))) return false;
  // String fields hand their text over in code page 437.
  findState().lastText = text;
  options.text = foundation::OemToAnsiStr(text);
  options.backwards = backward;
  options.matchCase = matchCase;
  // An empty text is refused only here, after lastText and the options have been overwritten.
  return !text.empty();
}

std::string NotFoundText(const std::string& text) {
  return "\"" + text + "\" nicht gefunden!";
}

}  // namespace output
