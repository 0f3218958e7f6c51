/*
 * Keeps the places of the header fields and the jump marks in one static object that the functions
 * here share. Markers enter it through RegisterMaskMarker or RegisterMaskMarkers, and other code
 * can change it directly through headerFields() and tabStops(). The two shift functions must
 * follow an insert or delete of lines, since the writers go to the stored line and column without
 * looking at what stands there. BuildMaskFieldListing draws the same places as a picture of the
 * mask for PrintMaskFields.
 */
#include "documents/maskfields.h"

#include <algorithm>

#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"

namespace documents {

// The index of a name is its slot: TakeMarker stores a place under the index where the name
// matches, and GetHeaderFieldInfo goes the other way, so the order must stay that of
// HeaderFieldSlot.
const std::array<const char*, kNamedHeaderFields> kHeaderFieldNames = {
    "DATUM",         "TSSTRASSE", "TSORT",        "TSTELEFON", "DOKUMENTNUMMER", "BEZEICHNUNG",
    "KUNDENADRESSE", "POSZEILE",  "KUNDENNUMMER", "BETREFF",   "KOMMISSION",     "SACHBEARBEITER",
};

namespace {

struct MaskFieldGlobals {
  HeaderFieldTable fields;
  TabStopTable stops;
};

MaskFieldGlobals& globals() {
  static MaskFieldGlobals g;
  return g;
}

bool IsSet(const FieldPlace& p) {
  return p.line != 0;
}

// "[" + caption padded with blanks + "]", as wide as the own company's field
// (at least the caption between brackets).
ShortStr CompanyPlaceholder(const ShortStr& caption, int ownCompanyLine) {
  const ShortStr field = foundation::TrimTrailing(settings().ownCompanyLines[ownCompanyLine - 1]);
  // The 2 stands for the brackets: for the caption TS-Ort the width is at least 8, and a company
  // line of 12 characters leaves 10 columns between them.
  const int width = std::max<int>(static_cast<int>(field.size()), static_cast<int>(caption.size()) + 2);
  ShortStr placeholder(1, '[');
  placeholder += foundation::PadRightBlanks(caption, width - 2);
  placeholder += ']';
  return placeholder;
}

// The placeholders for date and customer number are as wide as what ReadMaskLine inserts: 10
// columns for a date with a four-digit year, 8 with two digits, 5 for the customer number. The
// recipient address has no case here because the listing draws its five rows itself.
ShortStr FieldPlaceholder(int slot) {
  switch (slot) {
    case kDateField:
      return settings().fourDigitYear ? "[Datum   ]" : "[Datum ]";
    case kCompanyStreetField:
      // The literal is split because a hex escape takes in all hex digits that follow, and the e
      // would otherwise become part of it.
      return CompanyPlaceholder(
          "TS-Stra\xE1"
          "e",
          3);
    case kCompanyTownField:
      return CompanyPlaceholder("TS-Ort", 4);
    case kCompanyPhoneField:
      return CompanyPlaceholder("TS-Telefon", 5);
    case kDocumentNumberField:
      return "[Nummer]";
    case kTitleField:
      return "[Bezeichnung       ]";
    case kPositionHeadField:
      return "[Maskenende]";
    case kCustomerNumberField:
      return "[Kun]";
    case kSubjectField:
      return "[Betreff                               ]";
    case kCommissionField:
      return "[Komm.   ]";
    case kClerkField:
      return "[]";
    default:
      return {};
  }
}

void PutInListing(std::vector<ShortStr>& lines, int line, int column, const ShortStr& text) {
  // Address rows can run past the last listed line and a jump mark can have column 0; both are
  // left out instead of indexing outside the text.
  if (line < 1 || line > static_cast<int>(lines.size()) || column < 1) return;
  PutColumns(lines[line - 1], column, text);
}

}  // namespace

HeaderFieldTable& headerFields() {
  return globals().fields;
}

TabStopTable& tabStops() {
  return globals().stops;
}

void ResetMaskFields() {
  globals() = MaskFieldGlobals{};
}

namespace {

constexpr const char* kTooManyJumpMarks = "Zu viele Sprungmarken in dem Dokument definiert!";

// Takes the marker into its slot or as the next jump mark; false for a jump
// mark beyond those kept, which is dropped.
bool TakeMarker(const MaskMarker& marker, bool& restart) {
  auto& g = globals();
  // The first marker of a read clears the jump marks, whatever its kind, so a read without markers
  // keeps the old ones. Header slots are not cleared here and keep their place until a marker
  // names them.
  if (restart) {
    restart = false;
    g.stops.count = 0;
  }
  if (marker.name == kJumpMarkName) {
    if (g.stops.count >= kMaxJumpMarks) return false;
    g.stops.entries[g.stops.count++] = FieldPlace{marker.line, marker.column};
    return true;
  }
  // An unknown name changes nothing and still returns true, so it is not counted as a dropped jump
  // mark; of two markers with the same name the later one wins.
  for (int k = 0; k < kNamedHeaderFields; ++k) {
    if (marker.name == kHeaderFieldNames[k]) {
      g.fields[k] = FieldPlace{marker.line, marker.column};
      break;
    }
  }
  return true;
}

}  // namespace

void RegisterMaskMarker(const MaskMarker& marker, bool& restart) {
  if (!TakeMarker(marker, restart)) foundation::ShowNotice(kTooManyJumpMarks);
}

void RegisterMaskMarkers(const std::vector<MaskMarker>& markers) {
  bool restart = true;
  // Marks are dropped only once kMaxJumpMarks are held, so the two add up to the number read: 23
  // marks give 3 dropped, and the notice names 23 and 20.
  long dropped = 0;
  for (const MaskMarker& marker : markers)
    if (!TakeMarker(marker, restart)) ++dropped;
  // One notice for the whole read, however many marks the file holds.
  if (dropped > 0)
    foundation::ShowNotice(ShortStr(kTooManyJumpMarks) + " Es sind " +
                           std::to_string(kMaxJumpMarks + dropped) + ", nur die ersten " +
                           std::to_string(kMaxJumpMarks) + " gelten.");
}

MaskMarker GetHeaderFieldInfo(int k) {
  const FieldPlace p = globals().fields[k];
  const ShortStr name = k >= 0 && k < kNamedHeaderFields ? kHeaderFieldNames[k] : "DUMMY";
  return MaskMarker{name, p.line, p.column};
}

MaskMarker GetJumpMarkInfo(int k) {
  const auto& stops = globals().stops;
  if (k < 1 || k > stops.count) return MaskMarker{kJumpMarkName, 0, 0};
  return MaskMarker{kJumpMarkName, stops.entries[k - 1].line, stops.entries[k - 1].column};
}

bool HasHeaderField(int k) {
  return IsSet(globals().fields[k]);
}

void RedrawHeaderField(int k) {
  const FieldPlace p = globals().fields[k];
  if (IsSet(p)) documentView().DrawScreenRow(p.line, p.line);
}

void ShowFieldRemoved(const ShortStr& fieldName) {
  foundation::ShowNotice("Das Feld \"" + fieldName + "\" wurde aus dem Dokument entfernt!");
}

void SetRecipientAddressLine(int k, const ShortStr& text) {
  const FieldPlace p = globals().fields[kRecipientAddressField];
  if (!IsSet(p)) {
    ShowFieldRemoved("Empf\x84nger-Adresse");
    return;
  }
  const int line = p.line + k - 1;
  if (line < 1 || line > lineStore().LineCapacity) return;
  ReadLine(line);
  PutColumns(lineStore().CurrentLine, p.column, text);
  WriteLine(line);
  documentView().DrawScreenRow(line, line);
}

void SetCustomerNumberField(const ShortStr& text, int width) {
  const FieldPlace p = globals().fields[kCustomerNumberField];
  if (!IsSet(p) || p.line > lineStore().LineCapacity) return;
  // Cut and then padded to exactly width columns, so a shorter number wipes out the rest of a
  // longer one: 123 with width 5 is written with two blanks behind it.
  ShortStr value = text.substr(0, std::max(width, 0));
  value.resize(std::max(width, 0), ' ');
  ReadLine(p.line);
  PutColumns(lineStore().CurrentLine, p.column, value);
  WriteLine(p.line);
}

void WriteAtField(int slot, const ShortStr& text) {
  const FieldPlace place = globals().fields[slot];
  if (place.line == 0) return;
  ShortStr line = LineText(place.line);
  line.replace(place.column - 1, text.size(), text);
  StoreLineText(place.line, line);
}

void ShiftFieldLinesAfterInsert(int i, int n) {
  auto& g = globals();
  // Jump marks move only when the insert lies above the position head. The test must come before
  // the loop over the fields, which moves the head itself: with the head at 20, two lines inserted
  // at 10 take it to 22.
  if (i < g.fields[kPositionHeadField].line) {
    for (int k = 0; k < g.stops.count; ++k)
      if (g.stops.entries[k].line >= i) g.stops.entries[k].line += n;
  }
  for (int k = 0; k < kNamedHeaderFields; ++k)
    if (IsSet(g.fields[k]) && g.fields[k].line >= i) g.fields[k].line += n;
}

void ShiftFieldLinesAfterDelete(int i, int n) {
  auto& g = globals();
  // The last deleted line: for i = 10 and n = 3 it is 12, so a field at 11 becomes unset and one
  // at 15 moves to 12.
  const int end = i + n - 1;
  for (int k = 0; k < kNamedHeaderFields; ++k) {
    FieldPlace& p = g.fields[k];
    if (!IsSet(p)) continue;
    if (p.line >= i && p.line <= end) {
      p = FieldPlace{};
    } else if (p.line > end) {
      p.line -= n;
    }
  }
  for (int k = 0; k < g.stops.count; ++k)
    if (g.stops.entries[k].line > end) g.stops.entries[k].line -= n;
}

std::vector<ShortStr> BuildMaskFieldListing(bool withJumpMarks) {
  const auto& g = globals();
  int count = 0;
  for (int k = 0; k < kNamedHeaderFields; ++k) {
    if (!IsSet(g.fields[k])) continue;
    count = std::max(count, g.fields[k].line + (k == kRecipientAddressField ? 4 : 0));
  }
  if (withJumpMarks)
    for (int k = 0; k < g.stops.count; ++k) count = std::max(count, g.stops.entries[k].line);
  count = std::min(count, lineStore().LineCapacity);

  std::vector<ShortStr> lines;
  for (int line = 1; line <= count; ++line) lines.push_back(PadLine(LineText(line)));
  for (int k = 0; k < kNamedHeaderFields; ++k) {
    const FieldPlace p = g.fields[k];
    if (!IsSet(p)) continue;
    if (k == kRecipientAddressField) {
      static const char* const kAddressCaptions[] = {"[Anrede", "[Name", "[Titel",
                                                     "[Stra\xE1"
                                                     "e",
                                                     "[PLZ/Ort"};
      for (int r = 0; r < 5; ++r)
        PutInListing(lines, p.line + r, p.column, foundation::PadRightBlanks(kAddressCaptions[r], 39) + "]");
    } else if (k != kPositionHeadField) {
      PutInListing(lines, p.line, p.column, FieldPlaceholder(k));
    }
  }
  if (withJumpMarks)
    for (int k = 0; k < g.stops.count; ++k)
      PutInListing(lines, g.stops.entries[k].line, g.stops.entries[k].column, "#");
  // The end of the head marks the positions' heading line: its placeholder
  // gets a line of its own above it, so that the heading shows whole.
  const FieldPlace head = g.fields[kPositionHeadField];
  // Inserted last, because it pushes the lines from the head on down by one, and the places used
  // above count without it.
  if (IsSet(head) && head.line <= static_cast<int>(lines.size())) {
    ShortStr marker;
    PutColumns(marker, std::max(head.column, 1), FieldPlaceholder(kPositionHeadField));
    lines.insert(lines.begin() + (head.line - 1), marker);
  }
  return lines;
}

void PrintMaskFields() {
  const bool withJumpMarks = foundation::AskYesNo("Sollen die Einsprungmarken gedruckt werden?");
  const std::vector<ShortStr> lines = BuildMaskFieldListing(withJumpMarks);
  ReadLine(editor().CursorLine);
  services().printLines(lines);
}

}  // namespace documents
