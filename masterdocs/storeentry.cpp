/*
 * Shows and edits one entry of the customer-information store and opens, views or picks the
 * document that belongs to it. The dialog and the document functions work on the same shared
 * record, storeState().record, so the dialog's actions first move the controls into it and then
 * call a function that reads it. The entry's designation decides the document's kind, and the kind
 * gives directory, extension and program. Repair orders are the exception: they are opened by
 * number, after a check against the repair program's own file. Failures are mostly reported by a
 * notice at the place where they occur, and callers then just return.
 */
#include "masterdocs/storeentry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "documents/docrecords.h"
#include "forms/widgetdecl.h"
#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "masterdata/addressfile.h"
#include "masterdata/addressmask.h"
#include "masterdata/masterseams.h"
#include "masterdata/pickforms.h"
#include "masterdata/storefile.h"
#include "output/graphicseq.h"
#include "output/textbrow.h"
#include "output/tpdir3.h"
#include "platform/application.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"
#include "platform/io/safefile.h"
#include "platform/shell.h"

namespace masterdata {

using foundation::TrimBlanks;

namespace {

constexpr int kTextTags = 116;  // 116 clerk, 117-120 criteria 1-4
// The labels of the criteria's rows, named like their buttons.
constexpr int kCriterionLabelTags = 131;
// The limit holds for the mask and length of field 108 and for the name taken over in
// ChooseStoreDocumentFile.
constexpr int kMaxFileName = 8;

// With start position 0, rfind can match nowhere but at the beginning, so the rest of the string
// is not searched.
bool StartsWith(const ShortStr& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// A reference to the shared record, not a copy: changes made through it are seen at once by the
// dialog's bindings and by the document functions.
InfoStoreRecord& Entry() {
  return storeState().record;
}

// Kinds without a directory carry slot -1, which must not be used as an index into the path table.
ShortStr KindDirectory(const StoreDocumentKind& k) {
  return k.directorySlot < 0 ? ShortStr() : ShortStr(foundation::config().pathTable[k.directorySlot]);
}

// The label of a kind in the several-files choice.
const char* ChoiceLabel(int kind, bool viewing) {
  switch (kind) {
    case 1:
      return viewing ? "Angebote" : "Angebot";
    case 2:
      return viewing ? "Aufma\xDF"
                       "e"
                     : "Aufma\xDF";
    case 3:
      return viewing ? "Briefe" : "Brief";
    case 4:
      return viewing ? "Briefe" : "Kelvo-Word Dokument";
    case 6:
      return viewing ? "Briefe - RTF" : "Kelvo-RTF Dokument";
    default:
      return "";
  }
}

// One of the files found below the directory; empty after the notice when
// there is none or the user chose none.
std::string ChooseFoundFile(const std::string& directory, const ShortStr& name, const char* label,
                            const char* notFoundTail) {
  // One match is taken without asking; the selection form appears from two matches on, with the
  // first one preselected.
  const auto found = plat::FindFileBelow(directory, name);
  if (found.empty()) {
    foundation::ShowNotice("Datei " + name + notFoundTail);
    return {};
  }
  if (found.size() == 1) return found.front();
  auto form = std::make_unique<TFVostDateiname>(plat::Application::instance().mainForm());
  form->setCaption(std::string("VOST Dateiauswahl ") + label);
  form->List().setItems(found);
  form->List().setItemIndex(0);
  std::string chosen;
  // The form writes its choice into this local through the pointer. ExecuteForm takes over the
  // form, so the result has to live outside it.
  form->Result = &chosen;
  form->CenterOnOwner();
  if (!forms::ExecuteForm(std::move(form))) return {};
  return chosen;
}

// A sibling program started detached with its arguments; the notice names
// the command line when it fails.
void StartSibling(const char* program, const std::vector<std::string>& args) {
  // Code 0 means started. A program that is not found gives 2, the DOS code for a missing file,
  // without a start being tried.
  const std::string dir = plat::ResolvePath(foundation::config().pathTable[foundation::kSystemDirectory]);
  const std::string file = plat::FindPartnerProgram(dir, program);
  int code = 0;
  if (file.empty()) {
    // errno is cleared before the attempt, so that a value left by an earlier call is not taken
    // for the cause of this failure.
    code = 2;
  } else if (errno = 0; !plat::StartDetached(file, args)) {
    // The start's result as the old program loader gave it: 11 for a file
    // that is no program, else the DOS code of the system's error.
    const int err = errno;
    code = err == ENOEXEC ? 11 : plat::DosIoCode(err);
    // A failed start must not end up as 0, which would suppress the notice below; 5, the DOS code
    // for access denied, stands in.
    if (code == 0) code = 5;
  }
  if (code == 0) return;
  std::string line = std::string(program) + ".exe";
  for (const auto& a : args) line += " " + a;
  foundation::ShowNotice("Konnte Programm nicht starten!\r\n" + foundation::ConvertAnsiToOem(line) +
                         "Fehler: " + foundation::IntToShortStr(code));
}

// An entry designated "REPARATURA." passes without a file name, because its document is found by
// the repair number.
bool FileNameSet(const ShortStr& name) {
  if ((name.empty() || name == "*") && TrimBlanks(Entry().designation.str()) != "REPARATURA.") {
    foundation::ShowNotice("Kein Dateiname gesetzt!");
    return false;
  }
  return true;
}

// A document line as text: drawn rules as "-" or "=", other characters
// outside the printable range as blanks.
ShortStr PlainLine(const ShortStr& line) {
  // A drawing sequence is replaced by as many characters as it has bytes, start and end marks
  // included, so the text after it keeps its position. A single rule of 10 bytes becomes ten "-".
  ShortStr out;
  for (size_t k = 0; k < line.size(); ++k) {
    const auto c = static_cast<unsigned char>(line[k]);
    if (c == output::kGraphicStart && k + 1 < line.size()) {
      const auto code = static_cast<unsigned char>(line[k + 1]);
      const size_t end = line.find(static_cast<char>(output::kGraphicEnd), k + 1);
      // A sequence without an end mark runs to the end of the line.
      const size_t last = end == ShortStr::npos ? line.size() - 1 : end;
      const char fill = code == output::kSingleRuleCode ? '-' : code == output::kDoubleRuleCode ? '=' : ' ';
      out.append(last - k + 1, fill);
      k = last;
      continue;
    }
    // Bytes 176 to 223 and those above 230 become blanks, as do control characters.
    const bool printable = c >= 32 && (c <= 175 || (c >= 224 && c <= 230));
    out += printable ? static_cast<char>(c) : ' ';
  }
  return out;
}

}  // namespace

// Maps a designation to its document kind by prefix, after trimming and uppercasing: "Rechnung"
// starts with "RECHN" and gives kind 1 with directory slot 3. "INFO" and unknown designations give
// kind 0, on which the open and view functions do nothing.
StoreDocumentKind DocumentKindOfDesignation(const ShortStr& designation) {
  const ShortStr d = foundation::UpperStr(TrimBlanks(designation));
  for (const char* p :
       {"ANGEB", "RECHN", "LIEFE", "LEIST", "ZEITV", "KALKU", "AUFTR", "GUTSC", "ABSCH", "SCHLU", "BESTE"})
    if (StartsWith(d, p)) return {1, 3, ".qov", "qov", "*.QOV"};
  if (StartsWith(d, "MASSEN")) return {2, 4, ".solvek", "solvek", "*.SOLVEK"};
  // The closing bracket keeps "(KW)" from matching "(KW2)". Both have to be tested before the
  // plain "BRIEF" and "SERIE" below, which would otherwise catch them as kind 3.
  if (StartsWith(d, "BRIEF (KW)") || StartsWith(d, "SERIEN (KW)"))
    return {4, 5, ".hed", "dantrimneu", "*.HED"};
  if (StartsWith(d, "BRIEF (KW2)") || StartsWith(d, "SERIEN (KW2)"))
    return {6, 5, ".rtf", "dantrimrtf", "*.RTF"};
  if (StartsWith(d, "BRIEF") || StartsWith(d, "SERIE")) return {3, 5, ".dantrim", "dantrim", "*.DANTRIM"};
  if (StartsWith(d, "INFO")) return {};
  if (StartsWith(d, "REPARATURA.")) return {7, -1, "", "wenkrot", ""};
  return {};
}

// ---- the dialog ----------------------------------------------------------------------

const forms::FormDecl& Tfchange::Declaration() {
  using namespace forms;
  // Two-character codes are typed into the "code" fields; the disabled "text" fields beside them
  // show the matching description and are filled by the program.
  const FieldOptions code{.mask = "!!", .maxLength = 2};
  const FieldOptions text{.maxLength = 20, .disabled = true};
  static const FormDecl d{
      "Tfchange",
      "Anzeigen / \xC4ndern VOS-Eintrag",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::Field(101, "&Kunden-Schl\xFCssel", pftString,
                   {.mask = std::string(18, 'L'), .maxLength = 18, .disabled = true}),
       decl::Field(102, "Ko&mmission", pftString, {.maxLength = 10}),
       decl::Field(103, "Bezeichnung", pftString, {.mask = std::string(12, '!'), .maxLength = 12}),
       decl::Field(104, "&Nummer", pftString, {.maxLength = 10}),
       decl::Field(105, "&Datum", pftDate),
       decl::Field(106, "B&etreff", pftString, {.maxLength = 40}),
       decl::Field(107, "Be&trag", pftReal, {.mask = "########.##", .decimals = 2}),
       decl::Field(108, "Dateiname", pftString,
                   {.mask = std::string(kMaxFileName, '!'), .maxLength = kMaxFileName}),
       decl::Check(109, "&Wiedervorlage"),
       decl::Beside(decl::Field(110, "am", pftDate)),
       decl::Label("Sachbearbeiter"),
       decl::Beside(decl::Field(111, "", pftString, code)),
       decl::Beside(decl::Field(116, "", pftString, text)),
       decl::Label("Suchkriterium 1", kCriterionLabelTags),
       decl::Beside(decl::Field(112, "", pftString, code)),
       decl::Beside(decl::Field(117, "", pftString, text)),
       decl::Label("Suchkriterium 2", kCriterionLabelTags + 1),
       decl::Beside(decl::Field(113, "", pftString, code)),
       decl::Beside(decl::Field(118, "", pftString, text)),
       decl::Label("Suchkriterium 3", kCriterionLabelTags + 2),
       decl::Beside(decl::Field(114, "", pftString, code)),
       decl::Beside(decl::Field(119, "", pftString, text)),
       decl::Label("Suchkriterium 4", kCriterionLabelTags + 3),
       decl::Beside(decl::Field(115, "", pftString, code)),
       decl::Beside(decl::Field(120, "", pftString, text)),
       decl::Button(10, "&Ok", true),
       decl::Button(12, "&Bearbeiten"),
       decl::Button(15, "&Adresse"),
       decl::Button(16, "&Zeigen"),
       decl::Button(121, "&Dateiname"),
       decl::Button(122, "&Sachbearbeiter"),
       decl::Button(123, "Suchkriterium &1"),
       decl::Button(124, "Suchkriterium &2"),
       decl::Button(125, "Suchkriterium &3"),
       decl::Button(126, "Suchkriterium &4")}};
  return d;
}

// Connects the chooser buttons: tag 121 picks a file, 122 the clerk as criterion 5, and 123 to 126
// the criteria 1 to 4. A tag without a button is skipped.
Tfchange::Tfchange(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  auto wire = [this](int tag, std::function<void()> action) {
    if (auto* b = dynamic_cast<plat::Button*>(FindTag(tag)))
      b->OnClick = [action](plat::Control&) { action(); };
  };
  wire(121, [this] { ChooseFileAction(); });
  wire(122, [this] { ChooseCriterion(5); });
  for (int c = 1; c <= 4; ++c) wire(122 + c, [this, c] { ChooseCriterion(c); });
}

// Binds most fields straight to the shared record. The resubmission flag and the criteria go
// through members instead, because the record keeps them as a number and as two-byte codes;
// TransferFields converts them.
void Tfchange::BindEntry() {
  InfoStoreRecord& r = Entry();
  BindString(101, r.customerKey);
  BindString(102, r.commission);
  BindString(103, r.designation);
  BindString(104, r.number);
  // The accessors hold a reference to the shared record, so that object must stay in place as long
  // as the form lives.
  BindDate(
      105, [&r] { return r.date; }, [&r](uint16_t day) { r.date = day; });
  BindString(106, r.subject);
  BindReal(107, r.amount);
  BindString(108, r.fileName);
  BindBoolean(109, Resubmission);
  BindDate(
      110, [&r] { return r.resubmissionDate; }, [&r](uint16_t day) { r.resubmissionDate = day; });
  BindString(111, r.clerk);
  for (int c = 0; c < 4; ++c) BindString(static_cast<uint16_t>(112 + c), Criteria[c], 2);
  for (int i = 0; i < 5; ++i) BindString(static_cast<uint16_t>(kTextTags + i), Texts[i], 20);
  // Captions from the store settings replace the default wording on both the button and the row
  // label; an empty caption leaves the default.
  const auto& captions = storeState().criterionCaptions;
  for (int c = 0; c < 4; ++c) {
    if (captions[c].empty()) continue;
    SetTagCaption(123 + c, foundation::ConvertOemToAnsi(captions[c]));
    SetTagCaption(kCriterionLabelTags + c, foundation::ConvertOemToAnsi(captions[c]));
  }
  // ViewStoreEntryDocument refuses repair orders, so their "&Zeigen" button is switched off from
  // the start.
  if (TrimBlanks(r.designation.str()) == "REPARATURA.") DisableTag(16, true);
}

// The order around the base call matters. Towards the controls, the members are filled from the
// record before the base class shows them; towards the record, they are written back after the
// base class has read the controls. Swapped, either direction would move old values.
void Tfchange::TransferFields(uint16_t direction) {
  InfoStoreRecord& r = Entry();
  if (direction == forms::kFieldsToControls) {
    Resubmission = r.resubmission != 0;
    for (int c = 0; c < 4; ++c) Criteria[c] = TrimBlanks(ShortStr(r.criteria[c], 2));
  }
  TEntryForm::TransferFields(direction);
  if (direction == forms::kControlsToFields) {
    r.resubmission = Resubmission ? 1 : 0;
    for (int c = 0; c < 4; ++c) {
      // The record holds exactly two bytes without a terminator, so a shorter code is filled up:
      // "A" is stored as "A" and a blank.
      const ShortStr padded = foundation::PadRightBlanks(Criteria[c].substr(0, 2), 2);
      std::memcpy(r.criteria[c], padded.data(), 2);
    }
  }
}

// Refreshes the description after a code field was edited. Tag 111 is the clerk, looked up as
// criterion 5 and shown in Texts[0]; tag 113 is criterion 2, read from Criteria[1] and shown in
// Texts[2].
void Tfchange::PostEdit(plat::Control& control) {
  const int tag = control.tag();
  if (tag < 111 || tag > 115) return;
  // The controls are read first, so that the lookup sees the new code and the transfer back at the
  // end does not overwrite other typed values.
  TransferFields(forms::kControlsToFields);
  const ShortStr code = tag == 111 ? TrimBlanks(Entry().clerk.str()) : TrimBlanks(Criteria[tag - 112]);
  const int criterion = tag == 111 ? 5 : tag - 111;
  Texts[tag - 111] = foundation::ConvertOemToAnsi(LookUpSearchTermText(criterion, code));
  TransferFields(forms::kFieldsToControls);
}

// Criterion 1 to 4 sets a search criterion, 5 the clerk. Picks count from 1 and the term table
// from 0, hence the two subtractions. A result outside the range, such as a cancelled choice,
// leaves code and text as they were.
void Tfchange::ChooseCriterion(int criterion) {
  TransferFields(forms::kControlsToFields);
  const int chosen = PickStoreCriterion(criterion);
  if (chosen >= 1 && chosen <= kStoreTermEntries) {
    const StoreSearchTerm& term = storeState().searchTerms[criterion - 1][chosen - 1];
    if (criterion == 5) {
      Entry().clerk = term.code.substr(0, 2);
      Texts[0] = foundation::ConvertOemToAnsi(term.text);
    } else {
      Criteria[criterion - 1] = term.code.substr(0, 2);
      Texts[criterion] = foundation::ConvertOemToAnsi(term.text);
    }
  }
  TransferFields(forms::kFieldsToControls);
}

void Tfchange::ChooseFileAction() {
  TransferFields(forms::kControlsToFields);
  ChooseStoreDocumentFile();
  TransferFields(forms::kFieldsToControls);
}

bool Tfchange::onCloseQuery() {
  // "&Ok" keeps the changes; every other way out asks first.
  if (OkPressed) return TEntryForm::onCloseQuery();
  return ConfirmDiscardChanges();
}

void Tfchange::F2Action() {
  TransferFields(forms::kControlsToFields);
  OpenStoreEntryDocument();
}

// Shows the address of the entry's customer. The record is copied beforehand and put back
// afterwards, so nothing the address steps do to it reaches the entry.
void Tfchange::F5Action() {
  TransferFields(forms::kControlsToFields);
  const InfoStoreRecord kept = Entry();
  if (OpenAddressFile()) {
    FindAddressByKey(TrimBlanks(kept.customerKey.str()));
    UnpackAddressTerms(addressState().lines[7]);
    ShowAddressMaskFromStore(this);
    CloseAddressFile();
  }
  // Assigned into the same object, so the field bindings made in BindEntry stay valid.
  Entry() = kept;
  TransferFields(forms::kFieldsToControls);
}

void Tfchange::F6Action() {
  TransferFields(forms::kControlsToFields);
  ViewStoreEntryDocument();
}

// The record holds codes but not their descriptions, so these are looked up here before the fields
// are bound. Slot 0 belongs to the clerk, slots 1 to 4 to the criteria, whose record array counts
// from 0.
bool ShowStoreEntryDialog(plat::Component* owner) {
  LoadStoreSettings();
  auto form = std::make_unique<Tfchange>(owner);
  const InfoStoreRecord& r = Entry();
  form->Texts[0] = foundation::ConvertOemToAnsi(LookUpSearchTermText(5, TrimBlanks(r.clerk.str())));
  for (int c = 1; c <= 4; ++c)
    form->Texts[c] =
        foundation::ConvertOemToAnsi(LookUpSearchTermText(c, TrimBlanks(ShortStr(r.criteria[c - 1], 2))));
  form->BindEntry();
  form->CenterOnOwner();
  return forms::ExecuteForm(std::move(form));
}

void InstallStoreEntryDialog() {
  masterSeams().showStoreEntryDialog = ShowStoreEntryDialog;
}

// ---- documents of an entry ---------------------------------------------------------------

std::string LocateStoreDocument(const std::string& directory, const ShortStr& fileName, int kind) {
  // A file directly in the directory wins; the search below it, with a possible choice among
  // several, starts when there is none.
  const std::string dir = plat::WithTrailingSlash(plat::ResolvePath(directory));
  const std::string path = plat::ResolvePath(dir + fileName);
  if (plat::FileExists(path)) return path;
  return ChooseFoundFile(dir, fileName, ChoiceLabel(kind, false), " nicht gefunden !");
}

// Works on the record as it stands, so the dialog has to transfer its controls first. Each early
// return leaves without starting a program.
void OpenStoreEntryDocument() {
  const InfoStoreRecord& r = Entry();
  const ShortStr name = TrimBlanks(r.fileName.str());
  if (!FileNameSet(name)) return;
  const StoreDocumentKind k = DocumentKindOfDesignation(r.designation.str());
  if (k.kind == 0 || k.kind == 5) return;
  if (k.kind == 7) {
    // A result of 0 has already been reported to the user, so no second notice is needed.
    const int number = CheckRepairNumber(TrimBlanks(r.number.str()), "Bearbeiten");
    if (number == 0) return;
    return StartSibling(k.program, {"/RA=" + std::to_string(number)});
  }
  const ShortStr file = (name + k.extension).substr(0, 12);
  const std::string path = LocateStoreDocument(KindDirectory(k), file, k.kind);
  if (path.empty()) return;
  std::vector<std::string> args{path};
  if (k.kind == 4) args.push_back("/bv");
  // This kind gets the directory as a separate first argument, with its trailing slash:
  // "/a/b/x.rtf" gives "/PFAD=/a/b/" followed by the full path.
  if (k.kind == 6) args = {"/PFAD=" + path.substr(0, path.rfind('/') + 1), path};
  StartSibling(k.program, args);
}

void ViewStoreEntryDocument() {
  const InfoStoreRecord& r = Entry();
  const ShortStr name = TrimBlanks(r.fileName.str());
  if (!FileNameSet(name)) return;
  const StoreDocumentKind k = DocumentKindOfDesignation(r.designation.str());
  // These kinds are refused with a notice, while kinds outside 1 to 3 that remain after it return
  // silently.
  if (k.kind == 4 || k.kind == 6 || k.kind == 7)
    return foundation::ShowNotice("Bei diesem Dateityp nicht m\x94glich!");
  if (k.kind < 1 || k.kind > 3) return;
  const std::string dir = plat::WithTrailingSlash(plat::ResolvePath(KindDirectory(k)));
  const ShortStr file = name + k.extension;
  std::string path = plat::ResolvePath(dir + file);
  if (!plat::FileExists(path))
    path = ChooseFoundFile(dir, file, ChoiceLabel(k.kind, true), " nicht gefunden!");
  if (!path.empty()) ShowDocumentFileAsText(path);
}

// Takes a file name from the open dialog into the record. Cancelling, or a name that is too long,
// leaves the record unchanged.
void ChooseStoreDocumentFile() {
  InfoStoreRecord& r = Entry();
  const StoreDocumentKind k = DocumentKindOfDesignation(r.designation.str());
  const std::string dir = plat::ResolvePath(KindDirectory(k));
  const std::string mask = k.mask[0] ? k.mask : "*.*";
  // The dialog wants the bare extension, so the leading "*." is cut off: "*.QOV" becomes "QOV" and
  // "*.*" becomes "*".
  const std::string chosen = output::ChooseFileByOpenDialog(
      dir, k.mask[0] ? ChoiceLabel(k.kind, true) : "Beliebige Dateien", mask.substr(2));
  if (chosen.empty()) return;
  std::string base = chosen.substr(chosen.find_last_of('/') + 1);
  // Cuts at the last dot, so "A.1.QOV" gives "A.1". A dot in first place is kept, as the name
  // would otherwise be empty.
  if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  // A shorter cut would name another document.
  if (base.size() > static_cast<size_t>(kMaxFileName))
    return foundation::ShowNotice("Der Dateiname \"" + foundation::FileNameText(base) +
                                  "\" ist l\x84nger als 8 Zeichen!");
  r.fileName = foundation::UpperStr(foundation::ConvertAnsiToOem(base));
}

// Reads the file as fixed-size records: byte 0 is a type, byte 1 the text length, and the text
// starts at byte 2. The result begins with the file name and an underline of the same length. On a
// read error it returns false, with the lines gathered so far still in the vector.
bool DocumentFileText(const std::string& path, std::vector<ShortStr>& lines) {
  plat::File file;
  if (!file.open(path, plat::OpenMode::Read)) return false;
  const int64_t size = file.size();
  const std::string name = path.substr(path.find_last_of('/') + 1);
  lines.clear();
  lines.push_back("Dateiname: " + foundation::FileNameText(name));
  lines.push_back(ShortStr(lines.front().size(), '='));
  uint8_t record[documents::kDocumentRecordSize];
  // The bound admits whole records, so an incomplete one at the end of the file is ignored.
  for (int64_t at = 0; at + documents::kDocumentRecordSize <= size; at += documents::kDocumentRecordSize) {
    if (!file.readAt(at, record, sizeof record)) return false;
    // Records with a first byte of 100 or more are left out of the text.
    if (record[0] >= 100) continue;
    // The length byte may claim more than the record holds; the clamp keeps the read inside the
    // buffer.
    const int length = std::min<int>(record[1], documents::kDocumentRecordSize - 2);
    lines.push_back(PlainLine(ShortStr(reinterpret_cast<const char*>(record + 2), length)));
  }
  return true;
}

void ShowDocumentFileAsText(const std::string& path) {
  std::vector<ShortStr> lines;
  if (!DocumentFileText(path, lines)) {
    foundation::ShowNotice("Datei " + foundation::FileNameText(path) + " nicht gefunden!");
    return;
  }
  // Written for the text viewer: made afresh for the user alone, never
  // through a link another left in the temporary directory.
  const std::string target = plat::ResolvePath(foundation::TemporaryDirectory() + "VOST.TMP");
  plat::File file;
  // From here on ok carries the first failure: once it is false, nothing more is written and the
  // error is reported below.
  bool ok = file.createPrivate(target);
  int64_t at = 0;
  for (const auto& line : lines) {
    if (!ok) break;
    const std::string text = line + "\r\n";
    ok = file.writeAt(at, text.data(), text.size());
    at += static_cast<int64_t>(text.size());
  }
  // Closing counts as part of writing and has to succeed before the viewer is given the file.
  if (!ok || !file.close()) {
    foundation::ShowIoError(file.dosError() != 0 ? file.dosError() : 100, target);
    return;
  }
  output::ShowTextFile(target);
}

// On true the caller owns the open block and must close it, as CheckRepairNumber does. On false
// the shared status is reset, so that the failed open is not seen by a later ISAM call.
bool OpenRepairFile(foundation::IsamFileBlock*& fb) {
  fb = nullptr;
  foundation::IsamOpenFile(fb,
                           foundation::config().pathTable[foundation::kSystemDirectory] + "wenkrot/reparatu");
  if (foundation::IsamOK() && fb) return true;
  foundation::isamStatus().reset();
  foundation::ShowNotice(
      "Fehler beim \x99"
      "ffnen der Reparaturverwaltung");
  return false;
}

// The result is taken before the reset, which keeps the outcome of this lookup from lingering in
// the shared status.
bool RepairOrderExists(foundation::IsamFileBlock* fb, int number) {
  const bool exists = foundation::IsamHasKeyLocked(fb, std::to_string(number));
  foundation::isamStatus().reset();
  return exists;
}

// Accepts whole numbers from 1 to 2147483647, the largest 32-bit int: "12" passes, while an empty
// text, "12.5", "0" and "2147483648" get the notice and return 0.
int CheckRepairNumber(const ShortStr& number, const ShortStr& action) {
  foundation::Extended value = 0;
  const ShortStr text = TrimBlanks(number);
  if (text.empty() || !foundation::StrToReal(text, value) || value != static_cast<long long>(value) ||
      value <= 0 || value > 2147483647.0L) {
    foundation::ShowNotice("Fehlerhafte Reparaturnummer,\r\n Reparaturauftrag " + action +
                           " nicht m\x94glich !");
    return 0;
  }
  const int n = static_cast<int>(value);
  foundation::IsamFileBlock* fb = nullptr;
  if (!OpenRepairFile(fb)) return 0;
  const bool exists = RepairOrderExists(fb, n);
  // Closed before the outcome is examined, so the repair file is not held open while a notice
  // waits for the user.
  foundation::IsamCloseFile(fb);
  foundation::isamStatus().reset();
  if (!exists) {
    foundation::ShowNotice("Raparaturauftrag " + std::to_string(n) + " nicht mehr in den Stammdaten !\r\n" +
                           action + " Reparaturzettel nicht m\x94glich.");
    return 0;
  }
  return n;
}

}  // namespace masterdata
