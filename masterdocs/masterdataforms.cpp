/*
 * Fills a form catalogue handed in by the caller with the entry form classes of the master data,
 * including the address and repair dialogs that work on the open document. The entries name the
 * classes themselves, so the header of every form has to be included above.
 */
#include "masterdocs/masterdataforms.h"

#include <memory>
#include <string>
#include <vector>

#include "masterdata/addressmaskform.h"
#include "masterdata/addressmemo.h"
#include "masterdata/articledialogs.h"
#include "masterdata/articlemask.h"
#include "masterdata/articletextform.h"
#include "masterdata/bitmapform.h"
#include "masterdata/browserform.h"
#include "masterdata/longtexteditor.h"
#include "masterdata/pickforms.h"
#include "masterdata/serialmask.h"
#include "masterdata/servicemask.h"
#include "masterdata/wordsearch.h"
#include "masterdocs/docaddress.h"
#include "masterdocs/storeentry.h"

namespace masterdata {

// Adding a form takes two steps, its include and its entry here. Forms such as TBLITZSUCH, TADRMAN
// and TREPARATUR fit the plain macro with a static Declaration and a constructor that takes only
// the owner.
void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM(catalog, TBLITZSUCH);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TBrowser);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TDATADARST);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFLeistung);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFMaterial);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFMaterial2);
  TRELMOSKAR_CATALOGUE_BASE(catalog, TMatMaske);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TKOPIE);
  TRELMOSKAR_CATALOGUE_BASE(catalog, TLongTextEditor);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TLANGTEXT_M);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TLANGTEXT_L);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TUMBENENN);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFestpreis2);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFInfoTypAuswahl);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFVostDateiname);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TfPickSb);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TAdressMaske);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TLANGTEXT_A);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TUMBENENN_A);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TSERIENMASKE);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TADRMAN);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TADRMANUEB);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TREPARATUR);
  TRELMOSKAR_CATALOGUE_FORM(catalog, Tfchange);
  TRELMOSKAR_CATALOGUE_BASE(catalog, TListPickForm);
  TRELMOSKAR_CATALOGUE_BASE(catalog, TLineChoiceForm);
  TRELMOSKAR_CATALOGUE_BASE(catalog, Tmybrowser);
  // These two entries also name a further type, a picture list for TFBitmap and a vector of
  // strings for TFAdressMemo, which the plain macro has no place for.
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFBitmap, PictureEntries);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFAdressMemo, std::vector<std::string>);
}

}  // namespace masterdata
