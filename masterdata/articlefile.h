#pragma once
// The article file: every article is a chain of records in one data file
// set, a main record (the one the keys name) linked to an extension record
// with stock, metal weights and fixed prices, and that to Datanorm text
// records. The current article lives in program-wide images that document
// positions, costing and the article mask read and fill.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/real48.h"
#include "foundation/shortstrtype.h"
#include "masterdata/browserstate.h"
#include "masterdata/masterrecord.h"

namespace plat {
class Component;
}

namespace masterdata {

inline constexpr int kArticleRecordLength = 172;
inline constexpr int kArticleTextLineCount = 150;
inline constexpr int kArticleChainLimit = 500;  // records of one article a reorganisation carries

inline constexpr uint16_t kArticleMain = 1;
inline constexpr uint16_t kArticleExtension = 3;
inline constexpr uint16_t kArticleDatanormText = 4;
inline constexpr uint16_t kArticleForeignText = 5;

#pragma pack(push, 1)
struct ArticleRecord {
  MasterRecordHeader header;  // key: article number (key 1); link: the extension record
  ShortString<15> searchKey;  // key 2
  ShortString<40> text1, text2;
  foundation::Real48 purchasePrice, salesPrice;
  uint16_t timeValue = 0;  // minutes; a stored 129 reads as 0
  uint16_t packingWhole = 1;
  uint16_t priceDate = 0;  // day number; 0xFFFF reads as today
  char unit[4] = {' ', ' ', ' ', ' '};
  char textKey = ' ';  // 'D': Datanorm text records follow the extension
  char blanks150[3] = {' ', ' ', ' '};
  uint8_t packingHundredths = 0;  // a blank (32) reads as 0
  char discountGroup[4] = {' ', ' ', ' ', ' '};
  char goodsGroup[3] = {' ', ' ', ' '};  // key 5
  ShortString<10> longTextKey;
};

struct ArticleExtensionRecord {
  MasterRecordHeader header;          // link: the first Datanorm text record
  ShortString<15> alternativeNumber;  // key 4
  char blanks45[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
  char metalCode1[3] = {' ', ' ', ' '};
  foundation::Real48 metalWeight1;
  ShortString<13> ean;  // key 3
  uint8_t unused75[2] = {};
  char blank77 = ' ';
  char metalCode2[3] = {' ', ' ', ' '};
  foundation::Real48 metalWeight2;
  foundation::Real48 stock, issues, receipts, minimumStock;
  ShortString<10> storagePlace;
  uint8_t unused122[7] = {};
  std::array<foundation::Real48, 5> fixedPrices;
  foundation::Real48 listPrice, averagePurchasePrice;
  char endMark = 'Z';
};

// One half of a Datanorm text record: marker 'F' (a text line), 'T' (the key
// names a long text inserted whole) or 'E' (a long text whose placeholders
// the line fills).
struct DatanormHalf {
  char tag[2] = {'x', 'x'};
  char marker = 'F';
  ShortString<10> key;
  ShortString<40> line;
};

struct DatanormTextRecord {
  MasterRecordHeader header;  // link: the next text record
  std::array<DatanormHalf, 2> halves;
  uint8_t unused139[33] = {};
};
#pragma pack(pop)
static_assert(sizeof(ArticleRecord) == kArticleRecordLength);
static_assert(offsetof(ArticleRecord, searchKey) == 29);
static_assert(offsetof(ArticleRecord, text1) == 45);
static_assert(offsetof(ArticleRecord, text2) == 86);
static_assert(offsetof(ArticleRecord, purchasePrice) == 127);
static_assert(offsetof(ArticleRecord, timeValue) == 139);
static_assert(offsetof(ArticleRecord, priceDate) == 143);
static_assert(offsetof(ArticleRecord, unit) == 145);
static_assert(offsetof(ArticleRecord, textKey) == 149);
static_assert(offsetof(ArticleRecord, packingHundredths) == 153);
static_assert(offsetof(ArticleRecord, goodsGroup) == 158);
static_assert(offsetof(ArticleRecord, longTextKey) == 161);
static_assert(sizeof(ArticleExtensionRecord) == kArticleRecordLength);
static_assert(offsetof(ArticleExtensionRecord, metalWeight1) == 55);
static_assert(offsetof(ArticleExtensionRecord, ean) == 61);
static_assert(offsetof(ArticleExtensionRecord, metalWeight2) == 81);
static_assert(offsetof(ArticleExtensionRecord, stock) == 87);
static_assert(offsetof(ArticleExtensionRecord, storagePlace) == 111);
static_assert(offsetof(ArticleExtensionRecord, fixedPrices) == 129);
static_assert(offsetof(ArticleExtensionRecord, listPrice) == 159);
static_assert(offsetof(ArticleExtensionRecord, endMark) == 171);
static_assert(sizeof(DatanormTextRecord) == kArticleRecordLength);
static_assert(offsetof(DatanormTextRecord, halves) + sizeof(DatanormHalf) == 84);
static_assert(offsetof(DatanormTextRecord, halves) + offsetof(DatanormHalf, line) == 43);

using ArticleTextLines = std::array<ShortStr, kArticleTextLineCount>;

// The current article, shared with the article mask and the text builder.
struct ArticleState {
  ArticleRecord main;
  ArticleExtensionRecord extension;
  IsamRef reference = 0;  // where the main record lies; 0 when none was read
  ShortStr editNumber;    // ArticleEditNumber
  foundation::Real48 markup;
  foundation::Real48 packingUnit = foundation::Real48(1.0L);
  bool found = false;
  bool open = false;
  ArticleTextLines textLines;
};
ArticleState& articleState();
void ResetArticleState();

// Whether the chain carries extension records, and whether the file has the
// six keys of the extended layout.
[[nodiscard]] bool ArticleExtensionsInUse();
[[nodiscard]] bool ArticleExtendedLayout();
foundation::ShortStr ArticleSetName();
foundation::IsamFileBlock* ArticleFileBlock();

// Opens the file once for the run (created when missing, reorganised when
// damaged); nothing while the master files are off or it is open. The open
// flag is set only once the file is open.
void OpenArticleFile();
// Ends one access: the buffered changes are written back; the file stays open.
void ReleaseArticleFile();

void ClearArticleRecord();
void ClearArticleExtension();
// Finds the article by number ("*" in front dropped; "s-<bill>" falls back
// to the bill of materials); sets the found flag.
void FindArticleByNumber(const foundation::ShortStr& number);
void ReadArticleAt(IsamRef ref);
void LoadArticleExtension(IsamRef ref);

// An article's records as a look-up reads them, the current article left
// alone: the main record (a stored 129 minutes read as 0) and the extension
// record it links to (cleared when there is none).
struct ArticleRecords {
  ArticleRecord main;
  ArticleExtensionRecord extension;
  IsamRef reference = 0;
};
enum class ArticleLookup { kFound, kUnreadable, kNotKeyed };
// Reads the article keyed under the number ("*" in front dropped) into
// `out`; an unread extension makes it unreadable only when the chain
// carries extensions, as for the current article. kNotKeyed when the key
// does not hold the number (or the file is off): FindArticleByNumber then
// knows the fall-backs.
ArticleLookup ReadArticleByNumber(const foundation::ShortStr& number, ArticleRecords& out);
// The number as key 1 holds it: blanks trimmed, a "*" in front (the mark of
// a position, not part of the number) dropped.
foundation::ShortStr ArticleNumberKey(const foundation::ShortStr& number);
// Stores the current main record under the number as FindArticleByNumber
// looks it up (a "*" in front dropped); true when it was stored.
[[nodiscard]] bool SaveArticle(const foundation::ShortStr& number);
[[nodiscard]] bool SaveArticleExtension(IsamRef ref);
// Stores the text lines as the article's Datanorm text records, replacing the
// old ones; the old ones stay when the new ones cannot all be written.
[[nodiscard]] bool SaveArticleDatanormText(const foundation::ShortStr& number);
// Deletes the article at the reference with its keys and the records of its
// chain; false when the record there is no live main record.
[[nodiscard]] bool DeleteArticleChain(IsamRef ref);

foundation::ShortStr ArticleShortLabel();
// The list line of the record at the reference in a list of that kind (1..6).
foundation::ShortStr FormatArticleListLine(int kind, IsamRef ref);
void ShowArticleStockLines();

// ---- lists (articlelists.cpp) ----
// The line callback of a list kind (1..6; 3 the text-search hits), plain or
// with marked articles coloured.
BrowserLineCallback ArticleListCallback(int kind, bool colourMarks);
// F9 in the article lists: the article's text with the stock lines in front.
void ShowArticleHitDetails(std::vector<ShortStr>& lines, IsamRef ref, const BrowserEntry& entry);
// The article list of the kind; the chosen number, empty when none.
void PickArticleFromList(plat::Component* owner, int kind, ShortStr& number);
// The word-index search over the articles; mode 1 lists the hits with the
// article line, mode 2 with the caller's callback.
void ShowArticleTextSearch(plat::Component* owner, int mode, BrowserLineCallback callback);
void PickArticleByText(plat::Component* owner, bool allowMarking, ShortStr& number);

// The key `keyNr` of an article-file record as the program writes it, from
// the record's bytes: the number (1), the search key (2) and the goods
// group (5) of a main record, the EAN (3) and the alternative number (4) of
// an extension record, each trimmed; empty where the record is not of the
// kind that carries the key. The saves, the copy, the repair and the
// generated catalogue key their records by it, and the check of the file
// after an unclean end compares the keys with it.
foundation::ShortStr ArticleRecordKey(const uint8_t* bytes, int keyNr);
// Makes the layout known to that check under the configured name of the
// article file; key 6, which the program never fills, is not compared.
void RegisterArticleLayout();

// The repair of a damaged file: every article is written anew as one chain
// in order; a duplicate number keeps only the first chain in key 1.
[[nodiscard]] bool ReorganiseArticleFile();
struct ReorganisationPlan;
ReorganisationPlan ArticlePlan();

}  // namespace masterdata
