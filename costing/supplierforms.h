#pragma once
// The supplier choice over the order transfer file ("Wahl eines
// Lieferanten") and the dialog that asks for the supplier of a new order
// ("Bestellung erzeugen").

#include <string>
#include <vector>

#include "foundation/shortstrtype.h"
#include "masterdata/pickforms.h"

namespace costing {

using foundation::ShortStr;

struct SupplierChoice {
  std::vector<ShortStr> keys;  // in the order first found
  ShortStr chosen;             // the key of the line chosen
};

class TFLieferWahl : public masterdata::TListPickForm {
 public:
  static const forms::FormDecl& Declaration();
  TFLieferWahl(plat::Component* owner, SupplierChoice& choice);
  void BeforeShow() override;
  void OkAction() override;

 protected:
  void ListChosen() override { OkAction(); }

 private:
  SupplierChoice& choice_;
};

class TFBestellung : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  TFBestellung(plat::Component* owner, std::string& supplier);
  void F2Action() override;  // "..."

 private:
  std::string& supplier_;
};

// The supplier keys of the transfer file's lines: the text up to and
// including the first "-" of each line after a "#pm" line, padded on the
// left to 6, each once.
std::vector<ShortStr> SupplierKeys(const std::vector<ShortStr>& lines);

}  // namespace costing
