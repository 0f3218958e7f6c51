/*
 * Serves the program with message boxes, I/O and database error reports, money conversion, text
 * shaping and day counts. What has to last between calls lies in the single HelperState behind
 * helperState(), while the currency and labour functions read config() afresh on each call. An I/O
 * error travels from ioResult through IoResult, which clears it, to ShowIoError and then to
 * plat::Terminate. The rounding and currency functions turn an Extended into a Decimal for the
 * arithmetic and back into the stored form at the end.
 */
#include "foundation/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "foundation/money.h"
#include "foundation/shortstring.h"
#include "foundation/startconfig.h"
#include "platform/io/application_hooks.h"
#include "platform/io/messagebox.h"
#include "platform/io/system.h"
#include "platform/io/textaccess.h"

namespace foundation {

namespace {

constexpr int kFixedTextMax = 80;  // the helpers' fixed-width texts

HelperState InitialHelperState() {
  HelperState state;
  ShortStr servicePack;
  // The service pack text is dropped here; only the class is kept in the state.
  state.windowsVersionClass = GetWindowsVersionClass(servicePack);
  return state;
}

// The value as the 6-byte real stores it; one that does not fit stays as is.
Extended AsStored(Extended x) {
  const auto stored = Real48::tryFrom(x);
  return stored ? stored->value() : x;
}

// Anything but an explicit Yes counts as No. defaultAnswer only chooses the preselected button,
// not the result when the box ends some other way.
bool AskYesNoOwned(const plat::Control* owner, const ShortStr& text,
                   plat::ModalResult defaultAnswer = plat::ModalResult::Yes) {
  return plat::MessageBox::show({.owner = owner,
                                 .caption = " ",
                                 .text = plat::Cp437ToUtf8(text),
                                 .buttons = plat::MessageButtons::YesNo,
                                 .defaultButton = defaultAnswer}) == plat::ModalResult::Yes;
}

void ShowNoticeOwned(const plat::Control* owner, const ShortStr& text) {
  plat::MessageBox::showOem(owner, text, "Hinweis", plat::MessageType::None, plat::MessageButtons::Ok);
}

}  // namespace

HelperState& helperState() {
  // Built on the first call, so InitialHelperState and what it calls must not use helperState()
  // themselves.
  static HelperState state = InitialHelperState();
  return state;
}

// Messages and help.

bool AskYesNo(const ShortStr& text) {
  return AskYesNoOwned(nullptr, text);
}
bool AskYesNoFor(plat::Control* owner, const ShortStr& text) {
  return AskYesNoOwned(owner, text);
}
bool AskYesNoDefaultNo(const ShortStr& text) {
  return AskYesNoOwned(nullptr, text, plat::ModalResult::No);
}
void ShowNotice(const ShortStr& text) {
  ShowNoticeOwned(nullptr, text);
}
void ShowNoticeFor(plat::Control* owner, const ShortStr& text) {
  ShowNoticeOwned(owner, text);
}

void PlayBeep() {
  plat::Beep();
}

// Mode 2 ignores the context argument and takes the one kept in the state; a mode other than 0, 1
// or 2 does nothing.
void ShowHelp(int mode, int context) {
  const HelperState& state = helperState();
  switch (mode) {
    case 0:
      plat::ShowHelpContents(state.helpFile);
      break;
    case 1:
      plat::ShowHelpContext(state.helpFile, context);
      break;
    case 2:
      plat::ShowHelpContext(state.helpFile, state.helpContext);
      break;
    default:
      break;
  }
}

void ShowStatusText(const ShortStr& text) {
  // The test is needed because calling an empty std::function throws.
  if (helperState().statusProc) helperState().statusProc(text);
}

void PumpMessages() {
  plat::ProcessMessages();
}

// Pumps at least once, even for ms of 0 or less. The sleeps are slices of at most 10 ms so that
// messages are still handled meanwhile: 25 ms sleeps about 10, 10 and 5. A slow message handler
// makes the delay longer.
void DelayMs(long ms) {
  const uint32_t start = plat::TickCount();
  for (;;) {
    PumpMessages();
    // The unsigned difference survives the counter's wrap: from 0xFFFFFFF0 to 0x00000010 it is 32.
    const long elapsed = static_cast<long>(plat::TickCount() - start);  // wraps like the tick count
    if (elapsed >= ms) return;
    plat::SleepMs(static_cast<int>(std::min(ms - elapsed, 10L)));
  }
}

void EmptyHook() {}

// Errors.

void CheckIsamStatus(bool ok, int errorClass, int errorCode, const ShortStr& errorText,
                     std::string_view detail) {
  // Classes 1 and 2 (not found, conflict) pass without an exception, so a caller still has to test
  // for them.
  if (ok || (errorClass != 3 && errorClass != 4)) return;
  throw EIsam("Datenbankfehler: " + IntToShortStr(errorCode) + " " + TrimBlanks(errorText) +
              std::string(detail));
}

ShortStr IoErrorText(int code) {
  // Code page 437: 0x81 is 'ü', 0x94 'ö'.
  switch (code) {
    case 2:
      return "Datei wurde nicht gefunden";
    case 3:
      return "Pfad wurde nicht gefunden";
    case 4:
      // The literal is split because 'f' is a hex digit and would otherwise become part of the
      // \x94 escape.
      return "Es sind zuviele Dateien ge\x94"
             "ffnet";
    case 5:
      return "Es wurde der Zugriff verweigert";
    case 6:
      return "Handle nicht definiert";
    case 8:
      return "Nicht genug Disketten/Festplatten-Speicherplatz";
    case 10:
      return "Ung\x81ltiger Funktionsparameter";
    case 11:
      return "Falsches Befehlsformat";
    case 12:
      return "Ung\x81ltiger Dateimodus";
    case 13:
      return "Datenfehler";
    case 15:
      return "Ung\x81ltige Laufwerksbezeichnung";
    case 16:
      return "Verzeichnis nicht l\x94schbar";
    case 17:
      return "RENAME kann Dateien nicht kopieren";
    case 100:
      return "Fehler beim Lesen der Datei";
    case 101:
      return "Die Diskette/Festplatte ist voll";
    case 102:
      return "Datei hat keine Referenz zum Namen";
    case 103:
      return "Datei ist nicht ge\x94"
             "ffnet";
    case 104:
      return "Datei ist nicht bereit zum Lesen";
    case 105:
      return "Datei ist nicht bereit zum Schreiben";
    case 150:
      return "Diskette ist schreibgesch\x81tzt";
    case 152:
      return "Laufwerk ist nicht betriebsbereit";
    case 153:
      return "Ung\x81ltiger DOS-Funktionscode";
    case 154:
      return "Pr\x81"
             "fsummenfehler beim Lesen";
    case 155:
      return "Ung\x81ltiger Disk-Parameterblock";
    case 156:
      return "Kopf-Positionierungsfehler";
    case 157:
      return "Ung\x81ltiges Sektorformat";
    case 158:
      return "Diskettensektor nicht lokalisierbar";
    default:
      return "Der Fehler ist nicht lokalisierbar";
  }
}

void ShowIoError(int code, const ShortStr& fileName) {
  if (code == 0) return;
  const ShortStr text = "Fehler: " + IntToShortStr(code) + "\r" + IoErrorText(code) + "\r" + "Bei " +
                        UpperStr(TrimBlanks(fileName));
  plat::MessageBox::showOem(nullptr, text, "Datei-Fehler ...", plat::MessageType::Error,
                            plat::MessageButtons::Ok);
  PumpMessages();
}

int IoResult() {
  return std::exchange(helperState().ioResult, 0);
}

void HaltOnIoError() {
  // Kept in a local because the read has already reset the state to 0.
  const int code = IoResult();
  if (code == 0) return;
  ShowIoError(code, config().currentFileName);
  plat::Terminate(1);
}

// Money.

Extended RoundCents(Extended x) {
  return CentsOf(Decimal::OfStored(x)).stored();
}

// With a rate of 1.95583, 100 DM gives 51.13 euro.
Decimal DmToEuro(const Decimal& amount) {
  // A rate of 0 or a result out of range is the floating-point fault that gives 0.
  const Decimal euro = NationalToEuroCents(amount, Decimal::Of(config().currencyRate));
  return euro.overflow() ? Decimal(0) : euro;
}

Extended DmToEuro(Extended amount) {
  return DmToEuro(Decimal::OfStored(amount)).stored();
}

// An overflowing result is passed on here, not turned into 0. Both directions round to the cent,
// so a round trip can change an amount: at 1.95583, 0.01 DM becomes 0.01 euro and that becomes
// 0.02 DM.
Decimal EuroToDm(const Decimal& amount) {
  return EuroToNationalCents(amount, Decimal::Of(config().currencyRate));
}

Extended EuroToDm(Extended amount) {
  return EuroToDm(Decimal::OfStored(amount)).stored();
}

// Takes the labour cost out of the value and puts back the minutes at rate 1 less the fixed cost
// rate. Value 200, labour 50, 90 minutes, rates 30 and 10: 200 - 50 + 1.5 * 20 = 180. The result
// has the precision of the 6-byte real and is not rounded to cents.
Extended ApplyLabourRates(Extended value, Extended labourCost, Extended minutes) {
  const StartConfig& cfg = config();
  if (!cfg.options.fixedLabourCosts) return value;
  const Extended fixedPerHour = cfg.labourRates.rate1 - cfg.labourRates.fixedCostRate;
  return AsStored(value - labourCost + minutes * (1.0L / 60.0L) * fixedPerHour);
}

// Texts.

ShortStr ConvertOemToAnsi(ShortStr s) {
  return OemToAnsiStr(std::move(s));
}
ShortStr ConvertAnsiToOem(ShortStr s) {
  return AnsiToOemStr(std::move(s));
}

// Only the first "DM", in either case, is considered, and only where no letter touches it: "100DM"
// and "DM/Std" match, "ADMIN" does not. The position is found in the upper-case copy and used in
// the original, so UpperStr must keep the length.
ShortStr ReplaceCurrencyWord(ShortStr text, const ShortStr& currency) {
  const ShortStr upper = UpperStr(text);
  const auto pos = upper.find("DM");
  if (pos == ShortStr::npos) return text;
  const auto isLetter = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (pos > 0 && isLetter(upper[pos - 1])) return text;
  if (pos + 2 < upper.size() && isLetter(upper[pos + 2])) return text;
  text.replace(pos, 2, currency);
  // The currency may be longer than the two characters it replaces, so the length is capped
  // afterwards.
  return CapShort(std::move(text));
}

void ReplaceCurrencyInControl(plat::TextAccess& control) {
  control.setText(ReplaceCurrencyWord(control.text(), config().currency.current3));
  control.repaint();
}

// Gives 0 for unreadable text as well, so a caller cannot tell an error from a real zero.
Extended TextToReal(ShortStr text) {
  if (text.size() > kFixedTextMax) text.resize(kFixedTextMax);
  const auto first = text.find_first_not_of(' ');
  text = first == ShortStr::npos ? ShortStr() : text.substr(first, text.find_last_not_of(' ') - first + 1);
  // Also guarantees a non-empty text for back() below. A leading 'E' discards the whole text: "E5"
  // counts as 0.
  if (text.empty() || text[0] == 'E') text.assign(1, '0');
  // Completes a number such as "12." to "12.0".
  if (text.back() == '.') text += '0';
  Extended value = 0;
  if (!StrToReal(text, value)) return 0;
  const auto stored = Real48::tryFrom(value);
  return stored ? stored->value() : 0;  // too large for the stored real: a conversion error
}

ShortStr CommaToDot(ShortStr s) {
  std::replace(s.begin(), s.end(), ',', '.');
  return s;
}

ShortStr MakeBlanks(int n) {
  // Clamped before the cast, since a negative n would become a huge size.
  return ShortStr(static_cast<std::size_t>(std::clamp(n, 0, kFixedTextMax)), ' ');
}

// A text wider than the field is blanked, not cut: at width 4, "12" becomes two blanks and "12",
// while "12345" becomes four blanks.
void AlignRight(ShortStr& s, int width) {
  width = std::clamp(width, 0, kFixedTextMax);
  if (s.size() > kFixedTextMax) s.resize(kFixedTextMax);
  s = static_cast<int>(s.size()) > width ? MakeBlanks(width) : PadLeftBlanks(s, width);
}

// Pads with blanks or cuts at the right; the limit is kShortStringMax, not the 80 characters of
// the other fixed-width helpers.
ShortStr FitToLength(ShortStr s, int n) {
  s.resize(static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(kShortStringMax))), ' ');
  return s;
}

