/*
 * Resolves document names, reads and writes documents as files of fixed-size records, and keeps
 * the state of which file is open and which network lock it holds. Reading and saving resolve a
 * target, lock its name, do the work and only then commit the target; a failure after the lock
 * abandons the target, which gives back a newly taken lock. A read is staged and checked before it
 * replaces the open document. A save builds its records in a buffer that is kept between saves and
 * passes them to an atomic writer.
 */
#include "documents/docfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

#include "documents/addressblock.h"
#include "documents/costinggroups.h"
#include "documents/currencyconv.h"
#include "documents/cursormoves.h"
#include "documents/doccommands.h"
#include "documents/docerror.h"
#include "documents/docparse.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/headerreaders.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/projinfo.h"
#include "documents/rescuecopy.h"
#include "documents/safefile.h"
#include "documents/totals.h"
#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/graphicseq.h"
#include "platform/io/paths.h"

namespace documents {

namespace {

// CheckDocumentWrite reports both of these codes as a full disk; other codes appear as error 9
// with their number.
constexpr int kDiskFullOld = 240;
constexpr int kDiskFull = 101;
constexpr int kMaxFontNameLength = 31;

DocumentFileState& storage() {
  static DocumentFileState s;
  return s;
}

bool EndsWithQov(const ShortStr& name) {
  return name.size() >= 4 && foundation::LowerStr(name.substr(name.size() - 4)) == kDocumentExtension;
}

// Whether a resolved path names the own rescue file. The file names are
// compared first: resolving the rescue file's path searches its directory
// entry by entry when that file does not exist, as it mostly does not, and
// resolving changes nothing but the case of a name.
bool IsRescueFile(const ShortStr& resolvedPath) {
  const ShortStr rescue = RescueFileName();
  if (foundation::LowerStr(foundation::FileNameOf(resolvedPath)) !=
      foundation::LowerStr(foundation::FileNameOf(rescue)))
    return false;
  return foundation::LowerStr(resolvedPath) == foundation::LowerStr(foundation::ResolveExistingPath(rescue));
}

// The names of a path looked up only by the open change nothing here but
// their case, which no comparison of names below heeds.
DocumentTarget MakeTarget(const ShortStr& path, TargetLookup lookup) {
  DocumentTarget target;
  // With AtOpen the path is not yet matched to the file on disk. The reader does that, and
  // ReadDocument then takes the path back from it.
  target.path = lookup == TargetLookup::Now ? foundation::ResolveExistingPath(path) : plat::HostPath(path);
  target.displayName = foundation::NameStem(path);
  target.rescue = IsRescueFile(target.path);
  target.printCopy = foundation::LowerStr(foundation::FileNameOf(path)) == "druck.qov";
  // The rescue file and the print copy keep an empty key, which the lock functions take as nothing
  // to lock or unlock.
  if (!target.rescue && !target.printCopy) target.lockKey = DocumentLockKey(path);
  return target;
}

// A path a dialog chose, with the document extension added when missing.
DocumentTarget TargetOfChosenPath(ShortStr path, TargetLookup lookup) {
  if (!EndsWithQov(path)) path += kDocumentExtension;
  return MakeTarget(path, lookup);
}

// A name typed into the program's own chooser: trimmed and lower-cased; no
// directory, wildcard or extension characters (nor umlauts when the option
// forbids them).
std::optional<ShortStr> CheckTypedName(ShortStr name) {
  name = foundation::LowerStr(foundation::TrimBlanks(name));
  // The extension goes before the check, as its dot would be refused: "An12.QOV" gives "an12",
  // while "an.12" shows error 5. An empty name is dropped without an error.
  if (EndsWithQov(name)) name.resize(name.size() - 4);
  if (name.empty()) return std::nullopt;
  bool bad = name.find_first_of("*./?\\") != ShortStr::npos;
  // The three bytes are ü, ä and ö in code page 437.
  if (settings().noUmlauts && name.find_first_of("\x81\x84\x94") != ShortStr::npos) bad = true;
  if (bad) {
    ShowDocError(kErrBadFileName);
    return std::nullopt;
  }
  return name;
}

// Proposes a letter and the document number without its blanks: a title starting with "AUF" and
// the number "12 345" give "B12345". The special titles are tested first, because the last branch
// would give both "AUF" and "ABSCHLAG" the letter A. An empty title leaves the number alone.
ShortStr BuildDefaultSaveName() {
  const ShortStr title = GetDocumentTitle();
  ShortStr name;
  if (title.rfind("AUF", 0) == 0)
    name = "B";
  else if (title.rfind("ABSCHLAG", 0) == 0 || title.rfind("SCHLUSS", 0) == 0)
    name = "R";
  else if (!title.empty())
    name = title.substr(0, 1);
  for (char c : GetDocumentNumber())
    if (c != ' ') name += c;
  return name;
}

TextRecord MakeText(int kind, std::string_view text) {
  TextRecord record;
  record.kind = static_cast<uint8_t>(kind);
  record.text = text;
  return record;
}

}  // namespace

// One line more than the highest used, at least 2 and at most the capacity: 0 gives 2, 40 gives
// 41.
int SavedLineCount() {
  return std::min<int>(std::max(HighestUsedLine() + 1, 2), lineStore().LineCapacity);
}

namespace {

DocumentFileHeader MakeFileHeader(uint32_t lineCount, uint32_t positionCount) {
  const auto& store = lineStore();
  DocumentFileHeader header;
  header.lineCount = lineCount;
  header.positionCount = positionCount;
  header.signature = store.ExtendedLayout ? kExtendedSignature : kNormalSignature;
  header.customerNumber = store.header.customerNumber;
  header.addressKey = store.header.addressKey;
  header.priceGroup = store.header.priceGroup;
  header.numberingModeFlag = store.NumberingModeFlag;
  header.positionRecalcFlag = store.PositionRecalcFlag ? 1 : 0;
  // Without this mark CommitStagedDocument ignores the file's recalculation flag and takes it as
  // off.
  header.extensionMark[0] = kExtensionMark[0];
  header.extensionMark[1] = kExtensionMark[1];
  header.euroCurrency = foundation::config().options.euroMode ? 1 : 0;
  header.vatRate = foundation::config().vatRate;
  return header;
}

FontRecord MakeFontRecord(const DocumentFont& font) {
  FontRecord record;
  record.color = font.color;
  record.height = font.height;
  record.name = font.name.substr(0, kMaxFontNameLength);
  record.size = font.size;
  record.style = font.style;
  record.pixelsPerInch = font.pixelsPerInch;
  return record;
}

FieldRecordName MakeFieldRecordName(const MaskMarker& marker) {
  FieldRecordName record;
  record.name = marker.name;
  record.line = marker.line;
  record.column = marker.column;
  return record;
}

SummaryRecord MakeSummary(Extended netAmount) {
  SummaryRecord record;
  record.documentNumber = GetDocumentNumber();
  record.projectNumber = GetProjectNumber();
  record.date = GetDocumentDate();
  record.title = GetDocumentTitle();
  record.clerk = GetDocumentTwoCharField();
  // Stored as a whole number of ten-thousandths, rounded: 123.45 becomes 1234500.
  record.netAmountTimes10000 = std::llround(static_cast<double>(netAmount * 10000));
  return record;
}

// The header (200) and the document header (202).
std::array<DocumentFileRecord, 2> HeadRecords(uint32_t lineCount, uint32_t positionCount) {
  DocumentHeaderRecord headerRecord;
  headerRecord.header = lineStore().header;
  return {ToRaw(MakeFileHeader(lineCount, positionCount)), ToRaw(headerRecord)};
}

}  // namespace

// Must be the first records added: ReadDocument takes the first record of a file as its file
// header.
void AddHeadRecords(DocumentRecordSink& records, uint32_t lineCount, uint32_t positionCount) {
  const auto head = HeadRecords(lineCount, positionCount);
  std::copy(head.begin(), head.end(), records.Take(head.size()));
}

// Writes the position records first and their materials after them. A material names its position
// by the place in the given list, counted from 1, and not by the index in the store: for the
// positions 5 and 9, the materials of 9 carry the number 2.
void AddPositionRecords(DocumentRecordSink& records, const std::vector<int>& positions) {
  const PositionRecords& stored = lineStore().positions;
  // One block for all positions, filled in place. The pointer is not used once Reserve asks for
  // more room.
  auto* out = reinterpret_cast<unsigned char*>(records.Take(positions.size()));
  std::size_t nodes = 0;
  for (int position : positions) {
    const PositionRecord& record = stored[position];
    WritePositionFileRecord(record, out);
    out += kDocumentRecordSize;
    nodes += record.materials.size();
  }
  if (nodes == 0) return;
  records.Reserve(nodes);
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const auto& materials = stored[positions[k]].materials;
    // Walked from the back, so the file holds each position's materials in the reverse of their
    // stored order.
    for (auto node = materials.rbegin(); node != materials.rend(); ++node) {
      // Unnamed materials are left out, so the room reserved above is an upper bound.
      if (foundation::TrimBlanks(node->name.str()).empty()) continue;
      ArticleRecord record;
      record.name = node->name;
      record.quantity = node->quantity;
      record.price = node->price;
      record.position = static_cast<int32_t>(k) + 1;
      records.Add(record);
    }
  }
}

