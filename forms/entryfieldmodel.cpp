/*
 * Holds the text of a masked entry field and converts it to and from typed values. The mask yields
 * one flag per position (editable, semi-literal or literal), and caret moves, display, stripping
 * and formatting read those flags, so RebuildFlags must run after a change to the mask or the
 * maximum length. Typed setters end in PutValue, which lays the value into the mask; typed getters
 * go through GetValue, which strips the mask and parses the rest. ValidateField checks required
 * input, then type and range through TypeCheck, and last asks a user callback.
 */
#include "forms/entryfieldmodel.h"

#include <algorithm>
#include <cmath>

#include "forms/widchars.h"
#include "forms/widexcpt.h"
#include "foundation/shortstr.h"

namespace forms {

namespace {

// Case matters: 'M' and 'm' are both listed, while 'c', 'C' and '.' are absent, so currency
// positions and the decimal point count as literals.
constexpr std::string_view kEditableMaskChars = "!#123456789ABDEHKLMNOSXYabdhilmnstxy";

bool IsEditableMaskChar(char c) {
  return kEditableMaskChars.find(c) != std::string_view::npos;
}

// The first run of `c` in the mask: start and length (0 when absent).
struct MaskRun {
  size_t start = 0, length = 0;
};
// For "$$$9.99" and '$' this gives start 0 and length 3. A run that reaches the end of the mask is
// measured up to mask.size().
MaskRun FirstRun(const std::string& mask, char c) {
  size_t b = mask.find(c);
  if (b == std::string::npos) return {};
  size_t e = mask.find_first_not_of(c, b);
  return {b, (e == std::string::npos ? mask.size() : e) - b};
}

}  // namespace

EntryFieldModel::EntryFieldModel() {
  RebuildFlags();
  SetDefaultRange();
}

// --- properties -------------------------------------------------------------

void EntryFieldModel::SetDataType(uint8_t t) {
  // The type is checked before anything changes, so a rejected call leaves the field as it was.
  // Setting the current type again returns early and keeps a custom mask and range.
  if (t > kMaxDataType) throw EWidException();
  if (t == dataType_) return;
  dataType_ = t;
  CaretToEnd = true;
  InsertPushes = true;
  SetDefaultRange();
  // A null default mask means the type is date or time, whose mask comes from the Intl settings.
  const char* def = DefaultMaskFor(t);
  std::string mask = def ? def
                         : (t == pftDate ? Intl->InternationalDateMask(Intl->ShortDateHasCentury())
                                         : Intl->InternationalTimeMask(true));
  mask_.clear();  // the new mask always takes effect, also when it equals the old one
  // SetPictureMask can only raise the length, so it starts from 1; otherwise the length of the
  // previous mask could survive into the first rebuild.
  maxLength_ = 1;
  SetPictureMask(mask);
  maxLength_ = static_cast<uint16_t>(mask_.size());
  DecimalPlaces = 0;
  RebuildFlags();
  ApplyPropertyRules();
}

// An empty or unchanged mask is ignored. Otherwise the mask is cut to 255 characters, its first
// 'p' and first 'g' are taken out ("99p/99" becomes "99/99"), and the text is cleared, because the
// old characters belong to the old positions.
void EntryFieldModel::SetPictureMask(const std::string& mask) {
  if (mask.empty() || mask == mask_) return;
  std::string m = mask.substr(0, 255);
  if (auto p = m.find('p'); p != std::string::npos) m.erase(p, 1);
  if (auto g = m.find('g'); g != std::string::npos) m.erase(g, 1);
  mask_ = m;
  if (maxLength_ < mask_.size()) maxLength_ = static_cast<uint16_t>(mask_.size());
  text_.clear();
  PlaceCaretAt(0);
  RebuildFlags();
}

// Lengths outside 1 to 255 or shorter than the mask are ignored. Longer than the mask is allowed,
// but the extra positions become literals in RebuildFlags, which then turns off trimming and right
// justification.
void EntryFieldModel::SetMaxLength(uint16_t n) {
  if (n < 1 || n > 255 || n < mask_.size()) return;
  maxLength_ = n;
  if (text_.size() > n) text_.resize(n);
  RebuildFlags();
}

// Accepts 0 or 1600 to 3999; other values leave the old epoch in place.
void EntryFieldModel::SetEpoch(int32_t e) {
  if (e == 0 || (e >= 1600 && e <= 3999)) epoch_ = e;
}

// Right justifying a string needs trimmed blanks, so switching it on switches trimming on;
// SetTrimBlanks does the reverse when trimming goes off.
void EntryFieldModel::SetRightJustify(bool on) {
  rightJustify_ = on;
  if (on && dataType_ == pftString) trimBlanks_ = true;
}

void EntryFieldModel::SetTrimBlanks(bool on) {
  trimBlanks_ = on;
  if (!on && dataType_ == pftString) rightJustify_ = false;
}

// Excludes SetAutoAdvanceUpDown, since both options claim the same keys. Switching one off does
// not switch the other on, so both can be off.
void EntryFieldModel::SetArrowIncDec(bool on) {
  arrowIncDec_ = on;
  if (on) autoAdvanceUpDown_ = false;
}

void EntryFieldModel::SetAutoAdvanceUpDown(bool on) {
  autoAdvanceUpDown_ = on;
  if (on) arrowIncDec_ = false;
}

void EntryFieldModel::SetForceInsert(bool on) {
  forceInsert_ = on;
  if (on) forceOvertype_ = false;
}

void EntryFieldModel::SetForceOvertype(bool on) {
  forceOvertype_ = on;
  if (on) forceInsert_ = false;
}

void EntryFieldModel::SetPasswordChar(char c) {
  passwordChar_ = c;
  // Without a character to show, DisplayText would fill the password positions with zero bytes, so
  // the mode goes off too.
  if (c == 0) PasswordMode = false;
}

void EntryFieldModel::SetTextMargin(int32_t m) {
  if (m >= 2) textMargin_ = m;
}

// Switches off options that do not suit the field kind and data type. Nothing is switched on, so a
// second call changes nothing, and an option lost here does not come back when the type changes
// again.
void EntryFieldModel::ApplyPropertyRules() {
  bool numeric = IsNumericType(dataType_);
  if (FieldKind == 0) {
    if (dataType_ == pftString) rightJustify_ = StripLiterals = false;
    if (numeric) trimBlanks_ = rightJustify_ = StripLiterals = false;
  } else if (FieldKind == 1) {
    if (numeric) trimBlanks_ = StripLiterals = false;
    if (dataType_ == pftDate || dataType_ == pftTime) trimBlanks_ = rightJustify_ = StripLiterals = false;
  } else {
    CaretToEnd = false;
    forceInsert_ = forceOvertype_ = false;
  }
}

// --- mask engine --------------------------------------------------------------

void EntryFieldModel::RebuildFlags() {
  // One entry more than the length: the last stays literal and stands for the caret position just
  // behind the text.
  flags_.assign(maxLength_ + 1, kLiteral);
  for (int i = 0; i < maxLength_; ++i) {
    char m = MaskCharAt(i);
    // Positions behind the end of a shorter mask have no mask character and end up as literals.
    if (i >= static_cast<int>(mask_.size())) m = 0;
    flags_[i] = IsEditableMaskChar(m) ? kEditable : (m == '$' || m == ',') ? kSemiLiteral : kLiteral;
  }
  semiLiterals_ = static_cast<int>(std::count(flags_.begin(), flags_.end(), kSemiLiteral));
  // The extra entry is left out of the test; being literal, it would make the result false for any
  // mask.
  allEditable_ =
      std::all_of(flags_.begin(), flags_.begin() + maxLength_, [](uint8_t f) { return f == kEditable; });
  // Trimming and right justification move characters across positions, which works only when no
  // literal stands between them.
  if (!allEditable_) trimBlanks_ = rightJustify_ = false;
  SetStateBits(efHexMask, mask_.find('K') != std::string::npos);
  SetStateBits(efOctalMask, mask_.find('O') != std::string::npos);
  SetStateBits(efBinaryMask, mask_.find('b') != std::string::npos);
}

// Takes the first non-literal position and adds the number of semi-literals, capped at the maximum
// length. "(999)" gives 1; "$#,###" starts at 0 and has two semi-literals, so it gives 2.
int EntryFieldModel::FirstEditable() const {
  int first = 0;
  for (int i = 0; i < maxLength_ - 1; ++i)
    if (flags_[i] != kLiteral) {
      first = i;
      break;
    } else {
      first = i + 1;
    }
  return std::min(first + semiLiterals_, static_cast<int>(maxLength_));
}

// Semi-literals count here as well. A mask of literals alone gives 0, which looks the same as a
// real last position 0.
int EntryFieldModel::LastEditable() const {
  for (int i = maxLength_ - 1; i >= 0; --i)
    if (flags_[i] != kLiteral) return i;
  return 0;
}

// Returns the position just behind the last non-blank editable character, or 0 for a blank field.
// Positions beyond a short text_ are skipped, so the text need not be filled up first.
int EntryFieldModel::EndOfText() const {
  for (int i = LastEditable(); i >= 0; --i)
    if (IsEditable(i) && i < static_cast<int>(text_.size()) && text_[i] != ' ') return i + 1;
  return 0;
}

void EntryFieldModel::CaretToStart() {
  PlaceCaretAt(FirstEditable());
}

// Steps over literals behind the last typed character: with mask "99/99" and text "12/  " the end
// of text is 2, the slash, so the caret goes to 3.
void EntryFieldModel::CaretToEndOfText() {
  int pos = EndOfText();
  int last = LastEditable();
  while (pos < last && !IsNonLiteral(pos)) ++pos;
  PlaceCaretAt(pos);
}

// Before the first place the caret goes to the first, behind the last place it goes one past it,
// and on a literal between them it moves left. With "99/99", 2 becomes 1 and 9 becomes 5.
void EntryFieldModel::SetCaretPosition(int pos) {
  if (pos < 0) pos = 0;
  int first = FirstEditable(), last = LastEditable();
  if (pos < first) {
    pos = first;
  } else if (pos <= last) {
    while (pos > first && !IsNonLiteral(pos)) --pos;
  } else {
    pos = last + 1;
  }
  PlaceCaretAt(pos);
}

void EntryFieldModel::SetSelection(int start, int end) {
  int len = static_cast<int>(text_.size());
  // An end of 255 or more means "to the end of the text", so (0, 255) selects everything.
  if (end >= 255) end = len;
  start = std::clamp(start, 0, len);
  end = std::clamp(end, 0, len);
  if (start > end) return;
  // This field kind allows the whole text or nothing to be selected; a partial request collapses
  // to an empty selection at 0.
  if (FieldKind == 2 && !(start == 0 && end == len)) start = end = 0;
  anchor_ = start;
  caret_ = end;
  selStart_ = start;
  selEnd_ = end;
}

// Literals do not count, so "(   )" is empty when the brackets are literals. Semi-literals do
// count: a currency sign or comma in its place makes the field non-empty.
bool EntryFieldModel::IsEmpty() const {
  for (int i = 0; i < static_cast<int>(text_.size()) && i < maxLength_; ++i)
    if (flags_[i] != kLiteral && text_[i] != ' ') return false;
  return true;
}

// Builds the text of a blank field, maxLength_ characters long: literals in place, editable and
// semi-literal positions blank. Dates and times get theirs by formatting the bad value.
std::string EntryFieldModel::Template() const {
  if (dataType_ == pftDate) {
    std::string t = Intl->DateToMaskText(BadDate, mask_, false, EffectiveEpoch());
    t.resize(maxLength_, ' ');
    return t;
  }
  if (dataType_ == pftTime) {
    std::string t = Intl->TimeToMaskText(BadTime, mask_, false);
    t.resize(maxLength_, ' ');
    return t;
  }
  std::string t(maxLength_, ' ');
  for (int i = 0; i < maxLength_ && i < static_cast<int>(mask_.size()); ++i) {
    if (flags_[i] != kLiteral) continue;
    char m = mask_[i];
    // A substitution of 0 means there is none, and the mask character stands for itself.
    char sub = UserData->Substitution(m);
    t[i] = sub ? sub : m;
  }
  // Currency positions of the mask ("c" left, "C" right).
  for (char cur : {'c', 'C'}) {
    auto [b, n] = FirstRun(mask_, cur);
    if (n == 0) continue;
    // Cutting the currency text to the run keeps the padding below from going negative. With "$"
    // and a run of three, "ccc" gives "  $" and "CCC" gives "$  ", so the sign stays next to the
    // number.
    std::string text = (cur == 'c' ? Intl->CurrencyLeft : Intl->CurrencyRight).substr(0, n);
    std::string pad(n - text.size(), ' ');
    t.replace(b, n, cur == 'c' ? pad + text : text + pad);
  }
  return t;
}

// text_ may be shorter than the mask, for example after SetText. Code that indexes it up to
// maxLength_ must call this first; existing characters are laid over the template so that the
// missing literals appear.
void EntryFieldModel::EnsureFullText() {
  if (static_cast<int>(text_.size()) == maxLength_) return;
  std::string t = Template();
  for (int i = 0; i < static_cast<int>(text_.size()) && i < maxLength_; ++i) t[i] = text_[i];
  text_ = t;
}

// Works on a copy, so password characters, padding and hidden zeros do not reach text_. Control
// characters 1 to 31 are shown as the character 64 higher, so 1 appears as 'A'.
std::string EntryFieldModel::DisplayText(bool focused) const {
  if (Uninitialized && !focused) return std::string(maxLength_, ' ');
  std::string d = text_;
  for (char& c : d)
    if (static_cast<uint8_t>(c) >= 1 && static_cast<uint8_t>(c) <= 31) c = static_cast<char>(c + 64);
  // Setting 1 hides the chosen value whenever the field lacks focus; setting 2 does so just until
  // the field has been modified. Text that does not parse is shown as it is.
  if (IsNumericType(dataType_) && !focused &&
      (ZeroDisplay == 1 || (ZeroDisplay == 2 && !(state_ & (efModified | efEverModified))))) {
    auto v = ParseDecimalForDisplay();
    if (v && *v == ZeroDisplayValue) return std::string(d.size(), ' ');
  }
  if (!PasswordMode && PadChar == ' ') return d;
  for (int i = 0; i < static_cast<int>(d.size()) && i < maxLength_; ++i) {
    if (flags_[i] == kLiteral) continue;
    // Blanks are tested before password mode, so they show PadChar and the password character
    // covers typed characters alone.
    if (text_[i] == ' ')
      d[i] = PadChar;
    else if (PasswordMode)
      d[i] = passwordChar_;
  }
  return d;
}

// Decides which of the two layouts in FormatIntoMaskChecked is used. A plain "###" is not numeric
// in this sense; "###.##" and "$###" are.
bool EntryFieldModel::IsNumericMask() const {
  if (!mask_.empty() && mask_.find_first_of(".cCKOb") != std::string::npos) return true;
  return semiLiterals_ > 0;
}

int EntryFieldModel::DecimalPointPos() const {
  auto p = mask_.find('.');
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

// With a point in the mask its editable places decide, so "##.##" gives 2 whatever DecimalPlaces
// says.
int EntryFieldModel::MaskDecimals() const {
  int dp = DecimalPointPos();
  if (dp < 0) return DecimalPlaces;
  int n = 0;
  for (int i = dp + 1; i < maxLength_; ++i)
    if (IsEditable(i)) ++n;
  return n;
}

// Needs a text_ that reaches the point. With "###.##", "5  .  " becomes "  5.  ", and a blank
// integer part becomes "  0".
void EntryFieldModel::AlignIntegerPart(int dp) {
  if (dp <= 0 || !IsNonLiteral(dp - 1)) return;
  // The non-blank characters of the run before the point end at the point.
  auto [b, e] = RunAt(dp - 1);
  std::string chars;
  for (int i = b; i < e; ++i)
    if (text_[i] != ' ') chars += text_[i];
  text_.replace(b, e - b, std::string(e - b - chars.size(), ' ') + chars);
  if (text_[dp - 1] == ' ') text_[dp - 1] = '0';
}

void EntryFieldModel::AlignDecimal() {
  int dp = DecimalPointPos();
  if (dp < 0 || !IsNumericType(dataType_)) return;
  // A short text must be filled up first, because the steps below index it up to maxLength_.
  EnsureFullText();
  AlignIntegerPart(dp);
  for (int i = dp + 1; i < maxLength_; ++i)
    if (IsEditable(i) && text_[i] == ' ') text_[i] = '0';
}

// Turns masked text into a number the parser can read: with mask "$#,###.##", "$1,234.50" becomes
// "1234.50". The decimal point is a literal but is kept.
std::string EntryFieldModel::StripMaskText(const std::string& text) const {
  // Text of another length does not line up with the mask, as when PutValue stored an oversized
  // number whole, so it is returned untouched.
  if (static_cast<int>(text.size()) != maxLength_) return text;
  int dp = DecimalPointPos();
  std::string r;
  for (int i = 0; i < maxLength_; ++i)
    if (flags_[i] != kLiteral || i == dp) r += text[i];
  if (std::string cur = Intl->CurrencyLeft.substr(0, FirstRun(mask_, '$').length); !cur.empty())
    if (auto p = r.find(cur); p != std::string::npos) r.erase(p, cur.size());
  // Commas must go before the decimal character becomes a point. With '.' as CommaChar and ',' as
  // DecimalChar, "1.234,50" would otherwise lose both points and read as 123450.
  if (mask_.find(',') != std::string::npos) std::erase(r, Intl->CommaChar);
  if (dp >= 0)
    if (auto p = r.find(Intl->DecimalChar); p != std::string::npos) r[p] = '.';
  return r;
}

// Unlike StripMaskText this makes no exception for the decimal point: "(555) 1234" in the mask
// "(999) 9999" gives "5551234".
std::string EntryFieldModel::RemoveLiterals(const std::string& text) const {
  std::string r;
  for (int i = 0; i < static_cast<int>(text.size()) && i < maxLength_; ++i)
    if (IsEditable(i)) r += text[i];
  return r;
}

std::string EntryFieldModel::FormatIntoMask(const std::string& valueText) const {
  bool fits = true;
  return FormatIntoMaskChecked(valueText, fits);
}

// Plain masks take the characters in order, or from the right end when right justified. Numeric
// masks are filled outward from the decimal point. fits turns false when characters, digits or a
// minus sign find no place; the returned text is then cut.
std::string EntryFieldModel::FormatIntoMaskChecked(const std::string& valueText, bool& fits) const {
  fits = true;
  std::string out = Template();
  if (!IsNumericMask()) {
    std::string v = valueText;
    // A float too long for the field gives up trailing zeros before significant characters are
    // lost.
    if (IsFloatType(dataType_) && static_cast<int>(v.size()) > maxLength_ && v.find('.') != std::string::npos)
      v = RemoveTrailingZeros(v);
    std::vector<int> positions;
    for (int i = 0; i < maxLength_; ++i)
      if (IsEditable(i)) positions.push_back(i);
    if (v.size() > positions.size()) fits = false;
    // With reversed positions, "42" in five places puts '2' in the last and '4' before it. Text
    // that is too long therefore keeps its end here, while the left-justified case keeps its
    // start.
    if (rightJustify_) std::reverse(positions.begin(), positions.end());
    for (size_t k = 0; k < positions.size(); ++k) {
      int pos = positions[k];
      size_t idx = rightJustify_ ? v.size() - 1 - k : k;
      // Must stay ahead of the use of idx, which wraps around once k passes the text.
      if (k >= v.size()) break;
      char prev = pos > 0 ? out[pos - 1] : ' ';
      // Filling from the left, the previous character is the one at the previous editable
      // position, so a literal in between does not affect the conversion.
      if (!rightJustify_ && k > 0) prev = out[positions[k - 1]];
      out[pos] = ConvertCharForMask(MaskCharAt(pos), v[idx], prev, *UserData);
    }
    if (IsFloatType(dataType_))
      for (int pos : positions)
        if (out[pos] == '.') out[pos] = Intl->DecimalChar;
    return out;
  }
  // Numeric mask.
  std::string v = TrimBlanksWid(valueText);
  bool negative = !v.empty() && v[0] == '-';
  // The sign is taken off here and put back in front of the digits and the currency.
  if (negative) v.erase(0, 1);
  std::string ip = v, fp;
  if (auto p = v.find('.'); p != std::string::npos) {
    ip = v.substr(0, p);
    fp = v.substr(p + 1);
  }
  // Leading zeros need no place before a point: "0.25" fits ".##" (the
  // place left of the point shows "0" anyway).
  if (mask_.find('.') != std::string::npos) ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size()));
  int dp = DecimalPointPos();
  if (dp >= 0) {
    size_t k = 0;
    // Decimals fill from the left: "5" in two places gives "50". Decimals beyond the mask are
    // dropped without clearing fits, so PutValue formats to MaskDecimals() beforehand.
    for (int i = dp + 1; i < maxLength_; ++i)
      if (IsEditable(i)) out[i] = k < fp.size() ? fp[k++] : '0';
    out[dp] = Intl->DecimalChar;
  }
  std::string currency = Intl->CurrencyLeft.substr(0, FirstRun(mask_, '$').length);
  bool zeroFill = mask_.find_first_of("KOb") != std::string::npos;
  int digit = static_cast<int>(ip.size()) - 1;
  int currencyLeft = static_cast<int>(currency.size()) - 1;
  bool minusDone = !negative;
  // Runs from right to left: digits first, then the currency, then the minus sign, then filling.
  // With "$$$,###.##" and "$", -1234.50 becomes "-$1,234.50".
  for (int i = (dp >= 0 ? dp : maxLength_) - 1; i >= 0; --i) {
    if (flags_[i] == kLiteral) continue;
    char m = MaskCharAt(i);
    if (digit >= 0) {
      // A comma is written only while digits remain to its left. In the same mask 123 leaves the
      // comma place to the currency and gives "   $123.00".
      if (m == ',') {
        if (Intl->CommaChar) out[i] = Intl->CommaChar;
        continue;
      }
      out[i] = ip[digit--];
      continue;
    }
    if (currencyLeft >= 0)
      out[i] = currency[currencyLeft--];
    else if (!minusDone) {
      out[i] = '-';
      minusDone = true;
    } else {
      // Masks with K, O or b show leading zeros: "1F" in "KKKK" gives "001F".
      out[i] = zeroFill ? '0' : ' ';
    }
  }
  // Leftover digits or a missing minus sign would change the value, so they count as not fitting;
  // a currency sign without room does not.
  if (digit >= 0 || !minusDone) fits = false;
  if (dp > 0 && out[dp - 1] == ' ') out[dp - 1] = '0';
  return out;
}

