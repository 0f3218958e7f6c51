// The building of an article's text lines from its short lines, its long
// text and its Datanorm text records.

#include <cstring>
#include <optional>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"

namespace masterdata {

using foundation::IsamFileBlock;
using foundation::ShortStr;

namespace {

// Stands in the text itself, as a normal line, wherever a wanted long text is not found.
constexpr char kMissingLongText[] = "FEHLER: LANGTEXT NICHT VORHANDEN!";

// Collects the lines in the order of the calls. Datanorm text arrives in halves, and a fill text
// waits in pending_ while successive halves fill it; its lines reach lines_ only through
// flushFill.
class TextBuild {
 public:
  explicit TextBuild(IsamRef longText) : longText_(longText) {}

  // Cuts each line to 40 characters. Beyond kTextWorkLines a line is dropped and only overflow_
  // remembers it, which BuildArticleText turns into the notice.
  void add(const ShortStr& line) {
    if (lines_.size() < static_cast<std::size_t>(kTextWorkLines)) {
      lines_.push_back(line.substr(0, 40));
    } else {
      overflow_ = true;
    }
  }
  void addAll(const std::vector<ShortStr>& lines) {
    for (const auto& line : lines) add(line);
  }
  // An empty first short line still adds a blank line, while an empty second one is left out.
  void shortLine1() {
    if (articleTextOptions().showShortLine1) add(articleState().main.text1.str());
  }
  void shortLine2() {
    const auto& text2 = articleState().main.text2;
    if (articleTextOptions().showShortLine2 && !text2.empty()) add(text2.str());
  }
  void longText() {
    if (!articleTextOptions().showLongText) return;
    if (longText_ == kNoLink) return add(kMissingLongText);
    addAll(ReadLongText(longText_));
  }
  void datanorm(IsamRef first) {
    if (articleTextOptions().showDimensionText) datanormAlways(first);
  }
  void datanormAlways(IsamRef first);

  std::vector<ShortStr>& lines() { return lines_; }
  bool overflow() const { return overflow_; }

 private:
  void flushFill() {
    if (pending_) addAll(pending_->lines);
    pending_.reset();
  }
  void half(const DatanormHalf& half);

