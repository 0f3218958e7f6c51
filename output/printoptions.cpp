/*
 * Keeps the one options set in a function-local static.
 */
#include "output/printoptions.h"

namespace output {

PrintOptions& printOptions() {
  static PrintOptions options;
  return options;
}

void ResetPrintOptions() {
  printOptions() = PrintOptions{};
}

}  // namespace output
