#pragma once
// The rich-edit control of the printer back end and the mail export. It is
// never shown: it holds a letterhead or a text, gives all of it one font,
// writes it as RTF and draws it into a device rectangle. Embedded objects
// print as their result picture (else as an empty frame of their size);
// they are never activated.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/richtext.h"

namespace plat {
class Canvas;
}

namespace output {

// The answers the control gives about embedded objects and data, for callers that ask before a drop.
class TRichEditOleCallback {
 public:
  // Drop effects and key states of the window system.
  enum : uint32_t { kEffectNone = 0, kEffectCopy = 1, kEffectMove = 2, kEffectLink = 4 };
  enum : uint32_t { kKeyShift = 4, kKeyControl = 8, kKeyAlt = 0x20 };

  // A new storage for an object: in memory, released with the control.
  std::vector<uint8_t>& GetNewStorage();
  [[nodiscard]] bool QueryInsertObject() const { return true; }
  [[nodiscard]] bool DeleteObject() const { return true; }
  [[nodiscard]] bool QueryAcceptData() const { return true; }
  // For a drop: Ctrl+Shift links, Ctrl copies, Alt and no key move; the
  // effect only when allowed. A drag start keeps what was asked.
  uint32_t GetDragDropEffect(bool drag, uint32_t keyState, uint32_t allowed) const;
  // No context menu.
  [[nodiscard]] bool HasContextMenu() const { return false; }

 private:
  std::vector<std::unique_ptr<std::vector<uint8_t>>> storages_;
};

class TOLERichEdit {
 public:
  TOLERichEdit();
  // Loads RTF (or plain text); false when the file cannot be read (the
  // text stays as it was).
  [[nodiscard]] bool LoadFromFile(const std::string& path);
  void LoadFromText(const std::string& data);
  void SetFontForAll(const std::string& family, int points);
  // Writes the text's paragraphs as RTF in the control's font.
  [[nodiscard]] bool SaveToFile(const std::string& path) const;
  std::string SaveToText() const;
  // Lays out at dpi over the rectangle's width and draws what fits; the
  // height drawn in device pixels.
  int FormatRange(plat::Canvas& canvas, const plat::Rect& deviceRect, int dpi) const;
  const plat::RichText& Document() const { return text_; }
  std::string PlainText() const { return text_.PlainText(); }
  TRichEditOleCallback& Callback() { return callback_; }

 private:
  plat::RichText text_;
  std::string fontName_ = "Arial";
  int halfPoints_ = 20;
  TRichEditOleCallback callback_;
};

}  // namespace output
