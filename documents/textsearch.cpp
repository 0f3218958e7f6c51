/*
 * Searches the document's lines upwards or downwards without wrapping round, moves the cursor to
 * the hit and highlights it. One shared settings object carries the term, the options and the last
 * hit from the dialog to the search and on to the next repeat. The old highlight has to go before
 * the cursor moves, because its screen row is worked out from the cursor.
 */
#include "documents/textsearch.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "documents/cursormoves.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"
#include "output/crt.h"

namespace documents {

namespace {

constexpr int kTermTag = 101;

// A zero byte counts as a delimiter too, since strchr also finds the terminator.
bool IsWordDelimiter(char c) {
  return c == ' ' || std::strchr("!\"()*+,-./:;=?", c) != nullptr;
}

forms::FormDecl MakeTextsucheDeclaration() {
  using namespace forms::decl;
  // The form's texts are ANSI, not code page 437. The literal is split after \xFC because the
  // following c would be read as another hex digit. SearchText binds its variables to the tags 101
  // to 105.
  return forms::FormDecl{"TFTextsuche",
                         "Text suchen",
                         0,
                         0,
                         plat::FormBorder::Dialog,
                         {Field(kTermTag, "Suchbegriff", forms::pftString, {.maxLength = kMaxSearchTerm}),
                          Check(102, "Gro\xDF-/Kleinschreibung beachten"), Check(103, "Nur ganze W\xF6rter"),
                          RadioGroup(104, "",
                                     {"Vorw\xE4rts",
                                      "R\xFC"
                                      "ckw\xE4rts"}),
                          RadioGroup(105, "", {"Textanfang", "Ab aktueller Zeile"}), Button(1, "&Ok", true),
                          Button(11, "&Hilfe"), Button(2, "&Abbruch")}};
}

// The highest line that is not free; 1 when there is none.
int LastUsedLine() {
  return std::max(1, HighestUsedLine());
}

void RemoveLastHighlight() {
  auto& s = searchSettings();
  if (s.lastHitLine == 0) return;
  const auto& ed = editor();
  const int row = ed.CursorRow + s.lastHitLine - ed.CursorLine;
  if (row >= 1 && row <= ed.ScreenRows) {
    if (output::TCrt* crt = documentScreen()) crt->MarkRange(s.term.size(), row, s.lastHitColumn + 1, false);
    ReadLine(s.lastHitLine);
    documentView().DrawScreenRow(row, s.lastHitLine);
  }
  s.lastHitLine = 0;
}

void ShowHit(int line, int column) {
  auto& ed = editor();
  auto& s = searchSettings();
  const int top = ed.CursorLine - ed.CursorRow + 1;
  ed.CursorColumn = column;
  if (line < top || line >= top + ed.ScreenRows) {
    GoToLine(line);
  } else {
    // Row and line move by the same amount, so the top line of the screen stays where it is.
    ed.CursorRow += line - ed.CursorLine;
    ed.CursorLine = line;
  }
  ReadLine(line);
  ShowLineStatus();
  if (output::TCrt* crt = documentScreen()) {
    const int length = std::min<int>(s.term.size(), kLineWidth - column);
    crt->MarkRange(length, ed.CursorRow, column + 1, true);
  }
  s.lastHitLine = line;
  s.lastHitColumn = column;
}

}  // namespace

SearchSettings& searchSettings() {
  static SearchSettings s;
  return s;
}

void ResetSearchSettings() {
  searchSettings() = SearchSettings{};
}

const forms::FormDecl& TFTextsuche::Declaration() {
  static const forms::FormDecl d = MakeTextsucheDeclaration();
  return d;
}

TFTextsuche::TFTextsuche(plat::Component* owner) : TEntryForm(owner, Declaration()) {}

// Searching "rohr" as a whole word in "PVC-Rohr, 5 m" without regard to case gives column 4: the
// hyphen before it and the comma after it are delimiters.
std::optional<int> FindInLine(const ShortStr& line, const SearchSettings& s) {
  if (s.term.empty()) return std::nullopt;
  const ShortStr text = s.caseSensitive ? line : foundation::LowerStr(line);
  const ShortStr term = s.caseSensitive ? s.term : foundation::LowerStr(s.term);
  const auto at = text.find(term);
  if (at == ShortStr::npos) return std::nullopt;
  if (s.wholeWords) {
    // The line's start and end count as delimiters.
    const auto after = at + term.size();
    if (at > 0 && !IsWordDelimiter(text[at - 1])) return std::nullopt;
    if (after < text.size() && !IsWordDelimiter(text[after])) return std::nullopt;
  }
  return static_cast<int>(at);
}

bool RunSearch(bool repeat) {
  auto& s = searchSettings();
  if (s.term.empty()) {
    foundation::ShowNotice("Bitte zuerst Suchbegriff eingeben!");
    return false;
  }
  RemoveLastHighlight();
  const int cursor = editor().CursorLine;
  const int last = LastUsedLine();
  const int first = s.forward ? ((s.fromStart && !repeat) ? 1 : cursor + 1) : cursor - 1;
  const int step = s.forward ? 1 : -1;
  for (int line = first; s.forward ? line <= last : line >= 1; line += step) {
    if (const auto column = FindInLine(LineText(line), s)) {
      ShowHit(line, *column);
      return true;
    }
  }
  // RemoveLastHighlight may have read another line, so the cursor's line is read again.
  ReadLine(cursor);
  foundation::ShowNotice("Suchbegriff \"" + s.term + "\" nicht gefunden!");
  return false;
}

void SearchText() {
  auto& s = searchSettings();
  auto form = std::make_unique<TFTextsuche>(plat::Application::instance().mainForm());
  // The form works on local copies, so a cancelled dialog leaves the settings unchanged. The term
  // is kept in code page 437 and edited as ANSI.
  std::string term = foundation::ConvertOemToAnsi(s.term);
  bool caseSensitive = s.caseSensitive, wholeWords = s.wholeWords;
  int16_t direction = s.forward ? 0 : 1, origin = s.fromStart ? 0 : 1;
  form->BindString(kTermTag, term, kMaxSearchTerm);
  form->BindCheckBox(102, caseSensitive);
  form->BindCheckBox(103, wholeWords);
  form->BindRadioGroup(104, direction);
  form->BindRadioGroup(105, origin);
  form->CenterOnOwner();
  if (!forms::ExecuteForm(std::move(form))) return;
  s.term = foundation::ConvertAnsiToOem(term).substr(0, kMaxSearchTerm);
  s.caseSensitive = caseSensitive;
  s.wholeWords = wholeWords;
  s.forward = direction == 0;
  s.fromStart = origin == 0;
  RunSearch(false);
}

void SearchAgain() {
  RunSearch(true);
}

}  // namespace documents
