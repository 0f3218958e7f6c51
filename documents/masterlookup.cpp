#include "documents/masterlookup.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "foundation/helpers.h"
#include "foundation/texttable.h"

namespace documents {

namespace {

// How often a long command looks whether a writer waits: a writer waits
// about this long, and the look costs a system call.
constexpr auto kWriterLookInterval = std::chrono::milliseconds(10);

struct ArticleCache {
  int scopes = 0;
  int walks = 0;  // position walks under way, one inside another
  std::chrono::steady_clock::time_point lastWriterLook;
  bool articlesRead = false;
  bool servicesRead = false;
  // A large document meets tens of thousands of articles: each is held
  // without an allocation of its own, finding one costs the same however
  // many are held, and the memory stays for the next command (as much as
  // the command with the most articles took).
  foundation::TextTable<std::optional<MasterArticle>> articles;
};
ArticleCache& articleCache() {
  static ArticleCache cache;
  return cache;
}

// The reads of a stretch end: the articles forgotten, the master files read
// given back.
void EndReads(ArticleCache& cache) {
  cache.articles.clear();
  const bool articles = std::exchange(cache.articlesRead, false);
  const bool services = std::exchange(cache.servicesRead, false);
  if (const auto& ended = masterLookup().masterReadsEnded; (articles || services) && ended)
    ended(articles, services);
}

}  // namespace

MasterReadCache::MasterReadCache() {
  ++articleCache().scopes;
}

MasterReadCache::~MasterReadCache() {
  ArticleCache& cache = articleCache();
  if (--cache.scopes == 0) EndReads(cache);
}

bool MasterReadsCached() {
  return articleCache().scopes > 0;
}

MasterReadWalk::MasterReadWalk() : outermost_(articleCache().walks++ == 0) {}

MasterReadWalk::~MasterReadWalk() {
  --articleCache().walks;
}

void MasterReadWalk::BetweenPositions() {
  ArticleCache& cache = articleCache();
  if (!outermost_ || cache.scopes == 0 || !(cache.articlesRead || cache.servicesRead)) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - cache.lastWriterLook < kWriterLookInterval) return;
  cache.lastWriterLook = now;
  const auto& letIn = masterLookup().letMasterWritersIn;
  if (letIn && letIn(false)) cache.articles.clear();
}

void PauseMasterReads() {
  ArticleCache& cache = articleCache();
  if (cache.scopes == 0) return;
  cache.articles.clear();
  if (const auto& letIn = masterLookup().letMasterWritersIn) letIn(true);
}

MasterLookup& masterLookup() {
  static MasterLookup lookup;
  return lookup;
}

void ResetMasterLookup() {
  masterLookup() = MasterLookup{};
}

std::optional<MasterArticle> FindArticle(const ShortStr& number) {
  const auto& f = masterLookup().findArticle;
  if (!f) return std::nullopt;
  ArticleCache& cache = articleCache();
  if (cache.scopes == 0) return f(number);
  if (const auto* known = cache.articles.find(number)) return *known;
  cache.articlesRead = true;
  return cache.articles.add(number, f(number));
}

std::optional<MasterService> FindService(const ShortStr& number) {
  const auto& f = masterLookup().findService;
  if (!f) return std::nullopt;
  if (articleCache().scopes > 0) articleCache().servicesRead = true;
  return f(number);
}

std::optional<std::vector<BomComponent>> FindBom(const ShortStr& number) {
  const auto& f = masterLookup().findBom;
  return f ? f(number) : std::nullopt;
}

std::vector<MasterArticle> FindArticlesByEan(const ShortStr& ean) {
  const auto& f = masterLookup().findArticlesByEan;
  return f ? f(ean) : std::vector<MasterArticle>{};
}

std::vector<ContentsEntry> ContentsEntries() {
  const auto& f = masterLookup().contents;
  return f ? f() : std::vector<ContentsEntry>{};
}

Extended BasePriceValue(const ShortStr& field) {
  // A costing reads the field of every article it meets, mostly a plain
  // number: that is read as it stands, anything else as a typed number.
  const std::string_view text = std::string_view(field).substr(0, 3);
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const std::string_view digits = text.substr(first, text.find_last_not_of(' ') - first + 1);
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return foundation::TextToReal(ShortStr(text));
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace documents
