/*
 * Turns a RichText description into a QTextDocument and paints it on a canvas; it also decodes
 * picture bytes and prints to PDF. DrawRichText converts paragraphs and tables into Qt formats
 * with twips scaled to the device's dpi, then shrinks pictures too large for the area, then draws.
 * A picture travels through the document as a placeholder character whose format carries its index
 * and pixel size, and PictureObject paints it from the RichText, which therefore has to outlive
 * the layout. PdfTarget supplies a canvas on a printer, usable until finish() ends the page.
 */
#include "platform/richtext.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/canvas.h"
#include "platform/qtbridge.h"
#include "platform/qtstring.h"

namespace plat {

std::string RichParagraph::PlainText() const {
  std::string out;
  for (const auto& r : runs) out += r.text;
  return out;
}

// Cells are parted by tabs and a cell's paragraphs by one blank, so a row with the paragraphs "a"
// and "b" in one cell and "c" in the next gives "a b", a tab, "c" and a line feed.
std::string RichText::PlainText() const {
  std::string out;
  for (const auto& b : blocks) {
    if (!b.isTable) {
      out += b.paragraph.PlainText() + "\n";
      continue;
    }
    for (const auto& row : b.rows) {
      for (size_t c = 0; c < row.cells.size(); ++c) {
        if (c) out += "\t";
        for (size_t p = 0; p < row.cells[c].paragraphs.size(); ++p) {
          if (p) out += ' ';
          out += row.cells[c].paragraphs[p].PlainText();
        }
      }
      out += "\n";
    }
  }
  return out;
}

// A size of zero or less changes the family alone and leaves each run its own size. Colour, bold,
// italic and underline stay in either case.
void RichText::SetFontForAll(const std::string& family, int halfPoints) {
  auto apply = [&](RichParagraph& p) {
    for (auto& r : p.runs) {
      r.format.family = family;
      if (halfPoints > 0) r.format.halfPoints = halfPoints;
    }
  };
  for (auto& b : blocks) {
    apply(b.paragraph);
    for (auto& row : b.rows)
      for (auto& c : row.cells)
        for (auto& p : c.paragraphs) apply(p);
  }
}

namespace {

// A twip is 1/1440 inch: 720 twips at 600 dpi are 300 pixels. The result stays fractional; callers
// that need whole pixels round it themselves.
double TwipsToPx(int twips, int dpi) {
  return static_cast<double>(twips) * dpi / 1440.0;
}

// Object type and property ids are taken from Qt's user ranges, so they cannot collide with the
// ids Qt stores in the same character format.
constexpr int kPictureObject = QTextFormat::UserObject + 1;
constexpr int kPictureIndex = QTextFormat::UserProperty + 1;
constexpr int kPictureWidth = QTextFormat::UserProperty + 2;
constexpr int kPictureHeight = QTextFormat::UserProperty + 3;

// A picture takes its place in the layout at its full size, but is drawn
// straight onto the device: the paint engine scales it and clips it to what
// is shown, so no raster of the whole picture at the device's resolution is
// ever made (a picture of 100 inches would need gigabytes).
class PictureObject : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  explicit PictureObject(const RichText& text) : text_(text) {}
  // The layout reserves what the format says, not the image's own pixel size. FitLargePictures
  // relies on this: changing the two properties is enough to resize a picture.
  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& f) override {
    return {f.doubleProperty(kPictureWidth), f.doubleProperty(kPictureHeight)};
  }
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& f) override {
    // InsertRuns stores an index only after checking it against the picture list, so at() finds it
    // as long as the list does not change during drawing.
    const RichPicture& pic = text_.pictures.at(static_cast<size_t>(f.intProperty(kPictureIndex)));
    painter->save();
    if (!pic.image.empty()) {
      painter->drawImage(rect, QImageOf(pic.image));
    } else {  // an object without a picture: its frame
      // Width 0 is a cosmetic pen, one device pixel at any scale. The rectangle drops a pixel at
      // the right and bottom so that those edges fall inside the reserved place.
      painter->setPen(QPen(Qt::black, 0));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }

 private:
  // Held by reference: the text must live as long as a document that uses this handler.
  const RichText& text_;
};

