/*
 * Holds a modal text editor for a caller's record block, a small list window, the question whether
 * to append to or replace a file, and a progress window. EditTextModal checks the block, the
 * editor's constructor loads it and Finish writes it back, so the block stays unchanged until
 * then. The file question and the progress window keep their results in state shared by the whole
 * program. Progress calls run from StartProgressInfo through the steps to EndProgressInfo; without
 * a window the steps do nothing.
 */
#include "output/textforms.h"

#include "forms/buttonaction.h"
#include "forms/msgdlg.h"
#include "foundation/shortstr.h"
#include "output/find.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/io/messagebox.h"

namespace output {

namespace {

int Scaled(int size) {
  const int ppi = plat::Application::instance().screen().pixelsPerInch;
  // Adding 48, half of 96, rounds to the nearest pixel: 800 at 120 pixels per inch gives 1000.
  return (size * ppi + 48) / 96;
}

}  // namespace

// ---- the text editor ----------------------------------------------------------------

const forms::FormDecl& TFTextEditor::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d = [] {
    forms::FormDecl f{"TFTextEditor", "Texteditor", 640, 480, plat::FormBorder::Sizeable, {}};
    // The literal is split after \xFC because a hex escape takes in all hex digits that follow,
    // and the "c" of the next part is one.
    const char* captions[] = {"&Ende", "&Hilfe", "&Suchen",
                              "&R\xFC"
                              "ckg\xE4ngig",
                              "&Clipboard"};
    const char* names[] = {"BtnEnde", "BtnHilfe", "BtnSuchen", "BtnUndo", "BtnClipboard"};
    const int tags[] = {0, 11, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
      forms::CtlDecl b = Button(tags[i], captions[i], false, names[i]);
      b.bounds = plat::Rect{8 + i * 100, 448, 8 + i * 100 + 92, 472};
      f.controls.push_back(b);
    }
    forms::CtlDecl col = Label("Spalte :", 0, "LabelSpalte");
    col.bounds = plat::Rect{8, 424, 150, 440};
    forms::CtlDecl line = Label("Zeile   :", 0, "LabelZeile");
    line.bounds = plat::Rect{160, 424, 300, 440};
    f.controls.push_back(col);
    f.controls.push_back(line);
    return f;
  }();
  return d;
}

// Only a view of the block is kept, so the caller's memory must outlive the form.
TFTextEditor::TFTextEditor(plat::Component* owner, std::span<uint8_t> block, const TextBlockGeometry& g)
    : TEntryForm(owner, Declaration()), block_(block), geometry_(g) {
  const plat::ScreenInfo s = plat::Application::instance().screen();
  // At 96 pixels per inch the declared 640 x 480 stays. At 120 the client area becomes 1000 x 750;
  // at 72 the width would be 600 and is held at 640.
  if (s.pixelsPerInch != 96) setClientSize(std::max(640, Scaled(800)), Scaled(600));
  Editor = new forms::TWidEditor(this);
  Editor->setParent(this);
  Editor->setName("Editor");
  Editor->setBounds(plat::Rect{0, 0, clientWidth(), clientHeight() - 64});
  Editor->SetWordWrap(true);
  // The smaller of W and L, the same limit from which BreakParagraph takes its width when the text
  // is stored.
  Editor->SetWrapColumn(std::max(1, std::min(g.wrapWidth, g.length)));
  Editor->CodePage437Text = true;  // the block holds code page 437
  LineLabel = dynamic_cast<plat::Label*>(findComponent("LabelZeile"));
  ColumnLabel = dynamic_cast<plat::Label*>(findComponent("LabelSpalte"));
  // This editor's positions are shown as they come, without the + 1 that the text browser's viewer
  // needs.
  Editor->OnShowStatus = [this](forms::TWidCustomEditor&, int32_t line, int32_t col) {
    LineLabel->setText("Zeile   : " + std::to_string(line));
    ColumnLabel->setText("Spalte : " + std::to_string(col));
  };
  for (const auto& p : LoadTextBlock(block_, geometry_)) Editor->AppendText(p);
  Editor->SetCaretPara(1, 1);
  forms::OnNamedButton(*this, "BtnEnde", [this] { Finish(); });
  forms::OnNamedButton(*this, "BtnSuchen", [this] { SearchText(); });
  forms::OnNamedButton(*this, "BtnUndo", [this] {
    if (Editor->CanUndo()) Editor->Undo();
    Editor->setFocus();
  });
  forms::OnNamedButton(*this, "BtnClipboard", [this] {
    Editor->CopyToClipboard();
    Editor->setFocus();
  });
  // Opened to write: the keys go to the text at once.
  setActiveControl(Editor);
}