// Takes currency and commas out of the text and puts as many blanks in front, so the length stays
// the same and the digits stay at the right: "$1,234" in "$#,###" becomes "  1234".
void EntryFieldModel::CleanSemiLiterals() {
  if (semiLiterals_ == 0) return;
  needsRedisplay_ = true;
  EnsureFullText();
  int first = 0;
  while (first < maxLength_ && flags_[first] == kLiteral) ++first;
  if (mask_.find('$') != std::string::npos && !Intl->CurrencyLeft.empty()) {
    if (auto p = text_.find(Intl->CurrencyLeft); p != std::string::npos) {
      text_.erase(p, Intl->CurrencyLeft.size());
      text_.insert(static_cast<size_t>(first), Intl->CurrencyLeft.size(), ' ');
      text_.resize(maxLength_);
    }
  }
  if (mask_.find(',') != std::string::npos && Intl->CommaChar) {
    int last = LastEditable();
    for (int i = last; i >= first; --i) {
      if (text_[i] != Intl->CommaChar) continue;
      text_.erase(static_cast<size_t>(i), 1);
      text_.insert(static_cast<size_t>(first), 1, ' ');
    }
  }
}

// --- values ---------------------------------------------------------------------

std::optional<long double> EntryFieldModel::ParseDecimalForDisplay() const {
  std::string stripped = StripMaskText();
  if (IsIntegerType(dataType_)) {
    // Integers are read in the base of the mask; if that fails, the decimal reading below is
    // tried.
    auto i = TextToValue(pftLongInt, stripped, BaseOfMask(mask_), *Intl, {}, {}, 0);
    if (i) return static_cast<long double>(FieldValueAsInt(*i));
  }
  auto v = TextToValue(pftExtended, NormalizeNumberText(stripped, Intl->DecimalChar), NumberBase::Decimal,
                       *Intl, {}, {}, 0);
  if (!v) return std::nullopt;
  return FieldValueAsFloat(*v);
}

