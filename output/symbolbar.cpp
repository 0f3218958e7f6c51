/*
 * Reads a bar file into a list of entries and turns that list into a row of buttons on a panel.
 * BuildSymbolBar drives this: it frees the earlier bar, makes a new global one, lets
 * LoadSymbolBarFile fill it and then creates buttons that point into the entries. The entries
 * therefore have to outlive the buttons, and FreeSymbolBar deletes the buttons first.
 * EncodeSymbolBarFile writes the layout that the reader takes apart, so a field size has to change
 * on both sides together.
 */
#include "output/symbolbar.h"

#include <cstring>

#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/ddeclient.h"
#include "platform/io/file.h"

namespace output {
namespace {

constexpr int kGapIdentifier = 9999;
constexpr int kSpecialFunctionIdentifier = 9997;
constexpr int kMacroIdentifier = 9998;
constexpr int64_t kMaxSymbolFileBytes = 64 * 1024 * 1024;

std::unique_ptr<tmerkesymbolleiste>& barStorage() {
  static std::unique_ptr<tmerkesymbolleiste> bar;
  return bar;
}

// Walks the bytes from front to back without checking bounds itself. The caller compares left()
// with the size it is about to read, and the byte vector must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t left() const { return bytes_.size() - pos_; }
  uint16_t Word() {
    // Low byte first: the bytes 0D 27 give 0x270D.
    const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  uint32_t Long() {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | bytes_[pos_ + i];
    pos_ += 4;
    return v;
  }
  // A string field of `size` bytes; a length byte beyond the field is cut to it.
  ShortStr String(size_t size, bool& clamped) {
    // The first byte holds the length, so an 81-byte field has room for 80 characters. The
    // position moves on by the whole field, whatever the length says. The flag is set but not
    // cleared, so one variable can collect the result of several fields.
    size_t n = bytes_[pos_];
    if (n > size - 1) {
      n = size - 1;
      clamped = true;
    }
    ShortStr s(reinterpret_cast<const char*>(&bytes_[pos_ + 1]), n);
    pos_ += size;
    return s;
  }
  const uint8_t* Here() const { return &bytes_[pos_]; }
  void Skip(size_t n) { pos_ += n; }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

// Mirror of Reader::String: a length byte, the text cut to size - 1, then zeros up to the field
// size.
void PutString(std::string& out, const ShortStr& s, size_t size) {
  std::string field(size, '\0');
  const size_t n = std::min(s.size(), size - 1);
  field[0] = static_cast<char>(n);
  std::memcpy(&field[1], s.data(), n);
  out += field;
}

void PutWord(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

}  // namespace

ShortStr SymbolBarFileName(int kind) {
  static const char* const names[] = {"qov.sym", "solvek.sym", "dantrim.sym"};
  // Kinds count from 1, so kind 2 picks solvek.sym; other values give an empty name, which the
  // loader treats as no file.
  if (kind < 1 || kind > 3) return "";
  return foundation::config().pathTable[foundation::kNetworkUserDirectory] + names[kind - 1];
}

void LoadSymbolBarFile(int kind, tmerkesymbolleiste& bar) {
  const ShortStr name = SymbolBarFileName(kind);
  if (name.empty() || !foundation::FileExistsShort(name)) return;
  const plat::WholeFile file = plat::ReadWholeFile(name, kMaxSymbolFileBytes);
  if (!file.ok()) {
    bar.problem = "Die Symbolleisten-Datei " + name + " kann nicht gelesen werden.";
    return;
  }
  if (file.bytes.empty()) return;
  Reader in(file.bytes);
  in.Skip(1);
  bool clamped = false, badPicture = false, truncated = false;
  while (in.left() > 0 && bar.entries.size() < kMaxSymbolEntries) {
    // 171 is 2 + 81 + 41 + 2 + 41 + 4, the fields up to and including the picture size. This check
    // covers all the reads down to in.Long().
    if (in.left() < kSymbolEntryFixedSize) {
      truncated = true;
      break;
    }
    auto entry = std::make_unique<tinfo2>();
    entry->identifier = in.Word();
    entry->hintText = in.String(81, clamped);
    entry->macroText = in.String(41, clamped);
    entry->specialFunction = in.Word();
    entry->specialFunctionName = in.String(41, clamped);
    const uint32_t size = in.Long();
    // The fixed part was read, but the entry is dropped because its picture is cut off; earlier
    // entries stay.
    if (size > in.left()) {
      truncated = true;
      break;
    }
    // An unreadable picture does not end the loop, since its size still tells where the next entry
    // begins.
    if (size != 0 && !plat::ReadBmpMemory(in.Here(), size, entry->bitmap)) badPicture = true;
    in.Skip(size);
    bar.entries.push_back(std::move(entry));
    bar.count = static_cast<uint16_t>(bar.entries.size());
  }
  if (truncated || clamped) {
    // The literal is split because the d would otherwise be read as a further hex digit of \x84.
    bar.problem = "Die Symbolleisten-Datei " + name +
                  " ist besch\x84"
                  "digt.";
  } else if (badPicture) {
    bar.problem = "Ein Bild der Symbolleisten-Datei " + name + " ist nicht lesbar.";
  }
}

void BuildSymbolBar(int kind, plat::Control& panel, SymbolBarClick onClick) {
  FreeSymbolBar();
  barStorage() = std::make_unique<tmerkesymbolleiste>();
  tmerkesymbolleiste& bar = *barStorage();
  LoadSymbolBarFile(kind, bar);
  // Told before the test for an empty bar, so a file damaged in its first entry is reported too.
  if (!bar.problem.empty()) foundation::ShowNotice(bar.problem);
  if (bar.entries.empty()) {
    panel.setHeight(0);
    return;
  }
  int x = 5;
  for (size_t i = 0; i < bar.entries.size(); ++i) {
    const tinfo2& entry = *bar.entries[i];
    if (entry.identifier == kGapIdentifier) {
      // A gap only moves x. Two buttons in a row stand at 5 and 29; with a gap between them the
      // second stands at 37.
      x += 8;
      continue;
    }
    auto* button = new tmyspeedbutton(&panel);
    button->setParent(&panel);
    if (i != 0) x += 24;
    button->setBounds(x, 2, 23, 22);
    button->setGlyph(entry.bitmap);
    // Each entry is held by its own unique_ptr, so this address stays valid until the bar is
    // freed.
    button->entry = &entry;
    button->OnClick = [button, onClick](plat::Control&) {
      if (onClick) onClick(*button);
    };
    if (entry.identifier == kSpecialFunctionIdentifier) {
      button->setHint(foundation::ConvertOemToAnsi("Sonderfunktion: " + entry.specialFunctionName));
    } else if (entry.identifier == kMacroIdentifier) {
      button->setHint(foundation::ConvertOemToAnsi("Macro: " + entry.macroText));
    } else {
      button->setHint(entry.hintText);
    }
    bar.buttons.push_back(button);
  }
}

void FreeSymbolBar() {
  auto& bar = barStorage();
  if (!bar) return;
  // Buttons go before the entries they point to. A reference whose button is already gone gives
  // null, which delete accepts.
  for (const auto& button : bar->buttons) delete button.get();
  bar.reset();
}

tmerkesymbolleiste* SymbolBar() {
  return barStorage().get();
}

void SendToMacroRecorder(const ShortStr& macroText) {
  plat::DdeClient recorder;
  if (!recorder.connect("RECORDER", "Kelvo-Macro-Recorder")) {
    foundation::ShowNotice("Kelvo-Recorder nicht gefunden!");
    return;
  }
  if (!recorder.poke("kelvorecorder", macroText.substr(0, 255)))
    foundation::ShowNotice("Konnte Kelvo-Recorder nicht ansprechen!");
  (void)recorder.disconnect();  // the poke's failure is told above
}

std::string EncodeSymbolBarFile(const std::vector<tinfo2>& entries,
                                const std::vector<std::string>& pictures) {
  std::string out(1, '\0');
  for (size_t i = 0; i < entries.size(); ++i) {
    const tinfo2& e = entries[i];
    PutWord(out, e.identifier, 2);
    PutString(out, e.hintText, 81);
    PutString(out, e.macroText, 41);
    PutWord(out, e.specialFunction, 2);
    PutString(out, e.specialFunctionName, 41);
    // The picture list may be shorter than the entry list; the remaining entries get size 0 and no
    // picture bytes.
    const std::string picture = i < pictures.size() ? pictures[i] : std::string();
    PutWord(out, static_cast<uint32_t>(picture.size()), 4);
    out += picture;
  }
  return out;
}

}  // namespace output
