/*
 * Translates document lines for the output device and decodes the two coded forms this produces.
 * ConvertLineForDevice walks a line byte by byte and picks a branch by device and mode. Its
 * Windows printer text carries font codes that SplitFontCodes cuts into pieces; its queue text
 * carries codes that ConvertQueueLine replaces with the slot's and forms' strings. Writer and
 * reader of each code must agree on its length and numbering.
 */
#include "output/lineconv.h"

#include "foundation/shortstr.h"

namespace output {

namespace {

// The position here is the index into a slot's specialChars, so both must keep the same order.
constexpr unsigned char kSpecialCodes[7] = {142, 153, 154, 132, 148, 129, 225};

int SpecialIndex(unsigned char c) {
  for (int i = 0; i < 7; ++i)
    if (kSpecialCodes[i] == c) return i;
  return -1;
}

bool IsBlankMark(unsigned char c) {
  return c == 174 || c == 175;
}

// The marker's blank goes outside the marked text: before the code when switching on, after it
// when switching off. An underline, for example, then does not cover the blank.
void AppendSwitch(std::string& out, const MarkerMeaning& m, const std::string& code) {
  if (m.on) {
    out += ' ';
    out += code;
  } else {
    out += code;
    out += ' ';
  }
}

}  // namespace

MarkerMeaning MarkerOf(unsigned char c) {
  switch (c) {
    case 200:
    case 14:
      return {2, true};
    case 201:
    case 20:
      return {2, false};
    case 206:
    case 15:
      return {3, true};
    case 207:
    case 18:
      return {3, false};
    case 202:
      return {4, true};
    case 203:
      return {4, false};
    case 204:
      return {5, true};
    case 205:
      return {5, false};
    default:
      return {};
  }
}

std::string ConvertLineForDevice(const std::string& given, const ConversionTarget& t) {
  // A graphic object without its end prints as a blank.
  std::string line = given;
  // A closed run is jumped over whole. An unclosed start must go, because inGraphic below would
  // otherwise stay set and copy the rest of the line unconverted.
  for (std::size_t k = line.find('\xFF'); k != std::string::npos; k = line.find('\xFF', k + 1)) {
    const std::size_t end = line.find('\xFE', k);
    if (end == std::string::npos) {
      line[k] = ' ';
    } else {
      k = end;
    }
  }
  const bool printer = IsPrinterDevice(t.device);
  // For an unknown device the line goes back with its markers; just unclosed graphic starts have
  // become blanks.
  if (!(printer || t.device == kDeviceFile || t.device == kDeviceScreen || t.device == kDeviceQueue ||
        t.device == kDevicePreview))
    return line;
  std::string out;
  out.reserve(line.size() + 16);
  bool inGraphic = false;
  for (const char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    // Graphic objects stay whole where graphics are drawn.
    const bool keepsGraphics = !t.directMode && (printer || t.device == kDevicePreview);
    if (keepsGraphics && (inGraphic || c == 255)) {
      out += ch;
      // The end byte is copied first and then closes the run, so conversion resumes with the byte
      // after it.
      inGraphic = c != 254;
      continue;
    }
    const MarkerMeaning m = MarkerOf(c);
    if (printer && !t.directMode) {
      if (m.attribute) {
        // Three bytes follow the slot font scheme: marker 206 (attribute 3, on) gives a blank and
        // then 3, 3, 0; marker 207 gives 3, 3, 1 and then a blank.
        AppendSwitch(out, m,
                     {kSlotFontCode, static_cast<char>(m.attribute), static_cast<char>(m.on ? 0 : 1)});
      } else if (IsBlankMark(c) || c == 231 || ch == kFormFontCode || ch == kSlotFontCode) {
        out += ' ';  // a text byte never reads as a font code
      } else {
        out += foundation::OemToAnsiChar(ch);
      }
    } else if (printer) {
      // Direct mode needs the slot for control strings and special characters. Without one,
      // markers become blanks and special characters pass unchanged.
      const int special = SpecialIndex(c);
      if (m.attribute && t.slot)
        AppendSwitch(out, m, t.slot->attributeString(m.attribute, m.on));
      else if (m.attribute || IsBlankMark(c) || c == 231)
        out += ' ';
      else if (special >= 0 && t.slot)
        out += static_cast<char>(t.slot->specialChars[special]);
      else
        out += ch;
    } else if (t.device == kDeviceQueue) {
      if (m.attribute) {
        // On codes are odd and off codes even: attribute 2 gives 3 and 4, attribute 5 gives 9 and
        // 10. ConvertQueueLine uses code - 1 as its index into controlStrings.
        const int code = 2 * m.attribute - (m.on ? 1 : 0);
        AppendSwitch(out, m, {kQueueAttributeCode, static_cast<char>(code)});
      } else if (IsBlankMark(c) || ch == kQueueAttributeCode || ch == kQueueFormCode) {
        out += ' ';  // a text byte never reads as a queue code
      } else {
        out += ch;
      }
    } else {
      // Special characters are replaced for the file device; screen and preview keep the original
      // byte.
      const int special = t.device == kDeviceFile ? SpecialIndex(c) : -1;
      if (m.attribute || IsBlankMark(c))
        out += ' ';
      else if (special >= 0 && t.slot)
        out += static_cast<char>(t.slot->specialChars[special]);
      else
        out += ch;
    }
  }
  return out;
}

std::vector<TextPiece> SplitFontCodes(const std::string& text) {
  std::vector<TextPiece> pieces;
  std::string run;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kFormFontCode && text[i] != kSlotFontCode) {
      run += text[i];
      continue;
    }
    if (!run.empty()) pieces.push_back({std::move(run)});
    // A moved-from string has no guaranteed content, so it is emptied before the next run.
    run.clear();
    if (i + 2 >= text.size()) break;  // a code cut by the line end is dropped
    const int font = static_cast<unsigned char>(text[i + 1]);
    if (font >= 1 && font <= 5)
      pieces.push_back({"", true, text[i] == kFormFontCode, font, text[i + 2] == 0});
    // Both payload bytes are skipped even when the font is out of range, so they do not turn up as
    // text.
    i += 2;
  }
  if (!run.empty()) pieces.push_back({std::move(run)});
  return pieces;
}

