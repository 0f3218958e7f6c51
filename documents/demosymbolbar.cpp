/*
 * Draws the button pictures of the symbol bar from grids of letters and packs them with command
 * numbers and hints into the contents of one file. Each letter of a grid stands for a colour,
 * Glyph paints the grid into an image and turns it into BMP bytes, and DemoSymbolBarFile goes
 * through its button table and hands the results to the encoder. Nothing is written to disk here;
 * the caller receives the bytes.
 */
#include "documents/demosymbolbar.h"

#include <array>
#include <vector>

#include "output/symbolbar.h"
#include "platform/image.h"

namespace documents {

namespace {

// A 16 x 15 button picture as rows of colour letters.
using GlyphRows = std::array<const char*, 15>;

// clang-format off
constexpr GlyphRows kNewPage = {
    "...kkkkkkkk.....",
    "...kwwwwwwkk....",
    "...kwwwwwwkwk...",
    "...kwwwwwwkkkk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kkkkkkkkkkk..",
    "................",
};
// The yellow back and the olive front share one black outline; the dots outside it take the colour
// of the button face.
constexpr GlyphRows kFolder = {
    "................",
    "................",
    ".kkkkk..........",
    "kyyyyyk.........",
    "kyyyyyykkkkkkk..",
    "kyyyyyyyyyyyyk..",
    "kyyyykkkkkkkkkkk",
    "kyyykooooooooook",
    "kyyykoooooooook.",
    "kyykoooooooooook",
    "kyykooooooooook.",
    "kykoooooooooook.",
    "kykooooooooook..",
    "kkkkkkkkkkkkkk..",
    "................",
};
constexpr GlyphRows kFloppy = {
    "kkkkkkkkkkkkkkk.",
    "knkwwwwwwwwwknk.",
    "knkwwwwwwwwwknk.",
    "knkwkkkkkkkwknk.",
    "knkwwwwwwwwwknk.",
    "knkwkkkkkkkwknk.",
    "knkwwwwwwwwwknk.",
    "knnnnnnnnnnnnnk.",
    "knnnggggggggnnk.",
    "knnnggkkggggnnk.",
    "knnnggkkggggnnk.",
    "knnnggkkggggnnk.",
    "knnnggggggggnnk.",
    "kkkkkkkkkkkkkkk.",
    "................",
};
// The G in the grey housing is a lime lamp: capital and small g are different colours.
constexpr GlyphRows kPrinter = {
    "....kkkkkkkk....",
    "....kwwwwwwk....",
    "....kwkkkkwk....",
    "....kwwwwwwk....",
    "..kkkkkkkkkkkk..",
    ".kggggggggggggk.",
    ".kgggggggggGGgk.",
    ".kggggggggggggk.",
    ".kkkkkkkkkkkkkk.",
    ".kgkwwwwwwwwkgk.",
    ".kkkwkkkkkkwkkk.",
    "...kwwwwwwwwk...",
    "...kwkkkkkkwk...",
    "...kwwwwwwwwk...",
    "...kkkkkkkkkk...",
};
constexpr GlyphRows kPreview = {
    "kkkkkkkkkk......",
    "kwwwwwwwwk......",
    "kwkkkkkkwk......",
    "kwwwwwwwwk......",
    "kwkkkkkkkkk.....",
    "kwwwwwkcccck....",
    "kwkkkkcwccccc...",
    "kwwwwkcwcccccc..",
    "kwkkkkcccccccc..",
    "kwwwwwkcccccck..",
    "kkkkkkkkcccckkk.",
    "...........kkkk.",
    "............kkkk",
    ".............kkk",
    "................",
};
constexpr GlyphRows kCalculator = {
    "..kkkkkkkkkkk...",
    "..kgggggggggk...",
    "..kgkkkkkkkgk...",
    "..kgkGGGGGkgk...",
    "..kgkkkkkkkgk...",
    "..kgggggggggk...",
    "..kgwgwgwgrgk...",
    "..kgggggggggk...",
    "..kgwgwgwgrgk...",
    "..kgggggggggk...",
    "..kgwgwgwgwgk...",
    "..kgggggggggk...",
    "..kgwgwgwgwgk...",
    "..kgggggggggk...",
    "..kkkkkkkkkkk...",
};
// The one grid that uses s, the skin tone mixed in ColourOf.
constexpr GlyphRows kPerson = {
    "......kkkk......",
    ".....kssssk.....",
    "....kssssssk....",
    "....kskssksk....",
    "....kssssssk....",
    "....ksskkssk....",
    ".....kssssk.....",
    "......kkkk......",
    "....kkbbbbkk....",
    "...kbbbwwbbbk...",
    "..kbbbbwwbbbbk..",
    "..kbbbbwwbbbbk..",
    "..kbbbbbbbbbbk..",
    "..kbbbbbbbbbbk..",
    "..kkkkkkkkkkkk..",
};
// The maroon m forms the shaded side of the carton, the red r the tape on its front.
constexpr GlyphRows kBox = {
    "................",
    "....kkkkkkkkkkk.",
    "...koooooooookk.",
    "..kooooooooomok.",
    ".kkkkkkkkkkkmmk.",
    ".kyyyyyrryyykmk.",
    ".kyyyyyrryyykmk.",
    ".kyyyyyrryyykmk.",
    ".kywwwwwyyyykmk.",
    ".kywkkkwyyyykmk.",
    ".kywwwwwyyyykmk.",
    ".kyyyyyyyyyykmk.",
    ".kyyyyyyyyyykk..",
    ".kkkkkkkkkkkk...",
    "................",
};
constexpr GlyphRows kDoor = {
    "..kkkkkkkkkk....",
    "..kmmmmmmmmk....",
    "..kmkkkkkkmk....",
    "..kmkmmmmkmk....",
    "..kmkmmmmkmk....",
    "..kmkkkkkkmk..k.",
    "..kmmmmmmmmk..kk",
    "..kmmmmmmymkkkkk",
    "..kmmmmmmmmk..kk",
    "..kmkkkkkkmk..k.",
    "..kmkmmmmkmk....",
    "..kmkmmmmkmk....",
    "..kmkkkkkkmk....",
    "..kmmmmmmmmk....",
    "..kkkkkkkkkk....",
};
// clang-format on

plat::Color ColourOf(char c) {
  // The letters are case-sensitive: g is grey and G is lime. A letter without a case of its own is
  // drawn like a dot, so a typing error in a grid shows up as a hole in the picture and not as an
  // error.
  switch (c) {
    case 'k':
      return plat::clBlack;
    case 'w':
      return plat::clWhite;
    case 'y':
      return plat::clYellow;
    case 'o':
      return plat::clOlive;
    case 'n':
      return plat::clNavy;
    case 'b':
      return plat::clBlue;
    case 'g':
      return plat::clGray;
    case 'G':
      return plat::clLime;
    case 'r':
      return plat::clRed;
    case 'm':
      return plat::clMaroon;
    case 'c':
      return plat::clAqua;
    case 's':
      return plat::Color::rgb(255, 204, 153);
    default:
      return plat::clSilver;  // the button face around the picture
  }
}

// Reads 16 letters from each of the 15 rows without checking their length, so every row of a grid
// needs exactly 16. A shorter string would be read past its end, and a missing row would be a null
// pointer.
std::string Glyph(const GlyphRows& rows) {
  plat::Image image(16, 15, plat::clSilver);
  // y picks the string and x the letter in it: the fourth row of kFolder starts with "ky", so
  // pixel (0,3) becomes black and (1,3) yellow.
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 16; ++x) image.setPixel(x, y, ColourOf(rows[y][x]));
  return plat::WriteBmpMemory(image);
}

}  // namespace