// Sets out on each path, also when it returns an error. It checks the limits of the data type; the
// range set by SetRange is left to TypeCheck.
uint16_t EntryFieldModel::GetValue(FieldValue& out) const {
  switch (dataType_) {
    case pftString: {
      std::string s;
      if (!(trimBlanks_ && IsEmpty())) {
        s = StripLiterals ? RemoveLiterals(text_) : text_;
        if (trimBlanks_) s = TrimBlanksWid(s);
        if (s.size() > 255) s.resize(255);
      }
      out = s;
      return 0;
    }
    case pftChar: {
      std::string v = StripMaskText();
      out = v.empty() ? ' ' : v[0];
      return 0;
    }
    case pftBoolean:
    case pftYesNo: {
      char yes = dataType_ == pftBoolean ? Intl->TrueChar : Intl->YesChar;
      std::string t = TrimBlanksWid(text_);
      out = !t.empty() && WidUpCase(t[0]) == yes;
      return 0;
    }
    case pftDate:
    case pftTime: {
      // BadDate and BadTime are both -1: "no value".
      bool date = dataType_ == pftDate;
      uint16_t error = date ? kErrDate : kErrTime;
      if (TrimBlanksWid(RemoveLiterals(text_)).empty()) {
        out = int64_t{-1};
        return 0;
      }
      // -1 stands both for no value and for a bad one; the return code tells them apart, 0 for a
      // blank field and an error here.
      int32_t v = text_.size() != mask_.size() ? -1
                  : date                       ? Intl->MaskTextToDate(text_, mask_, EffectiveEpoch())
                                               : Intl->MaskTextToTime(text_, mask_);
      out = int64_t{v};
      return v < 0 ? error : 0;
    }
    default:
      break;
  }
  if (IsIntegerType(dataType_)) {
    // Read as a long integer first and then held against the narrower limits, so 300 in a byte
    // field is reported as a range error, not a type error.
    auto v = TextToValue(pftLongInt, StripMaskText(), BaseOfMask(mask_), *Intl, {}, {}, 0);
    if (!v) {
      out = int64_t{0};
      return kErrType;
    }
    auto [lo, hi] = IntegerLimits(dataType_);
    int64_t i = FieldValueAsInt(*v);
    out = i;
    return i < lo || i > hi ? kErrRange : 0;
  }
  // Floats.
  std::string t = NormalizeNumberText(StripMaskText(), Intl->DecimalChar);
  auto v = TextToValue(dataType_, t, NumberBase::Decimal, *Intl, {}, {}, 0);
  if (!v) {
    out = 0.0L;
    // A second reading in the widest type separates a number too large for the data type from text
    // that is no number.
    auto wide = TextToValue(pftExtended, t, NumberBase::Decimal, *Intl, {}, {}, 0);
    return wide ? kErrRange : kErrType;
  }
  out = *v;
  return 0;
}

