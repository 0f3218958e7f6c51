/*
 * Converts between a block of length-prefixed records and the text editor's paragraphs. Loading
 * makes one paragraph per record, so a paragraph that was wrapped when stored comes back as
 * several. BreakParagraph decides the wrapping for both TextBlockFits and WriteTextBlock, so the
 * answer of the first holds for what the second stores. Nothing is kept between calls.
 */
#include "output/textblock.h"

#include <algorithm>
#include <cstring>

#include "foundation/shortstr.h"

namespace output {

std::vector<std::string> LoadTextBlock(std::span<const uint8_t> block, const TextBlockGeometry& g) {
  std::vector<std::string> out;
  const size_t slot = static_cast<size_t>(g.length) + 1;
  // A last record that the block holds only in part is not read.
  for (int32_t i = 0; i < g.count && (i + 1) * slot <= block.size(); ++i) {
    const uint8_t* rec = block.data() + i * slot;
    const size_t len = std::min<size_t>(rec[0], static_cast<size_t>(g.length));
    std::string text(reinterpret_cast<const char*>(rec + 1), len);
    // The trim that follows compares as unsigned: where char is signed, umlauts would be negative,
    // hence below 33, and be cut off.
    for (char& c : text) c = foundation::OemToAnsiChar(c);
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33) text.pop_back();
    out.push_back(std::move(text));
  }
  return out;
}

std::string StorableParagraph(std::string_view paragraph) {
  std::string out;
  out.reserve(paragraph.size());
  for (const char c : paragraph) {
    if (c == foundation::kEuroSign)
      out += "EUR";
    else
      out += c;
  }
  return out;
}

std::vector<std::string> BreakParagraph(std::string_view p, int32_t wrapWidth, int32_t recordLength) {
  // A piece longer than its record would overrun it.
  const size_t w = static_cast<size_t>(std::max(2, std::min(wrapWidth, recordLength)));
  std::vector<std::string> pieces;
  // With w = 10, "hello world foo" gives "hello" and "world foo". A piece broken off here has at
  // most w - 1 characters; only the last one can fill w. Since w is at least 2, each round takes
  // at least one character and the loop ends.
  while (p.size() > w) {
    size_t end = 0;  // characters of the piece
    if (p[w - 1] == ' ') {
      end = p.find_last_not_of(' ', w - 1);
      end = end == std::string_view::npos ? 0 : end + 1;
    } else {
      const size_t blank = p.substr(0, w - 1).find_last_of(' ');
      if (blank == std::string_view::npos) {
        end = w - 1;
      } else {
        end = blank == 0 ? std::string_view::npos : p.find_last_not_of(' ', blank - 1);
        end = end == std::string_view::npos ? 0 : end + 1;
      }
    }
    // Blanks only before the first word would give an empty piece and lose
    // the indent: break hard instead.
    if (end == 0) end = w - 1;
    pieces.emplace_back(p.substr(0, end));
    p.remove_prefix(end);
    const size_t word = p.find_first_not_of(' ');
    p.remove_prefix(word == std::string_view::npos ? p.size() : word);
  }
  // An empty paragraph still yields one empty piece and so keeps its record.
  if (!p.empty() || pieces.empty()) pieces.emplace_back(p);
  return pieces;
}

bool TextBlockFits(const std::vector<std::string>& paragraphs, const TextBlockGeometry& g) {
  // Empty paragraphs at the end are no loss.
  size_t used = 0, needed = 0;
  for (const auto& p : paragraphs) {
    used += BreakParagraph(p, g.wrapWidth, g.length).size();
    // "a", "", "b", "" use 4 records but need 3: a blank paragraph counts only when text follows
    // it.
    if (p.find_first_not_of(" \t") != std::string::npos) needed = used;
  }
  return needed <= static_cast<size_t>(std::max(g.count, 0));
}

void WriteTextBlock(std::span<uint8_t> block, const TextBlockGeometry& g,
                    const std::vector<std::string>& paragraphs) {
  std::fill(block.begin(), block.end(), 0);
  const size_t slot = static_cast<size_t>(g.length) + 1;
  size_t record = 0;
  for (const auto& p : paragraphs) {
    for (const auto& piece : BreakParagraph(p, g.wrapWidth, g.length)) {
      if (record >= static_cast<size_t>(g.count) || (record + 1) * slot > block.size()) return;
      uint8_t* rec = block.data() + record * slot;
      // The length byte is L for short pieces too, so L must not exceed 255. LoadTextBlock trims
      // the padding again.
      rec[0] = static_cast<uint8_t>(g.length);
      std::memset(rec + 1, ' ', static_cast<size_t>(g.length));
      for (size_t i = 0; i < piece.size() && i < static_cast<size_t>(g.length); ++i)
        rec[1 + i] = static_cast<uint8_t>(foundation::AnsiToOemChar(piece[i]));
      ++record;
    }
  }
}

}  // namespace output
