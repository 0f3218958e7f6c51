/*
 * Turns a mask into the start of a new document: marker bytes in its text become places in the
 * header-field and jump-mark tables. LoadDocumentMask empties the named slots up to the commission
 * and the jump marks, runs ReadDocument and checks the result with MissingMaskField, so the five
 * required fields can be relied on only after it returned true. ReadMaskLine handles one line and
 * swaps the markers it knows for a blank or for a text such as the date.
 */
#include "documents/maskfile.h"

#include <algorithm>

#include "documents/docfile.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "foundation/daynumber.h"
#include "foundation/helpers.h"
#include "output/graphicseq.h"

namespace documents {

namespace {

constexpr unsigned char kLastMarkerByte = 26;

void AddJumpMark(int line, int column) {
  auto& stops = tabStops();
  // Too many marks in a mask end the program, unlike in RegisterMaskMarker, which drops the mark
  // and shows a notice.
  if (stops.count >= kMaxJumpMarks) {
    EndProgramWith("Zu viele Tabs");
    return;
  }
  stops.entries[stops.count++] = FieldPlace{line, column};
}

// Writes an inserted text from column c (stopping at column 80); returns
// the number of columns it covers.
int Insert(ShortStr& text, int c, const ShortStr& inserted) {
  PutColumns(text, c, inserted);
  // At least 1 even for an empty text, so that the caller's scan cannot stand still; at column 75
  // a text of 10 characters covers 6 columns, 75 to 80.
  return std::clamp(static_cast<int>(inserted.size()), 1, kLineWidth - c + 1);
}

}  // namespace

void ReadMaskLine(int line, ShortStr& text) {
  text = PadLine(std::move(text));
  auto& fields = headerFields();
  const auto& own = settings().ownCompanyLines;
  bool inSequence = false;
  for (int c = 1; c <= kLineWidth; ++c) {
    const unsigned char b = static_cast<unsigned char>(text[c - 1]);
    if (b == output::kGraphicStart) inSequence = true;
    if (b == output::kGraphicEnd) inSequence = false;
    if (inSequence || b > kLastMarkerByte) continue;
    // Columns taken by the marker's text, skipped at the end of the pass: a date of 10 characters
    // at column 60 sets c to 69, and the loop goes on at 70.
    int covered = 1;
    switch (b) {
      case 1:
        text[c - 1] = ' ';
        fields[kRecipientAddressField] = {line, c};
        break;
      case 2:
        covered = Insert(text, c, "ANGEBOT");
        fields[kTitleField] = {line, c};
        break;
      case 4:
        covered =
            Insert(text, c, foundation::TodayAsText(settings().fourDigitYear ? "dd.mm.yyyy" : "dd.mm.yy"));
        fields[kDateField] = {line, c};
        break;
      case 11: {
        ShortStr number = lineStore().header.customerNumber.str().substr(0, 5);
        number.resize(5, ' ');
        covered = Insert(text, c, number);
        fields[kCustomerNumberField] = {line, c};
        break;
      }
      case 14:
        text[c - 1] = ' ';
        fields[kDocumentNumberField] = {line, c};
        // The document number is a jump mark as well. Marks are stored one column left of their
        // marker, so a marker in column 1 gives column 0.
        AddJumpMark(line, c - 1);
        break;
      case 15:
        covered = Insert(text, c, own[3]);
        fields[kCompanyTownField] = {line, c};
        break;
      case 16:
        text[c - 1] = ' ';
        fields[kPositionHeadField] = {line, c};
        break;
      case 18:
        covered = Insert(text, c, own[2]);
        fields[kCompanyStreetField] = {line, c};
        break;
      case 20:
        covered = Insert(text, c, own[4]);
        fields[kCompanyPhoneField] = {line, c};
        break;
      case 22:
        text[c - 1] = ' ';
        fields[kClerkField] = {line, c + 1};
        break;
      case 23:
        text[c - 1] = ' ';
        fields[kSubjectField] = {line, c};
        break;
      case 24:
        text[c - 1] = ' ';
        AddJumpMark(line, c - 1);
        break;
      case 26:
        text[c - 1] = ' ';
        fields[kCommissionField] = {line, c + 1};
        break;
      default:
        break;
    }
    // Inserted texts are not scanned for markers.
    c += covered - 1;
  }
}

ShortStr MissingMaskField() {
  static const struct {
    int slot;
    const char* word;
  } kRequired[] = {
      {kDateField, "Datum"},
      {kRecipientAddressField, "Adresse"},
      {kDocumentNumberField, "Nummer"},
      {kPositionHeadField, "Pos Menge ..."},
      {kTitleField, "Bezeichnung"},
  };
  for (const auto& r : kRequired)
    if (!HasHeaderField(r.slot)) return r.word;
  return {};
}

bool LoadDocumentMask() {
  // The slots from the date to the commission start empty; the clerk's slot
  // and the unnamed ones keep their places.
  for (int slot = kDateField; slot <= kCommissionField; ++slot) headerFields()[slot] = FieldPlace{};
  tabStops().count = 0;
  // Set before the read, so that marker 23 in the mask can replace this default.
  headerFields()[kSubjectField] = FieldPlace{12, 21};
  if (!ReadDocument(true, "")) return false;
  if (const ShortStr missing = MissingMaskField(); !missing.empty()) {
    EndProgramWith("Fehler in Maske: " + missing);
    return false;
  }
  // The check above ensured that the field is set; the line of the position head itself is
  // included, and the capacity bounds the loop.
  const int headEnd = std::min<int>(headerFields()[kPositionHeadField].line, lineStore().LineCapacity);
  for (int i = 1; i <= headEnd; ++i)
    if (LineTypeOf(i) != kPictureLine) SetLineType(i, kTextLine);
  auto& stops = tabStops();
  // Marker 14 alone already makes one mark, so a mask with that one and no marker 24 comes here
  // too, and its single mark is replaced by the defaults.
  if (stops.count <= 1) {
    stops.count = 3;
    stops.entries[0] = {10, 37};
    stops.entries[1] = {12, 20};
    stops.entries[2] = {16, 0};
  }
  return true;
}

}  // namespace documents
