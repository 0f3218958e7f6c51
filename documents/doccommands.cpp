#include "documents/doccommands.h"

#include "documents/commandtable.h"
#include "documents/rulelines.h"
#include "documents/textsearch.h"
#include "documents/titles.h"

namespace documents {

void RegisterDocumentCommandOperations() {
  SetCommand(19, [] { InsertRuleLine(false); });
  SetCommand(20, [] { InsertRuleLine(true); });
  SetCommand(44, SearchText);
  SetCommand(45, SearchAgain);
  SetCommand(51, [] { InsertTitleHead(); });
  SetCommand(52, InsertTitleSum);
  SetCommand(53, InsertTitleComposition);
  SetCommand(54, RenumberDocument);
  SetCommand(55, [] { InsertLotHead(); });
  SetCommand(56, InsertLotSum);
  SetCommand(57, InsertAlternativeTitleSum);
  SetCommand(58, ShowOutline);
  SetSpecialFunction(58, InsertOpeningBracket);
  SetSpecialFunction(59, InsertClosingBracket);
}

}  // namespace documents
