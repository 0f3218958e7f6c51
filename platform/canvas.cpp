/*
 * Draws shapes, text and images through a QPainter that the canvas either owns, for an image, or
 * borrows from its caller. Brush, pen and font are kept as plain values and pushed to the painter
 * just before a drawing call, so a change takes effect with the next figure. The painter's own
 * pen, font and composition mode are therefore scratch state that each path sets as it needs. On
 * an inactive painter nothing is drawn, while measuring text and moving the pen position still
 * work.
 */
#include "platform/canvas.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <cmath>

#include "platform/io/codepage.h"
#include "platform/qtbridge.h"

namespace plat {
namespace {

Qt::PenStyle QtPenStyle(PenStyle s) {
  switch (s) {
    case PenStyle::Dash:
      return Qt::DashLine;
    case PenStyle::Dot:
      return Qt::DotLine;
    case PenStyle::DashDot:
      return Qt::DashDotLine;
    case PenStyle::Clear:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

// Sets a run of a fixed-pitch font straight from the font's glyphs, one to
// a cell, on a raster device (the screen, an image): a grid of cells has
// nothing to lay out, and laying out (script analysis, shaping) costs more
// than the drawing. False, with nothing drawn, where the run needs the
// layout: a character the font lacks, a line under or through the text, or
// another device (a printed document keeps its text's characters).
bool DrawGlyphsInCells(QPainter& p, const QFont& font, QPointF baseline, const QString& s, int advance) {
  if (font.underline() || font.strikeOut() || !p.paintEngine() ||
      p.paintEngine()->type() != QPaintEngine::Raster)
    return false;
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return false;
  const QList<quint32> glyphs = raw.glyphIndexesForString(s);
  // A character outside the 16-bit range takes two QChars but gives one glyph, so the sizes
  // differ; glyph index 0 stands for a character the font lacks. Either case goes back to the
  // caller for another way of drawing.
  if (glyphs.size() != s.size() || glyphs.contains(0u)) return false;
  QList<QPointF> cells;
  cells.reserve(glyphs.size());
  // Positions are relative to the baseline point passed to drawGlyphRun: with an advance of 8 the
  // third glyph sits at x offset 16, whatever its own width.
  for (qsizetype k = 0; k < glyphs.size(); ++k) cells.append(QPointF(static_cast<qreal>(k * advance), 0));
  QGlyphRun run;
  run.setRawFont(raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(cells);
  p.drawGlyphRun(baseline, run);
  return true;
}

}  // namespace

// Raster devices (images, the widgets' backing store) XOR the pen's colour
// into the pixels, so that drawing the same figure twice restores them.
// Devices without raster operations (the printer) take the colour difference
// with white instead, which inverts as XOR with white would.
bool Canvas::trueXor() const {
  return pen_.mode == PenMode::Xor && p_->paintEngine() &&
         p_->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

uint32_t Canvas::penColor() const {
  // White is the operand for the Difference mode, which turns a channel value of 200 into 255 -
  // 200 = 55 and back again on a second pass. The pen's own colour counts only for Copy and for a
  // real XOR.
  return pen_.mode == PenMode::Copy || trueXor() ? ToQColor(pen_.color).rgb() : QColor(Qt::white).rgb();
}

void Canvas::applyPenMode() {
  if (pen_.mode == PenMode::Copy)
    p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  else if (trueXor())
    p_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  else
    p_->setCompositionMode(QPainter::CompositionMode_Difference);
}

// An empty image never gets a begun painter, so active() stays false and drawing calls return
// early. The painter works directly on the image's pixels, so the image must outlive the canvas.
// p_ can be taken from own_ here because own_ is declared first.
Canvas::Canvas(Image& target) : own_(std::make_unique<QPainter>()), p_(own_.get()) {
  if (!target.empty()) p_->begin(&QImageOf(target));
  bounds_ = Rect{0, 0, target.width(), target.height()};
  font_.setColor(clBlack);
}

// The painter stays the caller's: own_ is empty, so destroying the canvas does not end it.
Canvas::Canvas(QPainter& painter) : p_(&painter) {
  if (painter.device()) bounds_ = Rect{0, 0, painter.device()->width(), painter.device()->height()};
}

// Defined here because the header only forward-declares QPainter, and deleting own_ needs the
// complete type.
Canvas::~Canvas() = default;

void Canvas::applyBrush() {
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (brush_.style == BrushStyle::Clear)
    p_->setBrush(Qt::NoBrush);
  else
    p_->setBrush(ToQColor(brush_.color));
}

// Also sets the composition mode, so it has to come after applyBrush or applyFont, which both
// reset that mode to plain painting.
void Canvas::applyPen() {
  QPen pen{QColor(penColor())};
  pen.setWidth(std::max(1, pen_.width));
  pen.setStyle(QtPenStyle(pen_.style));
  pen.setCapStyle(Qt::FlatCap);
  p_->setPen(pen);
  applyPenMode();
}

// Qt draws text in the painter's pen colour, so this overwrites the pen; a figure drawn after text
// needs applyPen again.
void Canvas::applyFont() {
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p_->setFont(QtFontOf(font_).qfont);
  p_->setPen(ToQColor(font_.color()));
}

bool Canvas::active() const {
  return p_ && p_->isActive();
}

void Canvas::fillRect(const Rect& r) {
  if (!active() || r.empty() || brush_.style == BrushStyle::Clear) return;
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p_->fillRect(ToQRect(r), ToQColor(brush_.color));
}

void Canvas::rectangle(const Rect& r) {
  if (!active() || r.empty()) return;
  fillRect(r);
  if (pen_.style == PenStyle::Clear) return;
  applyPen();
  p_->setBrush(Qt::NoBrush);
  // Qt's outline with a one-pixel pen reaches one pixel beyond the given width and height. A 10 by
  // 10 rectangle is passed as 9 by 9 and so covers pixels 0 to 9.
  p_->drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

// The frame takes the brush's colour, not the pen's, and is drawn even with a Clear brush. The
// four one-pixel strips lie inside r.
void Canvas::frameRect(const Rect& r) {
  if (!active() || r.empty()) return;
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  QColor c = ToQColor(brush_.color);
  p_->fillRect(QRect(r.left, r.top, r.width(), 1), c);
  p_->fillRect(QRect(r.left, r.bottom - 1, r.width(), 1), c);
  p_->fillRect(QRect(r.left, r.top, 1, r.height()), c);
  p_->fillRect(QRect(r.right - 1, r.top, 1, r.height()), c);
}

// Inverts the dots under the frame instead of painting them, so a second call with the same
// rectangle removes it. Plain composition is put back afterwards.
void Canvas::drawFocusRect(const Rect& r) {
  if (!active() || r.empty()) return;
  QPen pen(Qt::white);
  pen.setStyle(Qt::DotLine);
  p_->setPen(pen);
  p_->setBrush(Qt::NoBrush);
  p_->setCompositionMode(QPainter::CompositionMode_Difference);
  p_->drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Canvas::invertRect(const Rect& r) {
  if (!active() || r.empty()) return;
  p_->setCompositionMode(QPainter::CompositionMode_Difference);
  p_->fillRect(ToQRect(r), Qt::white);
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Canvas::moveTo(int x, int y) {
  penPos_ = {x, y};
}

void Canvas::lineTo(int x, int y) {
  if (active() && pen_.style != PenStyle::Clear) {
    const int x0 = penPos_.x, y0 = penPos_.y;
    const bool thinSolid = pen_.width <= 1 && pen_.style == PenStyle::Solid;
    // Leaving out the end point lets joined segments touch each corner once, which matters for
    // XOR, where a second touch would erase it. From x 2 to 6 the line covers 2 to 5; from 6 back
    // to 2 it starts at min(6, 3) = 3 and covers 3 to 6. A line of no length draws nothing.
    if (thinSolid && (y0 == y || x0 == x)) {
      // Axis-aligned: the window system leaves out the end point.
      QRect line = y0 == y ? QRect(std::min(x0, x + 1), y, std::abs(x - x0), 1)
                           : QRect(x, std::min(y0, y + 1), 1, std::abs(y - y0));
      applyPenMode();
      if (!line.isEmpty()) p_->fillRect(line, QColor(penColor()));
    } else {
      applyPen();
      p_->drawLine(QPoint(x0, y0), QPoint(x, y));
    }
  }
  // The position moves even when nothing was drawn, so a Clear pen still carries it along.
  penPos_ = {x, y};
}

// Leaves the pen position at the last point. The figure is not closed unless the first point is
// repeated at the end.
void Canvas::polyline(std::span<const Point> points) {
  if (points.empty()) return;
  moveTo(points[0].x, points[0].y);
  for (size_t k = 1; k < points.size(); ++k) lineTo(points[k].x, points[k].y);
}

void Canvas::polygon(std::span<const Point> points) {
  if (!active() || points.empty()) return;
  QPolygon poly;
  for (const Point& p : points) poly << QPoint(p.x, p.y);
  applyBrush();
  // Comes last so that the pen's composition mode is the one in force for the whole polygon,
  // interior included.
  applyPen();
  p_->drawPolygon(poly);
}

void Canvas::setPixel(int x, int y, Color c) {
  if (!active()) return;
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p_->fillRect(QRect(x, y, 1, 1), ToQColor(c));
}

Color Canvas::pixel(int x, int y) const {
  // Pixels can be read back only from an image. The device type is checked before the cast below;
  // other devices and points outside the image give black.
  if (!p_ || !p_->device() || p_->device()->devType() != QInternal::Image) return clBlack;
  const QImage* image = static_cast<const QImage*>(p_->device());
  if (!image->valid(x, y)) return clBlack;
  return FromQColor(QColor(image->pixel(x, y)));
}

// Turns the anchor into the top of the text cell. With a height of 16, an ascent of 12 and y =
// 100, Bottom gives 84, Baseline 88 and Top 100; callers add the ascent again to reach the base
// line.
int Canvas::textY(int y) const {
  const QFontMetrics& m = QtFontOf(font_).metrics;
  switch (textAlign_) {
    case TextAlign::Bottom:
      return y - m.height();
    case TextAlign::Baseline:
      return y - m.ascent();
    default:
      return y;
  }
}

void Canvas::textOut(int x, int y, const AnsiString& text) {
  if (!active() || text.empty()) return;
  const QFontMetrics& m = QtFontOf(font_).metrics;
  QString s = AnsiToQString(text);
  int top = textY(y);
  if (!transparentText_ && brush_.style != BrushStyle::Clear)
    p_->fillRect(QRect(x, top, m.horizontalAdvance(s), m.height()), ToQColor(brush_.color));
  applyFont();
  p_->drawText(QPoint(x, top + m.ascent()), s);
}

void Canvas::textOutFixed(int x, int y, const AnsiString& text, int advance) {
  if (!text.empty()) drawFixed(x, y, AnsiToQString(text), advance);
}

void Canvas::textOutFixedCp437(int x, int y, std::string_view oem, int advance) {
  QString s;
  s.reserve(static_cast<qsizetype>(oem.size()));
  // The cast keeps bytes above 127 from turning negative where char is signed. Each byte gives one
  // QChar, so one byte fills one cell.
  for (char c : oem) s.append(QChar(Cp437ToUnicode(static_cast<unsigned char>(c))));
  if (!s.isEmpty()) drawFixed(x, y, s, advance);
}

// Tries the fastest way first: bare glyphs, then one laid-out run with adjusted spacing, then
// single characters. All three place characters in the same cells, and the background is as wide
// as the cells, not as the glyphs.
void Canvas::drawFixed(int x, int y, const QString& s, int advance) {
  if (!active()) return;
  const QFontMetrics& m = QtFontOf(font_).metrics;
  int top = textY(y);
  if (!transparentText_ && brush_.style != BrushStyle::Clear)
    p_->fillRect(QRect(x, top, advance * static_cast<int>(s.size()), m.height()), ToQColor(brush_.color));
  applyFont();
  // A fixed-pitch font that has every character is drawn in one run with
  // its spacing adjusted to the cell; anything else character by character.
  const QtFont& qf = QtFontOf(font_);
  bool oneRun = QFontInfo(qf.qfont).fixedPitch();
  if (oneRun && DrawGlyphsInCells(*p_, qf.qfont, QPointF(x, top + m.ascent()), s, advance)) return;
  // Ends at the first character the font lacks, since a substitute font's width could push the
  // rest of the run out of its cells.
  for (int k = 0; oneRun && k < s.size(); ++k) oneRun = m.inFont(s[k]);
  if (oneRun) {
    QFont spaced = qf.qfont;
    // The spacing is the difference between the cell and the font's own advance: a cell of 8 with
    // an M of 7.2 adds 0.8 after each character. Fractional metrics keep rounding errors from
    // adding up along the line.
    spaced.setLetterSpacing(QFont::AbsoluteSpacing,
                            advance - QFontMetricsF(qf.qfont).horizontalAdvance(QLatin1Char('M')));
    p_->setFont(spaced);
    p_->drawText(QPointF(x, top + m.ascent()), s);
    p_->setFont(qf.qfont);
    return;
  }
  for (int k = 0; k < s.size(); ++k) p_->drawText(QPoint(x + k * advance, top + m.ascent()), QString(s[k]));
}

// Fills the whole clip rectangle with the background, then draws the text transparently so that
// textOut does not fill behind it again. The clip only narrows one already set, and restore()
// brings back the former clip, font and pen.
void Canvas::textRect(const Rect& clip, int x, int y, const AnsiString& text) {
  if (!active()) return;
  p_->save();
  p_->setClipRect(ToQRect(clip), Qt::IntersectClip);
  if (!transparentText_ && brush_.style != BrushStyle::Clear) fillRect(clip);
  bool transparent = transparentText_;
  transparentText_ = true;
  textOut(x, y, text);
  transparentText_ = transparent;
  p_->restore();
}

int Canvas::drawText(Rect& r, const AnsiString& text, unsigned flags) {
  int qflags = 0;
  // Centring wins when both dtCenter and dtRight are set; with neither, text is aligned left. The
  // vertical flags work the same way.
  qflags |= (flags & dtCenter) ? Qt::AlignHCenter : (flags & dtRight) ? Qt::AlignRight : Qt::AlignLeft;
  qflags |= (flags & dtVCenter) ? Qt::AlignVCenter : (flags & dtBottom) ? Qt::AlignBottom : Qt::AlignTop;
  if (flags & dtWordBreak) qflags |= Qt::TextWordWrap;
  if (flags & dtSingleLine) qflags |= Qt::TextSingleLine;
  if (!(flags & dtNoPrefix)) qflags |= Qt::TextShowMnemonic;
  QString s = AnsiToQString(text);
  // Measured against r, so with dtWordBreak the width of r decides where lines wrap and how high
  // the result is.
  QRect bound = QtFontOf(font_).metrics.boundingRect(ToQRect(r), qflags, s);
  // Measuring needs no active painter and leaves the top left corner alone: r at (10, 20) with a
  // text of 50 by 16 ends at right 60, bottom 36.
  if (flags & dtCalcRect) {
    r.right = r.left + bound.width();
    r.bottom = r.top + bound.height();
    return bound.height();
  }
  if (!active()) return bound.height();
  if (!transparentText_ && brush_.style != BrushStyle::Clear) fillRect(r);
  applyFont();
  p_->drawText(ToQRect(r), qflags, s);
  return bound.height();
}

void Canvas::textOutRotated(int x, int y, int tenthsOfDegree, const AnsiString& text) {
  if (!active() || text.empty()) return;
  p_->save();
  p_->translate(x, y);
  // Qt turns clockwise for positive angles, hence the minus sign: 900 becomes -90 degrees and the
  // text runs upwards. The origin was moved first, so the turn is about (x, y), the top left
  // corner of the text cell. The text alignment is not applied and no background is filled.
  p_->rotate(-tenthsOfDegree / 10.0);
  applyFont();
  p_->drawText(QPoint(0, QtFontOf(font_).metrics.ascent()), AnsiToQString(text));
  p_->restore();
}

int TextWidth(const Font& font, std::string_view ansiText) {
  return QtFontOf(font).metrics.horizontalAdvance(AnsiToQString(ansiText));
}

int TextHeight(const Font& font) {
  return QtFontOf(font).metrics.height();
}

int TextAscent(const Font& font) {
  return QtFontOf(font).metrics.ascent();
}

int Canvas::textWidth(const AnsiString& text) const {
  return TextWidth(font_, text);
}

// The height comes from the font alone, so the text is ignored, line breaks included.
int Canvas::textHeight(const AnsiString&) const {
  return TextHeight(font_);
}

void Canvas::draw(int x, int y, const Image& image) {
  if (!active() || image.empty()) return;
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p_->drawImage(QPoint(x, y), QImageOf(image));
}

void Canvas::stretchDraw(const Rect& dest, const Image& image) {
  if (!active() || image.empty() || dest.empty()) return;
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  p_->drawImage(ToQRect(dest), QImageOf(image));
}

// The source part is scaled when its size differs from that of dest.
void Canvas::copyRect(const Rect& dest, const Image& image, const Rect& source) {
  if (!active() || image.empty() || dest.empty() || source.empty()) return;
  p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p_->drawImage(ToQRect(dest), QImageOf(image), ToQRect(source));
}

// Replaces any clip set before, unlike textRect, which intersects with it.
void Canvas::setClipRect(const Rect& r) {
  if (active()) p_->setClipRect(ToQRect(r));
}

}  // namespace plat
