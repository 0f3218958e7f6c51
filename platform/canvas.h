#pragma once
// A canvas: drawing with brush, pen and font on a control while it paints,
// or on a bitmap in memory. Texts are window code page (1252) bytes.

#include <memory>
#include <span>
#include <string_view>

#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/io/types.h"

class QPainter;
class QString;

namespace plat {

enum class BrushStyle { Solid, Clear };
struct Brush {
  Color color = clWhite;
  BrushStyle style = BrushStyle::Solid;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, Clear };
enum class PenMode { Copy, Xor, Not };
struct Pen {
  Color color = clBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  PenMode mode = PenMode::Copy;
};

// Flags of drawText.
enum TextFlags : unsigned {
  dtLeft = 0,
  dtCenter = 1,
  dtRight = 2,
  dtVCenter = 4,
  dtBottom = 8,
  dtWordBreak = 0x10,
  dtSingleLine = 0x20,
  dtNoPrefix = 0x800,
  dtCalcRect = 0x400,
};

// Vertical anchor of textOut: the given y is the top of the text cell, its
// bottom, or the base line.
enum class TextAlign { Top, Bottom, Baseline };

class Canvas {
 public:
  explicit Canvas(Image& target);
  // Drawing on an active painter (a control's paint, the printer).
  explicit Canvas(QPainter& painter);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Brush& brush() { return brush_; }
  Pen& pen() { return pen_; }
  Font& font() { return font_; }
  void setFont(const Font& f) { font_ = f; }

  void fillRect(const Rect& r);
  void rectangle(const Rect& r);
  void frameRect(const Rect& r);
  void drawFocusRect(const Rect& r);
  void invertRect(const Rect& r);
  void moveTo(int x, int y);
  void lineTo(int x, int y);
  Point penPos() const { return penPos_; }
  void polyline(std::span<const Point> points);
  void polygon(std::span<const Point> points);
  void setPixel(int x, int y, Color c);
  Color pixel(int x, int y) const;

  void setTextAlign(TextAlign a) { textAlign_ = a; }
  void setTransparentText(bool on) { transparentText_ = on; }
  // Text with its background in the brush colour (unless transparent).
  void textOut(int x, int y, const AnsiString& text);
  // Every character advances exactly `advance` pixels.
  void textOutFixed(int x, int y, const AnsiString& text, int advance);
  // The same for code page 437 bytes, drawn through the code page 437 table
  // (box drawing and all), as an OEM font shows them.
  void textOutFixedCp437(int x, int y, std::string_view oem, int advance);
  void textRect(const Rect& clip, int x, int y, const AnsiString& text);
  // Returns the height of the drawn text; with dtCalcRect only measures and
  // widens or heightens r.
  int drawText(Rect& r, const AnsiString& text, unsigned flags);
  void textOutRotated(int x, int y, int tenthsOfDegree, const AnsiString& text);
  int textWidth(const AnsiString& text) const;
  int textHeight(const AnsiString& text) const;
  // The window system's overhang of synthesized styles; 0 for scalable fonts.
  int overhang() const { return 0; }

  void draw(int x, int y, const Image& image);
  void stretchDraw(const Rect& dest, const Image& image);
  void copyRect(const Rect& dest, const Image& image, const Rect& source);

  // The painter underneath (inside the platform: rich text, printing).
  QPainter* nativePainter() const { return active() ? p_ : nullptr; }

  void setClipRect(const Rect& r);

 private:
  void applyBrush();
  void applyPen();
  // The pen's composition, and its colour as a Qt RGB value.
  [[nodiscard]] bool trueXor() const;
  void applyPenMode();
  uint32_t penColor() const;
  void applyFont();
  // Characters one advance apart.
  void drawFixed(int x, int y, const QString& s, int advance);
  int textY(int y) const;
  [[nodiscard]] bool active() const;

  std::unique_ptr<QPainter> own_;
  QPainter* p_;
  Brush brush_;
  Pen pen_;
  Font font_;
  Point penPos_;
  TextAlign textAlign_ = TextAlign::Top;
  bool transparentText_ = false;
  Rect bounds_;
};

}  // namespace plat
