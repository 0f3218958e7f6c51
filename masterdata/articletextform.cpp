#include "masterdata/articletextform.h"

#include "forms/msgdlg.h"
#include "foundation/helpers.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/masterseams.h"
#include "platform/application.h"

namespace masterdata {

using foundation::ShortStr;

const forms::FormDecl& TDATADARST::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{
      "TDATADARST",
      "Datanorm-Darstellung",
      0,
      0,
      plat::FormBorder::Dialog,
      {Check(100, "Kurztext Zeile &1"), Check(101, "Kurztext Zeile &2"), Check(102, "&Dimensionstext"),
       Check(103, "&Langtext"), Check(104, "Artikel-Nr. &oben"), Check(105, "Artikel-Nr. &unten"),
       Button(1, "&OK", true, "Button1")}};
  return d;
}

TDATADARST::TDATADARST(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  auto& o = articleTextOptions();
  BindCheckBox(100, o.showShortLine1);
  BindCheckBox(101, o.showShortLine2);
  BindCheckBox(102, o.showDimensionText);
  BindCheckBox(103, o.showLongText);
  BindCheckBox(104, o.numberAbove);
  BindCheckBox(105, o.numberBelow);
}

void ShowDatanormDisplayOptions() {
  forms::ShowFormCentered<TDATADARST>();
}

namespace {

const ShortStr kBlankLine(40, ' ');

}  // namespace

bool InsertArticleTextLine(int line) {
  auto& lines = articleState().textLines;
  if (line < 1 || line > kArticleTextLineCount) return false;
  if (!foundation::TrimBlanks(lines.back()).empty()) {
    forms::ShowInfoCenteredMain("Die letzte Zeile ist bereits belegt!");
    return false;
  }
  for (int i = kArticleTextLineCount - 1; i >= line; --i) lines[i] = lines[i - 1];
  lines[line - 1] = kBlankLine;
  return true;
}

void DeleteArticleTextLine(int line) {
  auto& lines = articleState().textLines;
  if (line < 1 || line > kArticleTextLineCount) return;
  for (int i = line - 1; i + 1 < kArticleTextLineCount; ++i) lines[i] = lines[i + 1];
  lines.back() = kBlankLine;
}

void FitArticleTextLines() {
  for (auto& line : articleState().textLines) line = foundation::FitToLength(line, 40);
}

void EditArticleLongText() {
  auto& options = articleTextOptions();
  options.textEditorMode = true;
  BuildArticleText();
  options.textEditorMode = false;
  if (masterSeams().runArticleLongTextEditor) masterSeams().runArticleLongTextEditor();
  SaveArticleDatanormText(articleState().editNumber);
}

}  // namespace masterdata
