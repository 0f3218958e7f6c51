#pragma once
// Rich text as the rich-edit control holds it: paragraphs of formatted runs,
// simple tables and pictures, laid out and drawn at a device's resolution
// into a rectangle (what does not fit is dropped). The description is
// Qt-free; the layout runs on Qt's text document. Also the PDF target the
// tests print to.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/io/types.h"

namespace plat {

class Canvas;

struct RichCharFormat {
  std::string family = "Times New Roman";
  int halfPoints = 24;
  bool bold = false, italic = false, underline = false;
  Color color = clBlack;
  [[nodiscard]] bool operator==(const RichCharFormat&) const = default;
};

// A run of text (UTF-8), or a picture (index into RichText::pictures).
struct RichRun {
  std::string text;
  RichCharFormat format;
  int picture = -1;
};

enum class RichAlign { Left, Center, Right, Justify };

struct RichParaFormat {
  RichAlign align = RichAlign::Left;
  int leftIndent = 0, rightIndent = 0, firstIndent = 0;  // twips
  int spaceBefore = 0, spaceAfter = 0;                   // twips
  std::vector<int> tabs;                                 // twips
};

struct RichParagraph {
  RichParaFormat format;
  std::vector<RichRun> runs;
  std::string PlainText() const;
};

// A picture of a size in twips; an empty image draws an empty frame.
struct RichPicture {
  Image image;
  int widthTwips = 0, heightTwips = 0;
};

struct RichTableCell {
  int rightTwips = 0;  // right border, from the row's left
  std::vector<RichParagraph> paragraphs;
};
struct RichTableRow {
  std::vector<RichTableCell> cells;
};

struct RichBlock {
  bool isTable = false;
  RichParagraph paragraph;
  std::vector<RichTableRow> rows;
};

struct RichText {
  std::vector<RichBlock> blocks;
  std::vector<RichPicture> pictures;
  // Paragraphs and cells as lines (cells separated by tabs).
  std::string PlainText() const;
  // Every run in one font.
  void SetFontForAll(const std::string& family, int halfPoints);
};

// Lays the text out at `dpi` over the rectangle's width and draws what fits
// into it, transparent; returns the height drawn in device pixels.
int DrawRichText(Canvas& canvas, const RichText& text, const Rect& rect, int dpi);

// Picture bytes of a kind ("png", "jpeg", "dib") to an image; false when they
// cannot be read or exceed the picture size limit.
[[nodiscard]] bool DecodePictureBytes(std::string_view kind, std::string_view bytes, Image& out);

// A PDF file printed through the platform's printer in high resolution.
class PdfTarget {
 public:
  explicit PdfTarget(const std::string& path);
  ~PdfTarget();
  PdfTarget(const PdfTarget&) = delete;
  PdfTarget& operator=(const PdfTarget&) = delete;
  Canvas& canvas();
  int dpi() const;
  Rect pageRect() const;  // the printable area in device pixels
  // Ends the document; false when the file could not be written.
  [[nodiscard]] bool finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