std::string ConvertQueueLine(const std::string& line, const PrinterSlot& slot,
                             const std::array<FormLayout, kFormLayouts>& forms, int* currentForm) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (line[i] == kQueueAttributeCode) {
      if (i + 1 >= line.size()) break;
      // Stepping onto the payload here keeps it from being read as a text byte or a new code in
      // the next pass.
      const int code = static_cast<unsigned char>(line[++i]);
      if (code >= 1 && code <= 10)
        out += slot.controlStrings[code - 1];
      else if (code == kQueueFormFeed)
        out += '\x0C';
    } else if (line[i] == kQueueFormCode) {
      if (i + 3 >= line.size()) break;
      const int f = static_cast<unsigned char>(line[i + 1]);
      const int k = static_cast<unsigned char>(line[i + 2]);
      const int j = static_cast<unsigned char>(line[i + 3]);
      // All three payload bytes are consumed before the form is checked, so an invalid form drops
      // the whole code and leaves currentForm unchanged.
      i += 3;
      if (f < 1 || f > kFormLayouts) continue;
      if (currentForm) *currentForm = f;
      if (k >= 1 && k <= 8 && j <= 1) out += forms[f - 1].controlStrings[k - 1][j];
    } else {
      // The queue kept special characters as they were; they take the bytes of the slot that
      // prints now.
      const int special = SpecialIndex(c);
      out += special >= 0 ? static_cast<char>(slot.specialChars[special]) : line[i];
    }
  }
  return out;
}

// A final CR LF adds no empty line: "a", CR LF, "b", CR LF gives two lines, while two CR LF in a
// row keep the empty line between them.
std::vector<std::string> SplitQueueLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(content.substr(start));
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace output
