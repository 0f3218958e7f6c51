#include "documents/headerreaders.h"

#include <gtest/gtest.h>

#include "documents/tests/doc_fixture.h"

namespace documents {
namespace {

using documents::FieldPlace;
using documents::ShortStr;

class HeaderReadersTest : public documents::testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    auto& fields = documents::headerFields();
    fields[documents::kDateField] = FieldPlace{2, 60};
    fields[documents::kDocumentNumberField] = FieldPlace{3, 60};
    fields[documents::kTitleField] = FieldPlace{3, 10};
    fields[documents::kSubjectField] = FieldPlace{5, 5};
    fields[documents::kClerkField] = FieldPlace{6, 70};
    SetLine(2, documents::kTextLine, ShortStr(59, ' ') + "12.03.98");
    SetLine(3, documents::kTextLine, ShortStr(9, ' ') + "ANGEBOT" + ShortStr(43, ' ') + "A123456789XYZ");
    SetLine(5, documents::kTextLine, "    Betreff: Neubau");
    SetLine(6, documents::kTextLine, ShortStr(69, ' ') + "MK");
    SetLine(9, documents::kTextLine, "cursor line");
    documents::editor().CursorLine = 9;
    documents::ReadLine(9);
  }
};

TEST_F(HeaderReadersTest, ReadTheFieldsAndRestoreTheCursorLine) {
  EXPECT_EQ(GetDocumentNumber(), "A1234567");
  documents::settings().numberLength = 10;
  EXPECT_EQ(GetDocumentNumber(), "A123456789");
  EXPECT_EQ(GetDocumentTitle(), "ANGEBOT     ");
  EXPECT_EQ(GetDocumentSubject(), documents::PadLine("Betreff: Neubau").substr(0, 70));
  EXPECT_EQ(GetDocumentTwoCharField(), "MK");
  EXPECT_EQ(GetProjectNumber(), "") << "a mask without a commission field";
  EXPECT_EQ(documents::lineStore().CurrentLine, documents::PadLine("cursor line"));
}

TEST_F(HeaderReadersTest, DatesInBothWidths) {
  EXPECT_EQ(GetDocumentDate(), foundation::DMYToDayNumber(12, 3, 1998));
  SetLine(2, documents::kTextLine, ShortStr(59, ' ') + "12.03.1998");
  EXPECT_EQ(GetDocumentDate(), foundation::DMYToDayNumber(12, 3, 1998));
  SetLine(2, documents::kTextLine, ShortStr(59, ' ') + "kein Datum");
  EXPECT_EQ(GetDocumentDate(), foundation::kNoDate);
  // A default FieldPlace stands for a field the mask lacks: the date reader then gives kNoDate and
  // the title reader an empty text.
  documents::headerFields()[documents::kDateField] = FieldPlace{};
  EXPECT_EQ(GetDocumentDate(), foundation::kNoDate);
  documents::headerFields()[documents::kTitleField] = FieldPlace{};
  EXPECT_EQ(GetDocumentTitle(), "");
}

}  // namespace
}  // namespace documents
