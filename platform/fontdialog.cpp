/*
 * Runs Qt's font dialog and turns the chosen QFont back into a Font.
 */
#include "platform/fontdialog.h"

#include <QFontDialog>
#include <QFontInfo>

#include "platform/qtbridge.h"
#include "platform/qtstring.h"

namespace plat {

std::optional<Font> chooseFont(const Font& initial) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, ToQFont(initial));
  if (!ok) return std::nullopt;
  // QFontInfo gives pixels even for a font sized in points, where QFont::pixelSize is -1; 16
  // pixels become -16.
  Font font(QStringToAnsi(chosen.family()), -QFontInfo(chosen).pixelSize());
  FontStyles style = 0;
  if (chosen.bold()) style |= fsBold;
  if (chosen.italic()) style |= fsItalic;
  if (chosen.underline()) style |= fsUnderline;
  if (chosen.strikeOut()) style |= fsStrikeOut;
  font.setStyle(style);
  font.setColor(initial.color());
  return font;
}

}  // namespace plat
