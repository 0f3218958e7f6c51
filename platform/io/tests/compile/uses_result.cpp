// Compiles: the same write with its result used, and one dropped on purpose.
#include "platform/io/filebatch.h"

bool UsesTheResult(plat::BatchWriter& writer, const plat::WritePiece* pieces) {
  (void)writer.write(pieces, 0);  // nothing to write: the result says nothing
  return writer.write(pieces, 1);
}
