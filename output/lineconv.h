#pragma once
// Line conversion for the output device: the in-line attribute markers and
// special characters of a code page 437 line become the printer slot's
// control strings and bytes (direct mode), font codes of the Windows text
// device, the device-neutral codes of a print queue, or blanks. The queue's
// own lines are turned into printer bytes when the queue is printed.
//
// A converted line is never cut: control strings may make it longer than a
// short string.

#include <string>
#include <vector>

#include "foundation/shortstrtype.h"
#include "output/printparams.h"

namespace output {

// Font codes in a converted Windows line: #1 k j switches form font k, #3 k j
// slot font k, on for j = 0 and off otherwise.
inline constexpr char kFormFontCode = '\x01';
inline constexpr char kSlotFontCode = '\x03';
// Queue codes: #0 c (c = 1..10 a slot control string, 11 a form feed) and
// #2 form k j (a form control string).
inline constexpr char kQueueAttributeCode = '\x00';
inline constexpr char kQueueFormCode = '\x02';
inline constexpr int kQueueFormFeed = 11;

// The attribute (2..5) and switch of an in-line marker; 0 for other bytes.
struct MarkerMeaning {
  int attribute = 0;
  bool on = false;
};
MarkerMeaning MarkerOf(unsigned char c);

struct ConversionTarget {
  int device = 0;
  bool directMode = true;
  const PrinterSlot* slot = nullptr;  // the current printer slot
};

std::string ConvertLineForDevice(const std::string& line, const ConversionTarget& target);

// One piece of a converted Windows line: text, or a font switch.
struct TextPiece {
  std::string text;  // empty for a switch
  bool isSwitch = false;
  bool formFont = false;  // #1 (form) or #3 (slot)
  int font = 0;           // 1..5
  bool on = false;
};
// Cuts a converted Windows line at its font codes; codes for fonts outside
// 1..5 and codes cut by the line end are dropped.
std::vector<TextPiece> SplitFontCodes(const std::string& text);

// Turns one queue line into printer bytes for the slot; form control strings
// come from the forms and set *currentForm.
std::string ConvertQueueLine(const std::string& line, const PrinterSlot& slot,
                             const std::array<FormLayout, kFormLayouts>& forms, int* currentForm);

// The lines of a queue file: split only at CR LF, so that a line feed inside
// a code stays payload.
std::vector<std::string> SplitQueueLines(const std::string& content);

}  // namespace output
