#pragma once
// Master files in a temporary directory, an open document with the
// recipient and customer-number fields, and stored addresses.

#include "documents/addressblock.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "masterdata/addressfile.h"
#include "masterdata/tests/masterfixture.h"

namespace masterdata::testing {

class AddressDocumentTest : public MasterFileTest {
 protected:
  void SetUp() override {
    MasterFileTest::SetUp();
    documents::ResetMaskFields();
    documents::ResetEditorState();
    documents::ResetDocumentAddress();
    documents::AllocateLineStore(200, 50);
    documents::headerFields()[documents::kRecipientAddressField] = {2, 5};
    documents::headerFields()[documents::kCustomerNumberField] = {9, 60};
  }
  void TearDown() override {
    documents::ResetLineStore();
    documents::ResetMaskFields();
    MasterFileTest::TearDown();
  }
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
  // The recipient line k (1-6) as the document shows it, 40 characters.
  static std::string Recipient(int k) { return documents::LineText(2 + k - 1).substr(4, 40); }
};

}  // namespace masterdata::testing
