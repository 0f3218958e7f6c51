/*
 * Lets the user choose which parts an article's text shows, and edits the text lines of the
 * current article. The dialog's check boxes are bound to the shared options that BuildArticleText
 * reads. The line operations and the long-text editing work on the one line array in
 * articleState(), so the article must be loaded there first.
 */
#include "masterdata/articletextform.h"

#include "forms/msgdlg.h"
#include "foundation/helpers.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtexteditor.h"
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

bool InsertArticleTextLine(int line) {
  return InsertBlankTextLine(articleState().textLines, line, 40);
}

void DeleteArticleTextLine(int line) {
  DeleteTextLine(articleState().textLines, line, 40);
}

void FitArticleTextLines() {
  FitTextLines(articleState().textLines, 40);
}

void EditArticleLongText() {
  auto& options = articleTextOptions();
  // Set only around the build: it keeps the number lines out and lets text key ' ' start with no
  // lines. Left on, it would change later builds for display too.
  options.textEditorMode = true;
  BuildArticleText();
  options.textEditorMode = false;
  // The editor is optional; the save below follows in either case and does not ask how the editing
  // ended.
  if (masterSeams().runArticleLongTextEditor) masterSeams().runArticleLongTextEditor();
  (void)SaveArticleDatanormText(articleState().editNumber);  // it tells its own failure
}

}  // namespace masterdata
