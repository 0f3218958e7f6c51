/*
 * Generates a catalogue of 60 articles, then finds one by number, builds its text and queries the
 * word index for words that several articles share. This shows that a generated article comes with
 * its extension record, its text lines and its index entries.
 */
#include "masterdata/samplecatalogue.h"

#include <gtest/gtest.h>

#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/tests/masterfixture.h"
#include "masterdata/wordindex.h"

namespace masterdata {
namespace {

class SampleCatalogueTest : public testing::MasterFileTest {
 protected:
  void TearDown() override {
    // An ASSERT that fails leaves the test before its own close, so the index is closed here too,
    // ahead of the base class.
    CloseWordIndex();
    MasterFileTest::TearDown();
  }
};

TEST_F(SampleCatalogueTest, GeneratedArticlesAreWholeChainsInTheWordIndex) {
  foundation::config().options.extendedArticleRecord = true;
  OpenArticleFile();
  ASSERT_TRUE(WriteGeneratedCatalogue(60, true));
  FindArticleByNumber("A0000007");
  ASSERT_TRUE(articleState().found);
  EXPECT_EQ(articleState().extension.stock.value(), 7.0L);
  EXPECT_EQ(BuildArticleText(), 2);
  // The literal is split because the f after \x81 is a hexadecimal digit and would be read as part
  // of the escape.
  EXPECT_EQ(articleState().textLines[1],
            "nach DIN, mit Pr\x81"
            "fzeichen");
  ASSERT_TRUE(OpenWordIndex(WordIndexKind::Articles));
  const auto found = FindWordIndexHits("Kugelhahn");
  EXPECT_EQ(found.hits.size(), 4u);  // articles 2, 17, 32, 47
  // A word with an umlaut, as the catalogue writes it in the code page.
  EXPECT_EQ(FindWordIndexHits("Heizk\x94rper").hits.size(), 4u);  // articles 3, 18, 33, 48
  CloseWordIndex();
}

}  // namespace
}  // namespace masterdata
