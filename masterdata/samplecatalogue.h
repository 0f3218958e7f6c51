#pragma once
// Generated article catalogues of any size for the demo and the benchmarks:
// plumbing and heating articles with extension and Datanorm text records
// and their word index, written straight into the article file.

#include <cstdint>

namespace masterdata {

// The number of the generated article i (1-based): "A" and seven digits.
void GeneratedArticleNumber(int32_t i, char (&number)[9]);
// Writes `count` articles after those in the open article file (extension
// records switched on); false when a write failed. With `wordIndex` the
// article word index is written for them too.
[[nodiscard]] bool WriteGeneratedCatalogue(int32_t count, bool wordIndex);

}  // namespace masterdata
