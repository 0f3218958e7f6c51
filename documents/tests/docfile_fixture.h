// A document test's fixture with a sample document and files to read.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "documents/docparse.h"
#include "documents/tests/doc_fixture.h"

namespace documents::testing {

// FreshDocument wipes the store and the tables between a save and a read, so what a test finds
// afterwards came out of the file.
class DocFileFixture : public DocumentTest {
 protected:
  // A document with a head, fields, jump marks, positions with material
  // lists, attached text, VAT and sum lines, a picture, a document font and
  // costing groups.
  void BuildSample() {
    auto& store = lineStore();
    settings().costingGroups = true;
    SetLine(1, kTextLine, "    Firma Muster GmbH");
    SetLine(2, kTextLine, "    Am Markt 1" + ShortStr(45, ' ') + "12.03.98");
    SetLine(3, kTextLine, "         ANGEBOT" + ShortStr(43, ' ') + "A1000");
    SetLine(4, kTextLine, "    12345 Musterstadt");
    SetLine(5, kTextLine, "    Betreff: Neubau");
    SetLine(7, kTextLine, " Pos   Menge   Text");
    auto& fields = headerFields();
    fields[kRecipientAddressField] = {1, 5};
    fields[kDateField] = {2, 60};
    fields[kTitleField] = {3, 10};
    fields[kDocumentNumberField] = {3, 60};
    fields[kSubjectField] = {5, 5};
    fields[kPositionHeadField] = {7, 1};
    tabStops().count = 2;
    tabStops().entries[0] = {3, 59};
    tabStops().entries[1] = {8, 16};
    SetPosition(10, "1", 2, "Steckdose setzen", 25);
    SetLine(11, kTextLine, "                inkl. Material");
    store.AttachedLineData[11] = ShortStr("\x01\x01\x02", 3);
    SetPosition(12, "2", 10, "Kabel verlegen", 3.5L, kLongPosition);
    SetLine(13, kVatLine, ShortStr(16, ' ') + "Mehrwertsteuer 16.00%");
    SetLine(14, kSumLine, ShortStr(16, ' ') + "Summe");
    // The byte 1 after 0xFF is the graphic slot, and the text loaded next starts with the same 1.
    SetLine(16, kPictureLine, ShortStr(4, ' ') + "\xFF\x01\x01      \xFE");
    services().graphics->LoadGraphicFromLine(ShortStr("\x01\x05", 2) + PictureFile("bild.jpg"));
    // Font 3 is the first one a document can set, since 0 to 2 belong to the screen.
    services().fonts->SetDocumentFont(3, DocumentFont{0xFF, -13, "Arial", 10, 1, 96});
    auto& positions = store.positions;
    positions[1].kind = kServicePosition;
    positions[1].number = "L-100";
    positions[1].setValue(kLabourVk, 20);
    positions[1].setValue(kMaterialVk, 5);
    // Three different names, so that a list read back in reverse order is noticed.
    for (const char* name : {"Steckdose", "Rahmen", "Dose"})
      positions[1].materials.push_back(MaterialNode{ShortString<18>(name), Real48(1.0L), Real48(2.5L)});
    positions[2].kind = kArticlePosition;
    positions[2].number = "NYM";
    positions[2].setValue(kMaterialVk, 3.5L);
    documentAddress().current[1] = foundation::PadRightBlanks("Firma Muster GmbH", 40);
    store.header.addressKey = "MUSTER";
    store.header.customerNumber = "4711";
    store.header.cashDiscountPerMille = 20;
    // A nonzero byte in the reserved area shows whether saving and reading carry it along.
    store.header.reserved[5] = 0x5A;
    store.ExtendedLayout = false;
    CostingGroupEntry labour{ShortString<8>("/LO"), 1, Real48(50.0L)};
    CostingGroupEntry factor{ShortString<8>("ELEKTRO"), 2, Real48(1.2L)};
    EXPECT_TRUE(costingGroups().Append(labour));
    EXPECT_TRUE(costingGroups().Append(factor));
  }

  // The state of a fresh program: an empty store and empty tables.
  void FreshDocument() {
    // Reading back a document with 50 positions needs room for that many here.
    AllocateLineStore(200, 50);
    ResetMaskFields();
    ResetCostingGroups();
    services().fonts->ResetScreen();
    services().graphics->ClearDocumentGraphics();
  }

  // A valid file: header, the given body records.
  std::vector<DocumentFileRecord> FileWith(std::vector<DocumentFileRecord> body,
                                           const char* signature = "kelvo5.0") {
    DocumentFileHeader header;
    // Counts the records of a line kind; positions, fonts and attached texts in the body do not
    // add to it.
    header.lineCount = static_cast<uint32_t>(std::count_if(
        body.begin(), body.end(), [](const DocumentFileRecord& r) { return IsLineKind(r.kind); }));
    header.signature = signature;
    header.customerNumber = "999";
    // Inserted last because its count comes from the body, but it has to be the first record of
    // the file.
    body.insert(body.begin(), ToRaw(header));
    return body;
  }

  // Finds names that contain .tmp anywhere, not just at the end. A folder that cannot be opened
  // gives an empty list.
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(Quotes().c_str())) {
      while (dirent* e = ::readdir(dir))
        if (std::string(e->d_name).find(".tmp") != std::string::npos) names.push_back(e->d_name);
      ::closedir(dir);
    }
    return names;
  }
};

}  // namespace documents::testing