// Stores nothing while efStoreBlocked is set, and gives no sign of it to the caller. Otherwise it
// replaces the text and moves the caret to 0, so a caller that wants to keep the caret must save
// it.
void EntryFieldModel::PutValue(const FieldValue& v) {
  if (state_ & efStoreBlocked) return;
  SetStateBits(efStoringValue, true);
  std::string text;
  switch (dataType_) {
    case pftString: {
      const std::string* s = std::get_if<std::string>(&v);
      std::string value = s ? *s : std::string();
      if (value.empty())
        text.clear();
      else if (static_cast<int>(value.size()) == maxLength_)
        text = value;
      else
        text = FormatIntoMask(value);
      break;
    }
    case pftChar:
      text = FormatIntoMask(std::string(1, static_cast<char>(FieldValueAsInt(v))));
      break;
    case pftBoolean:
      text = FormatIntoMask(std::string(1, FieldValueAsInt(v) ? Intl->TrueChar : Intl->FalseChar));
      break;
    case pftYesNo:
      text = FormatIntoMask(std::string(1, FieldValueAsInt(v) ? Intl->YesChar : Intl->NoChar));
      break;
    case pftDate: {
      WidDate d = static_cast<WidDate>(FieldValueAsInt(v));
      int dd, mm, yy;
      DateToDMY(d, dd, mm, yy);
      int ep = EffectiveEpoch();
      // Without a four-digit year the mask can show only the hundred years from the epoch on. With
      // epoch 1950, a date in 2050 would look like 1950, so the field is left without a date.
      if (d >= 0 && mask_.find("yyyy") == std::string::npos && (yy < ep || yy > ep + 99)) d = BadDate;
      text = Intl->DateToMaskText(d, mask_, false, ep);
      break;
    }
    case pftTime:
      text = Intl->TimeToMaskText(static_cast<WidTime>(FieldValueAsInt(v)), mask_, false);
      break;
    default: {
      std::string number;
      if (IsIntegerType(dataType_)) {
        NumberBase base = BaseOfMask(mask_);
        number = ValueToText(dataType_, v, base, 0, false, 255, *Intl, {}, {}, 0);
      } else {
        number = FixedText(FieldValueAsFloat(v), MaskDecimals());
      }
      // A number with more digits than the mask has places is shown whole
      // rather than cut, so that it reads back as the same value.
      bool fits = true;
      text = FormatIntoMaskChecked(number, fits);
      if (!fits) text = number.substr(0, 255);
    }
  }
  text_ = text;
  PlaceCaretAt(0);
  SetStateBits(efStoringValue, false);
}

