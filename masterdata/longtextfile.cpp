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

// Every record goes back to its own slot so that the links stay valid; the
// slots that were free are freed again afterwards.
bool CopyLongTexts(ReorganisationSource& source, IsamFileBlock* fb) {
  std::vector<IsamRef> free;
  for (int32_t i = 1; i <= source.count(); ++i) {
    StepProgressInfo(i);
    LongTextRecord record;
    if (!source.read(i, &record)) return false;
    const bool live = record.chain == 0;
    record.chain = 0;
    ClampLength(record.key);
    IsamRef ref = 0;
    foundation::IsamAddRecord(fb, ref, record);
    if (!foundation::IsamOK()) return false;
    if (!live) free.push_back(ref);
    const ShortStr key = TrimmedKey(record.key.view(), 10);
    if (live && record.kind == 1 && CharsOf(record.sequence) == "01" && !key.empty()) {
      foundation::IsamAddKey(fb, 1, ref, key);
      if (!foundation::IsamOK() && foundation::IsamError() != foundation::kIsamKeyExists) return false;
      foundation::isamStatus().reset();
    }
  }
  for (IsamRef ref : free) {
    foundation::IsamDeleteRecord(fb, ref);
    if (!foundation::IsamOK()) return false;
  }
  return true;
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

bool openLongTextFile() {
  if (foundation::masterDataGlobals().masterFilesOff) return false;
  return OpenMasterSet(LongTextBlock(), LongTextPlan(), ReorganiseLongTextFile);
}

void CloseLongTextFile() {
  if (foundation::masterDataGlobals().masterFilesOff || !LongTextBlock()) return;
  foundation::IsamCloseFile(LongTextBlock());
  foundation::CheckIsamError();
}

IsamRef FindLongText(const ShortStr& key) {
  const ShortStr trimmed = TrimmedKey(key, 10);
  if (!LongTextBlock() || trimmed.empty()) return kNoLink;
  IsamRef ref = 0;
  foundation::IsamFindKey(LongTextBlock(), 1, ref, trimmed);
  return foundation::IsamOK() ? ref : kNoLink;
}

std::vector<ShortStr> ReadLongText(IsamRef ref) {
  std::vector<ShortStr> lines;
  IsamFileBlock* fb = LongTextBlock();
  if (!fb) return lines;
  ChainBound bound(fb);
  while (bound.inFile(ref) && bound.step()) {
    LongTextRecord record;
    foundation::IsamGetRecord(fb, ref, record);
    if (!foundation::IsamOK() || record.chain != 0) break;
    lines.push_back(LineOf(record.line1));
    if (record.line2[0] != 0) lines.push_back(LineOf(record.line2));
    ref = record.link;
  }
  return lines;
}

void FillText::fill(const ShortStr& valueLine) {
  std::vector<ShortStr> values;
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
      ShortStr value = foundation::PadRightBlanks(values[next++], 40);
      text.replace(start, end - start, value.substr(0, end - start));
      column = end;
    }
    if (next >= values.size() && text.find('$', column) != ShortStr::npos) return;
  }
}

bool ReorganiseLongTextFile() {
  return RunReorganisation(LongTextPlan(), CopyLongTexts);
}

}  // namespace masterdata
