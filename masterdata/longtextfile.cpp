/*
 * Reads texts stored as chains of linked records, and opens, closes and rebuilds the file that
 * holds them. A look-up by key yields the reference of a text's first record, from which the chain
 * is walked to collect the lines. The file functions share one file block in the global
 * master-file table. FillText works apart from the file, on lines already in memory.
 */
#include "masterdata/longtextfile.h"

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "masterdata/masterreorg.h"
#include "masterdata/masterseams.h"

namespace masterdata {

using foundation::IsamFileBlock;
using foundation::MasterFile;
using foundation::ShortStr;

namespace {

IsamFileBlock*& LongTextBlock() {
  return foundation::masterDataGlobals()[MasterFile::LongTexts].fileBlock;
}

ShortStr LineOf(const char (&chars)[40]) {
  return foundation::TrimBlanks(CharsOf(chars));
}

bool CopyLongTexts(ReorganisationSource& source, IsamFileBlock* fb) {
  return CopyRecordsInPlace(source, fb, kLongTextRecordLength, [fb](uint8_t* bytes, IsamRef ref) {
    auto& record = *reinterpret_cast<LongTextRecord*>(bytes);
    // Only the record that starts a text gets a key; one of another kind or with a sequence such
    // as "02" is left without, since it is reached through the links.
    if (record.kind != 1 || CharsOf(record.sequence) != "01") return true;
    return AddRepairKey(fb, 1, ref, LongTextRecordKey(bytes, 1));
  });
}

ReorganisationPlan LongTextPlan() {
  return {LongTextSetName(), "Langtext", kLongTextRecordLength,
          foundation::MasterCreateKeyCount(MasterFile::LongTexts),
          foundation::MasterFileLayoutOf(MasterFile::LongTexts).keys};
}

}  // namespace

ArticleTextOptions& articleTextOptions() {
  static ArticleTextOptions options;
  return options;
}

ShortStr LongTextSetName() {
  return foundation::MasterFileSetName(MasterFile::LongTexts);
}

ShortStr LongTextRecordKey(const uint8_t* bytes, int keyNr) {
  if (keyNr != 1) return ShortStr();
  return TrimmedKey(reinterpret_cast<const LongTextRecord*>(bytes)->key.view(), 10);
}

void RegisterLongTextLayout() {
  foundation::RegisterKnownLayout(LongTextSetName(),
                                  {kLongTextRecordLength, LongTextPlan().keyCount, LongTextRecordKey, false});
}

bool openLongTextFile() {
  if (foundation::masterDataGlobals().masterFilesOff) return false;
  // The layout is registered before the set is opened, so that a check during the opening already
  // knows it.
  RegisterLongTextLayout();
  return OpenMasterSet(LongTextBlock(), LongTextPlan(), ReorganiseLongTextFile);
}

void CloseLongTextFile() {
  if (foundation::masterDataGlobals().masterFilesOff || !LongTextBlock()) return;
  foundation::IsamCloseFile(LongTextBlock());
  foundation::CheckIsamError();
}

bool LongTextFileOpen() {
  return LongTextBlock() != nullptr;
}

IsamRef FindLongText(const ShortStr& key) {
  const ShortStr trimmed = TrimmedKey(key, 10);
  if (!LongTextBlock() || trimmed.empty()) return kNoLink;
  IsamRef ref = 0;
  foundation::IsamFindKey(LongTextBlock(), 1, ref, trimmed);
  // A damaged entry is told, not taken for a missing text.
  if (foundation::IsamError() == foundation::kIsamDamaged) foundation::CheckIsamError();
  return foundation::IsamOK() ? ref : kNoLink;
}

std::vector<ShortStr> ReadLongText(IsamRef ref) {
  std::vector<ShortStr> lines;
  IsamFileBlock* fb = LongTextBlock();
  if (!fb) return lines;
  ChainBound bound(fb);
  ShortStr key;
  for (bool first = true; bound.inFile(ref) && bound.step(); first = false) {
    LongTextRecord record;
    foundation::IsamGetRecord(fb, ref, record);
    if (foundation::IsamError() == foundation::kIsamDamaged) foundation::CheckIsamError();
    // A failed read ends the walk without the notice below; the lines read so far are still
    // returned.
    if (!foundation::IsamOK()) return lines;
    // Every record of a text repeats its key: a link into a freed slot or
    // into another text's records is damage, and the text shows what came
    // before it.
    if (record.chain != 0 || (!first && record.key.str() != key)) break;
    key = record.key.str();
    lines.push_back(LineOf(record.line1));
    // A text of three records whose last has no second line gives five lines.
    if (record.line2[0] != 0) lines.push_back(LineOf(record.line2));
    ref = record.link;
  }
  // The walk ended before the end of the chain: beyond the file, after as
  // many steps as the file has slots, or at a record not of the text.
  if (ref != kNoLink && ref != 0 && !key.empty()) {
    // A rejected first record leaves key empty and so brings no notice; the caller just gets no
    // lines.
    foundation::ShowNotice("Der Langtext " + foundation::TrimBlanks(key) +
                           " ist defekt und kann evtl. nicht komplett gelesen werden!");
  }
  return lines;
}

void FillText::fill(const ShortStr& valueLine) {
  std::vector<ShortStr> values;
  // Only text closed by a '$' counts: "10$20$30" gives 10 and 20, and the 30 is dropped.
  for (std::size_t from = 0, dollar; (dollar = valueLine.find('$', from)) != ShortStr::npos &&
                                     values.size() < static_cast<std::size_t>(kFillTextLines);
       from = dollar + 1) {
    values.push_back(valueLine.substr(from, dollar - from));
  }
  std::size_t next = 0;
  for (; line < lines.size() && next < values.size(); ++line, column = 0) {
    ShortStr& text = lines[line];
    while (next < values.size()) {
      const std::size_t start = text.find('$', column);
      if (start == ShortStr::npos) break;
      const std::size_t end = std::min(text.find_first_not_of('$', start), text.size());
      // The value is made to fit its run: "12" in "$$$$" becomes "12" and two blanks, "1234" in
      // "$$$" is cut to "123".
      ShortStr value = foundation::PadRightBlanks(values[next++], 40);
      text.replace(start, end - start, value.substr(0, end - start));
      column = end;
    }
    // Stops with line and column kept when runs remain on this line: after one value for "$$ x
    // $$$" column is 2, and the next call fills the run at 5. With no run left the loop moves on
    // to the next line.
    if (next >= values.size() && text.find('$', column) != ShortStr::npos) return;
  }
}

bool ReorganiseLongTextFile() {
  return RunReorganisation(LongTextPlan(), CopyLongTexts);
}

}  // namespace masterdata
