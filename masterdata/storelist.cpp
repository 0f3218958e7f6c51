// The list of a customer's store entries.

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "masterdata/browserform.h"
#include "masterdata/masterseams.h"
#include "masterdata/storefile.h"

namespace masterdata {

using foundation::ShortStr;

// The upgrade works on the shared current record itself, so an old entry is both shown and later
// written back with the current fields. With no dialog installed the result is false and the
// caller writes nothing.
bool ShowStoreEntry(plat::Component* owner) {
  UpgradeStoreRecord(storeState().record);
  return masterSeams().showStoreEntryDialog && masterSeams().showStoreEntryDialog(owner);
}

// Each pass opens the files, collects the hits afresh and closes again, so a change or deletion
// shows in the next list. The loop ends when no hit is left or the list returns anything but a
// choice or a deletion.
void BrowseInfoStore(plat::Component* owner, char filter, const ShortStr& customerKey) {
  auto& g = browserGlobals();
  const ShortStr customer = foundation::TrimBlanks(customerKey);
  for (;;) {
    if (!OpenStoreFiles()) return;
    std::vector<StoreHit> hits;
    try {
      hits = CollectStoreHits(customer, filter, true);
    } catch (const foundation::EIsam&) {
      CloseStoreFiles();  // a damaged entry is told, the files closed as after any list
      throw;
    }
    if (hits.empty()) {
      CloseStoreFiles();
      return foundation::ShowNotice("Keine Informationen zu Kundenschl\x81ssel: " + customer + " abgelegt!");
    }
    // Slot 0 is a filler, so rows count from 1 and ordinal 0 can mean that nothing was picked.
    g.arrayRefs.assign(1, 0);
    for (const auto& hit : hits) g.arrayRefs.push_back(hit.ref);
    g.headerText = "Bezeichnung  !Belegnr  !Datum      !Betreff                            !Betrag";
    g.buttonCaptions[2] = "L\x94sch";
    int32_t ordinal = 0;
    ShowBrowserArray(
        owner,
        [](int index, const std::vector<BrowserEntry>& page) -> ShortStr {
          // The page's ref is a row number into arrayRefs here, not a record reference.
          const IsamRef ordinal = page[index - 1].ref;
          if (ordinal > kStoreHitLimit) return "xxxx";
          return StoreListLine(browserGlobals().arrayRefs[ordinal]);
        },
        static_cast<int32_t>(hits.size()), 0, 1, 80, 24, ListColours{}, "VOS", ordinal, 0);
    g.buttonCaptions[2].clear();
    const int code = g.resultCode;
    // Taken before arrayRefs is cleared, as the ordinal has nothing to index afterwards.
    const IsamRef ref = ordinal > 0 ? g.arrayRefs[ordinal] : 0;
    g.arrayRefs.clear();
    if (code == kBrowserChoose && ref > 0 && ReadStoreEntry(ref, storeState().record)) {
      // It tells its own failure.
      if (ShowStoreEntry(owner)) (void)RewriteStoreEntry(ref, storeState().record);
    } else if (code == 22 && ref > 0 && foundation::AskYesNo("VOS-Eintrag l\x94schen (J/N) ?")) {
      (void)DeleteStoreEntry(ref);  // it tells its own failure
    }
    CloseStoreFiles();
    if (code == kBrowserEnd || (code != kBrowserChoose && code != 22)) return;
  }
}

void BrowseInfoStore(plat::Component* owner, char filter) {
  BrowseInfoStore(owner, filter, OpenDocumentAddressKey());
}

}  // namespace masterdata
