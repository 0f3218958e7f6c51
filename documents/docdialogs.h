#pragma once
// The small dialogs of the document commands, each an entry form created
// for one modal run: the callers bind their variables by tag (the print
// parameters bind their own copy of the options).

#include <cstdint>

#include "forms/entryform.h"

namespace documents {

// "Manuelle Nummerierung": Feld100, the position number (12 characters).
class TPNUMMER : public forms::TEntryForm {
 public:
  explicit TPNUMMER(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Umrechnen Qm nach Stück": Feld100, the piece count (real).
class TSTUECKZAHL : public forms::TEntryForm {
 public:
  explicit TSTUECKZAHL(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Zeitvorgabe-Faktor ändern": Feld100, the factor (real, "#.###").
class TZEITFAKTOR : public forms::TEntryForm {
 public:
  explicit TZEITFAKTOR(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Kennzeichnung für den Ausdruck": radio buttons 100-106.
class TKENNZEICHEN : public forms::TEntryForm {
 public:
  explicit TKENNZEICHEN(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Vorgabe Startwerte": words 100-104.
class TSTARTSEITENR : public forms::TEntryForm {
 public:
  explicit TSTARTSEITENR(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Springen auf eine Zeile, Position oder Titel": Feld100 (12 characters).
class TSPRINGEN : public forms::TEntryForm {
 public:
  explicit TSPRINGEN(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Preisgruppe wählen": Feld100, one digit.
class TPREISGRUPPE : public forms::TEntryForm {
 public:
  explicit TPREISGRUPPE(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Auswahl von Bausteinen": Feld100 (18 characters).
class TFPosition : public forms::TEntryForm {
 public:
  explicit TFPosition(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Warteschlange drucken": Ja or Abbruch.
class TS_DRUCKEN : public forms::TEntryForm {
 public:
  explicit TS_DRUCKEN(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Stücklisten Auflösen": radio groups 101 and 102.
class TStAufloesen : public forms::TEntryForm {
 public:
  explicit TStAufloesen(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};
// "Aufmaß aus Angebot erzeugen": check box 100.
class TQOVTOSOLVEK : public forms::TEntryForm {
 public:
  explicit TQOVTOSOLVEK(plat::Component* owner);
  static const forms::FormDecl& Declaration();
};

// The values the dialog "Druckparameter" edits; the three "mit Ausdrucken"
// boxes are checked when their option is off.
struct PrintParameterValues {
  uint16_t copies = 1;
  bool withQuantity = true, withUnitPrice = true, withTotal = true;
  bool labourMaterialSplit = false, timeListGrid = false, foreignCurrency = false, copperSplit = false;
  uint16_t fromPage = 1, toPage = 999;
};
PrintParameterValues CurrentPrintParameters();
void ApplyPrintParameters(const PrintParameterValues& values);

class TUD : public forms::TEntryForm {
 public:
  TUD(plat::Component* owner, PrintParameterValues& values);
  static const forms::FormDecl& Declaration();
  void BeforeShow() override;
};

// The print parameters: the options change only when the dialog ends with OK.
void EditPrintParameters();

}  // namespace documents