void TrimTrailingInPlace(ShortStr& s) {
  s = TrimTrailing(std::move(s));
}

// Positions are 1-based and b is included: 2 to 4 of "ABCDEF" is "BCD". Bounds outside the text
// are pulled in, a reversed range gives an empty text, and at most 80 characters are copied.
ShortStr CopyRange(const ShortStr& s, int a, int b) {
  const int first = std::max(a, 1);
  const int last = std::min(b, static_cast<int>(s.size()));
  if (last < first) return {};
  return s.substr(static_cast<std::size_t>(first - 1),
                  static_cast<std::size_t>(std::min(last - first + 1, kFixedTextMax)));
}

char LowerAsciiChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool FileExistsShort(const ShortStr& name) {
  return FileExistsPath(name);
}

// Dates and system.

DayNumber ToShortDayNumber(long n) {
  return (n >= kDayCountBase && n < kDayCountBase + 65379) ? static_cast<DayNumber>(n - kDayCountBase)
                                                           : kNoDate;
}

// kNoDate and day 0 both give 109573, so a caller that must tell them apart has to test for
// kNoDate first.
long FromShortDayNumber(DayNumber d) {
  return d == kNoDate ? kDayCountBase : kDayCountBase + d;
}

int GetWindowsVersionClass(ShortStr& servicePackText) {
  // The host counts as the NT platform of the NT 5 class, whatever its own
  // version number: the fax job file and the other NT paths are what it has.
  const plat::OsVersion v = plat::GetOsVersion();
  // Only this text comes from the host; the class returned is fixed.
  servicePackText = v.servicePack;
  return 8;
}

}  // namespace foundation
