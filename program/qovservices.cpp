#include "program/qovservices.h"

#include "costing/costingcommands.h"
#include "costing/costingservices.h"
#include "costing/costingstate.h"
#include "costing/customerhistory.h"
#include "costing/documentcosting.h"
#include "costing/invoicebooking.h"
#include "costing/overview.h"
#include "costing/projectlist.h"
#include "docprint/docprint.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/docfile.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/keyhandler.h"
#include "documents/linecommands.h"
#include "documents/presetforms.h"
#include "documents/startup.h"
#include "documents/textblocks.h"
#include "documents/transferfiles.h"
#include "forms/lineentry.h"
#include "foundation/helpers.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/browserform.h"
#include "masterdata/browserstate.h"
#include "masterdata/contentsfile.h"
#include "masterdata/serialfile.h"
#include "masterdata/servicefile.h"
#include "masterdocs/docaddress.h"
#include "output/mailsend.h"
#include "output/olerich.h"
#include "output/printengine.h"
#include "output/symbolbar.h"
#include "output/tpdir3.h"
#include "platform/application.h"

namespace documents {
namespace {

plat::Form* Owner() {
  return plat::Application::instance().mainForm();
}

int PickLine(const ShortStr& caption, const std::vector<ShortStr>& lines) {
  return masterdata::PickListLine(Owner(), caption, lines);
}

void CostingOverviewOfRange(const OverviewRange& range) {
  auto& totals = costing::costingState().totals;
  totals.firstPosition = static_cast<uint16_t>(range.firstPosition);
  totals.lastPosition = static_cast<uint16_t>(range.lastPosition);
  totals.firstLine = static_cast<uint16_t>(range.headLine);
  totals.lastLine = static_cast<uint16_t>(range.closingLine);
  costing::CostingOverview('t');
}

// The mail unit tells the user itself when the composer cannot take the
// mail; the command has nothing left to do either way.
bool SendByMail(const ShortStr& paths, const ShortStr& names) {
  output::SendDocumentsByMail(Owner(), paths, names);
  return true;
}

// The hidden rich-edit control of the export: the text file in "courier
// new", plain, saved as rich text.
bool SaveTextAsRichText(const std::string& textPath, const std::string& rtfPath) {
  output::TOLERichEdit rich;
  if (!rich.LoadFromFile(textPath)) return false;
  rich.SetFontForAll("courier new", 0);
  return rich.SaveToFile(rtfPath);
}

void OpenMasterFiles(bool) {
  masterdata::OpenServiceFile();
  masterdata::OpenArticleFile();
}

void CloseMasterFiles() {
  masterdata::ReleaseServiceFile();
  masterdata::ReleaseArticleFile();
}

// The customer's serial lines: open for one question, unless a command
// holds them open while it walks its positions.
class CustomerSerialFileOpen {
 public:
  CustomerSerialFileOpen()
      : owned_(!masterdata::CustomerSerialFileBlock() && masterdata::OpenCustomerSerialFile()) {}
  ~CustomerSerialFileOpen() {
    if (owned_) masterdata::CloseCustomerSerialFile();
  }
  CustomerSerialFileOpen(const CustomerSerialFileOpen&) = delete;
  CustomerSerialFileOpen& operator=(const CustomerSerialFileOpen&) = delete;
  explicit operator bool() const { return masterdata::CustomerSerialFileBlock() != nullptr; }

