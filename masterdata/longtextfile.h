#pragma once
// The long-text file "langtext": texts of any length, each a chain of
// records of up to two lines, named by a key stored in the article. Filled by
// a data import outside the program; read here and kept in order when
// repaired. And the building of an article's text lines for a position, a
// list detail or the editor from its short lines, long text and Datanorm
// text records.

#include <cstdint>
#include <vector>

#include "masterdata/masterrecord.h"

namespace masterdata {

inline constexpr int kLongTextRecordLength = 115;
inline constexpr int kTextWorkLines = 300;  // the lines one build collects
inline constexpr int kFillTextLines = 150;  // an 'E' text and its fill-in values

#pragma pack(push, 1)
struct LongTextRecord {
  int32_t chain = 0;
  int32_t link = kNoLink;  // the next record of the same text
  uint16_t kind = 1;       // 1 in the records the key may name
  ShortString<10> key;
  char sequence[2] = {'0', '1'};
  char line1[40] = {};
  uint8_t unused63[2] = {};
  char line2[40] = {};  // a first byte 0: the record holds one line
  uint8_t unused105[10] = {};
};
#pragma pack(pop)
static_assert(sizeof(LongTextRecord) == kLongTextRecordLength);
static_assert(offsetof(LongTextRecord, key) == 10);
static_assert(offsetof(LongTextRecord, sequence) == 21);
static_assert(offsetof(LongTextRecord, line1) == 23);
static_assert(offsetof(LongTextRecord, line2) == 65);

// The display options of article texts (for the run, not stored).
struct ArticleTextOptions {
  bool showShortLine1 = true;
  bool showShortLine2 = true;
  bool showDimensionText = true;
  bool showLongText = true;
  bool numberAbove = false;
  bool numberBelow = false;
  bool textEditorMode = false;  // on while the long-text editor builds its lines
};
ArticleTextOptions& articleTextOptions();

foundation::ShortStr LongTextSetName();
// Opens the file (created when missing, repaired when damaged); nothing while
// the master files are off. False when it is not open.
[[nodiscard]] bool openLongTextFile();
// Key 1 of a long-text record as the file holds it: the record's key,
// trimmed. Only the first record of a text is keyed; the key itself does not
// tell which one that is, so any record gives its key.
foundation::ShortStr LongTextRecordKey(const uint8_t* bytes, int keyNr);
// Makes the layout known to the check of a set after an unclean end, under
// the configured name of the long-text file; the records behind a text's
// first carry no key.
void RegisterLongTextLayout();
void CloseLongTextFile();
[[nodiscard]] bool LongTextFileOpen();
// The reference of the text with this key in the open file, -1 for none.
IsamRef FindLongText(const foundation::ShortStr& key);
// The lines of the text from that reference, each trimmed; the walk ends at a
// link outside the file or after as many steps as the file has slots.
std::vector<foundation::ShortStr> ReadLongText(IsamRef ref);

// Builds the current article's lines into its text lines; the count (at
// least 1).
int BuildArticleText();

// Fills the runs of '$' of an 'E' long text with values, top to bottom and
// left to right, from the line (or column) where the last fill stopped.
struct FillText {
  foundation::ShortStr key;
  std::vector<foundation::ShortStr> lines;
  std::size_t line = 0, column = 0;
  // Splits the half's line at every '$' and fills the next runs with the
  // values; values beyond the runs are dropped.
  void fill(const foundation::ShortStr& valueLine);
};

[[nodiscard]] bool ReorganiseLongTextFile();

}  // namespace masterdata
