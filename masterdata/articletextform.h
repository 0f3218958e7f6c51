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
// Builds the current article's lines for the editor, runs it, and stores
// the edited lines as the article's Datanorm text.
void EditArticleLongText();

}  // namespace masterdata