namespace {

// The five recipient address lines from the text at the address field, in
// two copies; a blank first line is compacted away in the first copy.
void TakeRecipientAddress() {
  const FieldPlace place = headerFields()[kRecipientAddressField];
  if (place.line == 0) return;
  auto& block = documentAddress();
  static const int kOffsets[] = {0, 1, 2, 3, 5};
  for (int k = 0; k < 5; ++k) {
    const ShortStr text =
        ColumnText(LineText(place.line + kOffsets[k]), place.column, place.column + kAddressLineWidth - 1);
    block.current[k + 1] = text;
    block.copy[k + 1] = text;
  }
  if (foundation::TrimBlanks(block.current[1]).empty()) {
    block.current[1] = block.current[2];
    block.current[2] = block.current[3];
    block.current[3] = ShortStr(kAddressLineWidth, ' ');
  }
}

// Sets `extended` only when it returns true. ReadDocument answers false with error 30.
bool HeaderSignatureKnown(const DocumentFileHeader& header, bool& extended) {
  if (header.kind != kHeaderKind) return false;
  if (header.signature == kNormalSignature) {
    extended = false;
    return true;
  }
  if (header.signature == kExtendedSignature) {
    extended = true;
    return true;
  }
  return false;
}

// Puts a staged document in place of the open one.
void CommitStagedDocument(StagedDocument& staged, const DocumentFileHeader& fileHeader, bool extended) {
  auto& store = lineStore();
  auto& svc = services();
  // The old document's pictures, groups and fonts go first, because the steps below fill the same
  // tables; clearing later would drop what the new file brought.
  svc.graphics->ClearDocumentGraphics();
  costingGroups().count = 0;
  svc.fonts->ResetScreen();

  ReplaceWithStagedContent(staged);

  store.ExtendedLayout = extended;
  store.NumberingModeFlag = fileHeader.numberingModeFlag;
  store.PositionRecalcFlag = HasExtensionMark(fileHeader) && fileHeader.positionRecalcFlag != 0;
  // These values serve a file without a document header record; when one was staged, it replaces
  // the whole header, including the fields set here.
  store.header.customerNumber = fileHeader.customerNumber;
  store.header.addressKey = fileHeader.addressKey;
  store.header.priceGroup = fileHeader.priceGroup;
  store.header.vatFlag = 1;
  if (staged.header) store.header = *staged.header;

  RegisterMaskMarkers(staged.markers);
  // Staged in a table of the same size, they all fit.
  for (const auto& entry : staged.costingGroups) (void)costingGroups().Append(entry);
  for (const auto& [index, font] : staged.fonts) svc.fonts->SetDocumentFont(index, font);
  for (const auto& reference : staged.graphicReferences) svc.graphics->LoadGraphicFromLine(reference);
  ReadLine(editor().CursorLine);
}

// The mask goes into the document the caller prepared: its lines (types
// only for picture lines), positions, fonts and pictures.
void CommitStagedMask(StagedDocument& staged) {
  StoreStagedContent(staged, 1, 1);
  for (const auto& [index, font] : staged.fonts) services().fonts->SetDocumentFont(index, font);
  for (const auto& reference : staged.graphicReferences) services().graphics->LoadGraphicFromLine(reference);
}

// Loads the mask into the open document without resolving or committing a target, so the
// document's file name and lock stay as they are. The document is touched only after the parse was
// accepted, and then counts as unchanged.
bool ReadMask() {
  DocumentRecordReader reader;
  DocumentFileRecord first;
  const ShortStr mask = MaskFileName();
  if (CheckDocumentOpen(OpenDocumentFile(reader, mask, first, plat::PathLookup::OnDisk), reader, mask))
    return false;
  StagedDocument staged;
  ParseSettings how;
  how.mode = ParseMode::kMask;
  if (!CheckParseResult(ParseDocumentRecords(reader, how, staged), reader)) return false;
  CommitStagedMask(staged);
  ReportInvalidEntries(staged);
  MarkDocumentUnchanged();
  return true;
}

}  // namespace