// Writes to out only after TypeCheck has passed, so the caller must look at the error code first.
// Strings leave in the OEM character set and SetFieldValue converts them back.
uint16_t EntryFieldModel::GetFieldValue(std::span<uint8_t> out) {
  if (dataType_ > kMaxDataType) throw EWidException();
  SetStateBits(efReadingValue, true);
  FieldValue v;
  uint16_t err = TypeCheck(false);
  if (err == 0) {
    GetValue(v);
    if (dataType_ == pftString) v = foundation::AnsiToOemStr(std::get<std::string>(v));
    if (!WriteBinaryValue(dataType_, v, maxLength_, out)) err = kErrType;
  }
  SetStateBits(efReadingValue, false);
  return err;
}

void EntryFieldModel::SetFieldValue(std::span<const uint8_t> in) {
  if (dataType_ > kMaxDataType) throw EWidException();
  auto v = ReadBinaryValue(dataType_, maxLength_, in);
  // Bytes that do not give a value leave the field unchanged.
  if (!v) return;
  if (dataType_ == pftString) *v = foundation::OemToAnsiStr(std::get<std::string>(*v));
  PutValue(*v);
}

// Integer types are accepted too. Text that is no number gives 0; an integer outside its type's
// limits still comes back as typed, whereas an out-of-range float was already set to 0 by
// GetValue.
double EntryFieldModel::GetFieldAsFloat() const {
  if (!IsNumericType(dataType_)) throw EInvalidDataType();
  FieldValue v;
  if (GetValue(v) == kErrType) return 0;
  return static_cast<double>(FieldValueAsFloat(v));
}

