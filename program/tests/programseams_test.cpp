// Every seam through which a lower library reaches the program is filled
// once qov has started the way its main() starts it, so that no command and
// no step of a command quietly does nothing.
//
// The seams are listed entry by entry. A struct made of entries only is
// listed whole: its member count is checked at compile time, so an entry
// added to it fails to build here until it is listed too. Entries that sit
// among other state are listed one by one.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "costing/costingservices.h"
#include "costing/customerhistory.h"
#include "costing/invoicebookcommands.h"
#include "costing/invoicebooking.h"
#include "costing/projectlist.h"
#include "costing/purchaseorders.h"
#include "costing/sitebookings.h"
#include "costing/stockbooking.h"
#include "costing/tests/installed_services.h"
#include "docprint/docprint.h"
#include "docprint/purchaseorder.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/docservices.h"
#include "documents/keyhandler.h"
#include "documents/masterlookup.h"
#include "documents/sampleinstall.h"
#include "documents/startup.h"
#include "documents/tests/doc_fixture.h"
#include "documents/transferfiles.h"
#include "forms/netz.h"
#include "forms/widdates.h"
#include "forms/widintl.h"
#include "foundation/helpers.h"
#include "foundation/installation.h"
#include "foundation/masterglobals.h"
#include "foundation/network.h"
#include "foundation/startconfig.h"
#include "foundation/sysinfo.h"
#include "foundation/tests/networkfixture.h"
#include "masterdata/masterseams.h"
#include "output/printengine.h"
#include "platform/io/system.h"
#include "program/demoinstallation.h"
#include "program/qovcommands.h"
#include "program/qovmain.h"

