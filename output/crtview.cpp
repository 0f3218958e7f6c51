/*
 * Paints the lines of a TCrt into a window control and hands the window's keys and mouse events
 * back to it. The constructor registers the view as the model's surface, so the model measures
 * text and requests repaints through it, and painting then reads runs and fonts back from the
 * model. Line n fills the pixels from (n-1) to n times the cell height, and text stands on the
 * lower edge, so taller fonts reach upwards.
 */
#include "output/crtview.h"

#include <algorithm>

#include "platform/io/application_hooks.h"
#include "platform/canvas.h"
#include "platform/form.h"
#include "platform/menu.h"

namespace output {

CrtView::CrtView(plat::Component* owner, TCrt& crt, const DocumentGraphicTable& graphics)
    : plat::CustomControl(owner), crt_(crt), graphics_(graphics) {
  setTabStop(true);
  setColor(plat::clWindow);
  crt_.SetSurface(this);
}

// Detaching returns the model to its plain surface; the model must therefore outlive the view.
CrtView::~CrtView() {
  crt_.SetSurface(nullptr);
}

// ---- surface ------------------------------------------------------------------

int CrtView::TextWidth(const plat::Font& font, std::string_view ansiText) {
  return plat::TextWidth(font, ansiText);
}

int CrtView::TextHeight(const plat::Font& font) {
  return plat::TextHeight(font);
}

bool CrtView::IsFixedPitch(const plat::Font& font) {
  return font.isFixedPitch();
}

void CrtView::Resize(int width, int height) {
  setBounds(left(), top(), width, height);
}

void CrtView::InvalidateLines(int first, int last) {
  const int ch = crt_.CharHeight();
  invalidate(plat::Rect{0, (first - 1) * ch, width(), last * ch});
}

void CrtView::InvalidateAll() {
  invalidate();
}

void CrtView::ProcessOwnMessages() {
  // This view's input handlers can run inside this call, so the model's key state may change
  // before it returns.
  plat::ProcessMessages();
}

void CrtView::ActivateMenuBar() {
  if (plat::Form* f = form(); f && f->menu()) f->menu()->activateMenuBar();
}

// ---- painting -------------------------------------------------------------------

void CrtView::paint(plat::Canvas& canvas, const plat::Rect& clip) {
  const int ch = crt_.CharHeight();
  // Without a measured cell there is no grid, and the divisions below would fail.
  if (ch <= 0 || crt_.CharWidth() <= 0) return;
  const int firstRow = std::max(1, clip.top / ch + 1);
  // The clip's bottom is exclusive: with 16-pixel cells, a clip from 40 to 64 gives rows 3 to 4.
  const int lastRow = std::min(crt_.VisibleLines(), (clip.bottom - 1) / ch + 1);
  // Lines are painted top down: a tall line below reaches up over the
  // lines it covers.
  for (int line = firstRow; line <= crt_.VisibleLines(); ++line)
    if (line <= lastRow || line - crt_.Line(line).height + 1 <= lastRow) PaintLine(canvas, line);
  // The cursor inverts pixels already painted, so it comes last.
  PaintCursor(canvas);
}

void CrtView::PaintLine(plat::Canvas& canvas, int line) {
  const CrtLine& l = crt_.Line(line);
  const int ch = crt_.CharHeight(), cw = crt_.CharWidth();
  const int baseline = line * ch;
  canvas.setTextAlign(plat::TextAlign::Bottom);
  canvas.setTransparentText(false);
  canvas.brush() = plat::Brush{plat::clWindow};
  int x = 0;
  // No attribute byte equals -1, so the first text run always sets font and brush.
  int current = -1;
  for (const CrtAttributeRun& run : l.runs) {
    if (run.graphic) {
      // Text after a graphic restarts on the grid: a run ending at column 14 sets x to 14 cells.
      x = run.end() * cw;
      continue;
    }
    if (run.attribute != current) {
      current = run.attribute;
      const plat::Font& runFont = crt_.FontOf(run.attribute);
      // Work on a copy, as the highlight colour must not get into the model's font table.
      plat::Font font = runFont;
      if (run.marked()) {
        canvas.brush().color = plat::clHighlight;
        // Marked text in another font keeps its own colour unless that is black.
        if (&runFont == &crt_.Fonts[0] || font.color() == plat::clBlack) font.setColor(plat::clHighlightText);
      } else {
        canvas.brush().color = plat::clWindow;
      }
      canvas.setFont(font);
    }
    const ShortStr text = l.text.substr(run.start - 1, run.length);
    if (crt_.DrawnOnGrid(run)) {
      canvas.textOutFixed(x, baseline, text, cw);
      x += run.length * cw;
    } else {
      canvas.textOut(x, baseline, text);
      x += run.pixelWidth;
    }
  }
  canvas.fillRect(plat::Rect{x, baseline - ch, kCrtColumns * cw, baseline});
  // Graphics follow all text, so they cover what a wide proportional run pushed into their
  // columns.
  for (const CrtAttributeRun& run : l.runs)
    if (run.graphic) PaintGraphic(canvas, l, run, line);
}

void CrtView::PaintGraphic(plat::Canvas& canvas, const CrtLine& l, const CrtAttributeRun& run, int line) {
  const int ch = crt_.CharHeight(), cw = crt_.CharWidth();
  const plat::Rect r{(run.start - 1) * cw, (line - 1) * ch, run.end() * cw, line * ch};
  if (run.length < 2) return;
  // The run's second character holds the kind; for pictures the third holds the 1-based row of
  // cells.
  const int kind = static_cast<unsigned char>(l.text[run.start]);
  canvas.pen().color = crt_.Fonts[0].color();
  canvas.pen().style = plat::PenStyle::Solid;
  if (kind == kSingleRuleCode || kind == kDoubleRuleCode) {
    canvas.fillRect(r);
    const auto rule = [&](int y) {
      canvas.moveTo(r.left, y);
      canvas.lineTo(r.right, y);
    };
    const int middle = r.top + ch / 2;
    if (kind == kSingleRuleCode) {
      rule(middle);
    } else {
      rule(middle - 1);
      rule(middle + 1);
    }
    return;
  }
  if (run.length < 3) return;
  const int row = static_cast<unsigned char>(l.text[run.start + 1]);
  // Only slots in use with a picture, and rows the picture has.
  const DocumentGraphicSlot* slot = graphics_.DrawableSlot(kind, row);
  if (!slot) return;
  const plat::Rect source{0, (row - 1) * ch, std::min(slot->bitmap.width(), slot->width),
                          std::min(row * ch, slot->height)};
  if (source.empty()) return;
  plat::Rect dest = r;
  // A picture's last row may be partial: with height 40 and 16-pixel cells, row 3 copies 8 pixels
  // and clears the other 8.
  if (source.height() % ch != 0) {
    dest.bottom = r.top + source.bottom % ch;
    canvas.fillRect(plat::Rect{r.left, dest.bottom, r.right, r.bottom});
  }
  canvas.copyRect(dest, slot->bitmap, source);
}

void CrtView::PaintCursor(plat::Canvas& canvas) {
  if (!crt_.CursorVisible()) return;
  const int line = crt_.CursorLine(), column = crt_.CursorColumn();
  if (line < 1 || line > crt_.VisibleLines()) return;
  const CrtLine& l = crt_.Line(line);
  const int cw = crt_.CharWidth();
  int x = 0;
  for (const CrtAttributeRun& run : l.runs) {
    // Runs have no gaps, so the first one ending at or after the column contains the cursor.
    if (run.end() < column) {
      x += run.pixelWidth;
      continue;
    }
    const plat::Font& font = crt_.FontOf(run.attribute);
    const bool fixed = crt_.DrawnOnGrid(run);
    const int offset = column - run.start;
    // In proportional text the characters before the cursor are measured: column 14 in a run
    // starting at 11 measures three.
    x += fixed ? offset * cw : TextWidth(font, std::string_view(l.text).substr(run.start - 1, offset));
    const int w = fixed ? cw : TextWidth(font, std::string_view(l.text).substr(column - 1, 1));
    const int h = TextHeight(font);
    // In a marked run the cursor is not drawn.
    if (!run.marked())
      canvas.invertRect(plat::Rect{x, line * crt_.CharHeight() - h, x + w, line * crt_.CharHeight()});
    return;
  }
}

// ---- input ------------------------------------------------------------------------

plat::DialogCodes CrtView::dialogCodes() const {
  return plat::kWantArrows | plat::kWantTab | plat::kWantChars | plat::kWantAllKeys;
}

void CrtView::onKeyDown(plat::KeyEvent& e) {
  // Keys the model does not take stay unhandled, leaving them to the window's default handling.
  if (crt_.HandleKeyDown(e)) e.handled = true;
}

void CrtView::onChar(plat::CharEvent& e) {
  crt_.HandleChar(e.ch, e.scanCode);
  // Characters count as handled even when the model ignores them.
  e.handled = true;
}

void CrtView::onMouseDown(plat::MouseEvent& e) {
  // Take the focus first, so that typing after a click reaches this view.
  if (!focused() && canFocus()) setFocus();
  crt_.HandleMouse(TCrt::MouseAction::Down, e.button, e.pos, e.shift, e.leftDown);
}

void CrtView::onDblClick(plat::MouseEvent& e) {
  crt_.HandleMouse(TCrt::MouseAction::DoubleClick, e.button, e.pos, e.shift, e.leftDown);
}

void CrtView::onMouseMove(plat::MouseEvent& e) {
  crt_.HandleMouse(TCrt::MouseAction::Move, e.button, e.pos, e.shift, e.leftDown);
}

void CrtView::onMouseUp(plat::MouseEvent& e) {
  crt_.HandleMouse(TCrt::MouseAction::Up, e.button, e.pos, e.shift, e.leftDown);
}

}  // namespace output