void TFTextEditor::Finish() {
  // The euro sign is replaced before the fit test because "EUR" is two characters longer and can
  // push a paragraph into one more record.
  std::vector<std::string> paragraphs;
  for (int32_t i = 1; i <= Editor->ParagraphCount(); ++i)
    paragraphs.emplace_back(StorableParagraph(Editor->GetParagraph(i)));
  // Text beyond the block would be lost: only with the user's consent.
  if (!TextBlockFits(paragraphs, geometry_) &&
      plat::MessageBox::show(this,
                             "Der Text ist zu lang und wird gek\xFCrzt. Trotzdem \xFC"
                             "bernehmen?",
                             "", plat::MessageType::Confirm,
                             plat::MessageButtons::YesNo) != plat::ModalResult::Yes) {
    // On refusal the editor stays open with its text, and the block is untouched.
    Editor->setFocus();
    return;
  }
  WriteTextBlock(block_, geometry_, paragraphs);
  close(plat::ModalResult::Ok);
}

// Cancelling takes the same way as BtnEnde: the text is stored, with the same question when it is
// too long.
void TFTextEditor::CancelAction() {
  Finish();
}
void TFTextEditor::HelpAction() {
  Editor->setFocus();
}

void TFTextEditor::SearchText() {
  FindOptions o;
  if (AskFind(this, o)) {
    const uint16_t options =
        (o.backwards ? forms::kSearchBackwards : 0) | (o.matchCase ? forms::kSearchMatchCase : 0);
    if (Editor->SearchText(o.text, options) == 0) forms::ShowInfoCentered(this, NotFoundText(o.text));
  }
  Editor->setFocus();
}

bool EditTextModal(std::span<uint8_t> block, int32_t n, int32_t l, int32_t w) {
  const TextBlockGeometry g{n, l, w};
  // L ends at 255 because a record's length is one byte. The sign checks stand before
  // RequiredBytes, which would turn a negative count into a huge size. For n = 10 and l = 80 the
  // block needs 810 bytes; n = 0 is accepted.
  if (n < 0 || l < 1 || l > 255 || w < 1 || block.size() < g.RequiredBytes()) return false;
  // Cut to the records' size, since WriteTextBlock zero-fills the whole span it gets and would
  // otherwise clear the caller's bytes behind the last record.
  auto form = std::make_unique<TFTextEditor>(plat::Application::instance().mainForm(),
                                             block.first(g.RequiredBytes()), g);
  form->showModal();
  // True means that the editor was shown, not that the text changed.
  return true;
}

// ---- the long-text list ---------------------------------------------------------------

TLangtext::TLangtext(plat::Component* owner) : plat::Form(owner) {
  setClassName("TLangtext");
  setCaption("Langtext");
  setBorderStyle(plat::FormBorder::ToolWindow);
  setClientSize(360, 200);
  ListBox1 = new plat::ListBox(this);
  ListBox1->setParent(this);
  ListBox1->setName("ListBox1");
  ListBox1->setBounds(0, 0, 360, 200);
  setKeyPreview(true);
}

void TLangtext::Notify() {
  // Without a browser the message goes to this form itself.
  plat::Component* target = browser_ ? browser_.get() : this;
  plat::Application::instance().postMessage(*target, plat::Message{.id = kMsgLangtextClosed});
}

