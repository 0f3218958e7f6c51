#pragma once
// RTF for the rich-edit control: the reader takes the body of a letterhead
// written by another program (fonts, colours, charsets, character and
// paragraph formats, tab stops, simple tables, pictures; headers, footers,
// document information and unknown destinations are not drawn), and the
// writer produces the mail export (paragraphs in one font and size). The
// reader never throws: what was read before a fault is kept.

#include <string>
#include <string_view>
#include <vector>

#include "platform/richtext.h"

namespace output {

// Text without "{\rtf" is read as window code page plain text.
plat::RichText ReadRtf(std::string_view data);

// Paragraphs (UTF-8) in one font and size: \ansicpg1252, \'hh for the code
// page's other characters, \uN beyond it (a pair of them beyond 16 bits).
std::string WriteRtf(const std::vector<std::string>& paragraphs, const std::string& fontName, int halfPoints);

// The bitmap a Windows or enhanced metafile wraps (a packed DIB), or empty.
std::string MetafileBitmap(std::string_view metafile);

}  // namespace output