  IsamRef longText_;
  std::vector<ShortStr> lines_;
  std::optional<FillText> pending_;
  bool overflow_ = false;
};

// Handles one half by its marker: 'F' adds its line, 'T' a whole long text, 'E' fills the pending
// text. With 'E' halves for the keys A, A, B, the first loads A and fills it, the second fills the
// same copy, and the third writes A out and loads B.
void TextBuild::half(const DatanormHalf& h) {
  // The pending text belongs before whatever this half adds, so it goes out first.
  if (h.marker != 'E') flushFill();
  if (h.marker == 'F') return add(h.line.str());
  if (h.marker == 'T') {
    const IsamRef ref = FindLongText(h.key.str());
    if (ref != kNoLink) addAll(ReadLongText(ref));
    return;
  }
  if (h.marker != 'E') return;
  const ShortStr key = TrimmedKey(h.key.view(), 10);
  if (!pending_ || pending_->key != key) {
    flushFill();
    const IsamRef ref = FindLongText(key);
    // The previous fill text is already written out; without a text for the new key this half's
    // line is dropped.
    if (ref == kNoLink) return;
    pending_.emplace();
    pending_->key = key;
    pending_->lines = ReadLongText(ref);
    // A shortened fill text counts as overflow, so the notice comes even when the total number of
    // lines fits.
    if (pending_->lines.size() > static_cast<std::size_t>(kFillTextLines)) {
      pending_->lines.resize(kFillTextLines);
      overflow_ = true;
    }
  }
  pending_->fill(h.line.str());
}

// Follows the links and stops at the first record that cannot be read, has another type or carries
// another article's number, which keeps text of other articles out.
void TextBuild::datanormAlways(IsamRef first) {
  IsamFileBlock* fb = ArticleFileBlock();
  const ShortStr number = TrimmedKey(articleState().main.header.key.view(), 18);
  ChainBound bound(fb);
  for (IsamRef ref = first; bound.inFile(ref) && bound.step();) {
    DatanormTextRecord record;
    foundation::IsamGetRecord(fb, ref, record);
    if (!foundation::IsamOK() || record.header.type != kArticleDatanormText ||
        TrimmedKey(record.header.key.view(), 18) != number) {
      break;
    }
    for (const auto& h : record.halves) half(h);
    ref = record.header.link;
  }
  // No further half comes to push out the last fill text.
  flushFill();
}

// The first Datanorm record: the extension record or the one after it.
IsamRef FirstDatanormRecord() {
  IsamFileBlock* fb = ArticleFileBlock();
  if (!fb) return kNoLink;
  ChainBound bound(fb);
  IsamRef ref = articleState().main.header.link;
  for (int step = 0; step < 2 && bound.inFile(ref); ++step) {
    // The record's type is not known before the read, so the bytes are taken raw and only the
    // header is copied out.
    uint8_t bytes[kArticleRecordLength];
    foundation::IsamGetRecord(fb, ref, bytes, sizeof bytes);
    if (!foundation::IsamOK()) return kNoLink;
    MasterRecordHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (header.chain == 0 && header.type == kArticleDatanormText) return ref;
    ref = header.link;
  }
  return kNoLink;
}

ShortStr NumberLine() {
  // The caption has 13 characters, so the cut at 31 leaves room for a full number of 18.
  return foundation::PadRightBlanks(("Artikel-Nr.: " + articleState().main.header.key.str()).substr(0, 31),
                                    40);
}

}  // namespace

// Returns 0 and leaves the old lines alone when the master files are off; otherwise the number of
// lines, at least 1 even if nothing was built.
int BuildArticleText() {
  if (foundation::masterDataGlobals().masterFilesOff) return 0;
  const auto& options = articleTextOptions();
  OpenArticleFile();
  // The long-text file stays open between builds, like the article file:
  // opening it for every position line would cost more than the build.
  if (!LongTextFileOpen()) (void)openLongTextFile();  // an open that fails tells why
  const IsamRef first = FirstDatanormRecord();
  TextBuild build(FindLongText(articleState().main.longTextKey.str()));
  // Lines built for the editor are stored back as Datanorm text, so the number line must stay out
  // of them.
  if (!options.textEditorMode && options.numberAbove) build.add(NumberLine());
  switch (articleState().main.textKey) {
    case ' ':
      if (options.textEditorMode) break;
      [[fallthrough]];
    case '0':
      build.shortLine1();
      build.shortLine2();
      break;
    case '1':
      build.longText();
      build.shortLine2();
      break;
    case '2':
      build.shortLine1();
      build.datanorm(first);
      break;
    case '3':
      if (options.showLongText) {
        // Looked up first so that a missing text adds no error line here, unlike under the keys
        // '1', '4' and '6'.
        if (FindLongText(articleState().main.longTextKey.str()) != kNoLink) build.longText();
      } else {
        build.shortLine1();
        build.shortLine2();
      }
      build.datanorm(first);
      break;
    case '4':
    case '5':
    case '6':
      build.shortLine1();
      build.shortLine2();
      // Key '4' adds the long text, '5' the Datanorm text, '6' both in this order.
      if (articleState().main.textKey != '5') build.longText();
      if (articleState().main.textKey != '4') build.datanorm(first);
      break;
    case 'D':
      // Any one of these is enough: with only the long text shown, the Datanorm lines still come,
      // as datanormAlways does not ask for the dimension text option.
      if (options.showLongText || options.showDimensionText || options.textEditorMode) {
        build.datanormAlways(first);
      } else {
        build.shortLine1();
        build.shortLine2();
      }
      break;
    default:
      break;
  }
  // The build only reads: there is nothing to write back, and a release
  // would flush the files to disk for every position line.
  if (!options.textEditorMode && options.numberBelow) build.add(NumberLine());
  auto& lines = build.lines();
  if (lines.size() > static_cast<std::size_t>(kArticleTextLineCount) || build.overflow()) {
    foundation::ShowNotice("Text zu lang - wird abgeschnitten");
    if (lines.size() > static_cast<std::size_t>(kArticleTextLineCount)) lines.resize(kArticleTextLineCount);
  }
  auto& target = articleState().textLines;
  // Lines beyond the new text are blanked, so nothing of an earlier build remains.
  for (int i = 0; i < kArticleTextLineCount; ++i) {
    target[i] = i < static_cast<int>(lines.size()) ? lines[i] : ShortStr();
  }
  return std::max<int>(1, static_cast<int>(lines.size()));
}

}  // namespace masterdata
