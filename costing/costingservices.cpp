/*
 * Keeps one table of replaceable services and one costing state, each built on first use and reset
 * by assigning a fresh value, so references handed out earlier stay valid. The print wrappers look
 * up their entry on each call.
 */
#include "costing/costingservices.h"

#include "costing/costingstate.h"

namespace costing {

CostingServices& costingServices() {
  static CostingServices services;
  return services;
}

void ResetCostingServices() {
  costingServices() = CostingServices{};
}

CostingState& costingState() {
  static CostingState state;
  return state;
}

void ResetCostingState() {
  costingState() = CostingState{};
}

bool BeginListPrint(const ShortStr& head) {
  const auto& p = costingServices().printer;
  return p.begin && p.begin(head);
}

void PrintLine(const ShortStr& text) {
  if (const auto& f = costingServices().printer.line) f(text);
}

void PrintWide(bool on) {
  if (const auto& f = costingServices().printer.wide) f(on);
}

// Without an entry the answer is false, so the caller prints no page head.
bool EnsurePrintLines(int n) {
  const auto& f = costingServices().printer.ensureLines;
  return f && f(n);
}

void EndPrintJob() {
  if (const auto& f = costingServices().printer.end) f();
}

int GetPrintLinesPerPage() {
  const auto& f = costingServices().printer.linesPerPage;
  return f ? f() : 72;
}

}  // namespace costing
