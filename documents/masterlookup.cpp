#include "documents/masterlookup.h"

#include <unordered_map>
#include <utility>

#include "foundation/helpers.h"

namespace documents {

namespace {

struct ArticleCache {
  int scopes = 0;
  bool articlesRead = false;
  bool servicesRead = false;
  std::unordered_map<ShortStr, std::optional<MasterArticle>> articles;
};
ArticleCache& articleCache() {
  static ArticleCache cache;
  return cache;
}

}  // namespace

MasterReadCache::MasterReadCache() {
  ++articleCache().scopes;
}

MasterReadCache::~MasterReadCache() {
  ArticleCache& cache = articleCache();
  if (--cache.scopes != 0) return;
  cache.articles.clear();
  const bool articles = std::exchange(cache.articlesRead, false);
  const bool services = std::exchange(cache.servicesRead, false);
  if (const auto& ended = masterLookup().masterReadsEnded; (articles || services) && ended)
    ended(articles, services);
}

bool MasterReadsCached() {
  return articleCache().scopes > 0;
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
  const auto it = cache.articles.find(number);
  if (it != cache.articles.end()) return it->second;
  cache.articlesRead = true;
  return cache.articles[number] = f(number);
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
  return foundation::TextToReal(field.substr(0, 3));
}

}  // namespace documents
