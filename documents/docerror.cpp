/*
 * Turns the numbered document errors into a beep and a notice, and keeps one I/O code that the
 * text of error 9 appends. CheckIoResult stores that code before it shows the error, because
 * DocErrorText reads the stored value and takes no such parameter. Code that shows error 9 by
 * itself must therefore set LastIoCode first.
 */
#include "documents/docerror.h"

#include "documents/docservices.h"
#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"

namespace documents {

namespace {
int32_t lastIoCode = 0;
}  // namespace

// Hands out a reference, so a caller can also store the code that the next error 9 is to show.
int32_t& LastIoCode() {
  return lastIoCode;
}

ShortStr DocErrorText(int code) {
  switch (code) {
    case 1:
      return " Zeile ist belegt - erst l\x94schen!  ";
    case 2:
      // The literal is split because a hex escape takes in every hex digit after it: the "c" would
      // become part of \x84.
      return " Die n\x84"
             "chste Zeile ist belegt - erst l\x94schen!   ";
    case 3:
      return " Positonszeile - l\x94schen mit #PL bzw. #AL";
    case 4:
      return " Drucker ist nicht ok !";
    case 5:
      return " Falscher Dateiname!";
    case 6:
      return " Datei existiert nicht!";
    case 7:
      return " Zu viele Positionen";
    case 9:
      return " Diskettenfehler!" + foundation::IntToShortStr(lastIoCode);
    case 11:
      return " Diskette ist voll";
    case 12:
      return "Funktion wegen Netzwerksperre nicht ausgef\x81hrt!";
    case 13:
      return " Titelzusammenstellung neu ausf\x81hren !";
    case 14:
      return " Cursor mu\xE1 unter Pos/Menge/Leistung stehen!";
    case 15:
      return " Speicherplatz reicht nicht aus!!";
    case 20:
      return " Suchbegriff unzul\x84ssig ";
    case 21:
      return "Mehrwertsteuer-Kennung falsch!";
    case 22:
      return "Adresse, Kunden-, Rechnungs- oder Projekt-Nummer fehlt!";
    case 30:
      return "Angebot alte Version!";
    case 31:
      return "Funktion innerhalb Position unm\x94glich!";
    case 32:
      return "Kombinieren von Dateien mit und ohne Format \"Erweiterung\" nicht m\x94glich";
    case 40:
      return "Funktion wegen Netzwerk-Konflikt abgebrochen";
    case 50:
      return "Zeilenanzahl reicht nicht aus!";
    case 51:
      return "Positionsanzahl reicht nicht aus!";
    // An unlisted code gives an empty text, and the notice is then just "Fehler: ".
    default:
      return "";
  }
}

void ShowDocError(int code) {
  ShowDocError(code, "");
}

void ShowDocError(int code, const ShortStr& followUp) {
  foundation::PlayBeep();
  foundation::ShowNotice("Fehler: " + DocErrorText(code) + (followUp.empty() ? "" : " " + followUp));
}

void ShowDamagedDocument(const ShortStr& path) {
  foundation::PlayBeep();
  foundation::ShowNotice("Fehler: Die Datei " + foundation::FileNameText(foundation::FileNameOf(path)) +
                         " ist besch\x84"
                         "digt und kann nicht gelesen werden!");
}

// True means failure. A result of 0 also replaces the stored code, so an older error does not
// linger.
bool CheckIoResult(int ioResult) {
  lastIoCode = ioResult;
  if (ioResult == 0) return false;
  ShowDocError(kErrDisk);
  return true;
}

bool CheckIoResult() {
  auto& helper = foundation::helperState();
  const int code = helper.ioResult;
  // Cleared before the check, so that the same failure is not reported a second time.
  helper.ioResult = 0;
  return CheckIoResult(code);
}

}  // namespace documents