 private:
  bool owned_;
};

std::optional<Extended> LookUpCustomerPrice(const ShortStr& customer, char letter, const ShortStr& number) {
  CustomerSerialFileOpen file;
  foundation::Real48 price;
  if (!file || !masterdata::LookUpCustomerPrices(customer, letter, number, price)) return std::nullopt;
  return price.value();
}

void BookPositionToCustomer(const ShortStr& customer, char letter, const ShortStr& number, Extended quantity,
                            Extended price) {
  CustomerSerialFileOpen file;
  // It tells its own failure.
  if (file) (void)masterdata::BookPositionToCustomer(customer, letter, number, quantity, price);
}

// The contents directory marks services (list 1) or articles (list 2); the
// first mark of the kind asked for is the number, else one of the other.
ShortStr NumberFromContents(int kind) {
  masterdata::ClearMarkList(1);
  masterdata::ClearMarkList(2);
  masterdata::ShowContentsDirectory();
  const ShortStr number = masterdata::TakeFirstMark(kind);
  return number.empty() ? masterdata::TakeFirstMark(kind == 1 ? 2 : 1) : number;
}

bool PickMasterNumber(bool serviceMode, MasterPick how, ShortStr& number) {
  ShortStr chosen;
  switch (how) {
    case MasterPick::ByNumber:
    case MasterPick::BySearchKey: {
      const int kind = how == MasterPick::ByNumber ? 1 : 2;
      if (serviceMode)
        masterdata::ShowServiceList(Owner(), kind, chosen);
      else
        masterdata::PickArticleFromList(Owner(), kind, chosen);
      break;
    }
    case MasterPick::ByWordIndex:
      if (serviceMode)
        masterdata::SearchServiceText(Owner(), false, "", chosen);
      else
        masterdata::PickArticleByText(Owner(), false, chosen);
      break;
    case MasterPick::ByContents:
      chosen = NumberFromContents(serviceMode ? 1 : 2);
      break;
  }
  if (foundation::TrimBlanks(chosen).empty()) return false;
  number = chosen;
  return true;
}

// The program's own chooser over the directory of the mask; a name in that
// directory comes back without it, as typed, so the caller checks it.
FileChoice ChooseWithOwnChooser(const ShortStr& directoryAndMask, const ShortStr& caption,
                                const ShortStr& proposal) {
  const size_t slash = directoryAndMask.find_last_of('/');
  const std::string directory =
      slash == ShortStr::npos ? std::string() : directoryAndMask.substr(0, slash + 1);
  const std::string mask = directoryAndMask.substr(directory.size());
  std::string chosen;
  const uint8_t code = output::ChooseFile(directory, proposal.empty() ? mask : proposal,
                                          foundation::ConvertOemToAnsi(caption), chosen);
  if (code != output::kChoiceMade) return FileChoice{code, {}};
  if (!directory.empty() && chosen.rfind(directory, 0) == 0)
    return FileChoice{code, chosen.substr(directory.size())};
  return FileChoice{code, chosen};
}

// Every list of the program goes through the print engine's one list job.
void PlugListPrinting() {
  auto& c = commandServices();
  c.beginListPrint = [] { return output::BeginListPrint(); };
  c.printLine = output::PrintLine;
  c.endPrintJob = output::EndPrintJob;

  auto& printer = costing::costingServices().printer;
  printer.begin = [](const ShortStr& head) {
    output::printEngineOptions().jobTitle = head;
    return output::BeginListPrint();
  };
  printer.line = output::PrintLine;
  printer.wide = output::PrintWide;
  printer.ensureLines = output::EnsurePrintLines;
  printer.end = [] {
    output::EndPrintJob();
    output::printEngineOptions().jobTitle.clear();
  };
  printer.linesPerPage = output::GetPrintLinesPerPage;

  services().printLines = [](const std::vector<ShortStr>& lines) {
    if (!output::BeginListPrint()) return false;
    for (const ShortStr& line : lines) output::PrintLine(line);
    output::EndPrintJob();
    return true;
  };
  // Ctrl+L and Ctrl+S: the document in the test print's form.
  editorHooks().testPrint = [](char letter) { output::PrintDocument(letter); };
  commandServices().printDocument = output::PrintDocumentTo;
}

}  // namespace

void ReadDocumentFile(const ShortStr& name) {
  if (ReadDocument(false, name)) settings().BarcodeSwitch = false;
}

// The automatic transfer's bookings, text blocks and addresses (the order
// dialog comes with the bookings' own commands).
void PlugTransferServices() {
  auto& t = transferServices();
  // "@k" is the cost centre of the booking; the booking has no use for "@f".
  t.bookInvoice = [](const ShortStr& costCentre, const ShortStr&) {
    return costing::BookInvoice(costCentre);
  };
  t.makeHistoryEntry = costing::MakeHistoryEntry;
  // The command tells its outcome.
  t.importTextBlock = [](const ShortStr& name) { (void)ImportTextBlock(name); };
  // An address not found takes nothing.
  t.takeAddressTerms = [](const ShortStr& key) { (void)masterdata::TakeAddressByKey(key, false); };
  t.takeAddressIntoDocument = [](const ShortStr& key) { (void)masterdata::TakeAddressByKey(key, true); };
  t.formatDocumentAddressHead = masterdata::FormatDocumentAddressHead;
  // "#zc": the line command that clears from the cursor to the text end
  // (it asks nothing in the automatic mode) and shows the screen from there.
  t.showFromCursorAndClear = ClearToTextEnd;
}

void PlugProgramServices() {
  auto& c = commandServices();
  c.showBrowserList = PickLine;
  c.costingOverviewForRange = CostingOverviewOfRange;
  c.recalculateDocumentPrices = costing::RecalculateDocumentPricesOrRefuse;
  c.isMailSystemInstalled = output::IsMailSystemInstalled;
  c.sendDocumentsByMail = SendByMail;
  c.saveTextAsRtf = SaveTextAsRichText;
  c.openMasterFiles = OpenMasterFiles;
  c.closeMasterFiles = CloseMasterFiles;
  c.pickMasterNumber = PickMasterNumber;
  c.lookUpCustomerPrice = LookUpCustomerPrice;
  c.bookPositionToCustomer = BookPositionToCustomer;
  c.holdCustomerLines = [] { return std::shared_ptr<void>(std::make_shared<CustomerSerialFileOpen>()); };

  services().chooseFile = ChooseWithOwnChooser;
  services().inputText = forms::InputLine;
  dispatcher().sendToMacroRecorder = output::SendToMacroRecorder;
  PlugListPrinting();
  PlugTransferServices();
  costing::PlugDocumentCostingServices();
}

}  // namespace documents
