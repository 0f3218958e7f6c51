#pragma once
// The Qt boundary of the window code page: every text that goes into or comes
// out of a Qt widget passes through these two.

#include <QString>

#include "platform/io/codepage.h"

namespace plat {

QString AnsiToQString(std::string_view ansi);
AnsiString QStringToAnsi(const QString& text, char replacement = '?');
QString Utf8ToQString(std::string_view utf8);

// Whether ch is the caption's accelerator (the character after a single "&"),
// without regard to case.
[[nodiscard]] bool IsAccelerator(char ch, const AnsiString& caption);
// The caption as shown, without its accelerator marks.
QString PlainCaption(const AnsiString& caption);

}  // namespace plat