DocumentFileState& documentFile() {
  return storage();
}

void ResetDocumentFileState() {
  storage() = DocumentFileState{};
}

ShortStr QuotesDirectory() {
  return foundation::config().pathTable[foundation::kDocumentDirectory];
}

// The station number keeps the stations apart: station 3 uses RETTE3.QOV.
ShortStr RescueFileName() {
  return QuotesDirectory() + "RETTE" + foundation::IntToShortStr(services().stationNumber()) + ".QOV";
}

// Lower-cased, so that spellings differing only in case share one lock.
ShortStr DocumentLockKey(const ShortStr& path) {
  return "QOV" + foundation::LowerStr(foundation::NameStem(path));
}

int RemoveStaleDocumentTemporaryFiles() {
  return RemoveStaleTemporaryFiles(QuotesDirectory());
}

ShortStr MaskFileName() {
  const ShortStr directory = foundation::config().pathTable[foundation::kNetworkUserDirectory];
  const ShortStr preferred = directory + "maskeqov.ini";
  // The fallback is returned without checking that it exists; a missing mask only shows when
  // ReadMask opens it.
  return foundation::DocumentFileExists(preferred) ? foundation::ResolveExistingPath(preferred)
                                                   : foundation::ResolveExistingPath(directory + "maske.ini");
}

