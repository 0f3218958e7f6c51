#pragma once
// Running text: inserting a blank with word wrap, making room in the lines
// below, wrapping at the margin and pulling words up after a delete. Margins
// are character positions of the line (1-based): the right margin is
// editor().RightMargin, the left margin the first text character (17, or 10
// in wide-text mode and the mask head). Columns passed in are cursor columns.

#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;

// Insert mode: a blank at the cursor column of the line, wrapping the last
// word to the next line when the line is full. False only when the wrap was
// refused (error 50 shown, nothing changed); a line that takes no running
// text is left alone and gives true.
[[nodiscard]] bool InsertBlankWrapped(int line, int column, bool keepCursor);
// Makes room for one character after the cursor column of the line, moving
// the trailing word on when the line is full.
[[nodiscard]] bool WrapLineInto(int line, int column);
// A word reaching past the margin on the cursor line wraps to the next line
// and the cursor follows it; false when there was nowhere to wrap.
[[nodiscard]] bool WrapAtMargin();
// Deletes the character at the cursor inside the text field; in insert mode
// pulls words up from the lines below.
void DeleteCharInText();
// Takes the first word of the line when it fits into `room`, refilling the
// line from below; empty when nothing fits.
ShortStr PullUpNextWord(int line, int room);
// Starts a new keystroke's pull-up budget.
void ResetPullUpBudget();

// The most lines a wrap can insert: a wrap needs this many free lines at the end.
inline constexpr int kWrapInsertReserve = 2;

}  // namespace documents
