// The program's catalogue of entry forms: every form class in the sources
// is registered, and every registered form builds offscreen and binds
// without an error. A form added without registering fails here.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "costing/costingforms.h"
#include "documents/documentforms.h"
#include "euroconv/eurovakert.h"
#include "forms/formcatalog.h"
#include "masterdata/masterdataforms.h"
#include "output/outputforms.h"
#include "platform/testsupport/sourcescan.h"

namespace {

// Every folder that declares forms registers them here.
forms::FormCatalog ProgramCatalogue() {
  forms::FormCatalog catalog;
  forms::RegisterEntryFormClasses(catalog);
  documents::RegisterEntryFormClasses(catalog);
  output::RegisterEntryFormClasses(catalog);
  masterdata::RegisterEntryFormClasses(catalog);
  costing::RegisterEntryFormClasses(catalog);
  euroconv::RegisterEntryFormClasses(catalog);
  return catalog;
}

TEST(FormCatalogue, EveryFormClassOfTheProgramIsRegistered) {
  const forms::FormCatalog catalog = ProgramCatalogue();
  const std::set<std::string> classes =
      plat::testkit::DerivedClassesInSources(plat::testkit::SourceRoot(__FILE__, 2), "TEntryForm");
  // The scan must see the forms that exist, or it proves nothing.
  ASSERT_TRUE(classes.count("TNETZ") && classes.count("TAnzeige"));
  for (const std::string& cls : classes)
    EXPECT_TRUE(catalog.Knows(cls)) << cls << " derives from TEntryForm but is not in the catalogue";
}

TEST(FormCatalogue, EveryRegisteredFormBuildsAndBinds) {
  const forms::FormCatalog catalog = ProgramCatalogue();
  ASSERT_FALSE(catalog.Forms().empty());
  std::set<std::string> names;
  for (const forms::FormRegistration& r : catalog.Forms()) {
    EXPECT_TRUE(names.insert(r.cls).second) << r.cls << " registered twice";
    std::string problems;
    for (const std::string& p : forms::CheckCatalogueForm(r)) problems += "\n  " + p;
    EXPECT_EQ(problems, "") << r.cls;
  }
}

}  // namespace