// A given name is used without asking; otherwise automatic mode, the file dialog or the program's
// own chooser supplies one, in that order. An empty result means cancelled or refused, and nothing
// has been locked or changed by then.
std::optional<DocumentTarget> ResolveDocumentTarget(const ShortStr& name, bool saving, TargetLookup lookup) {
  const auto& s = settings();
  const ShortStr quotes = QuotesDirectory();
  if (!name.empty()) {
    ShortStr path = foundation::LowerStr(name);
    if (!EndsWithQov(path)) path += kDocumentExtension;
    // A bare name belongs to the quotes directory unless a file is found under the name as it
    // stands.
    if (path.find_first_of("/\\") == ShortStr::npos && !foundation::DocumentFileExists(path))
      path = quotes + path;
    return MakeTarget(path, lookup);
  }
  const ShortStr proposal =
      foundation::TrimBlanks(saving && s.defaultSaveName ? storage().DefaultSaveName : storage().DisplayName);
  // Automatic mode opens no dialog: the proposal must pass the same check as a typed name, or
  // there is no target.
  if (s.AutomaticMode) {
    const auto typed = proposal.empty() ? std::nullopt : CheckTypedName(proposal);
    if (!typed) return std::nullopt;
    return MakeTarget(quotes + *typed + kDocumentExtension, lookup);
  }
  if (s.windowsDialogs) {
    const FileChoice choice =
        services().fileDialog(saving, quotes, saving ? "Datei speichern" : "Datei lesen");
    // Code 254 counts as no choice, just like a blank name.
    if (choice.code == 254 || foundation::TrimBlanks(choice.name).empty()) return std::nullopt;
    return TargetOfChosenPath(choice.name, lookup);
  }
  const FileChoice choice = services().chooseFile(quotes + "*.qov", "Datei w\x84hlen", proposal);
  if (choice.code == 254 || foundation::TrimBlanks(choice.name).empty()) return std::nullopt;
  // A file the chooser found outside the quotes directory comes with its
  // whole path; anything else is a name typed for the quotes directory.
  if (choice.name.front() == '/') return TargetOfChosenPath(choice.name, lookup);
  const auto typed = CheckTypedName(choice.name);
  if (!typed) return std::nullopt;
  return MakeTarget(quotes + *typed + kDocumentExtension, lookup);
}

