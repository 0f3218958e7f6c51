#include "output/rtf.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/io/codepage.h"

namespace output {

namespace {

// The saved states are bounded by this; Run stops at an opening brace that would go past it and
// returns what it has.
constexpr int kMaxDepth = 256;
constexpr size_t kMaxCodePages = 16;          // a damaged file naming ever new code pages
constexpr int kMaxPictureTwips = 1440 * 100;  // a picture is never drawn larger than 100 inches
constexpr int kMaxLengthTwips = 1440 * 100;   // nor is any indent, spacing, tab stop or cell wider

// Limits both directions, so \li-200000 becomes -144000. Spacing before and after a paragraph and
// tab stops pass 0 as the least value, since they cannot be negative here.
int Length(int twips, int least = -kMaxLengthTwips) {
  return std::clamp(twips, least, kMaxLengthTwips);
}

using plat::AppendUtf8;

// Where the characters of the current group go. Skip and Object drop them; Result takes them like
// Text but marks the visible part of an object. It is part of State, so a closing brace returns to
// the outer group's destination.
enum class Dest { Text, Skip, FontTable, Font, ColorTable, Pict, Object, Result };

struct Font {
  std::string name;
  int codePage = 0;  // 0: the document's
};

// A font's character set as its code page (0: the document's).
int CharsetCodePage(int charset) {
  // A charset without a case gives 0, which CodePageNow then replaces by the document's code page.
  switch (charset) {
    case 0:
      return 1252;
    case 2:
      return plat::kSymbolCodePage;
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 255:
      return 437;
    default:
      return 0;
  }
}

// What a \pict group has gathered so far. Hex digits and \bin data are kept apart because the
// digits are turned into bytes only when the group closes.
struct PictState {
  std::string kind;  // png, jpeg, dib, wmf, emf; empty: not readable
  std::string hex, binary;
  // picw and pich are pixels, or hundredths of a millimetre for a metafile; the goal sizes are
  // twips and the scales percent. A size of 0 means not given.
  int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
};

// The part of the reader's state that belongs to a group: it is copied on an opening brace and put
// back on the closing one. Paragraph format and table state live in Reader instead, so they
// outlast the group that set them.
struct State {
  Dest dest = Dest::Text;
  plat::RichCharFormat chr;
  // -1 matches no font entry unless the file itself defines one, so text then uses the document's
  // code page and keeps the default family.
  int font = -1;
  int ucSkip = 1;
  // Set by \* and cleared by the next control word dispatched, so it marks that one word.
  bool ignorableNext = false;
};

// Reads one document once: i_ only moves forward and nothing is reset for a second Run. It holds a
// view of the input, so the data must outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view d) : d_(d) {}
  plat::RichText Run();

 private:
  void ControlWord(const std::string& word, bool hasArg, int arg);
  void DispatchControlWord(const std::string& word, bool hasArg, int arg);
  void EndSkip() { skipChars_ = 0; }
  // True when the character or word at hand is one the last \u skips.
  bool TakeSkip() {
    if (skipChars_ <= 0) return false;
    --skipChars_;
    ++skipsTaken_;
    return true;
  }
  void Text(char32_t c);
  void EndParagraph();
  void EndCell();
  void EndRow();
  void PopGroup();
  // The conversions of one code page, kept so that they are set up once. In the table a 0 for a
  // byte other than 0 means that the byte alone is no character.
  struct CodePage {
    std::optional<std::array<char32_t, 256>> table;
    std::unique_ptr<plat::CodePageConverter> pairs;  // made when a lead byte comes
  };
  int CodePageNow() const;
  CodePage* Page(int codePage);
  void Byte(unsigned char byte);
  void FlushLead();
  void Unicode(int arg);
  void DropSurrogate();
  void AddPicture();
  void AddFrame(int w, int h);

