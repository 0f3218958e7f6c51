#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/io/codepage.h"
#include "platform/qtbridge.h"

namespace plat {
namespace {

// The classic colours of the window system, used when no application runs.
constexpr std::array<uint32_t, 25> kClassicSystemColors = {
    0xC8C8C8, 0x000000, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0x808080, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4, 0x808080, 0x808080,
    0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000, 0xE1FFFF};

bool PaletteRole(uint32_t index, QPalette::ColorGroup& group, QPalette::ColorRole& role) {
  group = QPalette::Active;
  switch (index) {
    case 4:
      role = QPalette::Window;
      return true;  // menu
    case 5:
      role = QPalette::Base;
      return true;  // window
    case 7:
      role = QPalette::WindowText;
      return true;  // menu text
    case 8:
      role = QPalette::Text;
      return true;  // window text
    case 13:
      role = QPalette::Highlight;
      return true;
    case 14:
      role = QPalette::HighlightedText;
      return true;
    case 15:
      role = QPalette::Button;
      return true;  // button face
    case 16:
      role = QPalette::Dark;
      return true;  // button shadow
    case 17:
      group = QPalette::Disabled;
      role = QPalette::Text;
      return true;
    case 18:
      role = QPalette::ButtonText;
      return true;
    case 20:
      role = QPalette::Light;
      return true;  // button highlight
    case 23:
      role = QPalette::ToolTipText;
      return true;
    case 24:
      role = QPalette::ToolTipBase;
      return true;
    default:
      return false;
  }
}

int MulDiv(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  long long r = (std::llabs(p) + c / 2) / c;
  return static_cast<int>(p < 0 ? -r : r);
}

bool FamilyInstalled(const QString& family) {
  return QGuiApplication::instance() && QFontDatabase::hasFamily(family);
}

}  // namespace

Color ResolveColor(Color c) {
  if (!c.isSystem()) return Color(c.value & 0x00FFFFFF);
  uint32_t index = c.value & 0xFF;
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  if (qGuiApp && PaletteRole(index, group, role))
    return FromQColor(QGuiApplication::palette().color(group, role));
  return Color(index < kClassicSystemColors.size() ? kClassicSystemColors[index] : 0);
}

QColor ToQColor(Color c) {
  Color p = ResolveColor(c);
  return QColor(p.red(), p.green(), p.blue());
}

Color FromQColor(const QColor& c) {
  return Color::rgb(c.red(), c.green(), c.blue());
}

int Font::size() const {
  return -MulDiv(height_, 72, pixelsPerInch_ > 0 ? pixelsPerInch_ : 96);
}

void Font::setSize(int points) {
  height_ = -MulDiv(points, pixelsPerInch_ > 0 ? pixelsPerInch_ : 96, 72);
}

namespace {
std::string LookUpFamily(const std::string& windowsName);
}  // namespace

std::string InstalledFamilyFor(const std::string& windowsName) {
  // Looked up once per name: painting asks for every run.
  static std::map<std::string, std::string> cache;
  if (!qGuiApp) return LookUpFamily(windowsName);
  auto it = cache.find(windowsName);
  if (it == cache.end()) it = cache.emplace(windowsName, LookUpFamily(windowsName)).first;
  return it->second;
}

namespace {
std::string LookUpFamily(const std::string& windowsName) {
  static const std::array<std::pair<const char*, const char*>, 15> kMap = {{
      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},
      {"fixedsys", "DejaVu Sans Mono"},
      {"system", "DejaVu Sans Mono"},
      {"terminal", "DejaVu Sans Mono"},
      {"lucida console", "DejaVu Sans Mono"},
      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},
      {"ms sans serif", "Liberation Sans"},
      {"ms shell dlg", "Liberation Sans"},
      {"tahoma", "Liberation Sans"},
      {"verdana", "DejaVu Sans"},
      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},
      {"ms serif", "Liberation Serif"},
  }};
  std::string key = FoldAscii(windowsName);
  for (const auto& [from, to] : kMap) {
    if (key == from) {
      // The families mapped to are installed names, found in the list as
      // they are: resolving them as aliases through the font configuration
      // costs a start more than its font database.
      if (!qGuiApp || FontFamilyInstalled(to)) return to;
      // The mapped family is missing: any installed family of the same kind.
      bool fixed = std::string(to).find("Mono") != std::string::npos;
      if (fixed) {
        auto families = Font::fixedPitchFamilies();
        if (!families.empty()) return families.front();
      }
      return QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont)
          .family()
          .toStdString();
    }
  }
  if (FamilyInstalled(QString::fromStdString(Cp1252ToUtf8(windowsName)))) return Cp1252ToUtf8(windowsName);
  return "DejaVu Sans";
}
}  // namespace

QFont ToQFont(const Font& f) {
  QFont q(QString::fromStdString(InstalledFamilyFor(f.name())));
  int h = f.height();
  // A positive height is the cell height; the em is about 86% of it.
  int pixels = h < 0 ? -h : h > 0 ? std::max(1, static_cast<int>(std::lround(h * 0.86))) : 13;
  q.setPixelSize(std::max(1, pixels));
  q.setBold(f.bold());
  q.setItalic(f.italic());
  q.setUnderline(f.underline());
  q.setStrikeOut(f.strikeOut());
  q.setKerning(false);
  if (f.pitch() == FontPitch::Fixed) q.setFixedPitch(true);
  return q;
}

const QtFont& QtFontOf(const Font& f) {
  constexpr std::size_t kKept = 16;
  struct Kept {
    std::vector<QtFont> fonts;
    std::size_t next = 0;  // the entry a new font replaces once all are in use
  };
  // Never destroyed: Qt's font objects must not outlive the application's end.
  static Kept* kept = [] {
    auto* k = new Kept;
    k->fonts.reserve(kKept);
    return k;
  }();
  // What ToQFont reads of a font (the colour is not part of a Qt font).
  const auto same = [&f](const Font& g) {
    return g.name() == f.name() && g.height() == f.height() && g.style() == f.style() &&
           g.pitch() == f.pitch();
  };
  for (const QtFont& entry : kept->fonts)
    if (same(entry.font)) return entry;
  QFont qfont = ToQFont(f);
  QtFont entry{f, qfont, QFontMetrics(qfont)};
  if (kept->fonts.size() < kKept) return kept->fonts.emplace_back(std::move(entry));
  QtFont& slot = kept->fonts[kept->next];
  kept->next = (kept->next + 1) % kKept;
  slot = std::move(entry);
  return slot;
}

bool Font::isFixedPitch() const {
  if (!qGuiApp) return pitch_ == FontPitch::Fixed;
  return QFontInfo(ToQFont(*this)).fixedPitch();
}

std::vector<std::string> Font::fixedPitchFamilies() {
  std::vector<std::string> out;
  if (!qGuiApp) return out;
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
      out.push_back(family.toStdString());
  return out;
}

bool FontFamilyInstalled(const std::string& family) {
  const QString wanted = QString::fromStdString(family);
  for (const QString& f : QFontDatabase::families())
    if (f.compare(wanted, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace plat