bool LockDocumentName(const DocumentTarget& target) {
  // The open document's own lock is already held and is not requested again.
  if (target.lockKey.empty() || target.lockKey == storage().LockedKey) return true;
  // 0 means the lock was granted; any other result is shown as a network conflict.
  if (services().lockRecordByKey(target.lockKey) == 0) return true;
  ShowDocError(kErrNetworkConflict);
  return false;
}

void AbandonDocumentTarget(const DocumentTarget& target) {
  // The open document's lock must survive: a failed save under its own name would otherwise leave
  // it unlocked while it is still being edited.
  if (!target.lockKey.empty() && target.lockKey != storage().LockedKey)
    services().unlockRecordByKey(target.lockKey);
}

// Expects the lock from LockDocumentName to be held already.
void CommitDocumentTarget(const DocumentTarget& target) {
  auto& f = storage();
  f.FileName = target.path;
  // A rescue target changes the file name only; the display name, the caption and the lock still
  // belong to the document being edited.
  if (target.rescue) return;
  // The old lock goes only when the key differs, since an equal key was not locked a second time.
  // After a print copy, which has no key, no lock is held.
  if (!f.LockedKey.empty() && f.LockedKey != target.lockKey) services().unlockRecordByKey(f.LockedKey);
  f.LockedKey = target.lockKey;
  f.DisplayName = target.displayName;
  services().setCaption("Angebot/Rechnung : " + foundation::FileNameText(f.DisplayName));
}

bool ChooseDocumentFileName(const ShortStr& name, bool saving) {
  const auto target = ResolveDocumentTarget(name, saving);
  if (!target || !LockDocumentName(*target)) return false;
  // Nothing can fail between lock and commit here, so no abandon is needed.
  CommitDocumentTarget(*target);
  return true;
}

namespace {

// The records a save builds, kept from save to save: a large document's
// records fill megabytes, and memory taken afresh costs a fault per page.
std::vector<DocumentFileRecord>& SavedRecords() {
  static std::vector<DocumentFileRecord> records;
  return records;
}

// The records of lines 1..lineCount, each followed by its attached text
// (`attachedCount` of them), straight from the store; the document's
// amount is summed from them as they are written, while they are at hand.
void AddLineRecords(DocumentRecordSink& records, int lineCount, int attachedCount,
                    DocumentAmountSum& amount) {
  const auto& store = lineStore();
  auto& graphics = *services().graphics;
  const LineArray& items = store.records;
  const uint16_t* table = store.LineRecordTable.data();
  const uint8_t* types = store.LineType.data();
  const AttachedLineTexts& attached = store.AttachedLineData;
  const int attachedEnd = static_cast<int>(std::min<std::size_t>(attached.UsedEnd(), lineCount + 1));
  // The block is taken in one piece, so attachedCount must equal the number of attached texts the
  // loop meets; the caller counts them with the same bounds.
  auto* out =
      reinterpret_cast<unsigned char*>(records.Take(static_cast<std::size_t>(lineCount + attachedCount)));
  // Reset before the loop marks the pictures of the saved lines; the picture references written
  // later come from these marks.
  graphics.ResetGraphicUsedFlags();
  for (int line = 1; line <= lineCount; ++line, out += kDocumentRecordSize) {
    items.CopyAsLineRecord(table[line], types[line], out);
    // Reads back the record just written, with the length in byte 1 and the text from byte 2, so
    // it must follow the copy.
    amount.Add(line, types[line], std::string_view(reinterpret_cast<const char*>(out + 2), out[1]));
    if (line < attachedEnd && attached[line]) {
      out += kDocumentRecordSize;
      const DocumentFileRecord text = ToRaw(MakeText(kAttachedTextKind, *attached[line]));
      std::memcpy(out, &text, kDocumentRecordSize);
    }
    if (types[line] == kPictureLine) graphics.MarkLineGraphicUsed(ShortStr(items.ItemView(table[line])));
  }
}

}  // namespace

