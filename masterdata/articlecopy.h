#pragma once
// Copying and renaming an article's chain of records in the article file,
// each under the file's write lock.

#include "foundation/shortstrtype.h"
#include "masterdata/masterrecord.h"

namespace masterdata {

// Whether the trimmed number is on key 1; its main record's reference.
[[nodiscard]] bool FindArticleNumber(const foundation::ShortStr& number, IsamRef& ref);
[[nodiscard]] inline bool ArticleNumberExists(const foundation::ShortStr& number, IsamRef& ref) {
  return FindArticleNumber(number, ref);
}
// Adds a copy of the chain of `from` (at most 500 records, in their order)
// under the number `to`, with stock, issues and receipts 0, and its keys.
// False (nothing added) when the copy could not be written.
[[nodiscard]] bool CopyArticleChain(const foundation::ShortStr& from, const foundation::ShortStr& to);
// Gives the chain of `from` the number `to`: key 1 moves to the new number,
// every record of the chain carries it.
[[nodiscard]] bool RenameArticleChain(const foundation::ShortStr& from, const foundation::ShortStr& to);

}  // namespace masterdata
