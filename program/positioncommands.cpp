// The commands of the position menus and of the automatic transfer.

#include "costing/costingstate.h"
#include "documents/commandtable.h"
#include "documents/positionedit.h"
#include "documents/positionwriter.h"
#include "documents/transferfiles.h"

namespace documents {

// Enters the position commands in the command table, giving each number a function that writes,
// deletes, toggles or converts a position, or starts an automatic run with its letter. The writing
// commands share one factory, which fixes kind and alternative flag at registration.
void RegisterPositionCommands() {
  auto write = [](char kind, bool alternative) {
    return [kind, alternative] {
      // Set on each run, before the write, so that no value of an earlier command carries over:
      // 'm' gives 2, the others 1.
      costing::costingState().masterKind = kind == 'm' ? 2 : 1;
      (void)WritePosition(kind, alternative);  // the writer tells a missing master record
    };
  };
  SetCommand(61, write('s', false));
  SetCommand(63, write('k', false));
  SetCommand(64, write('a', false));
  SetCommand(65, write('m', false));
  SetCommand(71, write('s', true));
  SetCommand(74, write('m', true));
  SetCommand(62, [] { DeletePosition(false); });
  SetCommand(72, [] { DeletePosition(true); });
  SetCommand(67, TogglePositionAlternative);
  SetCommand(73, AlternativeToPosition);
  SetCommand(1297, ConvertShortToLongText);
  SetCommand(1298, ConvertLongToShortText);
  SetSpecialFunction(12, ConvertShortToLongText);
  SetCommand(1251, [] { RunAutomatic('k'); });
  SetCommand(1252, [] { RunAutomatic('n'); });
  SetCommand(1253, [] { RunAutomatic('a'); });
  SetCommand(1254, [] { RunAutomatic('b'); });
}

}  // namespace documents
