/*
 * Keeps the one state object of a conversion run and passes log, window, progress and meter calls
 * on to whichever hooks it holds at the time of the call.
 */
#include "euroconv/convstate.h"

namespace euroconv {

// The program's hooks: printing, message boxes and progress (convhooks.cpp).
ConversionHooks DefaultHooks();

ConversionState& conversionState() {
  static ConversionState state{.hooks = DefaultHooks()};
  return state;
}

void ResetConversionState() {
  // Replaces the whole object, so the error flag, staged files, sources and obsolete files go
  // together with any hooks set since.
  conversionState() = ConversionState{.hooks = DefaultHooks()};
}

namespace {

template <typename F, typename... A>
void Call(const F& f, A&&... args) {
  // Calling an empty std::function throws std::bad_function_call; the test makes an unset hook a
  // no-op.
  if (f) f(std::forward<A>(args)...);
}

}  // namespace

void LogLine(const ShortStr& line) {
  Call(conversionState().hooks.printLine, line);
}
void ShowProgressLine(const ShortStr& text) {
  Call(conversionState().hooks.progressLine, text);
}
void WindowOpen(const ShortStr& caption) {
  Call(conversionState().hooks.windowOpen, caption);
}
void WindowClose() {
  Call(conversionState().hooks.windowClose);
}
void MeterOpen(const ShortStr& caption) {
  Call(conversionState().hooks.meterOpen, caption);
}
void MeterTotal(int32_t total) {
  Call(conversionState().hooks.meterTotal, total);
}
void MeterPosition(int32_t position) {
  Call(conversionState().hooks.meterPosition, position);
}
void IoStep() {
  Call(conversionState().hooks.ioStep);
}
void MeterClose() {
  Call(conversionState().hooks.meterClose);
}

}  // namespace euroconv