// The size is in half points, so 24 at 600 dpi gives 12 * 600 / 72 = 100 pixels. The lower bound
// of one pixel is there because Qt rejects a pixel size of zero.
QTextCharFormat CharFormat(const RichCharFormat& f, int dpi) {
  QTextCharFormat cf;
  QFont font(QString::fromStdString(InstalledFamilyFor(f.family)));
  // Point sizes at the device's resolution: pixels keep the layout exact.
  font.setPixelSize(std::max(1, static_cast<int>(f.halfPoints / 2.0 * dpi / 72.0 + 0.5)));
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  cf.setFont(font);
  cf.setForeground(QColor(f.color.red(), f.color.green(), f.color.blue()));
  return cf;
}

QTextBlockFormat BlockFormat(const RichParaFormat& p, int dpi) {
  QTextBlockFormat bf;
  bf.setAlignment(p.align == RichAlign::Center    ? Qt::AlignHCenter
                  : p.align == RichAlign::Right   ? Qt::AlignRight
                  : p.align == RichAlign::Justify ? Qt::AlignJustify
                                                  : Qt::AlignLeft);
  bf.setLeftMargin(TwipsToPx(p.leftIndent, dpi));
  bf.setRightMargin(TwipsToPx(p.rightIndent, dpi));
  // Counted from the left margin, so a negative value makes a hanging indent.
  bf.setTextIndent(TwipsToPx(p.firstIndent, dpi));
  bf.setTopMargin(TwipsToPx(p.spaceBefore, dpi));
  bf.setBottomMargin(TwipsToPx(p.spaceAfter, dpi));
  QList<QTextOption::Tab> tabs;
  for (int t : p.tabs) tabs.append(QTextOption::Tab(TwipsToPx(t, dpi), QTextOption::LeftTab));
  bf.setTabPositions(tabs);
  return bf;
}

// Appends the runs at the cursor, inside the current block; the caller has already set the block's
// format. A run whose picture index is outside the list is inserted as text.
void InsertRuns(QTextCursor& cur, const RichParagraph& p, const RichText& text, int dpi) {
  for (const auto& r : p.runs) {
    if (r.picture >= 0 && r.picture < static_cast<int>(text.pictures.size())) {
      const RichPicture& pic = text.pictures[static_cast<size_t>(r.picture)];
      QTextCharFormat f;
      f.setObjectType(kPictureObject);
      f.setProperty(kPictureIndex, r.picture);
      // Rounded down to whole pixels so that rounding cannot push a picture past its line, but
      // kept at one pixel at least.
      f.setProperty(kPictureWidth, std::max(1.0, std::floor(TwipsToPx(pic.widthTwips, dpi))));
      f.setProperty(kPictureHeight, std::max(1.0, std::floor(TwipsToPx(pic.heightTwips, dpi))));
      cur.insertText(QString(QChar::ObjectReplacementCharacter), f);
      continue;
    }
    cur.insertText(Utf8ToQString(r.text), CharFormat(r.format, dpi));
  }
}

