#pragma once
// Document graphics: the table of up to 251 pictures placed in the open
// document. Each picture is converted once into a bitmap of whole screen
// cells and held in the document as lines of graphic objects (255, slot,
// row, blanks, 254) that the screen, the preview and the printer draw as one
// strip of the bitmap each. The table also keeps the reference a document
// file stores for every picture in use.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shortstrtype.h"
#include "platform/image.h"

namespace output {

using foundation::ShortStr;

inline constexpr int kGraphicSlots = 255;
inline constexpr int kLastGraphicSlot = 251;
inline constexpr int kMaxGraphicRows = 253;

struct DocumentGraphicSlot {
  plat::Image bitmap;  // empty when never loaded
  int width = 0, height = 0;
  int columns = 0, rows = 0;
  ShortStr fileName;  // at most 80 characters
  bool inUse = false;
  ShortStr reference;
};

// The graphics table as the document files see it: slots 1..255 with an
// in-use flag and the reference a document file keeps for each picture.
class DocumentGraphics {
 public:
  virtual ~DocumentGraphics() = default;
  virtual void ClearDocumentGraphics() = 0;
  virtual void ResetGraphicUsedFlags() = 0;
  virtual void MarkLineGraphicUsed(const ShortStr& line) = 0;
  // The references of the slots in use, in slot order.
  virtual std::vector<ShortStr> UsedGraphicReferences() const = 0;
  virtual void LoadGraphicFromLine(const ShortStr& reference) = 0;
};

// Row k (1..rows) of the picture in slot s, c columns wide: c + 1 characters.
ShortStr MakePictureLine(int slot, int row, int columns);

class DocumentGraphicTable : public DocumentGraphics {
 public:
  // The cell of the character screen (TCrt.CharWidth, TCrt.CharHeight).
  void SetCellSize(int width, int height);
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }

  // Receives each picture line as a picture is placed: row, line, rows.
  std::function<void(int row, const ShortStr& line, int rows)> PictureLineCallback;
  // Lets the user pick a picture file: directory and title in, file name out.
  std::function<std::optional<ShortStr>(const ShortStr& directory, const ShortStr& title)> ChoosePictureFile;

  // The lowest free slot 1..251; 0 after "Zu viele Grafiken in dem Dokument!".
  int FindFreeGraphicSlot();
  // Loads a picture into the slot (0: a free one, and emits its lines).
  void LoadGraphicIntoSlot(int maxColumns, const ShortStr& fileName, int slot);
  // Lets the user choose a picture in "bilder\" below the system directory
  // and places it at the cursor with at most maxColumns columns.
  void ChooseDocumentGraphic(int maxColumns);
  // The reference of a line's picture: slot, position of the 255, file name.
  ShortStr BuildGraphicReference(const ShortStr& line) const;

  // What the document files use.
  void ClearDocumentGraphics() override;
  void ResetGraphicUsedFlags() override;
  void MarkLineGraphicUsed(const ShortStr& line) override;
  std::vector<ShortStr> UsedGraphicReferences() const override;
  void LoadGraphicFromLine(const ShortStr& reference) override;

  // The slot (1..255), or nullptr outside the table.
  const DocumentGraphicSlot* Slot(int slot) const;
  // The bitmap to draw row `row` of a slot from: only for slots 1..251 in
  // use with a picture, and rows 1..rows.
  const DocumentGraphicSlot* DrawableSlot(int slot, int row) const;

 private:
  std::array<DocumentGraphicSlot, kGraphicSlots + 1> slots_{};  // [0] unused
  int cellWidth_ = 0, cellHeight_ = 0;
  ShortStr lastMissing_;
};

// The program's table (allocated at start, cleared at program end).
DocumentGraphicTable& GraphicTable();

}  // namespace output
