#include "output/grafik.h"

#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/real48.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "output/graphicseq.h"
#include "output/tpdir3.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/io/paths.h"

namespace output {
namespace {

using foundation::Extended;
using foundation::Real48;

constexpr int kMaxFileName = 80;
constexpr int kMinColumns = 4;
// The path slot of the system directory, below which "bilder\" holds pictures.

int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

ShortStr MakePictureLine(int slot, int row, int columns) {
  ShortStr line;
  line += static_cast<char>(kGraphicStart);
  line += static_cast<char>(slot);
  line += static_cast<char>(row);
  line += ShortStr(std::max(0, columns - 3), ' ');
  line += static_cast<char>(kGraphicEnd);
  return line;
}

DocumentGraphicTable& GraphicTable() {
  static DocumentGraphicTable table = [] {
    DocumentGraphicTable t;
    // The open-picture dialog of the choosers.
    t.ChoosePictureFile = [](const ShortStr& directory, const ShortStr& title) -> std::optional<ShortStr> {
      std::string file;
      if (output::ChoosePictureFile(plat::Application::instance().mainForm(), directory, title, file) != 0)
        return std::nullopt;
      return file;
    };
    return t;
  }();
  return table;
}

void DocumentGraphicTable::SetCellSize(int width, int height) {
  cellWidth_ = width;
  cellHeight_ = height;
}

const DocumentGraphicSlot* DocumentGraphicTable::Slot(int slot) const {
  return slot >= 1 && slot <= kGraphicSlots ? &slots_[slot] : nullptr;
}

const DocumentGraphicSlot* DocumentGraphicTable::DrawableSlot(int slot, int row) const {
  if (slot < 1 || slot > kLastGraphicSlot) return nullptr;
  const DocumentGraphicSlot& s = slots_[slot];
  if (!s.inUse || s.bitmap.empty() || row < 1 || row > s.rows) return nullptr;
  return &s;
}

int DocumentGraphicTable::FindFreeGraphicSlot() {
  for (int s = 1; s <= kLastGraphicSlot; ++s)
    if (!slots_[s].inUse) return s;
  foundation::ShowNotice("Zu viele Grafiken in dem Dokument!");
  return 0;
}

void DocumentGraphicTable::LoadGraphicIntoSlot(int maxColumns, const ShortStr& fileName, int slot) {
  const bool emitLines = slot == 0;
  // A document file keeps the reference (slot byte, position byte, file
  // name) in 80 characters: a picture whose reference would not fit is not
  // placed at all.
  if (emitLines && !GraphicReferenceFits(ShortStr(2, ' ') + fileName)) {
    foundation::ShowNotice(
        "Der Dateiname der Grafik ist zu lang (h\x94"
        "chstens 78 Zeichen)!");
    return;
  }
  if (slot == 0) slot = FindFreeGraphicSlot();
  if (slot < 1 || slot > kLastGraphicSlot) return;
  if (cellWidth_ <= 0 || cellHeight_ <= 0) return;  // no screen cell to measure in
  plat::Picture picture;
  if (picture.loadFromFile(plat::ResolvePath(fileName)) != plat::PictureError::None) return;

  DocumentGraphicSlot& s = slots_[slot];
  s.inUse = true;
  s.fileName = fileName.substr(0, kMaxFileName);
  int width = picture.width(), height = picture.height();
  int columns = CeilDiv(width, cellWidth_), rows = CeilDiv(height, cellHeight_);
  // A picture that does not fit is scaled down; one that would keep fewer
  // than four columns (also where too little room is left) is refused.
  bool scaled = false;
  if (columns >= kMinColumns && columns > maxColumns) {
    const Real48 factor = maxColumns > 0 ? Real48(static_cast<Extended>(maxColumns) / columns) : Real48(0.0L);
    columns = static_cast<int>(columns * static_cast<Extended>(factor));
    rows = static_cast<int>(rows * static_cast<Extended>(factor));
    width = columns * cellWidth_;
    height = rows * cellHeight_;
    scaled = true;
  }
  if (columns < kMinColumns || rows < 1) {
    s.inUse = false;
    foundation::ShowNotice(
        "Diese Grafik ist zu klein und kann nicht \x81"
        "bernommen werden!");
    return;
  }
  if (rows > kMaxGraphicRows) {
    rows = kMaxGraphicRows;
    foundation::ShowNotice("Die Grafik ist zu lang und wird abgeschnitten!");
  }
  if (scaled) {
    s.bitmap = plat::Image(width, height, plat::clWhite);
    plat::Canvas canvas(s.bitmap);
    canvas.stretchDraw(plat::Rect{0, 0, width - 1, height - 1}, picture.image());
  } else {
    s.bitmap = picture.image();
  }
  s.width = width;
  s.height = height;
  s.columns = columns;
  s.rows = rows;
  if (!emitLines || !PictureLineCallback) return;
  for (int k = 1; k <= rows; ++k) PictureLineCallback(k, MakePictureLine(slot, k, columns), rows);
}

void DocumentGraphicTable::ChooseDocumentGraphic(int maxColumns) {
  if (!ChoosePictureFile) return;
  const auto& paths = foundation::config().pathTable;
  ShortStr directory = paths[foundation::kSystemDirectory] + "bilder\\";
  std::optional<ShortStr> file = ChoosePictureFile(directory, "Grafik ausw\xE4hlen");
  if (file && !file->empty()) LoadGraphicIntoSlot(maxColumns, *file, 0);
}

ShortStr DocumentGraphicTable::BuildGraphicReference(const ShortStr& line) const {
  const size_t start = line.find(static_cast<char>(kGraphicStart));
  int slot = 0, position = 0;
  if (start != ShortStr::npos && start + 1 < line.size()) {
    slot = static_cast<unsigned char>(line[start + 1]);
    position = static_cast<int>(start + 1);
  }
  ShortStr reference;
  reference += static_cast<char>(slot);
  reference += static_cast<char>(position);
  if (slot >= 1 && slot <= kLastGraphicSlot) reference += slots_[slot].fileName;
  return reference;
}

void DocumentGraphicTable::ClearDocumentGraphics() {
  // Only the slots something was put in: a fresh slot costs a picture's
  // construction and destruction, and most documents use none.
  for (DocumentGraphicSlot& s : slots_) {
    const bool blank = s.bitmap.empty() && s.width == 0 && s.height == 0 && s.columns == 0 && s.rows == 0 &&
                       s.fileName.empty() && !s.inUse && s.reference.empty();
    if (!blank) s = DocumentGraphicSlot{};
  }
}

void DocumentGraphicTable::ResetGraphicUsedFlags() {
  for (int s = 1; s <= kLastGraphicSlot; ++s) slots_[s].inUse = false;
}

void DocumentGraphicTable::MarkLineGraphicUsed(const ShortStr& line) {
  const size_t start = line.find(static_cast<char>(kGraphicStart));
  if (start == ShortStr::npos || start + 1 >= line.size()) return;
  const int slot = static_cast<unsigned char>(line[start + 1]);
  if (slot < 1 || slot > kLastGraphicSlot || slots_[slot].inUse) return;
  // A slot that never knew its file (no picture was placed there) has no
  // reference to keep.
  if (slots_[slot].fileName.empty()) return;
  slots_[slot].inUse = true;
  slots_[slot].reference = BuildGraphicReference(line);
}

std::vector<ShortStr> DocumentGraphicTable::UsedGraphicReferences() const {
  std::vector<ShortStr> references;
  for (int s = 1; s <= kLastGraphicSlot; ++s)
    if (slots_[s].inUse) references.push_back(slots_[s].reference);
  return references;
}

void DocumentGraphicTable::LoadGraphicFromLine(const ShortStr& reference) {
  if (reference.size() < 2) return;
  const int slot = static_cast<unsigned char>(reference[0]);
  const int position = static_cast<unsigned char>(reference[1]);
  const ShortStr file = reference.substr(2);
  if (slot < 1 || slot > kLastGraphicSlot) return;
  if (plat::FileExists(file)) {
    LoadGraphicIntoSlot(78 - position, file, slot);
    return;
  }
  // The picture is missing: its lines stay and show nothing, and the slot
  // keeps the file name so that saving the document keeps the reference.
  slots_[slot].fileName = file.substr(0, kMaxFileName);
  if (file != lastMissing_) {
    lastMissing_ = file;
    foundation::ShowNotice(foundation::AnsiToOemStr(file) + " fehlt!");
  }
}

}  // namespace output