// A picture larger than the area would be cut or, below a line of text, not
// drawn at all: it is drawn scaled into the area, its proportions kept, as
// wide as its line and as high as the area leaves below the line's top. In
// document order, so each picture sees the place the ones before left it.
void FitLargePictures(QTextDocument& doc, double areaWidth, double areaHeight) {
  // The positions are gathered before anything is changed, because setCharFormat below may split
  // or merge the fragments being walked. They stay valid afterwards, as a format change moves no
  // characters. Neighbouring pictures with equal formats share one fragment, hence a position for
  // each character in it.
  std::vector<int> places;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().objectType() == kPictureObject)
        for (int k = 0; k < it.fragment().length(); ++k) places.push_back(it.fragment().position() + k);
  for (const int place : places) {
    QTextCursor cursor(&doc);
    cursor.setPosition(place);
    cursor.setPosition(place + 1, QTextCursor::KeepAnchor);
    QTextCharFormat f = cursor.charFormat();
    const double w = f.doubleProperty(kPictureWidth), h = f.doubleProperty(kPictureHeight);
    // The test is against the whole area: a picture that fits into it keeps its size, wherever it
    // stands.
    if (w <= areaWidth && h <= areaHeight) continue;
    const QTextBlock block = doc.findBlock(place);
    // Asking the layout here brings it up to date with the pictures already shrunk in earlier
    // rounds. The line's y counts from its block, so the block's top is added to get a place in
    // the document.
    const QRectF blockRect = doc.documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(place - block.position());
    const double top = blockRect.top() + (line.isValid() ? line.y() : 0);
    const double width = std::min(areaWidth, line.isValid() && line.width() > 0 ? line.width() : areaWidth);
    const double height = areaHeight - top;
    if (height < 1) continue;  // it stands below the area: not drawn, as any text there
    // The tighter side decides and nothing is enlarged. In an area of 600 by 400, a picture of
    // 1200 by 600 on a line at 100 has 600 by 300 left: both ratios are 0.5, and it becomes 600 by
    // 300.
    const double scale = std::min({1.0, width / w, height / h});
    f.setProperty(kPictureWidth, std::max(1.0, std::floor(w * scale)));
    f.setProperty(kPictureHeight, std::max(1.0, std::floor(h * scale)));
    cursor.setCharFormat(f);
  }
}

}  // namespace

int DrawRichText(Canvas& canvas, const RichText& text, const Rect& rect, int dpi) {
  QPainter* painter = canvas.nativePainter();
  if (!painter || rect.width() <= 0 || rect.height() <= 0) return 0;
  PictureObject pictures(text);
  QTextDocument doc;
  // The layout refers to the handler without owning it; declared before the document, `pictures`
  // is destroyed after it.
  doc.documentLayout()->registerHandler(kPictureObject, &pictures);
  doc.setDocumentMargin(0);
  doc.setTextWidth(rect.width());
  QTextCursor cur(&doc);
  // A new document already holds one empty block, which the first paragraph takes over. Later
  // paragraphs insert their own. Table cells below work the same way.
  bool first = true;
  for (const auto& b : text.blocks) {
    if (!b.isTable) {
      if (!first) cur.insertBlock();
      cur.setBlockFormat(BlockFormat(b.paragraph.format, dpi));
      InsertRuns(cur, b.paragraph, text, dpi);
      first = false;
      continue;
    }
    // Rows may differ in length; the table is as wide as the longest one, and the missing cells
    // stay empty.
    size_t cols = 0;
    for (const auto& r : b.rows) cols = std::max(cols, r.cells.size());
    if (b.rows.empty() || cols == 0) continue;
    if (first) first = false;
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellPadding(0);
    tf.setCellSpacing(0);
    QVector<QTextLength> widths;
    // Cells give their right borders, Qt wants widths: borders at 1000 and 3000 twips become
    // widths of 1000 and 2000. A border left of the one before gives width 0. The first row sets
    // the widths, and columns beyond it share what is left.
    int prev = 0;
    for (const auto& c : b.rows.front().cells) {
      widths.append(QTextLength(QTextLength::FixedLength, TwipsToPx(std::max(0, c.rightTwips - prev), dpi)));
      prev = c.rightTwips;
    }
    while (widths.size() < static_cast<int>(cols)) widths.append(QTextLength());
    tf.setColumnWidthConstraints(widths);
    QTextTable* table = cur.insertTable(static_cast<int>(b.rows.size()), static_cast<int>(cols), tf);
    for (size_t r = 0; r < b.rows.size(); ++r) {
      for (size_t c = 0; c < b.rows[r].cells.size(); ++c) {
        QTextCursor cc = table->cellAt(static_cast<int>(r), static_cast<int>(c)).firstCursorPosition();
        bool firstPara = true;
        for (const auto& p : b.rows[r].cells[c].paragraphs) {
          if (!firstPara) cc.insertBlock();
          cc.setBlockFormat(BlockFormat(p.format, dpi));
          InsertRuns(cc, p, text, dpi);
          firstPara = false;
        }
      }
    }
    // insertTable leaves the cursor in the first cell; without this the next block would land
    // inside the table.
    cur.movePosition(QTextCursor::End);
  }
  // Must follow the last insertion, since the room for a picture depends on everything laid out
  // above it.
  FitLargePictures(doc, rect.width(), rect.height());
  // Only whole lines that fit are drawn.
  painter->save();
  painter->setClipRect(QRect(rect.left, rect.top, rect.width(), rect.height()));
  painter->translate(rect.left, rect.top);
  doc.drawContents(painter, QRectF(0, 0, rect.width(), rect.height()));
  painter->restore();
  // The document's height rounded to whole pixels, but no more than the rectangle's.
  return std::min(rect.height(), static_cast<int>(doc.size().height() + 0.5));
}