// Returns the shared buffer, which the next call overwrites; a caller that needs the records
// longer must copy them.
const std::vector<DocumentFileRecord>& BuildDocumentRecords() {
  const auto& store = lineStore();
  auto& svc = services();
  const int lineCount = SavedLineCount();
  const int positionCount = PositionIndexOfLine(lineCount);
  // Read through a constant view: a changeable slot counts as used.
  const AttachedLineTexts& attached = store.AttachedLineData;
  const int attachedEnd = static_cast<int>(std::min<std::size_t>(attached.UsedEnd(), lineCount + 1));
  int attachedCount = 0;
  for (int line = 1; line < attachedEnd; ++line) attachedCount += attached[line] ? 1 : 0;
  // Room for every record, so that the file is built in one buffer of its
  // size: lines, attached texts, positions and a node each (the positions'
  // records make room for more nodes as they pass), and the few records of
  // fonts, fields, pictures and groups.
  constexpr std::size_t kGraphicSlots = 255;
  // For 100 lines, 5 attached texts and 20 positions this gives 100 + 5 + 40 + 64 + 255 = 464,
  // plus the tab stops and costing groups.
  const std::size_t count = static_cast<std::size_t>(lineCount + attachedCount + 2 * positionCount) + 64 +
                            kGraphicSlots +
                            static_cast<std::size_t>(tabStops().count + costingGroups().count);

  // Written over the last save's records: only records beyond them are
  // cleared first.
  std::vector<DocumentFileRecord>& saved = SavedRecords();
  {
    // The sink lives only in this block, so it is finished with the buffer before the buffer is
    // returned.
    DocumentRecordSink records(saved);
    records.Reserve(count);
    AddHeadRecords(records, lineCount, positionCount);
    DocumentAmountSum amount;
    AddLineRecords(records, lineCount, attachedCount, amount);
    // Font 0 is written in any case, and the index stays below kMaxFonts.
    const int highestFont = std::clamp(svc.fonts->HighestFont(), 0, DocumentScreenFonts::kMaxFonts - 1);
    for (int index = 0; index <= highestFont; ++index) records.Add(MakeFontRecord(svc.fonts->Font(index)));
    for (int slot = 0; slot < kNamedHeaderFields; ++slot)
      records.Add(MakeFieldRecordName(GetHeaderFieldInfo(slot)));
    for (int mark = 1; mark <= tabStops().count; ++mark)
      records.Add(MakeFieldRecordName(GetJumpMarkInfo(mark)));
    for (const auto& reference : svc.graphics->UsedGraphicReferences()) {
      // A reference that does not fit its record is skipped with a notice and the save goes on;
      // the line that shows the picture has already been written.
      if (!output::GraphicReferenceFits(reference)) {
        foundation::ShowNotice("Grafik-Verweis zu lang, die Grafik wird nicht gespeichert: " +
                               reference.substr(2));
        continue;
      }
      records.Add(MakeText(kGraphicReferenceKind, reference));
    }
    if (settings().costingGroups) {
      const auto& groups = costingGroups();
      for (int k = 0; k < groups.count; ++k) {
        CostingGroupRecord record;
        record.entry = groups.entries[k];
        records.Add(record);
      }
    }
    // Has to come after AddLineRecords, which adds up the amount while it writes the lines.
    records.Add(MakeSummary(amount.Amount(false)));
    records.Add(MakeText(kSubjectKind, foundation::PadRightBlanks(GetDocumentSubject(), kLineWidth)));
    std::vector<int> positions(positionCount);
    // A full save lists the positions 1 to positionCount, so here the number in a material record
    // equals the store index.
    std::iota(positions.begin(), positions.end(), 1);
    AddPositionRecords(records, positions);
  }
  ReadLine(editor().CursorLine);
  return saved;
}