long double EntryFieldModel::GetFieldAsExtended() const {
  if (!IsNumericType(dataType_)) throw EInvalidDataType();
  FieldValue v;
  if (GetValue(v) == kErrType) return 0;
  return FieldValueAsFloat(v);
}

void EntryFieldModel::SetFieldAsFloat(double v) {
  SetFieldAsExtended(v);
}

void EntryFieldModel::SetFieldAsExtended(long double v) {
  if (!IsFloatType(dataType_)) throw EInvalidDataType();
  // pftComp holds whole numbers, so the value is rounded first, in the current rounding mode; by
  // default halves go to even and 2.5 becomes 2.
  PutValue(dataType_ == pftComp ? FieldValue(std::nearbyintl(v)) : FieldValue(v));
}

int32_t EntryFieldModel::GetFieldAsInteger() const {
  if (!IsIntegerType(dataType_)) throw EInvalidDataType();
  FieldValue v;
  if (GetValue(v) == kErrType) return 0;
  return static_cast<int32_t>(FieldValueAsInt(v));
}

void EntryFieldModel::SetFieldAsInteger(int32_t v) {
  if (!IsIntegerType(dataType_)) throw EInvalidDataType();
  int64_t value = v;
  // Values too large for the type wrap around instead of failing: 300 in a pftByte field is stored
  // as 44, and -1 in a pftWord field as 65535.
  switch (dataType_) {
    case pftWord:
      value = static_cast<uint16_t>(v);
      break;
    case pftInteger:
      value = static_cast<int16_t>(v);
      break;
    case pftByte:
      value = static_cast<uint8_t>(v);
      break;
    case pftShortInt:
      value = static_cast<int8_t>(v);
      break;
    default:
      break;
  }
  PutValue(value);
}

bool EntryFieldModel::GetFieldAsBoolean() const {
  if (dataType_ != pftBoolean && dataType_ != pftYesNo) throw EInvalidDataType();
  FieldValue v;
  GetValue(v);
  return FieldValueAsInt(v) != 0;
}

void EntryFieldModel::SetFieldAsBoolean(bool v) {
  // A wrong data type is ignored here, while the getter throws.
  if (dataType_ != pftBoolean && dataType_ != pftYesNo) return;
  PutValue(v);
}

// Strings go through GetValue and so get trimming and literal removal; other types return the text
// with its mask characters.
std::string EntryFieldModel::GetFieldText() const {
  if (dataType_ == pftString) {
    FieldValue v;
    GetValue(v);
    return foundation::AnsiToOemStr(std::get<std::string>(v));
  }
  return trimBlanks_ ? TrimBlanksWid(text_) : text_;
}

