#pragma once
// What the document commands need of other parts of the program: the pick
// list, the costing engine, list printing, mail, the rich-text control, the
// customer master data, the master-data pickers and costing of the position
// writer, and the transfer files' surcharge lines and document print.
// Each is a replaceable function; one that is not plugged in makes its
// command show the notice that the function is not built yet, or, where a
// command goes on without it, leaves its part undone.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/commandtable.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::Extended;
using foundation::Real48;
using foundation::ShortStr;

// The range the costing overview costs in its group mode.
struct OverviewRange {
  int firstPosition = 0;
  int lastPosition = 0;
  int headLine = 0;
  int closingLine = 0;
};

// How the position writer's extra buttons fill the number.
enum class MasterPick { ByNumber = 12, BySearchKey = 13, ByWordIndex = 14, ByContents = 15 };

// The cost parts a bill of materials gives one unit of its article.
struct BomCostParts {
  std::array<Real48, 9> values{};  // in the order of a position record
  bool labourGiven = false;        // labour came from "l-" components
};

struct DocumentCommandServices {
  // The pick list: caption and lines; the chosen index, or -1.
  std::function<int(const ShortStr&, const std::vector<ShortStr>&)> showBrowserList;
  // Sets the costing overview's range and runs it for that group.
  std::function<void(const OverviewRange&)> costingOverviewForRange;
  // Unit price and total of every position line from its record, then the
  // sums; false when one would be beyond its column: the lines and records
  // stay as they were, with the overflow notice.
  std::function<bool()> recalculateDocumentPrices;
  // List printing: false when the printer was refused.
  std::function<bool()> beginListPrint;
  std::function<void(const ShortStr&)> printLine;
  std::function<void()> endPrintJob;
  // Mail: paths and names each joined by ";"; false when nothing was sent.
  std::function<bool()> isMailSystemInstalled;
  std::function<bool(const ShortStr&, const ShortStr&)> sendDocumentsByMail;
  // The hidden rich-edit control: loads the text file, sets "courier new"
  // for all of it and saves it as rich text; false on failure.
  std::function<bool(const std::string&, const std::string&)> saveTextAsRtf;
  // The customer's (its address key's) price of a service ('L') or article
  // ('M') number.
  std::function<std::optional<Extended>(const ShortStr&, char, const ShortStr&)> lookUpCustomerPrice;
  // Customer, kind ('L' service, 'M' article), number, quantity, unit price.
  std::function<void(const ShortStr&, char, const ShortStr&, Extended, Extended)> bookPositionToCustomer;
  // Keeps the customers' lines open while the result lives, so that a walk
  // over every position opens them once.
  std::function<std::shared_ptr<void>()> holdCustomerLines;
  // The position writer: opens and closes the service and article files;
  // fills the number from the master data (service mode first); false when
  // nothing was chosen.
  std::function<void(bool)> openMasterFiles;
  std::function<void()> closeMasterFiles;
  std::function<bool(bool, MasterPick, ShortStr&)> pickMasterNumber;
  // The position writer's costing: a bill of materials' cost parts by its
  // number; the copper quote per 100 kg; the copper surcharge of position
  // k's materials at that quote. Empty: an "s-" article gets no costs, and
  // the copper group adds no surcharge.
  std::function<BomCostParts(const ShortStr&)> costServiceFromBom;
  std::function<Extended()> copperQuote;
  std::function<Extended(int)> copperSurchargeOfPosition;
  // The transfer files' "#ba" and "#bp": a surcharge line of the amount or
  // percentage the text gives. Empty: no line.
  std::function<void(const ShortStr&)> insertAbsoluteSurcharge;
  std::function<void(const ShortStr&)> insertPercentSurcharge;
  // Prints the open document as the kind ('r' invoice, 'b' order) to the
  // destination a transfer file's code names, without a dialog. Empty: no
  // printout.
  std::function<void(char, const ShortStr&)> printDocument;
};
DocumentCommandServices& commandServices();
void ResetCommandServices();

// Runs the service when it is plugged in; the not-built notice otherwise.
// True when it ran.
template <class F, class... Args>
bool CallService(const F& service, Args&&... args) {
  if (!service) {
    ShowNotBuiltNotice();
    return false;
  }
  service(std::forward<Args>(args)...);
  return true;
}

}  // namespace documents
