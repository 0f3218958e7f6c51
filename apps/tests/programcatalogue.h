#pragma once
// The program's catalogue of entry forms, as the tests that build every
// form of the program see it.

#include <gtest/gtest.h>

#include <functional>

#include "costing/costingforms.h"
#include "documents/documentforms.h"
#include "euroconv/eurovakert.h"
#include "forms/formcatalog.h"
#include "masterdocs/masterdataforms.h"
#include "output/outputforms.h"
#include "platform/form.h"
#include "platform/windowframe.h"

namespace apps::testing {

// Every folder that declares forms registers them here.
inline forms::FormCatalog ProgramCatalogue() {
  forms::FormCatalog catalog;
  forms::RegisterEntryFormClasses(catalog);
  documents::RegisterEntryFormClasses(catalog);
  output::RegisterEntryFormClasses(catalog);
  masterdata::RegisterEntryFormClasses(catalog);
  costing::RegisterEntryFormClasses(catalog);
  euroconv::RegisterEntryFormClasses(catalog);
  return catalog;
}

// Every form of the catalogue built as the program builds one before it
// shows it (bound, its fields filled), owned by a window that fills a
// screen of `width` x `height` inside the window manager's `frame`; `look`
// sees each in turn.
inline void ForEachBuiltForm(
    int width, int height, const plat::WindowFrame& frame,
    const std::function<void(const forms::FormRegistration&, forms::TEntryForm&)>& look) {
  const forms::FormCatalog catalog = ProgramCatalogue();
  plat::Form screenWide(nullptr);
  screenWide.setBounds({frame.left, frame.top, width - frame.right, height - frame.bottom});
  for (const forms::FormRegistration& r : catalog.Forms()) {
    SCOPED_TRACE(r.cls);
    forms::CatalogueForm built = r.create(&screenWide);
    EXPECT_TRUE(built.form) << r.cls << " is not built";
    if (!built.form) continue;
    built.form->BeforeShow();
    built.form->TransferFields(forms::kFieldsToControls);
    look(r, *built.form);
  }
}

}  // namespace apps::testing
