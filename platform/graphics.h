#pragma once
// Colours and fonts as values. Colours are 0x00BBGGRR or a system colour
// (bit 31 set, the system colour index below); fonts carry the window
// system's attributes and map onto installed families when drawn.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct Color {
  uint32_t value = 0;
  constexpr Color() = default;
  constexpr explicit Color(uint32_t v) : value(v) {}
  static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) {
    return Color(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
  }
  [[nodiscard]] constexpr bool isSystem() const { return (value & 0x80000000u) != 0; }
  constexpr uint8_t red() const { return value & 0xFF; }
  constexpr uint8_t green() const { return (value >> 8) & 0xFF; }
  constexpr uint8_t blue() const { return (value >> 16) & 0xFF; }
  [[nodiscard]] bool operator==(const Color&) const = default;
};

inline constexpr Color clScrollBar{0x80000000u | 0};
inline constexpr Color clBackground{0x80000000u | 1};
inline constexpr Color clActiveCaption{0x80000000u | 2};
inline constexpr Color clMenu{0x80000000u | 4};
inline constexpr Color clWindow{0x80000000u | 5};
inline constexpr Color clWindowFrame{0x80000000u | 6};
inline constexpr Color clMenuText{0x80000000u | 7};
inline constexpr Color clWindowText{0x80000000u | 8};
inline constexpr Color clCaptionText{0x80000000u | 9};
inline constexpr Color clHighlight{0x80000000u | 13};
inline constexpr Color clHighlightText{0x80000000u | 14};
inline constexpr Color clBtnFace{0x80000000u | 15};
inline constexpr Color clBtnShadow{0x80000000u | 16};
inline constexpr Color clGrayText{0x80000000u | 17};
inline constexpr Color clBtnText{0x80000000u | 18};
inline constexpr Color clBtnHighlight{0x80000000u | 20};
inline constexpr Color clInfoText{0x80000000u | 23};
inline constexpr Color clInfoBk{0x80000000u | 24};
inline constexpr Color clNone{0x1FFFFFFFu};
inline constexpr Color clNotSet{0x02FFFFFFu};

inline constexpr Color clBlack = Color::rgb(0, 0, 0);
inline constexpr Color clMaroon = Color::rgb(128, 0, 0);
inline constexpr Color clGreen = Color::rgb(0, 128, 0);
inline constexpr Color clOlive = Color::rgb(128, 128, 0);
inline constexpr Color clNavy = Color::rgb(0, 0, 128);
inline constexpr Color clPurple = Color::rgb(128, 0, 128);
inline constexpr Color clTeal = Color::rgb(0, 128, 128);
inline constexpr Color clGray = Color::rgb(128, 128, 128);
inline constexpr Color clSilver = Color::rgb(192, 192, 192);
inline constexpr Color clRed = Color::rgb(255, 0, 0);
inline constexpr Color clLime = Color::rgb(0, 255, 0);
inline constexpr Color clYellow = Color::rgb(255, 255, 0);
inline constexpr Color clBlue = Color::rgb(0, 0, 255);
inline constexpr Color clFuchsia = Color::rgb(255, 0, 255);
inline constexpr Color clAqua = Color::rgb(0, 255, 255);
inline constexpr Color clWhite = Color::rgb(255, 255, 255);

// The plain colour a system colour stands for now (a plain colour as is).
Color ResolveColor(Color c);

enum FontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using FontStyles = uint8_t;

enum class FontPitch : uint8_t { Default, Variable, Fixed };

// A font description. height follows the window system: negative is the
// character height in pixels, positive the cell height; size is in points.
class Font {
 public:
  Font() = default;
  Font(std::string name, int height, FontStyles style = 0)
      : name_(std::move(name)), height_(height), style_(style) {}

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  int height() const { return height_; }
  void setHeight(int h) { height_ = h; }
  // Points, from and to the height at the font's pixels per inch.
  int size() const;
  void setSize(int points);
  FontStyles style() const { return style_; }
  void setStyle(FontStyles s) { style_ = s; }
  [[nodiscard]] bool bold() const { return style_ & fsBold; }
  [[nodiscard]] bool italic() const { return style_ & fsItalic; }
  [[nodiscard]] bool underline() const { return style_ & fsUnderline; }
  [[nodiscard]] bool strikeOut() const { return style_ & fsStrikeOut; }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  FontPitch pitch() const { return pitch_; }
  void setPitch(FontPitch p) { pitch_ = p; }
  int pixelsPerInch() const { return pixelsPerInch_; }
  void setPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }

  // Measured on the installed family the name maps onto.
  [[nodiscard]] bool isFixedPitch() const;
  [[nodiscard]] bool isTrueType() const { return true; }  // every installed family scales

  [[nodiscard]] bool operator==(const Font&) const = default;

  // Installed fixed-pitch families (the font list of a fixed-font chooser).
  static std::vector<std::string> fixedPitchFamilies();

 private:
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  FontStyles style_ = 0;
  Color color_ = clWindowText;
  FontPitch pitch_ = FontPitch::Default;
  int pixelsPerInch_ = 96;
};

// The installed family a window system font name is drawn with.
std::string InstalledFamilyFor(const std::string& windowsName);

// Whether a font family of that name (any case) is installed.
[[nodiscard]] bool FontFamilyInstalled(const std::string& family);
// Text metrics of a font (texts in the window code page), as a canvas with
// that font measures them.
int TextWidth(const Font& font, std::string_view ansiText);
int TextHeight(const Font& font);
int TextAscent(const Font& font);

}  // namespace plat