  std::string_view d_;
  size_t i_ = 0;
  std::vector<State> stack_;
  State st_;
  std::map<int, Font> fonts_;
  std::vector<plat::Color> colors_;
  int colorParts_[3] = {0, 0, 0};
  std::string fontName_;
  int defaultFont_ = 0;
  int ansiCodePage_ = 1252;
  // Fonts that had a \cpg, so that a \fcharset coming later does not overwrite it, whichever order
  // the two are written in.
  std::set<int> explicitCodePage_;
  std::map<int, CodePage> codePages_;
  // The first byte of a two-byte character, -1 when none waits, and the code page it was read
  // under. A second byte read under another code page does not join it.
  int leadByte_ = -1, leadCodePage_ = 0;
  char16_t highSurrogate_ = 0;  // waits for the \\u of its low half
  int skipChars_ = 0;
  // Only ever grows; ControlWord compares it before and after a word to see whether the word was
  // already counted as fallback.
  long long skipsTaken_ = 0;
  plat::RichText out_;
  plat::RichParagraph para_;
  // Kept apart from para_, because a paragraph format carries over from one \par to the next until
  // \pard clears it.
  plat::RichParaFormat paraFmt_;
  bool inTable_ = false;
  std::vector<int> cellx_;
  // The row being built; finished paragraphs of the open cell collect in cellParas_ until EndCell
  // moves them here.
  plat::RichTableRow row_;
  std::vector<plat::RichParagraph> cellParas_;
  PictState pict_;
  // The size of stack_ when \pict or \object was read, or -1. PopGroup compares it with the
  // current size, so closing an inner group does not end the picture or object.
  int pictDepth_ = -1, objectDepth_ = -1;
  bool objectHasResult_ = false;
  int objw_ = 0, objh_ = 0;
};

// The current font's code page if it has one, else the document's. The symbol page is set aside
// while font names are read, as a name converted through it would come out as symbols.
int Reader::CodePageNow() const {
  auto it = fonts_.find(st_.font);
  const int codePage = it == fonts_.end() || it->second.codePage == 0 ? ansiCodePage_ : it->second.codePage;
  // A symbol font's name is plain text.
  if (codePage == plat::kSymbolCodePage && (st_.dest == Dest::Font || st_.dest == Dest::FontTable))
    return ansiCodePage_;
  return codePage;
}

// Looks up a code page or adds it. Once kMaxCodePages are held, a new one gives null and its bytes
// read as 1252, while those already held still work. The pointer stays good when others are added,
// because map nodes do not move.
Reader::CodePage* Reader::Page(int codePage) {
  auto it = codePages_.find(codePage);
  if (it != codePages_.end()) return &it->second;
  if (codePages_.size() >= kMaxCodePages) return nullptr;
  return &codePages_.emplace(codePage, CodePage{plat::CodePageTable(codePage), nullptr}).first->second;
}

// A byte of text in its font's code page, else the document's. A byte that
// only starts a character waits for the next; a byte the code page leaves
// undefined, or a code page the system cannot convert, reads as 1252.
void Reader::Byte(unsigned char b) {
  if (TakeSkip()) return;
  const int codePage = CodePageNow();
  // In code page 932, for instance, 0x82 waits and a following 0xA0 makes the pair that stands for
  // U+3042. If the pair gives no character, the waiting byte is written alone and the new byte
  // goes through the steps below as if nothing had waited, so it may itself start a pair.
  if (leadByte_ >= 0) {
    const char pair[2] = {static_cast<char>(leadByte_), static_cast<char>(b)};
    CodePage* page = codePage == leadCodePage_ ? Page(codePage) : nullptr;
    if (page && !page->pairs) page->pairs = std::make_unique<plat::CodePageConverter>(codePage);
    if (char32_t c = page ? page->pairs->Convert(std::string_view(pair, 2)) : 0) {
      leadByte_ = -1;
      Text(c);
      return;
    }
    FlushLead();
  }
  // 1252 needs no table and takes none of the limited slots.
  CodePage* page = codePage == 1252 ? nullptr : Page(codePage);
  if (page && page->table) {
    const char32_t c = (*page->table)[b];
    if (c != 0 || b == 0) return Text(c);
    // A high byte with no character of its own may start a pair, so it is held. Low bytes and
    // those of the symbol page never start one and fall through to 1252.
    if (b >= 0x80 && codePage != plat::kSymbolCodePage) {
      leadByte_ = b;
      leadCodePage_ = codePage;
      return;
    }
  }
  Text(plat::Cp1252ToUnicode(b));
}

void Reader::FlushLead() {
  if (leadByte_ < 0) return;
  const auto lead = static_cast<unsigned char>(leadByte_);
  leadByte_ = -1;
  Text(plat::Cp1252ToUnicode(lead));
}

// \uN is a UTF-16 unit: a pair of surrogates makes one character, a half
// without its other half reads as U+FFFD.
void Reader::Unicode(int arg) {
  const char16_t unit = static_cast<char16_t>(static_cast<uint16_t>(arg));
  if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_) {
    // For 0xD83D and 0xDE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const char32_t c = 0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
    // Cleared before Text, which calls DropSurrogate and would otherwise write a U+FFFD ahead of
    // the finished character.
    highSurrogate_ = 0;
    Text(c);
  } else if (unit >= 0xD800 && unit <= 0xDBFF) {
    // A high half that follows another high half leaves the first one without a partner.
    DropSurrogate();
    highSurrogate_ = unit;
  } else {
    Text(unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
  }
  skipChars_ = st_.ucSkip;
}

// The half is cleared before Text is called, since Text calls back here; in the other order the
// two would call each other without end.
void Reader::DropSurrogate() {
  if (!highSurrogate_) return;
  highSurrogate_ = 0;
  Text(0xFFFD);
}

void Reader::Text(char32_t c) {
  if (TakeSkip()) return;
  DropSurrogate();
  switch (st_.dest) {
    case Dest::Text:
    case Dest::Result: {
      // The family follows the current font number, the document's default included.
      plat::RichCharFormat f = st_.chr;
      if (auto it = fonts_.find(st_.font); it != fonts_.end() && !it->second.name.empty())
        f.family = it->second.name;
      // Characters of equal format share a run, even across braces. A run that holds a picture
      // takes no text, so text after a picture starts a new one.
      if (para_.runs.empty() || para_.runs.back().picture >= 0 || !(para_.runs.back().format == f))
        para_.runs.push_back(plat::RichRun{{}, f, -1});
      AppendUtf8(para_.runs.back().text, c);
      break;
    }
    case Dest::Font:
    case Dest::FontTable:
      // A semicolon ends a font name; PopGroup stores a name whose group closes without one.
      if (c == ';') {
        if (st_.font >= 0) fonts_[st_.font].name = fontName_;
        fontName_.clear();
      } else {
        AppendUtf8(fontName_, c);
      }
      break;
    case Dest::ColorTable:
      // Each semicolon ends one entry, and an entry without parts becomes black. So
      // ";\red255\green0\blue0;" gives black at index 0 and red at index 1, which keeps the
      // indexes in step with \cf.
      if (c == ';') {
        colors_.push_back(plat::Color::rgb(static_cast<uint8_t>(colorParts_[0]),
                                           static_cast<uint8_t>(colorParts_[1]),
                                           static_cast<uint8_t>(colorParts_[2])));
        colorParts_[0] = colorParts_[1] = colorParts_[2] = 0;
      }
      break;
    case Dest::Pict:
      // Line breaks and blanks between the digits drop out here, and AddPicture can rely on
      // finding hex digits alone. The limit of 67108864 digits is 32 MiB of picture.
      if (c < 0x80 && std::isxdigit(static_cast<int>(c)) && pict_.hex.size() < (64u << 20))
        pict_.hex += static_cast<char>(c);
      break;
    default:
      break;
  }
}

// Closes para_ into the open cell when in a table, else into a block of its own. An empty
// paragraph is kept too, as a blank line.
void Reader::EndParagraph() {
  // An unpaired half must be written before para_ moves away, or its U+FFFD would land in the next
  // paragraph.
  DropSurrogate();
  para_.format = paraFmt_;
  if (inTable_) {
    cellParas_.push_back(std::move(para_));
  } else {
    plat::RichBlock b;
    b.paragraph = std::move(para_);
    out_.blocks.push_back(std::move(b));
  }
  para_ = {};
}

// The open paragraph goes into the cell even when empty, so a cell has at least one paragraph.
void Reader::EndCell() {
  DropSurrogate();
  para_.format = paraFmt_;
  cellParas_.push_back(std::move(para_));
  para_ = {};
  plat::RichTableCell cell;
  const size_t n = row_.cells.size();
  // Edges come from \cellx in order. A cell without one falls on whole inches: the third cell gets
  // 3 * 1440 = 4320.
  cell.rightTwips = n < cellx_.size() ? cellx_[n] : (n + 1) * 1440;
  cell.paragraphs = std::move(cellParas_);
  cellParas_.clear();
  row_.cells.push_back(std::move(cell));
}

// Text left after the last \cell becomes a cell of its own. The row joins the table block at the
// end of the output if there is one; a plain paragraph in between makes the next row start a new
// table. cellx_ is kept, so a following row without \trowd reuses the same edges.
void Reader::EndRow() {
  if (!para_.runs.empty() || !cellParas_.empty()) EndCell();
  if (out_.blocks.empty() || !out_.blocks.back().isTable) {
    plat::RichBlock b;
    b.isTable = true;
    out_.blocks.push_back(std::move(b));
  }
  out_.blocks.back().rows.push_back(std::move(row_));
  row_ = {};
  inTable_ = false;
}

// Adds a picture without an image and a run that points to it by index. AddPicture fills the image
// in afterwards through the last entry, so nothing may be added to the pictures in between.
void Reader::AddFrame(int w, int h) {
  plat::RichPicture p;
  p.widthTwips = std::clamp(w, 1, kMaxPictureTwips);
  p.heightTwips = std::clamp(h, 1, kMaxPictureTwips);
  out_.pictures.push_back(std::move(p));
  para_.runs.push_back(plat::RichRun{{}, st_.chr, static_cast<int>(out_.pictures.size()) - 1});
}

// A picture that cannot be decoded still leaves a frame of its size, so the layout around it
// holds.
void Reader::AddPicture() {
  std::string bytes = pict_.binary;
  // Two digits make a byte and an odd last digit is ignored: "89504" gives 0x89 and 0x50.
  for (size_t k = 0; k + 1 < pict_.hex.size(); k += 2)
    bytes += static_cast<char>(std::stoi(pict_.hex.substr(k, 2), nullptr, 16));
  std::string kind = pict_.kind;
  if (kind == "wmf" || kind == "emf") {
    bytes = MetafileBitmap(bytes);
    kind = bytes.empty() ? "" : "dib";
  }
  plat::Image image;
  const bool ok = !kind.empty() && plat::DecodePictureBytes(kind, bytes, image);
  // The shown size: the goal size (twips), else the picture's own, scaled.
  const bool metafile = pict_.kind == "wmf" || pict_.kind == "emf";
  auto own = [&](int pixels, int imagePixels) {
    // 2540 hundredths of a millimetre are one inch, so a picw of 5080 gives 2880 twips.
    if (metafile && pixels > 0) return static_cast<long long>(pixels) * 1440 / 2540;  // 0.01 mm
    // 15 twips to a pixel is 96 pixels to the inch.
    return static_cast<long long>(pixels > 0 ? pixels : imagePixels) * 15;
  };
  long long w = pict_.goalw > 0 ? pict_.goalw : own(pict_.picw, ok ? image.width() : 0);
  long long h = pict_.goalh > 0 ? pict_.goalh : own(pict_.pich, ok ? image.height() : 0);
  // Done in 64 bits, where even the largest size times 1000 percent fits. A goal of 2880 at 50
  // percent gives 1440.
  w = w * std::clamp(pict_.scalex, 1, 1000) / 100;
  h = h * std::clamp(pict_.scaley, 1, 1000) / 100;
  // At least 15 twips, one pixel, so that a picture with no known size still has a frame.
  AddFrame(static_cast<int>(std::clamp<long long>(w, 15, kMaxPictureTwips)),
           static_cast<int>(std::clamp<long long>(h, 15, kMaxPictureTwips)));
  if (ok) out_.pictures.back().image = std::move(image);
}

// Finishes what the closing group held, then restores the outer state. The picture must be added
// before the restore, since its run takes the format in force inside the group. The caller makes
// sure that stack_ is not empty.
void Reader::PopGroup() {
  const int depth = static_cast<int>(stack_.size());
  if (depth == pictDepth_) {
    pictDepth_ = -1;
    AddPicture();
    pict_ = {};
  }
  if (depth == objectDepth_) {
    objectDepth_ = -1;
    // An object without a \result is shown as an empty frame of its stated size.
    if (!objectHasResult_ && objw_ > 0 && objh_ > 0) AddFrame(objw_, objh_);
  }
  if (st_.dest == Dest::Font && st_.font >= 0 && !fontName_.empty()) {
    fonts_[st_.font].name = fontName_;
    fontName_.clear();
  }
  st_ = stack_.back();
  stack_.pop_back();
}

// The characters a \u skips are its fallback for readers without Unicode:
// each text byte, \'hh, control symbol and control word counts as one. A
// counted character is dropped; a counted control word that is no character
// (\par, a format) still takes effect, so nothing the writer meant is lost.
void Reader::ControlWord(const std::string& w, bool hasArg, int arg) {
  const bool skipping = skipChars_ > 0;
  // A \u inside the fallback is part of the fallback.
  if (skipping && w == "u") {
    TakeSkip();
    return;
  }
  // \emdash inside the fallback reaches Text, which takes the skip itself; \par does not, so it is
  // counted below. Comparing the counter keeps a word from being counted twice.
  const long long taken = skipsTaken_;
  DispatchControlWord(w, hasArg, arg);
  if (skipping && skipsTaken_ == taken) TakeSkip();
}

// The order of the tests matters. \bin comes first because its data must be stepped over even in a
// skipped group; then each special destination handles its own words and returns, so that
// formatting words inside a font table or picture do not reach the body's state further down.
void Reader::DispatchControlWord(const std::string& w, bool hasArg, int arg) {
  const bool ignorable = st_.ignorableNext;
  st_.ignorableNext = false;
  // Binary data is its byte count of any bytes, braces and backslashes
  // included, wherever it stands; only a picture keeps it.
  if (w == "bin") {
    // The count is cut to the bytes that remain, and a missing or negative one means no data. i_
    // already stands past the blank that ended the word.
    const size_t n = hasArg && arg > 0 ? std::min<size_t>(static_cast<size_t>(arg), d_.size() - i_) : 0;
    if (st_.dest == Dest::Pict) pict_.binary.append(d_.substr(i_, n));
    i_ += n;
    return;
  }
  // Destinations.
  static const char* const kSkipped[] = {"stylesheet",
                                         "info",
                                         "header",
                                         "headerl",
                                         "headerr",
                                         "headerf",
                                         "footer",
                                         "footerl",
                                         "footerr",
                                         "footerf",
                                         "footnote",
                                         "pn",
                                         "listtable",
                                         "listoverridetable",
                                         "rsidtbl",
                                         "generator",
                                         "xmlnstbl",
                                         "themedata",
                                         "colorschememapping",
                                         "latentstyles",
                                         "datastore",
                                         "fldinst",
                                         "objdata",
                                         "nonshppict",
                                         "template",
                                         "pgdsctbl",
                                         "annotation",
                                         "comment",
                                         "mmathPr"};
  // These destinations hold no body text. \nonshppict repeats the picture of a \shppict for older
  // readers, so reading both would show it twice.
  for (const char* s : kSkipped)
    if (w == s) {
      st_.dest = Dest::Skip;
      return;
    }
  if (st_.dest == Dest::Skip) return;
  if (w == "fonttbl") {
    st_.dest = Dest::FontTable;
    return;
  }
  if (w == "colortbl") {
    st_.dest = Dest::ColorTable;
    return;
  }
  if (st_.dest == Dest::ColorTable) {
    // Kept within 0 to 255 so that the later cast to a byte does not wrap.
    if (w == "red") colorParts_[0] = std::clamp(arg, 0, 255);
    if (w == "green") colorParts_[1] = std::clamp(arg, 0, 255);
    if (w == "blue") colorParts_[2] = std::clamp(arg, 0, 255);
    return;
  }
  if (st_.dest == Dest::FontTable || st_.dest == Dest::Font) {
    if (w == "f") {
      st_.dest = Dest::Font;
      st_.font = arg;
      // Creates the entry even if no name or charset follows.
      fonts_[arg];
      fontName_.clear();
    } else if (w == "fcharset" && st_.font >= 0) {
      // An explicit \cpg holds over the character set.
      if (!explicitCodePage_.contains(st_.font)) fonts_[st_.font].codePage = CharsetCodePage(arg);
    } else if (w == "cpg" && st_.font >= 0 && hasArg && arg > 0) {
      fonts_[st_.font].codePage = arg;
      explicitCodePage_.insert(st_.font);
    } else if (ignorable || w == "panose" || w == "falt") {
      // Groups inside a font entry, such as \panose, carry text that would otherwise be added to
      // the font's name.
      st_.dest = Dest::Skip;
    }
    return;
  }
  if (w == "pict") {
    st_.dest = Dest::Pict;
    pictDepth_ = static_cast<int>(stack_.size());
    pict_ = {};
    return;
  }
  if (st_.dest == Dest::Pict) {
    if (w == "pngblip")
      pict_.kind = "png";
    else if (w == "jpegblip")
      pict_.kind = "jpeg";
    else if (w == "dibitmap")
      pict_.kind = "dib";
    else if (w == "wmetafile")
      pict_.kind = "wmf";
    else if (w == "emfblip")
      pict_.kind = "emf";
    else if (w == "picw")
      pict_.picw = arg;
    else if (w == "pich")
      pict_.pich = arg;
    else if (w == "picwgoal")
      pict_.goalw = arg;
    else if (w == "pichgoal")
      pict_.goalh = arg;
    else if (w == "picscalex")
      pict_.scalex = arg;
    else if (w == "picscaley")
      pict_.scaley = arg;
    return;
  }
  if (w == "object") {
    st_.dest = Dest::Object;
    objectDepth_ = static_cast<int>(stack_.size());
    objectHasResult_ = false;
    objw_ = objh_ = 0;
    return;
  }
  if (st_.dest == Dest::Object) {
    if (w == "objw")
      objw_ = arg;
    else if (w == "objh")
      objh_ = arg;
    else if (w == "result") {
      st_.dest = Dest::Result;
      // Not part of State, so the note survives the closing of the result group and PopGroup still
      // sees it when the object itself closes.
      objectHasResult_ = true;
    } else if (ignorable) {
      st_.dest = Dest::Skip;
    }
    return;
  }
  // \* marks a destination that a reader may drop if it does not know it. \shppict and \fldrslt
  // are let through because they hold a picture and a field's visible text.
  if (ignorable && w != "shppict" && w != "fldrslt") {
    st_.dest = Dest::Skip;
    return;
  }
  // The document's code page.
  if (w == "ansicpg" && hasArg && arg > 0) {
    ansiCodePage_ = arg;
  } else if (w == "pc") {
    ansiCodePage_ = 437;
  } else if (w == "pca") {
    ansiCodePage_ = 850;
  } else if (w == "mac") {
    ansiCodePage_ = 10000;
  }
  // Character formats.
  else if (w == "plain") {
    st_.chr = {};
    st_.font = defaultFont_;
  } else if (w == "b") {
    st_.chr.bold = !hasArg || arg != 0;
  } else if (w == "i") {
    st_.chr.italic = !hasArg || arg != 0;
  } else if (w == "ul") {
    st_.chr.underline = !hasArg || arg != 0;
  } else if (w == "ulnone") {
    st_.chr.underline = false;
  } else if (w == "fs" && hasArg) {
    st_.chr.halfPoints = std::clamp(arg, 2, 3276);
  } else if (w == "f" && hasArg) {
    st_.font = arg;
  } else if (w == "deff" && hasArg) {
    defaultFont_ = arg;
    st_.font = arg;
  } else if (w == "cf" && hasArg) {
    // Index 0 and an index outside the table both give black.
    st_.chr.color =
        arg > 0 && arg < static_cast<int>(colors_.size()) ? colors_[static_cast<size_t>(arg)] : plat::clBlack;
  } else if (w == "uc" && hasArg) {
    st_.ucSkip = std::clamp(arg, 0, 10);
  } else if (w == "u" && hasArg) {
    Unicode(arg);
  }
  // Paragraph formats.
  else if (w == "pard") {
    paraFmt_ = {};
    // \pard also leaves the table, so a cell paragraph has to name \intbl again after it.
    inTable_ = false;
  } else if (w == "ql") {
    paraFmt_.align = plat::RichAlign::Left;
  } else if (w == "qc") {
    paraFmt_.align = plat::RichAlign::Center;
  } else if (w == "qr") {
    paraFmt_.align = plat::RichAlign::Right;
  } else if (w == "qj") {
    paraFmt_.align = plat::RichAlign::Justify;
  } else if (w == "li") {
    paraFmt_.leftIndent = Length(arg);
  } else if (w == "ri") {
    paraFmt_.rightIndent = Length(arg);
  } else if (w == "fi") {
    paraFmt_.firstIndent = Length(arg);
  } else if (w == "sb") {
    paraFmt_.spaceBefore = Length(arg, 0);
  } else if (w == "sa") {
    paraFmt_.spaceAfter = Length(arg, 0);
  } else if (w == "tx" && paraFmt_.tabs.size() < 64) {
    // Stops past the 64th are ignored.
    paraFmt_.tabs.push_back(Length(arg, 0));
  } else if (w == "par") {
    EndParagraph();
  } else if (w == "line") {
    // U+2028 breaks the line while the paragraph and its format go on.
    Text(0x2028);
  } else if (w == "tab") {
    Text('\t');
  } else if (w == "emdash") {
    Text(0x2014);
  } else if (w == "endash") {
    Text(0x2013);
  } else if (w == "bullet") {
    Text(0x2022);
  } else if (w == "lquote") {
    Text(0x2018);
  } else if (w == "rquote") {
    Text(0x2019);
  } else if (w == "ldblquote") {
    Text(0x201C);
  } else if (w == "rdblquote") {
    Text(0x201D);
  }
  // Tables.
  else if (w == "trowd") {
    cellx_.clear();
    row_ = {};
  } else if (w == "cellx" && cellx_.size() < 64) {
    cellx_.push_back(Length(arg));
  } else if (w == "intbl") {
    inTable_ = true;
  } else if (w == "cell") {
    // Set before the cell closes so that paragraphs after it count towards the next cell even
    // without \intbl; \row or \pard ends this.
    inTable_ = true;
    EndCell();
  } else if (w == "row") {
    EndRow();
  }
}

// The main loop: each turn takes one brace, byte, control word or control symbol. A waiting lead
// byte is flushed before anything that cannot be its second half, so that it gets the format and
// place it was read under.
plat::RichText Reader::Run() {
  while (i_ < d_.size()) {
    const char c = d_[i_++];
    if (c == '{') {
      FlushLead();
      // The fallback of a \u never spans a brace.
      EndSkip();
      if (static_cast<int>(stack_.size()) >= kMaxDepth) break;  // too deep: keep what was read
      stack_.push_back(st_);
      continue;
    }
    if (c == '}') {
      FlushLead();
      EndSkip();
      if (stack_.empty()) break;
      PopGroup();
      continue;
    }
    // Line ends in the source are no text. They neither flush a lead byte nor count as fallback,
    // so a pair may be split over two lines.
    if (c == '\r' || c == '\n') continue;
    if (c != '\\') {
      Byte(static_cast<unsigned char>(c));
      continue;
    }
    if (i_ >= d_.size()) break;
    const char n = d_[i_];
    if (std::isalpha(static_cast<unsigned char>(n))) {
      std::string word;
      while (i_ < d_.size() && std::isalpha(static_cast<unsigned char>(d_[i_])) && word.size() < 32)
        word += d_[i_++];
      bool neg = false, hasArg = false;
      long long arg = 0;
      if (i_ < d_.size() && d_[i_] == '-') {
        neg = true;
        ++i_;
      }
      while (i_ < d_.size() && std::isdigit(static_cast<unsigned char>(d_[i_]))) {
        hasArg = true;
        // Stops growing at 2147483648, so any number of digits is harmless to the sum; the clamp
        // below then gives 2147483647, or -2147483648 with a minus sign.
        arg = std::min<long long>(arg * 10 + (d_[i_++] - '0'), 1LL << 31);
      }
      // One blank ends the word and belongs to it; a second one is text.
      if (i_ < d_.size() && d_[i_] == ' ') ++i_;
      const int value = static_cast<int>(std::clamp<long long>(neg ? -arg : arg, INT32_MIN, INT32_MAX));
      FlushLead();
      ControlWord(word, hasArg, value);
      continue;
    }
    ++i_;
    // The second byte of a pair is often written as \'hh itself, so the lead byte keeps waiting
    // here.
    if (n != '\'') FlushLead();
    switch (n) {
      case '\'': {
        if (i_ + 2 > d_.size()) {  // cut inside the escape: what came before is kept
          i_ = d_.size();
          break;
        }
        const std::string hex(d_.substr(i_, 2));
        i_ += 2;
        // An escape whose two characters are not both hex digits is dropped whole.
        if (std::isxdigit(static_cast<unsigned char>(hex[0])) &&
            std::isxdigit(static_cast<unsigned char>(hex[1])))
          Byte(static_cast<unsigned char>(std::stoi(hex, nullptr, 16)));
        break;
      }
      case '~':
        Text(0xA0);
        break;
      case '_':
        Text('-');
        break;
      case '-':  // an optional hyphen: no character, but counted
      case '*':
        TakeSkip();
        if (n == '*') st_.ignorableNext = true;
        break;
      case '\r':
      case '\n':
        // A backslash before a line end means \par. With \r\n the \n is left over and the loop
        // passes it by.
        ControlWord("par", false, 0);
        break;
      default:
        Text(static_cast<unsigned char>(n));
        break;
    }
  }
  // Truncated: what was read is shown.
  FlushLead();
  // Done before the groups close, so that a leftover half takes the format of the innermost open
  // group; closing them then still delivers an unfinished picture.
  DropSurrogate();
  while (!stack_.empty()) PopGroup();
  // A last paragraph without \par is kept only if it holds something.
  if (!para_.runs.empty()) EndParagraph();
  return out_;
}

}  // namespace

