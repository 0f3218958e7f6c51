/*
 * Enters the form classes of the text screens, viewers and choosers into the catalogue it is
 * given. Where a class is built from its owner alone, naming it is enough. The last three need
 * more, so each brings a record type and a function that builds the form on such a record.
 */
#include "output/outputforms.h"

#include <array>
#include <memory>

#include "output/find.h"
#include "output/preview.h"
#include "output/printdialogs.h"
#include "output/textbrow.h"
#include "output/textforms.h"
#include "output/tpdir3.h"

namespace output {
namespace {

// The text block an editor form is built over: two records of 40 characters.
struct TextBlockVars {
  // Each record takes 41 bytes for its 40 characters, 82 in all, and the braces start them as
  // zeros.
  std::array<uint8_t, 2 * 41> block{};
};

}  // namespace

void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM(catalog, TDATEIVOR);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFDatei);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFFind);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFGehezu);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFWarten);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFortInfo);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TTEXTBROW);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TDWAHLLIS);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TDWAHL);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFEINFACH);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TWARTEWAH);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TABBRUCHF);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TVorschau);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFAuswahl, DirectoryListing,
                                 [](plat::Component* owner, DirectoryListing& listing) {
                                   return std::make_unique<TFAuswahl>(owner, "/", "*", listing);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFVerz, DirectoryListing,
                                 [](plat::Component* owner, DirectoryListing& listing) {
                                   // This form gets the subdirectories alone, not the whole
                                   // listing as TFAuswahl does.
                                   return std::make_unique<TFVerz>(owner, listing.subdirectories);
                                 });
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFTextEditor, TextBlockVars,
                                 [](plat::Component* owner, TextBlockVars& vars) {
                                   // A span owns nothing: the form works on the bytes inside vars,
                                   // so vars must live as long as the form uses them.
                                   return std::make_unique<TFTextEditor>(
                                       owner, std::span<uint8_t>(vars.block), TextBlockGeometry{2, 40, 40});
                                 });
}

}  // namespace output