namespace documents {
namespace {

// The number of members of an aggregate: the most initializers it takes.
struct AnyMember {
  template <class T>
  operator T() const;  // only ever named in unevaluated checks
};
template <class Aggregate, class... Members>
constexpr std::size_t MemberCount() {
  if constexpr (requires { Aggregate{Members{}..., AnyMember{}}; })
    return MemberCount<Aggregate, Members..., AnyMember>();
  else
    return sizeof...(Members);
}

enum class Expect {
  Filled,
  // The library's own default does nothing useful in the program (no
  // caption, no chooser, no printer): the program must put its own there,
  // a target of another type than the default's lambda.
  ReplacesDefault,
  NotAnEntry,  // state or a part listed on its own; counted, not checked
};

// One member of a seam struct: its name and what gives its target's type
// (void when empty; null for a member that is no entry).
template <class Target>
struct Entry {
  const char* name;
  Target target;
  Expect expect;
};
constexpr const std::type_info* kNoEntry = nullptr;
// clang-format off
#define TARGET_OF(member) [](const auto& s) { return &s.member.target_type(); }
#define ENTRY(member) Entry{#member, TARGET_OF(member), Expect::Filled}
#define REPLACED(member) Entry{#member, TARGET_OF(member), Expect::ReplacesDefault}
#define NOT_AN_ENTRY(member) \
  Entry{#member, [](const auto& s) { return (void)&s.member, kNoEntry; }, Expect::NotAnEntry}
// clang-format on

struct Probe {
  std::string name;  // "accessor.entry"
  Expect expect;
  std::function<const std::type_info*()> target;
};

template <class Seams, class... Targets>
void ListAmong(std::vector<Probe>& probes, const char* accessor, const Seams& seams,
               const Entry<Targets>&... entries) {
  (probes.push_back({std::string(accessor) + "." + entries.name, entries.expect,
                     [&seams, t = entries.target]() -> const std::type_info* { return t(seams); }}),
   ...);
}

template <class Seams, class... Targets>
void ListWhole(std::vector<Probe>& probes, const char* accessor, const Seams& seams,
               const Entry<Targets>&... entries) {
  static_assert(sizeof...(entries) == MemberCount<Seams>(), "list every member of the seam struct");
  ListAmong(probes, accessor, seams, entries...);
}

// The seams the program's start is meant to fill. Left out on purpose:
// per-call callbacks (a print job's hooks, a list's choose and long-text
// hooks, the picture chooser's line callback), the step and window hooks
// tests end processes or answer dialogs with, and test answers whose empty
// state is the real behaviour (the site bookings' project list, the
// supplier address display, the price recalculation of the DDE exchange).
// eurovak's conversion and print hooks are its own start's.
std::vector<Probe> ProgramSeams() {
  std::vector<Probe> p;
  ListWhole(p, "commandServices()", commandServices(), ENTRY(showBrowserList), ENTRY(costingOverviewForRange),
            ENTRY(recalculateDocumentPrices), ENTRY(beginListPrint), ENTRY(printLine), ENTRY(endPrintJob),
            ENTRY(isMailSystemInstalled), ENTRY(sendDocumentsByMail), ENTRY(saveTextAsRtf),
            ENTRY(lookUpCustomerPrice), ENTRY(bookPositionToCustomer), ENTRY(holdCustomerLines),
            ENTRY(openMasterFiles), ENTRY(closeMasterFiles), ENTRY(pickMasterNumber),
            ENTRY(costServiceFromBom), ENTRY(copperQuote), ENTRY(copperSurchargeOfPosition),
            ENTRY(insertAbsoluteSurcharge), ENTRY(insertPercentSurcharge), ENTRY(printDocument));
  // The record locks, the station and the recent documents are the real
  // thing by default.
  ListWhole(p, "services()", services(), REPLACED(setCaption), ENTRY(lockRecordByKey),
            ENTRY(unlockRecordByKey), ENTRY(stationNumber), REPLACED(chooseFile), REPLACED(fileDialog),
            REPLACED(inputText), REPLACED(takeOverDocumentAddress), REPLACED(printLines),
            ENTRY(addToRecentDocuments), NOT_AN_ENTRY(fonts), NOT_AN_ENTRY(graphics));
  ListWhole(p, "transferServices()", transferServices(), ENTRY(runCreatePurchaseOrderDialog),
            ENTRY(bookInvoice), ENTRY(makeHistoryEntry), ENTRY(importTextBlock), ENTRY(takeAddressTerms),
            ENTRY(takeAddressIntoDocument), ENTRY(formatDocumentAddressHead), ENTRY(showFromCursorAndClear));
  ListWhole(p, "masterLookup()", masterLookup(), ENTRY(findArticle), ENTRY(findService), ENTRY(findBom),
            ENTRY(findArticlesByEan), ENTRY(contents), ENTRY(masterReadsEnded), ENTRY(letMasterWritersIn));
  ListWhole(p, "editorHooks()", editorHooks(), ENTRY(backupDue), ENTRY(autoBackup), ENTRY(backupNow),
            ENTRY(mayEndDocument), ENTRY(initializeDocument), ENTRY(testPrint), ENTRY(scrollBarPosition),
            ENTRY(setScrollBarPosition), ENTRY(showSystemInformation), ENTRY(squareMetresToPieces),
            ENTRY(exclusiveKey));
  // Removing stale temporary files is the real thing by default; ending the
  // process is not: the window closes with its end steps.
  ListWhole(p, "startupHooks()", startupHooks(), ENTRY(loadAddressFieldCaptions), ENTRY(contentsLabourGroup),
            ENTRY(removeStaleTemporaryFiles), ENTRY(clearScreen), ENTRY(showCostingGroupsItem),
            ENTRY(showLabourValuesItem), ENTRY(refreshStatus), REPLACED(endProcess));
  ListAmong(p, "dispatcher()", dispatcher(), ENTRY(beforeCommand), ENTRY(afterCommand),
            ENTRY(sendToMacroRecorder));
  ListWhole(p, "dispatcher().afterPrint", dispatcher().afterPrint, ENTRY(makeHistoryEntry),
            ENTRY(askBookPurchaseOrder), ENTRY(bookInvoice));

  ListWhole(p, "masterdata::masterSeams()", masterdata::masterSeams(), ENTRY(startProgressInfo),
            ENTRY(stepProgressInfo), ENTRY(endProgressInfo), ENTRY(showProgressText),
            ENTRY(openLongTextWindow), ENTRY(showLongTextLines), ENTRY(closeLongTextWindow),
            ENTRY(runArticleLongTextEditor), ENTRY(showStoreEntryDialog), ENTRY(openDocumentAddressKey),
            ENTRY(numberFileName), ENTRY(readNumberRecord), ENTRY(writeNumberRecord));

  ListWhole(p, "output::printSeams()", output::printSeams(), ENTRY(showTextFile), ENTRY(askAppendOrReplace),
            ENTRY(ddeOpenConversation), ENTRY(ddePokeItem), ENTRY(ddeCloseConversation),
            ENTRY(printRichTextFile));
  ListWhole(p, "output::printDialogHooks()", output::printDialogHooks(), ENTRY(setupListOutput),
            ENTRY(setupFormOutput), ENTRY(choosePrintForm), ENTRY(choosePrintQueue), ENTRY(confirmQueuePrint),
            ENTRY(openAbortWindow), ENTRY(closeAbortWindow));
  ListWhole(p, "output::documentPrintHooks()", output::documentPrintHooks(), ENTRY(checkInvoiceBeforePrint),
            ENTRY(editPrintParameters), ENTRY(screenFont), ENTRY(addScreenFont), ENTRY(showLines),
            ENTRY(copperOfPosition), ENTRY(addressLine), ENTRY(ddeSendFax));
  ListWhole(p, "output::purchaseOrderHooks()", output::purchaseOrderHooks(), ENTRY(open), ENTRY(close),
            ENTRY(deleteOrder));

  ListWhole(p, "foundation::listPrint()", foundation::listPrint(), ENTRY(beginListPrint), ENTRY(widePrint),
            ENTRY(printLine), ENTRY(endPrintJob));
  ListAmong(p, "foundation::config()", foundation::config(), ENTRY(printSettingsReaders));
  ListAmong(p, "foundation::networkState()", foundation::networkState(), ENTRY(conflictHandler));
  ListAmong(p, "foundation::helperState()", foundation::helperState(), ENTRY(statusProc));

  auto& costingSeams = costing::costingServices();
  ListWhole(p, "costing::costingServices().dialogs", costingSeams.dialogs, ENTRY(percentCosting),
            ENTRY(titleCosting), ENTRY(labourCosting), ENTRY(materialCosting), ENTRY(endPrice),
            ENTRY(rounding), ENTRY(setPrice), ENTRY(overview), ENTRY(positionCosting),
            ENTRY(percentSurcharge), ENTRY(absoluteSurcharge), ENTRY(rangeSurcharge), ENTRY(rangePosition),
            ENTRY(groupDialog), ENTRY(distributeCostTypes), ENTRY(foreignCurrencyEntry));
  ListWhole(p, "costing::costingServices().printer", costingSeams.printer, ENTRY(begin), ENTRY(line),
            ENTRY(wide), ENTRY(ensureLines), ENTRY(end), ENTRY(linesPerPage));
  ListWhole(p, "costing::costingServices().pickers", costingSeams.pickers, ENTRY(groupList),
            ENTRY(takeFirstMark), ENTRY(askNumber), ENTRY(contentsDirectory), ENTRY(pickArticle),
            ENTRY(showArticleMask));
  ListWhole(p, "costing::stockBookingSeams()", costing::stockBookingSeams(), ENTRY(openMasterFiles),
            ENTRY(releaseMasterFiles), NOT_AN_ENTRY(article), ENTRY(openSideStock), ENTRY(sendSideStock),
            ENTRY(closeSideStock));
  ListWhole(p, "costing::stockBookingSeams().article", costing::stockBookingSeams().article, ENTRY(read),
            ENTRY(write));
  ListWhole(p, "costing::customerHistorySeams()", costing::customerHistorySeams(), ENTRY(saveEntry),
            ENTRY(browse));
  ListWhole(p, "costing::invoiceBookCommandDialogs()", costing::invoiceBookCommandDialogs(), ENTRY(printBook),
            ENTRY(removeInvoice), ENTRY(showList));
  ListWhole(p, "costing::bookingDialogs()", costing::bookingDialogs(), ENTRY(invoiceBook));
  ListWhole(p, "costing::siteBookingSeams()", costing::siteBookingSeams(), ENTRY(writeArticlePosition));
  ListWhole(p, "costing::projectListSeams()", costing::projectListSeams(), ENTRY(openDocument));
  ListAmong(p, "costing::purchaseOrderState()", costing::purchaseOrderState(), ENTRY(supplierAddress));
  ListWhole(p, "foundation::optionLineSeams()", foundation::optionLineSeams(), ENTRY(deriveUpperSwitches));
  return p;
}
#undef TARGET_OF
#undef ENTRY
#undef REPLACED
#undef NOT_AN_ENTRY

using Targets = std::map<std::string, const std::type_info*>;

Targets TargetsNow(const std::vector<Probe>& probes) {
  Targets targets;
  for (const Probe& probe : probes) targets[probe.name] = probe.target();
  return targets;
}

// qov's start on a whole installation: main()'s steps, the main window and
// its first activation, which runs the program's start-up.
class ProgramSeamsTest : public testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // Nothing an earlier test plugged stays in: only this start fills the seams.
    testing::UndoProgramInstallation();
    ResetServices();  // the fixture's lock and chooser doubles too
    output::printSeams() = {};
    output::printDialogHooks() = {};
    output::documentPrintHooks() = {};
    output::purchaseOrderHooks() = {};
    foundation::listPrint() = {};
    foundation::ResetNetworkState();
    costing::stockBookingSeams() = {};
    costing::invoiceBookCommandDialogs() = {};
    costing::ResetSiteBookingSeams();
    costing::ResetPurchaseOrders();
    install_.userFlags("100000").capacities(1000, 100);
    ASSERT_TRUE(install_.build()) << install_.error();
    ASSERT_TRUE(WriteSampleMask(install_.directory(8) + "maske.ini"));
    foundation::LoadPathConfig();
    foundation::LoadUserFlags();
  }
  void TearDown() override {
    window_.reset();
    if (foundation::networkState().networkMode) foundation::StopNetwork();
    EndMasterDataAccess();
    foundation::testing::ResetNetworkStart();
    testing::UndoProgramInstallation();
    DocumentTest::TearDown();
  }
  void StartProgram() {
    PrepareQovStart();
    window_ = std::make_unique<TFQov>(nullptr);
    window_->show();
    plat::ui::pump();
    if (!window_->FirstActivationDone) window_->FormActivate();
  }

