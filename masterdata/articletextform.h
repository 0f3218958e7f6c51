#pragma once
// The dialogs of article texts: the Datanorm display options and the
// long-text editing of the article mask.

#include "forms/entryform.h"

namespace masterdata {

// "Datanorm-Darstellung": the six display options of article texts.
class TDATADARST : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TDATADARST(plat::Component* owner);
};

void ShowDatanormDisplayOptions();

// The actions of the long-text editor TLANGTEXT_M on the article's text
// lines (line from 1). "E&inf": a blank line at the line, the lines below
// moving down; refused with a notice when line 150 is in use.
[[nodiscard]] bool InsertArticleTextLine(int line);
// "&Lösch": the line goes, the lines below move up, line 150 is blank.
void DeleteArticleTextLine(int line);
// After the full-screen editor: every line exactly 40 characters.
void FitArticleTextLines();
// Builds the current article's lines for the editor, runs it, and stores
// the edited lines as the article's Datanorm text.
void EditArticleLongText();

}  // namespace masterdata
