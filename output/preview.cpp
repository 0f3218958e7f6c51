/*
 * Turns print lines into miniature pages held in one shared PreviewState. OpenPreview sets up
 * window and pages, PreviewStoreLine fills the page of the current slot, PreviewPageDone moves to
 * the next slot and waits for the user once the screen is full, and ClosePreview drops pages and
 * window. Painting comes from the other side: the paint box calls PaintPreview, which draws
 * whatever the state holds at that moment. Lines that arrive while no preview is active are
 * dropped.
 */
#include "output/preview.h"

#include "foundation/helpers.h"
#include "output/grafik.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/control.h"
#include "platform/controls.h"
#include "platform/io/system.h"

namespace output {

namespace {

// Seven cells of 86 make the grid's width of 602. A line's 80 characters fill 80 pixels of its
// cell, and 72 lines at two pixels each end at 3 + 2 * 71 = 145, above the rule at 148.
constexpr int kCellWidth = 86, kRowStep = 150;

// Keeps no picture of its own: each paint draws the whole preview again, whatever rectangle is
// asked for.
class PreviewPaintBox : public plat::CustomControl {
 public:
  using plat::CustomControl::CustomControl;
  void paint(plat::Canvas& canvas, const plat::Rect&) override { PaintPreview(canvas); }
};

void DrawGrid(plat::Canvas& c) {
  c.pen().color = plat::clBlack;
  c.moveTo(0, 0);
  c.lineTo(602, 0);
  c.lineTo(602, 296);
  c.lineTo(0, 296);
  c.lineTo(0, 0);
  c.moveTo(0, 148);
  c.lineTo(602, 148);
  for (int x = kCellWidth; x < 602; x += kCellWidth) {
    c.moveTo(x, 0);
    c.lineTo(x, 296);
  }
}

// One character is one pixel wide. Column 2, row 2, i = 10 gives left = 86 + 2 = 88 and y = 150 +
// 20 + 3 = 173.
void DrawPage(plat::Canvas& c, const PreviewPage& page, int column, int row) {
  const int left = kCellWidth * (column - 1) + 2;
  for (int i = 0; i < kPreviewLines; ++i) {
    const std::string& text = page[i];
    const int y = kRowStep * (row - 1) + 2 * i + 3;
    std::size_t k = 0;
    while (k < text.size() && k < 80) {
      const auto ch = static_cast<unsigned char>(text[k]);
      if (ch == 255) {
        // A graphic object or rule: one stroke from its 255 to its 254.
        const std::size_t end = text.find('\xFE', k);
        // Without a closing 254 the object runs to the end of the text; 79 is the last column that
        // is drawn.
        const std::size_t last = std::min<std::size_t>(end == std::string::npos ? text.size() - 1 : end, 79);
        const int kind = k + 1 < text.size() ? static_cast<unsigned char>(text[k + 1]) : 0;
        const int part = k + 2 < text.size() ? static_cast<unsigned char>(text[k + 2]) : 0;
        const DocumentGraphicSlot* slot = kind < 252 ? GraphicTable().DrawableSlot(kind, part) : nullptr;
        if (slot) {
          // The bitmap holds its strips one above the other and part counts them from 1: at height
          // 48 with 3 rows a strip is 16 high, and part 2 copies 16 to 32. Zero rows give height 0
          // instead of a division by zero.
          const int stripHeight = slot->rows ? slot->bitmap.height() / slot->rows : 0;
          c.copyRect({left + int(k), y, left + int(k) + slot->columns + 1, y + 2}, slot->bitmap,
                     {0, (part - 1) * stripHeight, slot->bitmap.width(), part * stripHeight});
        } else if (kind >= 252) {
          c.moveTo(left + int(k), y);
          c.lineTo(left + int(last), y);
        }
        // Going on behind the object keeps its inner bytes from being drawn as a word.
        k = last + 1;
        continue;
      }
      if (ch == ' ') {
        ++k;
        continue;
      }
      // A word becomes one stroke: four letters from k = 5 give last = 8 and a line from 5 to 9. A
      // 255 ends it as a blank does, since an object starts there.
      std::size_t last = k;
      while (last + 1 < text.size() && last + 1 < 80 && text[last + 1] != ' ' && text[last + 1] != '\xFF')
        ++last;
      c.moveTo(left + int(k), y);
      c.lineTo(left + int(last) + 1, y);
      k = last + 1;
    }
  }
}

void Repaint() {
  PreviewState& p = previewState();
  if (p.window && p.window->PaintBox) p.window->PaintBox->invalidate();
}

}  // namespace

const forms::FormDecl& TVorschau::Declaration() {
  using namespace forms::decl;
  static const forms::FormDecl d{
      "TVorschau",
      "Druck-Vorschau",
      620,
      350,
      plat::FormBorder::Single,
      {Button(0, "&Weiter", true, "Button1"), Button(0, "&Abbruch", false, "Abbruch")}};
  return d;
}

TVorschau::TVorschau(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  PaintBox = new PreviewPaintBox(this);
  PaintBox->setName("PaintBox");
  PaintBox->setParent(this);
  PaintBox->setBounds(8, 8, 604, 298);
  PaintBox->setColor(plat::clWhite);
  // Both buttons have tag 0, so they are looked up by name.
  Button1 = dynamic_cast<plat::Button*>(findComponent("Button1"));
  Abbruch = dynamic_cast<plat::Button*>(findComponent("Abbruch"));
  if (Button1) {
    Button1->setBounds(420, 314, 90, 28);
    Button1->OnClick = [](plat::Control&) { previewState().answer = 1; };
  }
  if (Abbruch) {
    Abbruch->setBounds(520, 314, 90, 28);
    Abbruch->OnClick = [](plat::Control&) {
      previewState().answer = 2;
      previewState().brokenOff = true;
    };
  }
}

// Agrees to closing only after Abbruch has set brokenOff; Weiter sets nothing but the answer.
bool TVorschau::onCloseQuery() {
  return previewState().brokenOff;
}

PreviewState& previewState() {
  static PreviewState state;
  return state;
}

bool PreviewOpen() {
  return previewState().active;
}

void OpenPreview() {
  PreviewState& p = previewState();
  p.answer = 0;
  p.brokenOff = false;
  p.waits = 0;
  p.window = std::make_unique<TVorschau>(plat::Application::instance().mainForm());
  p.window->show();
  p.pages = std::make_unique<std::array<PreviewPage, kPreviewPages>>();
  p.slot = p.line = p.column = p.row = 1;
  // Raised last, because PreviewStoreLine uses pages without a test as soon as active is true.
  p.active = true;
  foundation::PumpMessages();
}

void PreviewStoreLine(const std::string& text) {
  PreviewState& p = previewState();
  if (!p.active || p.brokenOff) return;
  // Slot and line count from 1. Lines past the 72nd are counted but not stored, and text past 80
  // characters is cut.
  if (p.line < kPreviewLines + 1) (*p.pages)[p.slot - 1][p.line - 1] = text.substr(0, 80);
  ++p.line;
}

bool PreviewPageDone() {
  PreviewState& p = previewState();
  if (!p.active) return true;
  Repaint();
  // After page 14 the slot is 15 and the user is asked. On Weiter the pages are emptied and
  // filling starts again at slot 1; on Abbruch the slot stays at 15, and brokenOff keeps
  // PreviewStoreLine away from it.
  ++p.slot;
  if (p.slot > kPreviewPages) {
    if (WaitPreviewAnswer()) return false;
    *p.pages = {};
    p.slot = 1;
    Repaint();
  }
  p.line = 1;
  // Slot 9 gives column 8 % 7 + 1 = 2 and row 8 / 7 + 1 = 2.
  p.column = (p.slot - 1) % 7 + 1;
  p.row = (p.slot - 1) / 7 + 1;
  return true;
}

bool WaitPreviewAnswer() {
  PreviewState& p = previewState();
  // Cleared first, so that a click made before the wait does not count as its answer.
  p.answer = 0;
  ++p.waits;
  plat::Form* owner = plat::Application::instance().mainForm();
  if (owner) owner->setEnabled(false);
  if (p.onWait && p.window) p.onWait(*p.window);
  // Pumps messages so that the buttons work, with a short sleep between rounds. Should the window
  // vanish, the loop ends with answer 0, which the caller sees as Weiter.
  while (p.answer == 0 && p.window) {
    foundation::PumpMessages();
    if (p.answer == 0) plat::SleepMs(10);
  }
  if (owner) owner->setEnabled(true);
  return p.answer == 2;
}

void ClosePreview() {
  PreviewState& p = previewState();
  p.active = false;
  p.pages.reset();
  if (plat::Form* owner = plat::Application::instance().mainForm()) owner->setEnabled(true);
  if (p.window) p.window->hide();
  p.window.reset();
}

void PaintPreview(plat::Canvas& canvas) {
  PreviewState& p = previewState();
  DrawGrid(canvas);
  if (!p.active || !p.pages) return;
  // The pages lie row by row: column 3 of row 2 is index 7 + 2 = 9, the tenth page.
  for (int row = 1; row <= 2; ++row)
    for (int column = 1; column <= 7; ++column)
      DrawPage(canvas, (*p.pages)[7 * (row - 1) + column - 1], column, row);
}

}  // namespace output
