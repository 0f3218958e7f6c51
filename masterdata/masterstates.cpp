/*
 * Shuts down master data access and puts its in-memory state back to the start. Closing works
 * through the file blocks in the global table, while resetting replaces that table, so after a
 * reset no block is left to close by.
 */
#include "masterdata/masterstates.h"

#include "foundation/isamretry.h"
#include "foundation/masterglobals.h"
#include "masterdata/addressfile.h"
#include "masterdata/articlefile.h"
#include "masterdata/browserstate.h"
#include "masterdata/contentsfile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/serialfile.h"
#include "masterdata/servicefile.h"
#include "masterdata/storefile.h"
#include "masterdata/wordindex.h"
#include "masterdata/wordsearch.h"

namespace masterdata {

void CloseAllMasterFiles() {
  // An entry without a file block is not open and is skipped.
  for (auto& file : foundation::masterDataGlobals().files) {
    if (file.fileBlock) foundation::IsamCloseFile(file.fileBlock);
  }
  CloseWordIndex();
  // Marked open, a file whose block is gone would never be opened again.
  articleState().open = false;
  serviceState().open = false;
}

void ResetMasterFileStates() {
  foundation::ResetMasterDataGlobals();
  ResetArticleState();
  ResetServiceState();
  ResetAddressState();
  ResetStoreState();
  ResetContentsState();
  ResetCustomerSerialTables();
  ResetBrowserGlobals();
  articleTextOptions() = ArticleTextOptions{};
  KeptSearchWords().clear();
}

}  // namespace masterdata