// Takes only Escape; false leaves other keys to their usual handling.
bool TLangtext::onKeyPreview(plat::KeyEvent& e) {
  if (e.vk != plat::VK_ESCAPE) return false;
  close();
  return true;
}

// The message hangs on closing, not on the Escape key, so other ways of closing the window send it
// too.
void TLangtext::onClose() {
  Notify();
}

// ---- "Achtung ..." ---------------------------------------------------------------------

DateivorState& dateivorState() {
  static DateivorState state;
  return state;
}

const forms::FormDecl& TDATEIVOR::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{"TDATEIVOR",
                                 "Achtung ...",
                                 0,
                                 0,
                                 plat::FormBorder::Dialog,
                                 {Text("Die Datei ist bereits vorhanden. Bitte w\xE4hlen Sie, ob die Daten "
                                       "ersetzt oder angeh\xE4ngt werden "
                                       "sollen."),
                                  Button(0, "&Anh\xE4ngen", true, "BtnAnhaengen"),
                                  Button(0, "&Ersetzen", false, "BtnErsetzen"), Button(2, "&Abbruch")}};
  return d;
}

// Both buttons close with Ok and differ only in the shared replace flag, which is set before
// closing.
TDATEIVOR::TDATEIVOR(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  forms::OnNamedButton(*this, "BtnAnhaengen", [this] {
    dateivorState().replace = false;
    close(plat::ModalResult::Ok);
  });
  forms::OnNamedButton(*this, "BtnErsetzen", [this] {
    dateivorState().replace = true;
    close(plat::ModalResult::Ok);
  });
}

// Read dateivorState().replace only after true: on cancel it still holds the previous answer.
bool AskAppendOrReplaceFile() {
  TDATEIVOR form(plat::Application::instance().mainForm());
  return form.showModal() == plat::ModalResult::Ok;
}

// ---- progress info ---------------------------------------------------------------------

const forms::FormDecl& TFortInfo::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{
      "TFortInfo", "", 320, 60, plat::FormBorder::Dialog, {Label("", 0, "Label1")}};
  return d;
}

TFortInfo::TFortInfo(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  Label1 = dynamic_cast<plat::Label*>(findComponent("Label1"));
  Label1->setBounds(16, 20, 300, 40);
}

FortState& fortState() {
  static FortState state;
  return state;
}

void StartProgressInfo(const std::string& caption, int32_t interval) {
  auto& w = fortState().window;
  // A progress window still open from an earlier start is replaced and destroyed.
  w = std::make_unique<TFortInfo>(plat::Application::instance().mainForm());
  w->Counter = 0;
  // An interval of 0 or less counts as 1, so that every step shows its text.
  w->Interval = std::max(1, interval);
  w->CancelRequested = false;
  w->setCaption(caption);
  w->show();
}

void StepProgressInfo(const std::string& oemText) {
  TFortInfo* w = fortState().window.get();
  if (!w) return;
  // With an interval of 3 the third, sixth and ninth calls show their text and the others return
  // here, which spares a long loop the cost of redrawing.
  if (++w->Counter < w->Interval) return;
  // Reset before the text is shown, because that call processes messages, and a step made from a
  // handler must start counting from 0.
  w->Counter = 0;
  ShowProgressInfoText(oemText);
}

void ShowProgressInfoText(const std::string& oemText) {
  TFortInfo* w = fortState().window.get();
  if (!w) return;
  w->Label1->setText(foundation::OemToAnsiStr(oemText));
  w->update();
  // Lets the window react while the caller's loop is busy. A handler may end the progress window
  // here, so w must not be used afterwards.
  plat::ProcessMessages();
}

// The flag lives in the window and is lost with it: ask before EndProgressInfo. Without a window
// the answer is false.
bool ProgressInfoCancelled() {
  return fortState().window && fortState().window->CancelRequested;
}

// Calling this with no window open does nothing.
void EndProgressInfo() {
  fortState().window.reset();
}

}  // namespace output
