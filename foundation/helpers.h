#pragma once
// Small services used everywhere: German message boxes, help, the message
// pump and delays, the database exception, DOS-style I/O error texts, money
// rounding, DM/euro conversion, currency words, number text, fixed-width text
// helpers and the two day counts.

#include <functional>
#include <stdexcept>
#include <string>

#include "foundation/daynumber.h"
#include "foundation/real48.h"
#include "foundation/shortstr.h"

namespace plat {
class Control;
}

namespace foundation {

// Severe database errors; the message is the whole information.
class EIsam : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Messages and help.
bool AskYesNo(const ShortStr& text);
bool AskYesNoFor(plat::Control* owner, const ShortStr& text);
void ShowNotice(const ShortStr& text);
void ShowNoticeFor(plat::Control* owner, const ShortStr& text);
void PlayBeep();
void ShowHelp(int mode, int context);
void ShowStatusText(const ShortStr& text);
void PumpMessages();
void DelayMs(long ms);
void EmptyHook();

// Errors.
void CheckIsamError();
void ShowIoError(int code, const ShortStr& fileName);
ShortStr IoErrorText(int code);
// Ends the program (through the platform's terminate) when the last I/O
// result is not 0.
void HaltOnIoError();

// Money.
Extended RoundCents(Extended x);
Extended DmToEuro(Extended amount);
Extended EuroToDm(Extended amount);
Extended ApplyLabourRates(Extended value, Extended labourCost, Extended minutes);

// Texts.
ShortStr ConvertOemToAnsi(ShortStr s);
ShortStr ConvertAnsiToOem(ShortStr s);
ShortStr ReplaceCurrencyWord(ShortStr text, const ShortStr& currency);
void ReplaceCurrencyInControl(plat::Control& control);
Extended TextToReal(ShortStr text);
ShortStr CommaToDot(ShortStr s);
ShortStr MakeBlanks(int n);
void AlignRight(ShortStr& s, int width);
ShortStr FitToLength(ShortStr s, int n);
void TrimTrailingInPlace(ShortStr& s);
ShortStr CopyRange(const ShortStr& s, int a, int b);
char LowerAsciiChar(char c);
bool FileExistsShort(const ShortStr& name);

// Dates and system.
inline constexpr long kDayCountBase = 109573;  // 1600-01-01 .. 1900-01-01
DayNumber ToShortDayNumber(long n);
long FromShortDayNumber(DayNumber d);
int GetWindowsVersionClass(ShortStr& servicePackText);

// Process-wide state of the helpers.
struct HelperState {
  std::function<void(const ShortStr&)> statusProc;  // empty at start
  ShortStr helpFile;
  int helpContext = 0;
  int windowsVersionClass = 0;
  int ioResult = 0;  // the runtime's last I/O result (DOS code)
};
HelperState& helperState();

}  // namespace foundation
