// Must not compile: a batch write whose result, whether it worked, is dropped.
#include "platform/io/filebatch.h"

void DropsTheResult(plat::BatchWriter& writer, const plat::WritePiece* pieces) {
  writer.write(pieces, 1);
}
