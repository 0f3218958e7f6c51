#pragma once
// The small dialogs of the master masks: the new key of a copy or a rename,
// and the fixed prices of an article.

#include <functional>

#include "forms/entryform.h"
#include "foundation/real48.h"
#include "foundation/shortstrtype.h"
#include "masterdata/masterkeyscheme.h"
#include "masterdata/masterrecord.h"

namespace masterdata {

// "Datensatz kopieren": the new key (field 100, 18 characters).
class TKOPIE : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TKOPIE(plat::Component* owner);
};

// "Datensatz umbenennen": the same layout.
class TUMBENENN : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TUMBENENN(plat::Component* owner);
};

// "Festpreise": five fixed prices, the list price and a discount rate on the
// current article's extension; list price and rate set the purchase and
// sales prices of the article mask that owns it.
class TFestpreis2 : public forms::TEntryForm {
 public:
  static const forms::FormDecl& Declaration();
  explicit TFestpreis2(plat::Component* owner);
  void FieldExited(plat::Control& control) override;

 private:
  foundation::Real48 rate_;
};

// The new key of a copy (TKOPIE) or a rename (TUMBENENN) of a master record.
struct NewKeyQuestion {
  bool rename = false;
  foundation::ShortStr overwrite;  // asked when the key exists (code page 437)
  // The key the file holds for a typed one, where more than its blanks
  // trimmed (an article number's "*" in front dropped).
  std::function<foundation::ShortStr(const foundation::ShortStr&)> keyOf;
};
struct NewRecordKey {
  foundation::ShortStr key;  // trimmed
  bool existed = false;
  IsamRef ref = 0;  // of the record that exists under it
};
// Whether a record exists under the key, and its reference.
using RecordLookup = std::function<bool(const foundation::ShortStr& key, IsamRef& ref)>;
// Asks the new key; an empty one or the current one ends the operation. The
// key is locked before its record is looked at (another station's record
// is left alone when the user gives up the conflict), and an existing record
// needs the overwrite question answered yes. True when the caller goes on,
// holding `lock` on the key.
[[nodiscard]] bool AskNewRecordKey(forms::TEntryForm& owner, const NewKeyQuestion& question,
                                   const foundation::ShortStr& current, const RecordLookup& lookup,
                                   MasterRecordLock& lock, NewRecordKey& target);

}  // namespace masterdata
