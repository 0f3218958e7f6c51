#pragma once
// The table from command and special-function numbers to the operations that
// run them. The main window's dispatcher and the document key handler look
// numbers up here; each subsystem enters the operations it builds. A number
// the main window knows but nobody has entered yet shows a notice and changes
// nothing.

#include <functional>
#include <vector>

namespace documents {

using Operation = std::function<void()>;

enum class OperationKind { Command, SpecialFunction };

// Enters (or replaces) the operation of a number; an empty operation removes it.
void SetOperation(OperationKind kind, int number, Operation operation);
void SetCommand(int number, Operation operation);
void SetSpecialFunction(int number, Operation operation);

// The entered operation, or nullptr.
const Operation* FindOperation(OperationKind kind, int number);

// Every command number of the main menu, the popups and the symbol bar.
[[nodiscard]] bool IsKnownCommand(int number);
const std::vector<int>& KnownCommandNumbers();

// The commands and special functions that write amounts or change what the
// computed lines add up (positions, surcharges, sum, VAT and bracket lines,
// prices, quantities, lines deleted): each is followed by the recalculation
// of every sum unless it ran one itself, so no line on the screen or in a
// save disagrees with a full recalculation.
const std::vector<int>& AmountCommandNumbers();
const std::vector<int>& AmountSpecialFunctionNumbers();
[[nodiscard]] bool ChangesAmounts(OperationKind kind, int number);

// Runs the entered operation of a known number, or the notice for one that is
// not built yet; false for a number the main window does not know.
bool RunCommandOperation(int number);
// Runs a special function; an unknown or unbuilt number shows the notice.
void RunSpecialFunctionOperation(int number);

// "Diese Funktion ist noch nicht eingebaut." for a function not built yet.
void ShowNotBuiltNotice();

// Removes every entered operation (tests).
void ClearOperations();

}  // namespace documents
