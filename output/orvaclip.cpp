/*
 * Carries bytes between a buffer counted from 1 and the system clipboard, and flows pasted text
 * into lines. Write fills the buffer for PutData; GetData overwrites it for Read. GetTextLines
 * calls GetData itself, so it replaces the buffer's content too, and leaves its result in lines_
 * for GetLine.
 */
#include "output/orvaclip.h"

#include <algorithm>

#include "foundation/shortstr.h"
#include "platform/clipboard.h"
#include "platform/io/messagebox.h"

namespace output {
namespace {

constexpr size_t kMaxInputLine = 255;

// Each format is registered once, at the first call. Kinds other than the measurement data get the
// private format, so callers deal with text before coming here.
uint32_t FormatOf(int kind) {
  static const uint32_t privateFormat = plat::Clipboard::registerFormat("KELVO-CLIP");
  static const uint32_t measurementFormat = plat::Clipboard::registerFormat("KELVO-SOLVEK");
  return kind == kClipMeasurement ? measurementFormat : privateFormat;
}

bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// One input line as it is flowed: at most 255 characters, single blanks,
// no blanks or control characters at either end.
ShortStr CleanLine(std::string line) {
  // The cut comes before blanks are merged, so merged blanks still count towards the 255.
  if (line.size() > kMaxInputLine) line.resize(kMaxInputLine);
  std::string single;
  for (char c : line)
    if (!(c == ' ' && !single.empty() && single.back() == ' ')) single += c;
  const auto first = std::find_if_not(single.begin(), single.end(), IsBlankOrControl);
  const auto last = std::find_if_not(single.rbegin(), single.rend(), IsBlankOrControl).base();
  // In a line of nothing but blanks the two searches pass each other, and the result is empty.
  return first < last ? std::string(first, last) : std::string();
}

// CR LF, CR and LF each end a line.
std::vector<std::string> SplitLines(const std::string& text) {
  // There is at least one line, and a line end at the very end of the text adds an empty one.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

}  // namespace

// The two extra bytes are the unused index 0 and room for the zero that GetData puts after a text
// filling the whole capacity.
TOrvaClipboard::TOrvaClipboard(uint32_t capacity) : buffer_(size_t(capacity) + 2, 0), capacity_(capacity) {}

bool TOrvaClipboard::Write(uint32_t position, std::string_view bytes) {
  // The sum is taken in 64 bits so it cannot wrap. With capacity 100, position 98 accepts three
  // bytes (97 + 3) and refuses four.
  if (position < 1 || uint64_t(position) - 1 + bytes.size() > capacity_) return false;
  std::copy(bytes.begin(), bytes.end(), buffer_.begin() + position);
  return true;
}

std::string TOrvaClipboard::Read(uint32_t position, uint32_t count) const {
  if (position < 1 || position > capacity_) return {};
  count = std::min<uint32_t>(count, capacity_ - position + 1);
  return std::string(buffer_.begin() + position, buffer_.begin() + position + count);
}

void TOrvaClipboard::PutData(uint32_t length, int kind, bool clearFirst) {
  if (clearFirst) plat::Clipboard::clear();
  if (kind == kClipText) {
    // The test for zero keeps the unsigned subtraction from wrapping to a huge length.
    length = std::min(length, capacity_ > 0 ? capacity_ - 1 : 0);
    // The text ends at its first zero, as CF_TEXT does.
    std::string text(buffer_.begin() + 1, buffer_.begin() + 1 + length);
    if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    plat::Clipboard::addText(text);
    return;
  }
  length = std::min(length, capacity_ >= 4 ? capacity_ - 4 : 0);
  // The length overwrites bytes 1 to 4, so the payload must already stand from byte 5; length does
  // not count these four. A length of 300 is stored as 44, 1, 0, 0.
  for (int b = 0; b < 4; ++b) buffer_[1 + b] = uint8_t(length >> (8 * b));
  plat::Clipboard::addData(FormatOf(kind),
                           plat::Clipboard::Bytes(buffer_.begin() + 1, buffer_.begin() + 1 + 4 + length));
}

bool TOrvaClipboard::GetData(int kind, uint32_t& length) {
  length = 0;
  if (kind == kClipText) {
    const auto text = plat::Clipboard::text();
    if (!text) return false;
    std::string bytes = text->substr(0, text->find('\0'));
    // Text longer than the buffer is cut; the buffer grows for the other kinds alone.
    length = uint32_t(std::min<size_t>(bytes.size(), capacity_));
    std::copy(bytes.begin(), bytes.begin() + length, buffer_.begin() + 1);
    buffer_[1 + length] = 0;
    return true;
  }
  const auto data = plat::Clipboard::data(FormatOf(kind));
  if (!data) return false;
  // Any program can put this format: the length must fit the bytes there.
  if (data->size() < 4) return false;
  // The top byte is widened first, because a value of 128 or more shifted by 24 would not fit a
  // signed int.
  const uint32_t l = (*data)[0] | (*data)[1] << 8 | (*data)[2] << 16 | uint32_t((*data)[3]) << 24;
  // The subtraction relies on the size check above: an item of 10 bytes may claim at most 6.
  if (l > data->size() - 4 || l > kMaxClipboardItem) return false;
  if (uint64_t(l) + 4 > capacity_) {
    capacity_ = l + 4;
    // Growing discards the old content, and the larger capacity stays for later calls.
    buffer_.assign(size_t(capacity_) + 2, 0);
  }
  std::copy(data->begin(), data->begin() + 4 + l, buffer_.begin() + 1);
  length = l;
  return true;
}

void TOrvaClipboard::CreateLineList() {
  lines_.emplace();
}

void TOrvaClipboard::FreeLineList() {
  lines_.reset();
}

int TOrvaClipboard::GetTextLines(int firstWidth, int otherWidth) {
  uint32_t length = 0;
  // On this return lines_ keeps what an earlier call left there.
  if (!GetData(kClipText, length) || length == 0) return 0;
  if (!lines_) CreateLineList();
  auto& list = *lines_;
  list.assign(1, ShortStr());
  for (const std::string& input :
       SplitLines(std::string(buffer_.begin() + 1, buffer_.begin() + 1 + length))) {
    ShortStr text = CleanLine(input);
    // The last output line is taken up again and flowed together with the new input, so a line end
    // in the pasted text becomes a blank and not a break.
    if (!list.back().empty()) text = list.back() + " " + text;
    do {
      ShortStr piece, rest;
      // While the list has one entry, that entry is still being filled and firstWidth applies,
      // even across several input lines.
      foundation::WrapLine(text, piece, rest, false, list.size() == 1 ? firstWidth : otherWidth);
      list.back() = foundation::TrimBlanks(piece);
      text = foundation::TrimBlanks(rest);
      // A new entry is opened just for remaining text; the next pass overwrites it with its piece.
      if (!text.empty()) list.emplace_back();
    } while (!text.empty());
  }
  return int(list.size());
}

ShortStr TOrvaClipboard::GetLine(int n) const {
  if (!lines_ || n < 1 || n > int(lines_->size())) return "Fehler ...";
  return (*lines_)[size_t(n) - 1];
}

void TOrvaClipboard::Fail(int number) {
  plat::MessageBox::show(nullptr, "Fehler in der Zwischenablage (" + std::to_string(number) + ")", "",
                         plat::MessageType::None, plat::MessageButtons::Ok);
}

}  // namespace output