// True means the write failed. The user then gets two notices: the cause, and that the file was
// not saved.
bool CheckDocumentWrite(int ioCode) {
  if (ioCode == 0) return false;
  if (ioCode == kDiskFullOld || ioCode == kDiskFull) {
    ShowDocError(kErrDiskFull);
  } else {
    // Stored first, because the text of error 9 takes its number from there.
    LastIoCode() = ioCode;
    ShowDocError(kErrDisk);
  }
  foundation::ShowNotice("Achtung: Datei wurde nicht gespeichert!");
  return true;
}

bool WriteRecordFile(const ShortStr& path, const std::vector<DocumentFileRecord>& records,
                     plat::LinkHandling links) {
  // Each step runs only if the one before succeeded, so Commit follows nothing but a complete
  // append. The result is the reverse of CheckDocumentWrite: true means written.
  AtomicFileWriter writer(path, links);
  bool ok = writer.Open();
  // The records lie one after the other in memory as in the file: one write.
  static_assert(sizeof(DocumentFileRecord) == kDocumentRecordSize);
  ok = ok && writer.Append(records.data(), records.size() * kDocumentRecordSize);
  ok = ok && writer.Commit();
  return !CheckDocumentWrite(ok ? 0 : writer.ioCode());
}

bool WriteDocumentTo(const ShortStr& path, const ShortStr& displayName, plat::LinkHandling links) {
  foundation::ShowStatusText("Text " + foundation::FileNameText(displayName) + " wird gespeichert...");
  const ShortStr target = foundation::ResolveExistingPath(path);
  if (!WriteRecordFile(target, BuildDocumentRecords(), links)) return false;
  // Reached only after a successful write, so a failed save does not enter the list.
  services().addToRecentDocuments(target);
  return true;
}

bool WriteDocumentFile() {
  return WriteDocumentTo(storage().FileName, storage().DisplayName);
}

bool SaveDocument() {
  auto& f = storage();
  // In rescue mode the save asks nothing, takes no lock and leaves the document marked as changed.
  if (f.RescueFlag) {
    f.FileName = RescueCopyTarget();
    (void)RecalculateAllSums();  // an overflow is told by its notice
    return WriteDocumentTo(f.FileName, f.DisplayName, plat::LinkHandling::Refuse);
  }
  // Built before the target is resolved, which offers it as the proposed name.
  if (settings().defaultSaveName) f.DefaultSaveName = BuildDefaultSaveName();
  const auto target = ResolveDocumentTarget("", true);
  if (!target || !LockDocumentName(*target)) return false;
  // The question also comes when the target is the open document's own file; only automatic mode
  // overwrites without asking.
  if (foundation::DocumentFileExists(target->path) && !settings().AutomaticMode) {
    foundation::PlayBeep();
    foundation::PlayBeep();
    if (!foundation::AskYesNo("Datei existiert bereits!! \x9A"
                              "berschreiben?  (J/N)")) {
      AbandonDocumentTarget(*target);
      return false;
    }
  }
  (void)RecalculateAllSums();  // an overflow is told by its notice
  // The file state still describes the old target here, so after a failed write the document keeps
  // its name and lock.
  if (!WriteDocumentTo(target->path, target->rescue ? f.DisplayName : target->displayName)) {
    AbandonDocumentTarget(*target);
    return false;
  }
  CommitDocumentTarget(*target);
  // A save into the rescue file is no real save: the document stays changed and no project
  // information is stored.
  if (!target->rescue) MarkDocumentUnchanged();
  if (!target->rescue && !foundation::TrimBlanks(f.DisplayName).empty()) StoreProjectInfo(BuildProjectInfo());
  return true;
}