// Walks the records and returns the first bitmap found in a record type it knows; drawing records
// are passed over.
std::string MetafileBitmap(std::string_view m) {
  // Reads low byte first and gives 0 past the end, so short data fails the tests below instead of
  // being read out of range.
  auto u16 = [&](size_t at) -> uint32_t {
    return at + 2 <= m.size() ? static_cast<uint32_t>(static_cast<unsigned char>(m[at]) |
                                                      static_cast<unsigned char>(m[at + 1]) << 8)
                              : 0;
  };
  auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
  if (m.size() >= 8 && u32(0) == 1 && u32(40) == 0x464D4520) {  // EMF: EMR_HEADER with " EMF"
    for (size_t at = 0; at + 8 <= m.size();) {
      const uint32_t type = u32(at), size = u32(at + 4);
      // A size under 8 could not cover the record's own type and size fields, and 0 would keep the
      // loop in place.
      if (size < 8 || at + size > m.size()) break;
      if (type == 0x51 && size >= 80) {  // EMR_STRETCHDIBITS
        // The offsets count from the start of the record. Header and pixels may lie apart there,
        // and a packed DIB needs them one right after the other.
        const uint32_t offBmi = u32(at + 48), cbBmi = u32(at + 52), offBits = u32(at + 56),
                       cbBits = u32(at + 60);
        if (offBmi + cbBmi <= size && offBits + cbBits <= size)
          return std::string(m.substr(at + offBmi, cbBmi)) + std::string(m.substr(at + offBits, cbBits));
      }
      at += size;
    }
    return {};
  }
  // The optional placeable header takes 22 bytes in front of the normal one.
  size_t at = u32(0) == 0x9AC6CDD7 ? 22 : 0;  // the placeable header
  if (at + 18 > m.size()) return {};
  at += u16(at + 2) * 2;  // header size in words
  while (at + 6 <= m.size()) {
    // Counted in 16-bit words, with the 6 bytes of size and function included, so a smaller record
    // ends the walk.
    const size_t size = static_cast<size_t>(u32(at)) * 2;
    const uint32_t function = u16(at + 4);
    if (size < 6 || at + size > m.size()) break;
    // Where the bitmap starts, from the start of the record: the 6 bytes above plus the function's
    // fixed parameters, 22 of them for StretchDIB. The bitmap runs to the end of the record.
    size_t dib = 0;
    if (function == 0x0F43)
      dib = 28;  // StretchDIB
    else if (function == 0x0B41)
      dib = 26;  // DIBStretchBlt
    else if (function == 0x0940)
      dib = 22;  // DIBBitBlt
    if (dib && dib < size) return std::string(m.substr(at + dib, size - dib));
    // Function 0 is the record that ends the file.
    if (function == 0) break;
    at += size;
  }
  return {};
}

