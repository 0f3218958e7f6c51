/*
 * Enters the entry forms of the document code in the form catalogue that the caller passes in, one
 * macro line for each form class. The function keeps no state of its own and hands nothing back;
 * its result is what the catalogue holds afterwards. A form class added to the list also needs the
 * header that declares it among the includes.
 */
#include "documents/documentforms.h"

#include "documents/docdialogs.h"
#include "documents/docnumber.h"
#include "documents/enddialog.h"
#include "documents/linecommands.h"
#include "documents/macrowindow.h"
#include "documents/numblock.h"
#include "documents/presetforms.h"
#include "documents/sonderfunktion.h"
#include "documents/textsearch.h"

namespace documents {

void RegisterEntryFormClasses(forms::FormCatalog& catalog) {
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFZeilen);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFSonderfunktion);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFNUMMER);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFENDE2);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFEnde);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFTextsuche);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TPNUMMER);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TSTUECKZAHL);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TZEITFAKTOR);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TKENNZEICHEN);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TSTARTSEITENR);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TSPRINGEN);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TPREISGRUPPE);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFPosition);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TS_DRUCKEN);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TStAufloesen);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TQOVTOSOLVEK);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TFMacrofenster);
  TRELMOSKAR_CATALOGUE_FORM(catalog, TNUMBLOCK);
  // The last four entries pass a second name beside the form class and so need the _WITH macro; a
  // form that gains or loses this argument changes macro too.
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFFolgemacro, FollowUpKey);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TUD, PrintParameterValues);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFQovUmschalt, PresetValues);
  TRELMOSKAR_CATALOGUE_FORM_WITH(catalog, TFPositionSchreiben, PositionWriteValues);
}

}  // namespace documents