// "dib" and "png" go through Qt's reader, "jpeg" through ReadJpegMemory, and another kind is
// refused. On the Qt path `out` is assigned last, so a failure leaves it as it was.
bool DecodePictureBytes(std::string_view kind, std::string_view bytes, Image& out) {
  if (bytes.empty()) return false;
  if (kind == "jpeg")
    return ReadJpegMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
  QByteArray data;
  const char* format = "PNG";
  if (kind == "dib") {
    // A packed DIB gets the file header of a BMP.
    if (bytes.size() < 40) return false;
    uint32_t headerSize = 0;
    std::memcpy(&headerSize, bytes.data(), 4);
    uint16_t bits = 0;
    std::memcpy(&bits, bytes.data() + 14, 2);
    uint32_t colors = 0;
    if (bytes.size() >= 36) std::memcpy(&colors, bytes.data() + 32, 4);
    // A colour count of 0 means the full palette for the bit depth. With a 40-byte header and 8
    // bits that is 256 colours, so the pixels start at 14 + 40 + 256 * 4 = 1078.
    if (colors == 0 && bits <= 8) colors = 1u << bits;
    const uint32_t offset = 14 + headerSize + colors * 4;
    const uint32_t total = static_cast<uint32_t>(14 + bytes.size());
    char header[14] = {'B', 'M'};
    std::memcpy(header + 2, &total, 4);
    std::memcpy(header + 10, &offset, 4);
    data.append(header, 14);
    format = "BMP";
  } else if (kind != "png") {
    return false;
  }
  data.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The size comes from the image header, so an oversized picture is refused before memory for its
  // pixels is taken. The product is formed in 64 bits because it can exceed an int.
  const QSize size = reader.size();
  if (!size.isValid() || static_cast<long long>(size.width()) * size.height() > kMaxPicturePixels)
    return false;
  QImage img = reader.read();
  if (img.isNull()) return false;
  Image result;
  QImageOf(result) = img.convertToFormat(QImage::Format_RGB32);
  out = std::move(result);
  return true;
}

// The order of the members matters: they are destroyed in reverse, so the canvas goes before the
// painter it draws with, and the painter before its printer.
struct PdfTarget::Impl {
  QPrinter printer{QPrinter::HighResolution};
  QPainter painter;
  std::unique_ptr<Canvas> canvas;
};

PdfTarget::PdfTarget(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->printer.setOutputFormat(QPrinter::PdfFormat);
  impl_->printer.setOutputFileName(QString::fromStdString(path));
  impl_->printer.setPageSize(QPageSize(QPageSize::A4));
  impl_->painter.begin(&impl_->printer);
  impl_->canvas = std::make_unique<Canvas>(impl_->painter);
}

PdfTarget::~PdfTarget() {
  (void)finish();  // a destructor cannot tell; callers who must know call finish()
}

// Valid until finish(), which destroys the canvas.
Canvas& PdfTarget::canvas() {
  return *impl_->canvas;
}
int PdfTarget::dpi() const {
  return impl_->printer.resolution();
}
// The origin is 0, 0 because the printer's painter starts at the corner of the printable area, not
// of the paper.
Rect PdfTarget::pageRect() const {
  const QRect r = impl_->printer.pageLayout().paintRectPixels(impl_->printer.resolution());
  return Rect{0, 0, r.width(), r.height()};
}

// Once ended, the painter is inactive, so the destructor's call after an explicit one does
// nothing. The canvas is dropped first because it uses the painter.
bool PdfTarget::finish() {
  if (!impl_->painter.isActive()) return true;
  impl_->canvas.reset();
  return impl_->painter.end();
}

}  // namespace plat

#include "richtext.moc"
