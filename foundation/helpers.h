#pragma once
// Small services used everywhere: German message boxes, help, the message
// pump and delays, the database exception, DOS-style I/O error texts, money
// rounding, DM/euro conversion, currency words, number text, fixed-width text
// helpers and the two day counts.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/daynumber.h"
#include "foundation/money.h"
#include "foundation/real48.h"
#include "foundation/shortstr.h"

namespace plat {
class Control;
class TextAccess;
}  // namespace plat

namespace foundation {

// Severe database errors; the message is the whole information.
class EIsam : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Messages and help. Texts are in code page 437 and converted for the box;
// an owner of nullptr is the main window.
[[nodiscard]] bool AskYesNo(const ShortStr& text);
[[nodiscard]] bool AskYesNoFor(plat::Control* owner, const ShortStr& text);
// A question whose Yes cannot be undone: Return answers No.
[[nodiscard]] bool AskYesNoDefaultNo(const ShortStr& text);
void ShowNotice(const ShortStr& text);
void ShowNoticeFor(plat::Control* owner, const ShortStr& text);
void PlayBeep();
void ShowHelp(int mode, int context);
void ShowStatusText(const ShortStr& text);
void PumpMessages();
void DelayMs(long ms);
void EmptyHook();

// Errors.
// Raises EIsam ("Datenbankfehler: " + code + " " + text, then `detail` as
// given) when a file-manager call failed with error class 3 or 4; otherwise
// returns.
void CheckIsamStatus(bool ok, int errorClass, int errorCode, const ShortStr& errorText,
                     std::string_view detail = {});
// CheckIsamStatus on the file manager's own status; defined with the ISAM
// engine, which keeps that status.
void CheckIsamError();
// Shows the I/O error box for a DOS code other than 0, naming the file.
void ShowIoError(int code, const ShortStr& fileName);
// The German text of a DOS I/O code (code page 437).
ShortStr IoErrorText(int code);
// When the last I/O result is not 0: shows it for CurrentFileName and ends the
// program (through plat::Terminate). Reading the result clears it.
void HaltOnIoError();
// The runtime's I/O result: reading it clears it.
int IoResult();

// Money, computed exactly by the money helper (foundation/money.h): each
// argument is taken as the decimal of the six-byte real it is stored as, the
// result is rounded half away from zero to the cent and returned as stored.
// An amount out of the exact range gives +-kMoneyOverflow.
Extended RoundCents(Extended x);
// amount / CurrencyRate; a rate of 0 or a result out of range gives 0.
Extended DmToEuro(Extended amount);
Decimal DmToEuro(const Decimal& amount);
// amount * CurrencyRate.
Extended EuroToDm(Extended amount);
Decimal EuroToDm(const Decimal& amount);
Extended ApplyLabourRates(Extended value, Extended labourCost, Extended minutes);

// Texts.
ShortStr ConvertOemToAnsi(ShortStr s);
ShortStr ConvertAnsiToOem(ShortStr s);
ShortStr ReplaceCurrencyWord(ShortStr text, const ShortStr& currency);
// Replaces the currency word of a control's text by the current 3-wide
// currency text and repaints the control.
void ReplaceCurrencyInControl(plat::TextAccess& control);
Extended TextToReal(ShortStr text);
ShortStr CommaToDot(ShortStr s);
ShortStr MakeBlanks(int n);
void AlignRight(ShortStr& s, int width);
ShortStr FitToLength(ShortStr s, int n);
void TrimTrailingInPlace(ShortStr& s);
ShortStr CopyRange(const ShortStr& s, int a, int b);
char LowerAsciiChar(char c);
[[nodiscard]] bool FileExistsShort(const ShortStr& name);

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
  int ioResult = 0;  // the runtime's last I/O result (DOS code, plat::DosIoCode)
};
HelperState& helperState();

}  // namespace foundation
