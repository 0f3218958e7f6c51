#pragma once
// Master files in a temporary directory and stored addresses.

#include "masterdata/addressfile.h"
#include "masterdata/tests/masterfixture.h"

namespace masterdata::testing {

class AddressFileTest : public MasterFileTest {
 protected:
  // Stores an address under the key (the file opened and closed here).
  static void Store(const std::string& key, const std::vector<std::string>& lines, uint16_t priceGroup = 1,
                    bool blocked = false, const std::string& customer = "") {
    ASSERT_TRUE(OpenAddressFile());
    ClearAddressRecord();
    auto& a = addressState();
    for (size_t i = 0; i < lines.size(); ++i) a.lines[i + 1] = lines[i];
    a.terms.customerNumber = customer;
    a.terms.priceGroup = priceGroup;
    a.terms.blocked = blocked;
    a.lines[7] = PackAddressTerms();
    ASSERT_TRUE(WriteAddress(key));
    CloseAddressFile();
  }
};

}  // namespace masterdata::testing