void EntryFieldModel::SetFieldText(const std::string& s) {
  switch (dataType_) {
    case pftString:
      PutValue(foundation::OemToAnsiStr(s));
      break;
    case pftBoolean:
    case pftYesNo: {
      char c = s.empty() ? ' ' : WidUpCase(s[0]);
      char yes = dataType_ == pftBoolean ? Intl->TrueChar : Intl->YesChar;
      // Any first character other than the yes character, also in an empty string, stores false.
      PutValue(c == yes);
      break;
    }
    default:
      SetText(s);
  }
}

int32_t EntryFieldModel::GetFieldAsDate() const {
  if (dataType_ != pftDate) throw EInvalidDataType();
  FieldValue v;
  // Any error gives BadDate, the same result as a blank field.
  if (GetValue(v)) return BadDate;
  return static_cast<int32_t>(FieldValueAsInt(v));
}

void EntryFieldModel::SetFieldAsDate(int32_t d) {
  if (dataType_ != pftDate) throw EInvalidDataType();
  PutValue(int64_t{d});
}

void EntryFieldModel::SetFieldAsTime(int32_t t) {
  if (dataType_ != pftTime) throw EInvalidDataType();
  PutValue(int64_t{t});
}

// Dates and times are parsed and written again in the mask's form; text of the wrong length clears
// them. Other types take the text as it is, without filling in literals.
void EntryFieldModel::SetText(const std::string& text) {
  if (dataType_ == pftDate || dataType_ == pftTime) {
    if (text.size() == mask_.size()) {
      int64_t v = dataType_ == pftDate ? Intl->MaskTextToDate(text, mask_, EffectiveEpoch())
                                       : Intl->MaskTextToTime(text, mask_);
      PutValue(v);
    } else {
      PutValue(int64_t{-1});
    }
    return;
  }
  text_ = text.substr(0, maxLength_);
  PlaceCaretAt(0);
}

void EntryFieldModel::ClearField() {
  if (dataType_ == pftString)
    text_.clear();
  else if (dataType_ == pftDate || dataType_ == pftTime)
    PutValue(int64_t{-1});
  else
    PutValue(EmptyValue());
  PlaceCaretAt(0);
}

void EntryFieldModel::SetModified(bool on) {
  if (on)
    state_ |= efModified | efEverModified;
  else
    state_ &= ~efModified;
}

// --- ranges ---------------------------------------------------------------------

void EntryFieldModel::SetDefaultRange() {
  switch (dataType_) {
    case pftChar:
      rangeLo_ = rangeHi_ = ' ';
      break;
    case pftLongInt:
    case pftWord:
    case pftInteger:
    case pftByte:
    case pftShortInt: {
      auto [lo, hi] = IntegerLimits(dataType_);
      rangeLo_ = lo;
      rangeHi_ = hi;
      break;
    }
    case pftReal:
    case pftExtended:
    case pftDouble:
    case pftSingle:
    case pftComp: {
      auto [lo, hi] = FloatLimits(dataType_);
      rangeLo_ = lo;
      rangeHi_ = hi;
      break;
    }
    case pftDate:
      rangeLo_ = int64_t{0};
      rangeHi_ = int64_t{kMaxWidDate};
      break;
    case pftTime:
      rangeLo_ = int64_t{0};
      rangeHi_ = int64_t{kSecondsPerDay - 1};
      break;
    default:
      // Equal limits mean that no range is set, which the range checks rely on.
      rangeLo_ = rangeHi_ = std::string();
      break;
  }
}

void EntryFieldModel::SetRange(const FieldValue& lo, const FieldValue& hi) {
  rangeLo_ = lo;
  rangeHi_ = hi;
}

std::string EntryFieldModel::RangeText(const FieldValue& limit) const {
  return ValueToText(dataType_, limit, BaseOfMask(mask_), MaskDecimals(),
                     mask_.find('E') != std::string::npos, maxLength_, *Intl, mask_, mask_, EffectiveEpoch());
}

// Reads a limit in the form RangeText writes, with the same mask, base and epoch, and throws when
// the text does not fit the data type.
FieldValue EntryFieldModel::ParseRangeText(const std::string& text) const {
  // Numbers may carry the decimal character of the settings; dates, times
  // and characters are read as written.
  bool asWritten = dataType_ == pftDate || dataType_ == pftTime || dataType_ == pftChar;
  auto v = TextToValue(dataType_, asWritten ? text : NormalizeNumberText(text, Intl->DecimalChar),
                       BaseOfMask(mask_), *Intl, mask_, mask_, EffectiveEpoch());
  if (!v) throw EInvalidRangeValue(dataType_);
  return *v;
}

// Equal limits count as no range, so 5 to 5 gives the full limits of the type.
std::pair<int64_t, int64_t> EntryFieldModel::IntegerRange() const {
  if (rangeLo_ == rangeHi_) return IntegerLimits(dataType_);
  return {FieldValueAsInt(rangeLo_), FieldValueAsInt(rangeHi_)};
}

std::pair<long double, long double> EntryFieldModel::FloatRange() const {
  if (rangeLo_ == rangeHi_) return FloatLimits(dataType_);
  return {FieldValueAsFloat(rangeLo_), FieldValueAsFloat(rangeHi_)};
}

std::pair<int64_t, int64_t> EntryFieldModel::DateTimeRange() const {
  // For dates and times an upper limit of 0 is the sign for no range; TypeCheck tests it the same
  // way.
  if (FieldValueAsInt(rangeHi_) == 0)
    return dataType_ == pftTime ? std::pair<int64_t, int64_t>{0, kSecondsPerDay - 1}
                                : std::pair<int64_t, int64_t>{kMinWidDate, kMaxWidDate};
  return {FieldValueAsInt(rangeLo_), FieldValueAsInt(rangeHi_)};
}

