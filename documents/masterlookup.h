#pragma once
// What the costing reads from the master files: articles with their
// extension record, services with their article lines, bills of materials
// and the costing groups of the contents file. The master-data files answer
// these look-ups once they are installed; until then (and in tests) whatever
// is installed here answers, and an empty entry finds nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "documents/linestore.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::Extended;
using foundation::Real48;
using foundation::ShortStr;

inline constexpr uint16_t kNoArticleTime = 129;

// The sales prices of an article's price groups 1-6 (the five fixed prices,
// then the list price), held in place: an article is copied often, and a
// look-up over many articles should not allocate for each.
class PriceGroupPrices {
 public:
  static constexpr int kGroups = 6;
  // The price of the group; 0 where the record has none and for a group
  // outside 1-6.
  Real48 of(int group) const { return InRange(group) ? prices_[group - 1] : Real48(); }
  void set(int group, Real48 price) {
    if (InRange(group)) prices_[group - 1] = price;
  }

 private:
  [[nodiscard]] static bool InRange(int group) { return group >= 1 && group <= kGroups; }
  std::array<Real48, kGroups> prices_{};
};

struct MasterArticle {
  int32_t reference = 0;  // record reference in the article file (0 for a bill read as "s-" article)
  ShortStr number;
  ShortStr text1, text2;  // the two text lines of 40
  ShortStr unit;          // 4 characters
  Real48 purchasePrice, salesPrice;
  uint16_t timeMinutes = kNoArticleTime;  // "Zeitwert (min)"; 129 means none
  // Extension record.
  ShortStr copperBaseQuote;  // "Cu-Basispreis": 3 characters, per 100 kg
  Real48 copperWeight;       // kg per unit (iron in metal mode 2)
  ShortStr silverBasePrice;  // "Ag-Basispreis": 3 characters, per kg
  Real48 silverWeight;       // kg per unit (aluminium in metal mode 2)
  PriceGroupPrices groupPrices;
  // Stock and order data: the packing unit of the main record, the rest
  // from the extension record when there is one.
  Extended packingUnit = 0;  // whole units + hundredths
  bool hasExtension = false;
  Real48 stock, minimumStock;
  ShortStr storagePlace;       // 10 characters
  ShortStr ean;                // key 3
  ShortStr alternativeNumber;  // the text at offset 29 of the extension record
};

inline constexpr int kServiceArticleLines = 213;

struct ServiceArticleLine {
  ShortStr number;
  Real48 quantity;  // per service unit
};

struct MasterService {
  ShortStr number;
  std::array<Real48, documents::kPositionValueCount> values{};  // time and the eight EK/VK values
  Real48 price;
  std::vector<ServiceArticleLine> articleLines;  // the used slots of the 213
};

struct BomComponent {
  ShortStr number;
  Real48 quantity;  // per unit of the bill
};

// An entry of the contents file: a costing group.
struct ContentsEntry {
  ShortStr key;
  int kind = 0;  // 1 services, 2 articles
  ShortStr designation;
};

struct MasterLookup {
  std::function<std::optional<MasterArticle>(const ShortStr& number)> findArticle;
  std::function<std::optional<MasterService>(const ShortStr& number)> findService;
  // The components of a bill of materials in chain order; nullopt when there is no such bill.
  std::function<std::optional<std::vector<BomComponent>>(const ShortStr& number)> findBom;
  // The articles whose EAN (key 3) is this one, in key order.
  std::function<std::vector<MasterArticle>(const ShortStr& ean)> findArticlesByEan;
  // Every entry of the contents file in key order.
  std::function<std::vector<ContentsEntry>()> contents;
  // Called when the last MasterReadCache ends after articles or services
  // were read (which of them it says): each master file is released once
  // per command, not once per look-up.
  std::function<void(bool articles, bool services)> masterReadsEnded;
  // Called while a MasterReadCache lives: between positions (`always`
  // false) it lets a station that waits to write a master file go first and
  // holds the file again after its change; before a wait for the user
  // (`always` true) it gives back every read lock the command holds. True
  // when a lock was given back: what was read before may have changed.
  std::function<bool(bool always)> letMasterWritersIn;
};
MasterLookup& masterLookup();
void ResetMasterLookup();

// The look-ups with an empty entry answering "not found".
std::optional<MasterArticle> FindArticle(const ShortStr& number);
std::optional<MasterService> FindService(const ShortStr& number);
std::optional<std::vector<BomComponent>> FindBom(const ShortStr& number);
std::vector<MasterArticle> FindArticlesByEan(const ShortStr& ean);
std::vector<ContentsEntry> ContentsEntries();

// While one lives, each article is read from the master file once (a
// command that walks many positions finds the same articles again), and the
// article and service files stay open until the last one ends.
// MasterReadsCached() says whether one lives.
class MasterReadCache {
 public:
  MasterReadCache();
  ~MasterReadCache();
  MasterReadCache(const MasterReadCache&) = delete;
  MasterReadCache& operator=(const MasterReadCache&) = delete;
};
[[nodiscard]] bool MasterReadsCached();

// A long command reads the master data in stretches: between two positions
// of its outermost walk, when another station waits to write a master file
// (looked at every few milliseconds), the command's hold on the file ends
// and the articles read so far are forgotten. So each position, and each
// stretch, reads one state of the master data, and no writer waits for the
// whole command.
class MasterReadWalk {
 public:
  MasterReadWalk();
  ~MasterReadWalk();
  MasterReadWalk(const MasterReadWalk&) = delete;
  MasterReadWalk& operator=(const MasterReadWalk&) = delete;
  // Called before each position but the first.
  void BetweenPositions();

 private:
  bool outermost_;
};
// Ends the stretch before the command waits for the user, who may take
// long: the master files' read locks are given back and the articles read
// so far forgotten; the next look-up begins a new stretch. The program
// calls it before every modal form and message box.
void PauseMasterReads();

// The number in a 3-character base price field (blank or bad: 0).
Extended BasePriceValue(const ShortStr& field);

}  // namespace documents
