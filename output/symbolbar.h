#pragma once
// The symbol bar: the row of picture buttons above the document, read from
// the bar file a set-up tool writes (one leading byte, then entries of an
// identifier, hint, macro text, special-function number and name and a
// bitmap file image). Damaged files keep the entries read before the
// damage; a picture that cannot be read gives a button without glyph.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/shortstrtype.h"
#include "platform/component.h"
#include "platform/controls.h"
#include "platform/image.h"

namespace output {

using foundation::ShortStr;

inline constexpr int kMaxSymbolEntries = 100;
inline constexpr int kSymbolEntryFixedSize = 171;  // the entry without its picture

// One entry as the file holds it.
struct tinfo2 {
  uint16_t identifier = 0;
  ShortStr hintText;             // at most 80 characters, used as stored
  ShortStr macroText;            // at most 40, code page 437
  uint16_t specialFunction = 0;  // for 9997
  ShortStr specialFunctionName;  // at most 40, code page 437
  plat::Image bitmap;            // empty without a picture
};

class tmyspeedbutton : public plat::SpeedButton {
 public:
  explicit tmyspeedbutton(plat::Component* owner) : plat::SpeedButton(owner) {}
  const tinfo2* entry = nullptr;
};

struct tmerkesymbolleiste {
  std::vector<std::unique_ptr<tinfo2>> entries;  // at most 100
  uint16_t count = 0;
  // Owned by the panel; a button its window freed first reads as null.
  std::vector<plat::Ref<tmyspeedbutton>> buttons;
  // What was wrong with the file (the notice shown after loading).
  std::string problem;
};

// qov.sym, solvek.sym, dantrim.sym in the network-users directory (path slot 8).
ShortStr SymbolBarFileName(int kind);

// Appends the entries of the kind's file: none for a missing file; stops at
// a truncated entry and after 100 entries; sets `problem` for damage.
void LoadSymbolBarFile(int kind, tmerkesymbolleiste& bar);

using SymbolBarClick = std::function<void(tmyspeedbutton&)>;
// Builds the global bar on the panel (height 0 when it has no entries)
// and shows one notice naming the file when it was damaged.
void BuildSymbolBar(int kind, plat::Control& panel, SymbolBarClick onClick);
// Frees the buttons, the entries and the bar.
void FreeSymbolBar();
// The global bar, nullptr when none is built.
tmerkesymbolleiste* SymbolBar();

// The file image of entries, as the set-up tool writes it (tests, demo).
std::string EncodeSymbolBarFile(const std::vector<tinfo2>& entries, const std::vector<std::string>& pictures);

}  // namespace output