bool ReadDocument(bool maskFlag, const ShortStr& name) {
  if (maskFlag) return ReadMask();
  auto& svc = services();
  auto target = ResolveDocumentTarget(name, false, TargetLookup::AtOpen);
  if (!target) return false;
  // Asked only when the name was not passed in, and before the lock, so a plain return is enough
  // here.
  if (settings().confirmRead && name.empty() && !foundation::AskYesNo("Datei lesen - Sind Sie sicher?"))
    return false;
  if (!LockDocumentName(*target)) return false;
  auto abandon = [&] {
    AbandonDocumentTarget(*target);
    return false;
  };
  // Opened without asking first whether the file is there: only a failed
  // open asks, to tell a missing file from one that cannot be read.
  DocumentRecordReader reader;
  DocumentFileRecord first;
  const int openCode = OpenDocumentFile(reader, target->path, first);
  // The target was resolved without a lookup on disk; the messages and the commit below need the
  // path the reader really used.
  target->path = reader.path();
  if (openCode != 0 && !foundation::DocumentFileExists(target->path)) {
    ShowDocError(kErrFileMissing);
    return abandon();
  }
  foundation::ShowStatusText("Text " + foundation::FileNameText(target->displayName) + " wird gelesen...");
  if (CheckDocumentOpen(openCode, reader, target->path)) return abandon();
  auto fileHeader = As<DocumentFileHeader>(first);
  const int clampedHeaderTexts = ClampHeaderLengths(fileHeader);
  bool extended = false;
  // Checked before any parsing, as the signature also decides the line layout the parser is given.
  if (!HeaderSignatureKnown(fileHeader, extended)) {
    ShowDocError(kErrOldVersion);
    return abandon();
  }

  // The conversion state goes to the parser, to the pricing of converted positions and into the
  // file state, and it decides whether the sums are recalculated.
  const int state = TakeFileCurrency(fileHeader);
  StagedDocument staged;
  ParseSettings how;
  how.mode = ParseMode::kDocument;
  how.conversionState = state;
  how.extendedLayout = extended;
  // The header's counts go to the parser, and the line count is checked against the staged lines
  // before anything is committed.
  how.lineRecords = fileHeader.lineCount;
  how.positionRecords = fileHeader.positionCount;
  if (!CheckParseResult(ParseDocumentRecords(reader, how, staged), reader)) return abandon();
  // A file cut after its first records would read as an empty document,
  // which a save then makes of the real one.
  if (!CheckLinesComplete(fileHeader, staged, target->path)) return abandon();
  // Added to the parser's count, so that one report covers the shortened header texts as well.
  staged.invalidEntries += clampedHeaderTexts;

  // Up to here a refused file leaves the open document as it was. From here on the document is
  // replaced and the function can only return true.
  CommitStagedDocument(staged, fileHeader, extended);
  // In the file's layout, with the records converted.
  PriceConvertedPositions(1, lineStore().LineCapacity, 1, staged.pricesBeyondColumn, staged.partsBefore,
                          state);
  EndExclusiveLineCorrection();
  // Releases the previous document's lock, which was kept until now in case the read failed.
  CommitDocumentTarget(*target);
  storage().ConversionState = state;
  // Reads the address from the document's lines, so it must run after the new content is in place.
  TakeRecipientAddress();
  // An overflow is told by its notice.
  if (target->printCopy || state != kNoConversion) (void)RecalculateAllSums();
  RedrawDocumentScreen();
  svc.takeOverDocumentAddress(lineStore().header.addressKey.str());
  // A mismatch only warns; the document stays open with what was read.
  if (staged.positionLineCount != staged.positionCount)
    foundation::ShowNotice("Achtung: Positionsdaten der Datei unvollst\x84ndig!");
  ReportInvalidEntries(staged);
  // Comes last, after the recalculation and the address take-over, so that a document just read
  // counts as unchanged.
  MarkDocumentUnchanged();
  return true;
}

}  // namespace documents