  plat::testkit::TempDir root_;
  foundation::InstallationBuilder install_{root_.path()};
  plat::testkit::ScopedCurrentDirectory cwd_{root_.path()};
  std::unique_ptr<TFQov> window_;
};

TEST_F(ProgramSeamsTest, ADateTypedWithoutItsYearTakesTheCurrentYearOnceTheProgramHasStarted) {
  StartProgram();
  const plat::LocalTime now = plat::LocalNow();
  EXPECT_EQ(forms::DefaultIntlSup().MaskTextToDate("14.", "dd.", 0),
            forms::DMYToDate(14, now.month, now.year, 0));
}

TEST_F(ProgramSeamsTest, EverySeamIsFilledOnceTheProgramHasStarted) {
  const std::vector<Probe> probes = ProgramSeams();
  const Targets before = TargetsNow(probes);
  StartProgram();
  ASSERT_TRUE(window_->FirstActivationDone);
  const Targets after = TargetsNow(probes);
  for (const Probe& probe : probes) {
    const std::type_info* now = after.at(probe.name);
    switch (probe.expect) {
      case Expect::Filled:
        EXPECT_NE(*now, typeid(void)) << probe.name << " is empty";
        break;
      case Expect::ReplacesDefault:
        EXPECT_NE(*now, typeid(void)) << probe.name << " is empty";
        EXPECT_NE(*now, *before.at(probe.name)) << probe.name << " still holds the library's default";
        break;
      case Expect::NotAnEntry:
        break;
    }
  }
}

}  // namespace
}  // namespace documents
