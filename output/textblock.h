#pragma once
// The caller's block of fixed-length text lines that the text editor edits:
// n records of L + 1 bytes, each a short string of at most L characters in
// code page 437. Loading turns records into editor paragraphs; writing back
// breaks paragraphs at word boundaries into records. Qt-free.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace output {

struct TextBlockGeometry {
  int32_t count = 0;      // n records
  int32_t length = 0;     // L characters per record
  int32_t wrapWidth = 0;  // W
  size_t RequiredBytes() const { return static_cast<size_t>(count) * (static_cast<size_t>(length) + 1); }
};

// The records as window code page paragraphs, each cut of trailing
// characters below 33; a length byte above L counts as L.
std::vector<std::string> LoadTextBlock(std::span<const uint8_t> block, const TextBlockGeometry& g);

// The editor's paragraph as code page 437 can hold it: the euro sign, which
// has no form there, as its letters "EUR".
std::string StorableParagraph(std::string_view paragraph);

// A paragraph broken into the pieces that become records: whole when it
// fits in W (at most L) characters, else at word boundaries.
std::vector<std::string> BreakParagraph(std::string_view paragraph, int32_t wrapWidth, int32_t recordLength);

// Whether the paragraphs fit into the block's records.
[[nodiscard]] bool TextBlockFits(const std::vector<std::string>& paragraphs, const TextBlockGeometry& g);

// Zero-fills the block and stores the paragraphs' pieces, converted to code
// page 437 and padded with blanks to L; what does not fit is dropped.
void WriteTextBlock(std::span<uint8_t> block, const TextBlockGeometry& g,
                    const std::vector<std::string>& paragraphs);

}  // namespace output
