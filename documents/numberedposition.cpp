#include "costing/costingstate.h"
#include "documents/positionwriter.h"

namespace documents {

bool WritePositionOfNumber(char kind, const ShortStr& number, bool alternative) {
  auto& w = positionWriter();
  // An import that presets its numbers for the whole file keeps its flag.
  const bool preset = w.NumberPreset;
  w.NumberPreset = true;
  w.TransferPosition.kind = kind == 'm' ? 2 : 1;
  w.TransferPosition.number.assign(number.substr(0, 18));
  costing::costingState().masterKind = w.TransferPosition.kind;
  const bool written = WritePosition(kind, alternative);
  w.NumberPreset = preset;
  return written;
}

}  // namespace documents