plat::RichText ReadRtf(std::string_view data) {
  // The mark is looked for in the first 16 bytes, so its 5 characters may start at offset 11 at
  // the latest.
  if (data.substr(0, std::min<size_t>(data.size(), 16)).find("{\\rtf") == std::string_view::npos) {
    plat::RichText text;
    plat::RichParagraph p;
    auto flush = [&] {
      plat::RichBlock b;
      b.paragraph = std::move(p);
      text.blocks.push_back(std::move(b));
      p = {};
    };
    std::string run;
    for (size_t k = 0; k < data.size(); ++k) {
      const char c = data[k];
      if (c == '\r' || c == '\n') {
        // \r\n counts as one line end; a lone \r or \n counts too.
        if (c == '\r' && k + 1 < data.size() && data[k + 1] == '\n') ++k;
        if (!run.empty()) p.runs.push_back(plat::RichRun{plat::Cp1252ToUtf8(run), {}, -1});
        run.clear();
        flush();
      } else {
        run += c;
      }
    }
    if (!run.empty()) p.runs.push_back(plat::RichRun{plat::Cp1252ToUtf8(run), {}, -1});
    // The last line needs no line end, and a line end at the very end adds no empty paragraph.
    if (!p.runs.empty()) flush();
    return text;
  }
  return Reader(data).Run();
}

