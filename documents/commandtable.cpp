#include "documents/commandtable.h"

#include <algorithm>
#include <map>

#include "documents/docsums.h"
#include "foundation/helpers.h"

namespace documents {
namespace {

struct OperationTables {
  std::map<int, Operation> commands;
  std::map<int, Operation> specialFunctions;
};

OperationTables& tables() {
  static OperationTables state;
  return state;
}

std::map<int, Operation>& TableOf(OperationKind kind) {
  return kind == OperationKind::Command ? tables().commands : tables().specialFunctions;
}

std::vector<int> BuildKnownNumbers() {
  std::vector<int> numbers = {
      1,    10,   11,   12,   13,   14,   15,   16,   17,   19,   20,   21,   22,   23,   24,   25,
      31,   32,   33,   34,   35,   36,   37,   38,   39,   310,  311,  312,  313,  314,  41,   42,
      43,   44,   45,   46,   47,   51,   52,   53,   54,   55,   56,   57,   58,   61,   62,   63,
      64,   65,   66,   67,   71,   72,   73,   74,   81,   82,   83,   84,   85,   91,   92,   93,
      94,   95,   96,   97,   101,  102,  103,  105,  106,  107,  108,  109,  110,  111,  112,  1041,
      1042, 122,  127,  128,  131,  132,  133,  134,  141,  142,  143,  144,  161,  162,  165,  171,
      172,  173,  174,  175,  176,  177,  181,  182,  183,  191,  192,  193,  1211, 1212, 1213, 1231,
      1232, 1233, 1241, 1242, 1243, 1244, 1251, 1252, 1253, 1254, 1291, 1292, 1293, 1294, 1295, 1296,
      1297, 1298, 1299, 1631, 1632, 1633, 1634, 1635, 1636, 1641, 1642};
  for (int n = 1271; n <= 1277; ++n) numbers.push_back(n);
  for (int n = 1281; n <= 1288; ++n) numbers.push_back(n);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::vector<int> Sorted(std::vector<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// An operation that changes amounts ends with the sums recalculated, unless
// it recalculated them itself (whose notices then stand alone).
void RunRecalculating(const Operation& run, bool changesAmounts) {
  const uint64_t before = RecalculationCount();
  run();
  // An overflow is told by its notice.
  if (changesAmounts && RecalculationCount() == before) (void)RecalculateAllSums();
}

}  // namespace

const std::vector<int>& AmountCommandNumbers() {
  // Combine, paste and delete a range; titles, Los and their sums; positions
  // and alternatives written, deleted, converted and given material; the
  // phrase (its cash-discount sum and terms); sum, VAT and surcharge lines;
  // every costing command; lines deleted; the exclusive correction, jumbo,
  // automatic transfer, time factor, "Fehlerausgleich", long and short
  // text; the site bookings read into the document.
  static const std::vector<int> numbers =
      Sorted({13,   42,   43,   51,   52,   53,   55,   56,   57,   61,   62,   63,   64,   65,   66,
              67,   71,   72,   73,   74,   91,   92,   93,   94,   95,   96,   97,   101,  102,  103,
              105,  106,  107,  108,  109,  110,  111,  112,  131,  133,  1211, 1212, 1213, 1231, 1232,
              1233, 1251, 1252, 1253, 1254, 1294, 1295, 1297, 1298, 1631, 1632, 1633, 1634, 1635, 1636});
  return numbers;
}

const std::vector<int>& AmountSpecialFunctionNumbers() {
  // Prices, times and price parts of positions, long text, jumbo positions,
  // the price dialogs, apportioning, site and stock bookings, the surcharge
  // lines and positions, negated quantities, the position discount, price
  // imports, the unit-price-only display, brackets, repair orders.
  static const std::vector<int> numbers =
      Sorted({4, 5, 6, 7, 8, 12, 14, 21, 22, 25, 30, 31, 32, 33, 34, 35, 36, 38, 39, 53, 58, 59, 60, 76, 77});
  return numbers;
}

bool ChangesAmounts(OperationKind kind, int number) {
  const auto& numbers =
      kind == OperationKind::Command ? AmountCommandNumbers() : AmountSpecialFunctionNumbers();
  return std::binary_search(numbers.begin(), numbers.end(), number);
}

void ShowNotBuiltNotice() {
  foundation::ShowNotice("Diese Funktion ist noch nicht eingebaut.");
}

void SetOperation(OperationKind kind, int number, Operation operation) {
  auto& table = TableOf(kind);
  if (operation) {
    table[number] = std::move(operation);
  } else {
    table.erase(number);
  }
}

void SetCommand(int number, Operation operation) {
  SetOperation(OperationKind::Command, number, std::move(operation));
}

void SetSpecialFunction(int number, Operation operation) {
  SetOperation(OperationKind::SpecialFunction, number, std::move(operation));
}

const Operation* FindOperation(OperationKind kind, int number) {
  const auto& table = TableOf(kind);
  const auto it = table.find(number);
  return it == table.end() ? nullptr : &it->second;
}

const std::vector<int>& KnownCommandNumbers() {
  static const std::vector<int> numbers = BuildKnownNumbers();
  return numbers;
}

bool IsKnownCommand(int number) {
  const auto& numbers = KnownCommandNumbers();
  return std::binary_search(numbers.begin(), numbers.end(), number);
}

bool RunCommandOperation(int number) {
  if (!IsKnownCommand(number)) return false;
  if (const Operation* operation = FindOperation(OperationKind::Command, number)) {
    // A copy: the operation may replace its own entry while it runs.
    const Operation run = *operation;
    RunRecalculating(run, ChangesAmounts(OperationKind::Command, number));
  } else {
    ShowNotBuiltNotice();
  }
  return true;
}

void RunSpecialFunctionOperation(int number) {
  if (const Operation* operation = FindOperation(OperationKind::SpecialFunction, number)) {
    const Operation run = *operation;
    RunRecalculating(run, ChangesAmounts(OperationKind::SpecialFunction, number));
  } else {
    ShowNotBuiltNotice();
  }
}

void ClearOperations() {
  tables() = {};
}

}  // namespace documents
