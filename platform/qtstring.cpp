/*
 * Converts text between Windows-1252 bytes, UTF-8 and QString, and reads the "&" marks of
 * captions. The caption functions work on the bytes and go to Unicode last, for display or for
 * comparing letters without regard to case.
 */
#include "platform/qtstring.h"

#include <QList>
#include <optional>

namespace plat {

QString AnsiToQString(std::string_view ansi) {
  QString out;
  out.reserve(static_cast<qsizetype>(ansi.size()));
  for (const char c : ansi) out.append(QChar(Cp1252ToUnicode(static_cast<unsigned char>(c))));
  return out;
}

AnsiString QStringToAnsi(const QString& text, char replacement) {
  AnsiString out;
  out.reserve(static_cast<std::size_t>(text.size()));
  // UCS-4 joins a surrogate pair into one code point, so an emoji yields a single replacement.
  for (const char32_t c : text.toUcs4()) {
    const auto b = UnicodeToCp1252(c);
    out += b ? static_cast<char>(*b) : replacement;
  }
  return out;
}

QString Utf8ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

namespace {

std::optional<char> AcceleratorOf(const AnsiString& caption) {
  for (size_t k = 0; k + 1 < caption.size(); ++k) {
    if (caption[k] != '&') continue;
    if (caption[k + 1] != '&') return caption[k + 1];
    // Steps over both halves of "&&", so "A && &B" gives 'B'.
    ++k;
  }
  return std::nullopt;
}

QChar Upper(char c) {
  return QChar(Cp1252ToUnicode(static_cast<unsigned char>(c))).toUpper();
}

}  // namespace

bool IsAccelerator(char ch, const AnsiString& caption) {
  const auto accel = AcceleratorOf(caption);
  return accel && Upper(*accel) == Upper(ch);
}

QString PlainCaption(const AnsiString& caption) {
  AnsiString plain;
  for (size_t k = 0; k < caption.size(); ++k) {
    // A single "&" at the very end marks nothing and stays.
    if (caption[k] == '&' && k + 1 < caption.size()) ++k;
    plain += caption[k];
  }
  return AnsiToQString(plain);
}

}  // namespace plat