std::string WriteRtf(const std::vector<std::string>& paragraphs, const std::string& fontName,
                     int halfPoints) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 " + fontName +
                    ";}}\n\\pard\\plain\\f0\\fs" + std::to_string(halfPoints) + " ";
  static const char* const kHex = "0123456789abcdef";
  for (const auto& p : paragraphs) {
    for (char32_t c : plat::DecodeUtf8(p)) {
      if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\t') {
        // The blank ends the word; without it a following letter would be read as part of its
        // name.
        out += "\\tab ";
      } else if (c < 0x80 && c >= 0x20) {
        out += static_cast<char>(c);
      } else if (auto b = plat::UnicodeToCp1252(c); b && c >= 0x20) {
        // The euro sign, for example, is 0x80 in 1252 and is written \'80.
        out += "\\'";
        out += kHex[*b >> 4];
        out += kHex[*b & 15];
      } else if (c >= 0x20 && c <= 0x10FFFF) {
        // Beyond 16 bits a character is written as its pair of surrogates.
        const auto unit = [&](char32_t u) {
          out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(u))) + "?";
        };
        if (c > 0xFFFF) {
          unit(0xD800 + ((c - 0x10000) >> 10));
          unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          unit(c);
        }
      } else {
        // Control characters other than the tab end up here.
        out += '?';
      }
    }
    out += "\\par\n";
  }
  out += "}";
  return out;
}

}  // namespace output
