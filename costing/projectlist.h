#pragma once
// The project list on screen and on paper: every saved document's entry,
// or those matching the criteria of the selection dialog TL_SELEKTION.

#include <array>
#include <functional>

#include "forms/entryform.h"
#include "foundation/shortstrtype.h"

namespace costing {

using foundation::ShortStr;

// The nine criteria of the selection, in the dialog's order.
enum ProjectCriterion {
  kName,
  kTitle,
  kStreet,
  kTown,
  kDate,
  kNumber,
  kKind,
  kSubject,
  kCustomer,
  kCriteria
};

struct ProjectSelection {
  std::array<ShortStr, kCriteria> criteria;
  std::array<bool, kCriteria> set{};
  bool any = false;
};
ProjectSelection& projectSelection();

// What the list needs of the document window (it prints through the costing
// list printer); replaceable, answered by doubles in tests.
struct ProjectListSeams {
  // Opens the chosen document (its path); the window releases the lock of
  // the document open so far.
  std::function<void(const ShortStr& path)> openDocument;
};
ProjectListSeams& projectListSeams();

class TL_SELEKTION : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  using Fields = std::array<std::string, kCriteria>;
  TL_SELEKTION(plat::Component* owner, Fields& fields);
};

// Mode 'b' the screen, 'd' the printer; with criteria set the matches are
// printed.
void ListProjects(char mode);
void SelectProjects();
// Enters 1241-1243 in the command table.
void RegisterProjectListCommands();

}  // namespace costing