// The order of the table is the order of the entries in the file. Two buttons carry command 31:
// print and preview run the same command and differ only in picture and hint, which is why the
// preview's hint tells the user what to choose in the dialog.
std::string DemoSymbolBarFile() {
  struct Button {
    uint16_t command;  // 9999: a gap
    // Umlauts are written as hex escapes. An escape takes in every hex digit that follows, so the
    // hint of command 1041 is split after \xFC; otherwise the b of "bersicht" would become part of
    // it. \xE4 needs no split before h.
    const char* hint;
    // Null for a gap, which has no picture.
    const GlyphRows* glyph;
  };
  // Open, save and print the document, preview it (the print dialog's
  // "Vorschau"), the costing overview, the customer from the address list
  // (F3), an article position (Shift+F7), and the end. Hints are in the
  // window code page.
  const Button buttons[] = {{127, "Neuer Text", &kNewPage},
                            {12, "Datei lesen", &kFolder},
                            {11, "Datei speichern", &kFloppy},
                            {9999, "", nullptr},
                            {31, "Angebot drucken", &kPrinter},
                            {31, "Vorschau: Angebot drucken, im Dialog \"Vorschau\" w\xE4hlen", &kPreview},
                            {9999, "", nullptr},
                            {1041,
                             "Kalkulations\xFC"
                             "bersicht",
                             &kCalculator},
                            {22, "Kunde aus der Adressenliste", &kPerson},
                            {65, "Artikel als Position", &kBox},
                            {9999, "", nullptr},
                            {10, "Beenden", &kDoor}};
  std::vector<output::tinfo2> entries;
  // Runs parallel to entries: the same index means the same button in both lists.
  std::vector<std::string> pictures;
  for (const Button& b : buttons) {
    output::tinfo2 e;
    e.identifier = b.command;
    e.hintText = b.hint;
    entries.push_back(e);
    // A gap adds an empty string instead of being left out. The first gap is index 3 in both
    // lists; without its empty picture, the printer's picture would move to the gap and each later
    // one to the wrong button.
    pictures.push_back(b.glyph ? Glyph(*b.glyph) : std::string());
  }
  return output::EncodeSymbolBarFile(entries, pictures);
}

}  // namespace documents
