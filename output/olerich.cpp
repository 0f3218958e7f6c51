/*
 * Keeps one rich text that is loaded, given a font, drawn, or written back as RTF. Drawing uses
 * text_ itself, while saving takes its plain paragraphs and applies fontName_ and halfPoints_, so
 * SetFontForAll must update both.
 */
#include "output/olerich.h"

#include "output/rtf.h"
#include "platform/io/file.h"
#include "platform/io/paths.h"

namespace output {

std::vector<uint8_t>& TRichEditOleCallback::GetNewStorage() {
  // Each storage is allocated on its own, so references handed out earlier stay valid when the
  // list grows.
  storages_.push_back(std::make_unique<std::vector<uint8_t>>());
  return *storages_.back();
}

uint32_t TRichEditOleCallback::GetDragDropEffect(bool drag, uint32_t keyState, uint32_t allowed) const {
  if (drag) return allowed;
  uint32_t effect = kEffectMove;
  if ((keyState & kKeyControl) && (keyState & kKeyShift))
    effect = kEffectLink;
  else if (keyState & kKeyControl)
    effect = kEffectCopy;
  // There is no second choice: Ctrl+Shift asks for a link (4), and with allowed = 3 the answer is
  // none, not a move.
  return (effect & allowed) ? effect : kEffectNone;
}

TOLERichEdit::TOLERichEdit() = default;

bool TOLERichEdit::LoadFromFile(const std::string& path) {
  // The limit is 256 MB.
  const plat::WholeFile f = plat::ReadWholeFile(path, 256LL << 20);
  if (f.status == plat::WholeFile::Status::CannotOpen || f.status == plat::WholeFile::Status::TooLarge)
    return false;
  LoadFromText(std::string(f.bytes.begin(), f.bytes.end()));
  return true;
}

void TOLERichEdit::LoadFromText(const std::string& data) {
  text_ = ReadRtf(data);
}

void TOLERichEdit::SetFontForAll(const std::string& family, int points) {
  fontName_ = family;
  // Sizes are kept in half points: 12 points become 24. Zero or less leaves the size used for
  // saving as it was.
  if (points > 0) halfPoints_ = points * 2;
  text_.SetFontForAll(family, points > 0 ? points * 2 : 0);
}

std::string TOLERichEdit::SaveToText() const {
  std::vector<std::string> paragraphs;
  for (const auto& b : text_.blocks) {
    if (!b.isTable) {
      paragraphs.push_back(b.paragraph.PlainText());
      continue;
    }
    // The export has no tables: a row becomes a line of tab-separated cells.
    for (const auto& row : b.rows) {
      std::string line;
      for (size_t c = 0; c < row.cells.size(); ++c) {
        if (c) line += '\t';
        // Paragraphs within a cell are joined without a break, which keeps the row on one line.
        for (const auto& p : row.cells[c].paragraphs) line += p.PlainText();
      }
      paragraphs.push_back(line);
    }
  }
  return WriteRtf(paragraphs, fontName_, halfPoints_);
}

bool TOLERichEdit::SaveToFile(const std::string& path) const {
  const std::string rtf = SaveToText();
  plat::File f;
  // A file for another program: made afresh for the user alone, never
  // written through a link or into a file left by someone else.
  if (!f.createPrivate(plat::ResolvePath(path))) return false;
  if (!f.writeAt(0, rtf.data(), rtf.size())) {
    // The file is let go before it is removed, so that a failed write does not leave half a
    // document behind.
    f.release();
    (void)plat::RemoveFile(path);  // the write's failure is the one told
    return false;
  }
  // An error that shows up at closing also counts as a failed save.
  return f.close();
}

int TOLERichEdit::FormatRange(plat::Canvas& canvas, const plat::Rect& deviceRect, int dpi) const {
  return plat::DrawRichText(canvas, text_, deviceRect, dpi);
}

}  // namespace output
