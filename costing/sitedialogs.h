#pragma once
// The dialogs of the construction-site bookings: the site number with its
// project list, the site's designation for the cost hand-over, and the
// search text for reading bookings back.

#include <string>

#include "forms/entryform.h"

namespace costing {

// "Baustelle": Feld100 the project number (10 characters); "&Liste" takes a
// number from the project list.
class TBAUSTELLE : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TBAUSTELLE(plat::Component* owner, std::string& number);
  void F2Action() override;  // "&Liste"

 private:
  std::string& number_;
};

// "Übergabe an Baustellenabrechnung": Feld100 "Baustellenbezeichnung" (40).
class TBAUSTBEZ : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TBAUSTBEZ(plat::Component* owner, std::string& designation);
};

// "Buchungen einlesen": Feld100 "Suche in Bemerkung" (40).
class TBUCH_EINLESEN : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TBUCH_EINLESEN(plat::Component* owner, std::string& search);
};

// Each runs its dialog centred on the main window; false on cancel.
[[nodiscard]] bool RunSiteNumberDialog(std::string& number);
[[nodiscard]] bool RunSiteDesignationDialog(std::string& designation);
[[nodiscard]] bool RunBookingSearchDialog(std::string& search);

}  // namespace costing