// Picks blank or zero when the range allows it, otherwise the lower limit: 5 to 10 gives 5 and -10
// to -5 gives -10.
FieldValue EntryFieldModel::EmptyValue() const {
  if (dataType_ == pftChar) {
    char lo = static_cast<char>(FieldValueAsInt(rangeLo_)), hi = static_cast<char>(FieldValueAsInt(rangeHi_));
    if (static_cast<uint8_t>(lo) < '!' && static_cast<uint8_t>(hi) >= ' ') return ' ';
    return lo;
  }
  if (IsIntegerType(dataType_) || dataType_ == pftDate || dataType_ == pftTime) {
    int64_t lo = FieldValueAsInt(rangeLo_), hi = FieldValueAsInt(rangeHi_);
    return lo > 0 || hi < 0 ? lo : int64_t{0};
  }
  if (IsFloatType(dataType_)) {
    long double lo = FieldValueAsFloat(rangeLo_), hi = FieldValueAsFloat(rangeHi_);
    return lo > 0 || hi < 0 ? lo : 0.0L;
  }
  return std::string();
}

// --- validation ----------------------------------------------------------------

uint16_t EntryFieldModel::TypeCheck(bool reformat) {
  bool defaultRange = rangeLo_ == rangeHi_;
  FieldValue v;
  uint16_t err = 0;
  switch (dataType_) {
    case pftString:
      if (trimBlanks_ && reformat && !text_.empty()) {
        std::string trimmed = TrimBlanksWid(text_);
        std::string again = trimmed.empty() ? std::string() : FormatIntoMask(trimmed);
        if (again != text_) text_ = again;
      }
      return 0;
    case pftChar: {
      GetValue(v);
      if (defaultRange) return 0;
      // Compared as unsigned bytes, because a signed char would place characters above 127 below
      // the blank.
      uint8_t c = static_cast<uint8_t>(FieldValueAsInt(v));
      return c < static_cast<uint8_t>(FieldValueAsInt(rangeLo_)) ||
                     c > static_cast<uint8_t>(FieldValueAsInt(rangeHi_))
                 ? kErrRange
                 : 0;
    }
    case pftBoolean:
    case pftYesNo: {
      std::string t = TrimBlanksWid(text_);
      char c = t.empty() ? ' ' : WidUpCase(t[0]);
      bool ok = dataType_ == pftBoolean ? (c == Intl->TrueChar || c == Intl->FalseChar)
                                        : (c == Intl->YesChar || c == Intl->NoChar);
      return ok ? 0 : kErrRange;
    }
    case pftDate:
    case pftTime: {
      err = GetValue(v);
      if (err) return err;
      int64_t d = FieldValueAsInt(v);
      // A blank date passes even when a range is set; ValidateField handles required input.
      if (d < 0) return 0;  // blank
      if (FieldValueAsInt(rangeHi_) != 0 && (d < FieldValueAsInt(rangeLo_) || d > FieldValueAsInt(rangeHi_)))
        return kErrRange;
      if (reformat) PutValue(v);
      return 0;
    }
    default:
      break;
  }
  err = GetValue(v);
  if (err) return err;
  if (IsIntegerType(dataType_)) {
    int64_t i = FieldValueAsInt(v);
    auto [lo, hi] = IntegerRange();
    if (i < lo || i > hi) return kErrRange;
  } else {
    long double f = FieldValueAsFloat(v);
    auto [lo, hi] = FloatRange();
    if (f < lo || f > hi) return kErrRange;
  }
  // A blank number stays blank; storing it would put digits into a field the user left empty.
  if (reformat && !IsEmpty()) {
    int c = caret_;
    PutValue(v);
    PlaceCaretAt(std::min<int>(c, text_.size()));
  }
  return 0;
}

// Hidden or disabled fields pass at once and keep their old lastError_. The return value can be 0
// for a bad field under soft validation, so lastError_ and efMarkedInvalid hold the real outcome.
uint16_t EntryFieldModel::ValidateField(bool soft, bool focused) {
  if (!Visible || !Enabled) return 0;
  // Must come before the check, so that a half-typed "5" is completed to "5.00" by the mask and
  // then read.
  if (focused && (state_ & efModified)) AlignDecimal();
  uint16_t code = 0;
  // A field still marked uninitialized counts as empty until the user modifies it, whatever text
  // it holds.
  if (InputRequired && !ReadOnly && (IsEmpty() || (Uninitialized && !(state_ & efModified)))) {
    code = kErrRequired;
  } else {
    SetStateBits(efValidating, true);
    code = TypeCheck(focused);
    SetStateBits(efValidating, false);
    // The callback runs only when the built-in checks pass, and it sees the text after TypeCheck
    // has reformatted it.
    if (code == 0 && OnUserValidation && !(state_ & efNoUserValidation)) code = OnUserValidation(text_);
  }
  // Reformatting may have shortened the text. The end is limited first because the start is then
  // limited against it.
  selEnd_ = std::min<int>(selEnd_, text_.size());
  selStart_ = std::min(selStart_, selEnd_);
  lastError_ = code;
  if (code == 0) {
    SetStateBits(efMarkedInvalid, false);
    return 0;
  }
  if (SoftValidation) SetStateBits(efMarkedInvalid, true);
  // Soft validation lets the user leave: the field is marked invalid but the caller gets 0, and
  // the exit and focus bits below stay untouched.
  if (soft && SoftValidation) return 0;
  SetStateBits(efErrorReportedOnExit, true);
  if (focused) SetStateBits(efFocusToNowhere, true);
  return code;
}

}  // namespace forms
