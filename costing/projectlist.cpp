/*
 * Lists the stored projects on the screen or the printer, optionally narrowed by search criteria.
 * The criteria live in one shared ProjectSelection: SelectProjects fills it from its dialog,
 * ListProjects and Matches read it, and it is reset afterwards so that later lists are complete.
 * The screen list reads records as the browser asks for them and can hand a chosen project to the
 * openDocument hook. The printed list walks the key index under a read lock.
 */
#include "costing/projectlist.h"

#include "costing/costingservices.h"
#include "documents/commandtable.h"
#include "documents/projinfo.h"
#include "forms/widvalues.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/browserform.h"
#include "platform/application.h"

namespace costing {

namespace {

const ShortStr kRule(68, '-');

ShortStr Pad(const ShortStr& s, int width) {
  return foundation::FitToLength(s, width);
}

// One browser row of 240 characters in fixed columns. The two name lines are trimmed before they
// are joined, so that padding in the first does not push the second out of the column.
ShortStr ScreenLine(const documents::ProjectInfoRecord& r) {
  const auto trimmed = [&r](int i) { return foundation::TrimBlanks(r.address[i].str()); };
  return Pad(r.fileKey.str(), 10) + Pad(r.date.str(), 10) + Pad(r.subject.str(), 60) +
         Pad(r.title.str(), 20) + Pad(trimmed(0) + " " + trimmed(1), 60) +
         Pad("Nr.: " + r.documentNumber.str(), 20) + Pad(r.address[2].str(), 30) +
         Pad(r.address[3].str(), 30);
}

// A record has to meet every criterion that was set; "Bau" as name and "Ulm" as town must both be
// found. Each is a case-sensitive search anywhere in the field, and the name may be in either of
// the first two address lines.
bool Matches(const documents::ProjectInfoRecord& r) {
  const auto& s = projectSelection();
  const auto in = [](const ShortStr& field, const ShortStr& wanted) {
    return field.find(wanted) != ShortStr::npos;
  };
  // The entries must stand in the order of the criterion constants, since the loop below pairs
  // pass[c] with set[c].
  const std::array<bool, kCriteria> pass = {
      in(r.address[0].str(), s.criteria[kName]) || in(r.address[1].str(), s.criteria[kName]),
      in(r.address[1].str(), s.criteria[kTitle]),
      in(r.address[2].str(), s.criteria[kStreet]),
      in(r.address[3].str(), s.criteria[kTown]),
      in(r.date.str(), s.criteria[kDate]),
      in(r.documentNumber.str(), s.criteria[kNumber]),
      in(r.title.str(), s.criteria[kKind]),
      in(r.subject.str(), s.criteria[kSubject]),
      in(r.customerNumber.str(), s.criteria[kCustomer]),
  };
  for (int c = 0; c < kCriteria; ++c) {
    if (s.set[c] && !pass[c]) return false;
  }
  return true;
}

constexpr const char* kListHead = "Liste der gespeicherten Projekte: ";

void Print(const ShortStr& line) {
  PrintLine(line);
}

void PrintHead() {
  Print(kListHead);
  Print(kRule);
}

void PrintRecord(const documents::ProjectInfoRecord& r) {
  // A record takes five lines, requested together so that it is not split. When the call returns
  // true, the heading is printed again above the record.
  if (EnsurePrintLines(5)) PrintHead();
  ShortStr customer = r.customerNumber.str();
  foundation::AlignRight(customer, 10);
  Print(Pad(r.fileKey.str(), 10) + Pad(r.date.str(), 10) + Pad(r.subject.str(), 59));
  Print(Pad(r.title.str(), 30) + Pad("Nr.: " + r.documentNumber.str(), 20) + "K-Nr.: " + customer);
  Print(Pad(r.address[0].str(), 40) + r.address[1].str().substr(0, 39));
  Print(Pad(r.address[2].str(), 40) + r.address[3].str().substr(0, 39));
  Print(kRule);
}

}  // namespace

ProjectSelection& projectSelection() {
  static ProjectSelection selection;
  return selection;
}

ProjectListSeams& projectListSeams() {
  static ProjectListSeams seams;
  return seams;
}

const forms::FormDecl& TL_SELEKTION::Declaration() {
  using namespace forms::decl;
  using forms::pftString;
  static const forms::FormDecl d{
      "TL_SELEKTION",
      "Auswahl von Projekten",
      0,
      0,
      plat::FormBorder::Dialog,
      {Field(100, "Name", pftString, {.maxLength = 40}), Field(101, "Titel", pftString, {.maxLength = 40}),
       Field(102,
             "Stra\xDF"
             "e",
             pftString, {.maxLength = 40}),
       Field(103, "Ort", pftString, {.maxLength = 40}), Field(104, "Datum", pftString, {.maxLength = 8}),
       Field(105, "Nummer", pftString, {.maxLength = 10}),
       Field(106, "ANGEBOT,...", pftString, {.maxLength = 20}),
       Field(107, "Betreff", pftString, {.maxLength = 40}),
       Field(108, "Kunden-Nr.", pftString, {.maxLength = 6}), Button(1, "&Suchen", true, "Button1"),
       Button(2, "&Abbruch", false, "Button2")}};
  return d;
}

TL_SELEKTION::TL_SELEKTION(plat::Component* owner, Fields& fields) : TEntryForm(owner, Declaration()) {
  // These lengths repeat the maxLength values of the declaration in tag order; the two lists have
  // to be changed together.
  static const uint16_t kLengths[kCriteria] = {40, 40, 40, 40, 8, 10, 20, 40, 6};
  for (int c = 0; c < kCriteria; ++c) BindString(static_cast<uint16_t>(100 + c), fields[c], kLengths[c]);
}

void ListProjects(char mode) {
  foundation::IsamFileBlock* fb = nullptr;
  if (!documents::OpenProjectInfoFile(fb)) return;
  const auto& seams = projectListSeams();
  // A selection goes to the printer even in mode 'b'. The browser is used only when no criterion
  // is set.
  const bool printing = mode == 'd' || projectSelection().any;
  if (!printing) {
    auto& g = masterdata::browserGlobals();
    ShortStr key;
    masterdata::ShowBrowserList(
        plat::Application::instance().mainForm(),
        [fb](int index, const std::vector<masterdata::BrowserEntry>& page) -> ShortStr {
          documents::ProjectInfoRecord r;
          // The browser counts its rows from 1, so row 1 is page[0].
          foundation::IsamGetRecord(fb, page[index - 1].ref, r);
          // A record that cannot be read shows its error number in its row, and the list stays
          // usable.
          if (!foundation::IsamOK())
            return "Isamfehler " + foundation::IntToShortStr(foundation::IsamError());
          return ScreenLine(r);
        },
        1, 1, 80, 24, masterdata::ListColours{}, "Liste Projekte", key, fb, 0, false, 1);
    documents::CloseProjectInfoFile(fb);
    // The file is already closed when the document is opened. A key "ANG01 " leads to "ang01.qov"
    // in the document directory; with no hook set, the choice has no effect.
    if (g.resultCode == 9 && !key.empty() && seams.openDocument) {
      seams.openDocument(foundation::config().pathTable[foundation::kDocumentDirectory] +
                         foundation::LowerStr(foundation::TrimBlanks(key)) + ".qov");
    }
    return;
  }
  if (!BeginListPrint(kListHead)) {
    documents::CloseProjectInfoFile(fb);
    return;
  }
  PrintHead();
  foundation::IsamReadLockFile(fb);
  foundation::IsamRewindKey(fb, 1);
  for (;;) {
    foundation::IsamRef ref = 0;
    ShortStr key;
    foundation::IsamNextKey(fb, 1, ref, key);
    // The walk has no other exit: it ends at the first key step that fails, normally the one past
    // the last key.
    if (!foundation::IsamOK()) break;
    documents::ProjectInfoRecord r;
    foundation::IsamGetRecord(fb, ref, r);
    // A record that fails to read is passed over and the walk goes on with the next key.
    if (foundation::IsamOK() && (!projectSelection().any || Matches(r))) PrintRecord(r);
  }
  foundation::IsamUnlockFile(fb);
  // The loop ends on a failed status, which must not remain for whoever checks it next.
  foundation::isamStatus().reset();
  EndPrintJob();
  documents::CloseProjectInfoFile(fb);
}

void SelectProjects() {
  auto& s = projectSelection();
  // Old criteria are dropped before the dialog, so cancelling it leaves an empty selection.
  s = ProjectSelection{};
  TL_SELEKTION::Fields fields;
  if (!forms::ExecuteForm(std::make_unique<TL_SELEKTION>(plat::Application::instance().mainForm(), fields)))
    return;
  for (int c = 0; c < kCriteria; ++c) {
    // Converted from ANSI to OEM so that umlauts compare equal with the stored records. Trailing
    // blanks are removed first, so a field holding only blanks counts as not set.
    s.criteria[c] = foundation::ConvertAnsiToOem(foundation::TrimTrailing(fields[c]));
    s.set[c] = !s.criteria[c].empty();
    s.any = s.any || s.set[c];
  }
  ListProjects('b');
  s = ProjectSelection{};  // the menu's list shows every project again
}

void RegisterProjectListCommands() {
  documents::SetCommand(1241, [] { ListProjects('b'); });
  documents::SetCommand(1242, [] { ListProjects('d'); });
  documents::SetCommand(1243, SelectProjects);
}

}  // namespace costing
