/*
 * Builds horizontal rules as text and puts them into document lines. StyledRule turns the style
 * character into characters of a given width; GroupRuleLine and InsertRuleLine add the indent and
 * pad the result to a full line. InsertRuleLine works through the shared editor and line store,
 * and changes neither unless the cursor line is free.
 */
#include "documents/rulelines.h"

#include "documents/cursormoves.h"
#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "output/graphicseq.h"

namespace documents {

namespace {

constexpr int kGroupRuleWidth = 53;
constexpr int kFullRuleWidth = 68;
constexpr int kShortRuleWidth = 10;
// The indent plus the short width equals the full width (58 + 10 = 68), so short and full rules
// end in the same column.
constexpr int kShortRuleIndent = 58;
constexpr int kRuleLineIndent = 9;

}  // namespace

ShortStr StyledRule(char style, bool doubleRule, int width) {
  switch (style) {
    case '0':
    case '2':
      return ShortStr(width, doubleRule ? '=' : '-');
    case '1':
    case '3':
      return ShortStr(width, static_cast<char>(doubleRule ? 205 : 196));
    case '4':
    case '5':
      return doubleRule ? output::MakeDoubleRuleLine(width) : output::MakeSingleRuleLine(width);
    default:
      return {};
  }
}

ShortStr GroupRuleLine() {
  return PadLine(ShortStr(16, ' ') + StyledRule(settings().RuleStyle, false, kGroupRuleWidth));
}

void InsertRuleLine(bool doubleRule) {
  auto& ed = editor();
  auto& store = lineStore();
  if (LineTypeOf(ed.CursorLine) != kFreeLine) {
    ShowDocError(kErrLineOccupied);
    return;
  }
  const char style = settings().RuleStyle;
  const bool shortRule = style == '2' || style == '3' || style == '5';
  ShortStr rule = StyledRule(style, doubleRule, shortRule ? kShortRuleWidth : kFullRuleWidth);
  if (shortRule) rule = ShortStr(kShortRuleIndent, ' ') + rule;
  // With the indent of 9 both kinds of rule end at column 77: 9 + 68, or 9 + 58 + 10.
  store.CurrentLine = PadLine(ShortStr(kRuleLineIndent, ' ') + rule);
  WriteLine(ed.CursorLine);
  SetLineType(ed.CursorLine, kRuleLine);
  RedrawCursorRow();
  CursorDown(1);
  ed.CursorColumn = 16;
}

}  // namespace documents
