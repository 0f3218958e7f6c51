#include "forms/entryfieldmodel.h"

#include <algorithm>
#include <cmath>

#include "forms/widchars.h"
#include "forms/widexcpt.h"
#include "foundation/shortstr.h"

namespace forms {

namespace {

constexpr std::string_view kEditableMaskChars = "!#123456789ABDEHKLMNOSXYabdhilmnstxy";

bool IsEditableMaskChar(char c) {
  return kEditableMaskChars.find(c) != std::string_view::npos;
}

// The first run of `c` in the mask: start and length (0 when absent).
struct MaskRun {
  size_t start = 0, length = 0;
};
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
  if (t > kMaxDataType) throw EWidException();
  if (t == dataType_) return;
  dataType_ = t;
  CaretToEnd = true;
  InsertPushes = true;
  SetDefaultRange();
  const char* def = DefaultMaskFor(t);
  std::string mask = def ? def
                         : (t == pftDate ? Intl->InternationalDateMask(Intl->ShortDateHasCentury())
                                         : Intl->InternationalTimeMask(true));
  mask_.clear();  // the new mask always takes effect, also when it equals the old one
  maxLength_ = 1;
  SetPictureMask(mask);
  maxLength_ = static_cast<uint16_t>(mask_.size());
  DecimalPlaces = 0;
  RebuildFlags();
  ApplyPropertyRules();
}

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

void EntryFieldModel::SetMaxLength(uint16_t n) {
  if (n < 1 || n > 255 || n < mask_.size()) return;
  maxLength_ = n;
  if (text_.size() > n) text_.resize(n);
  RebuildFlags();
}

void EntryFieldModel::SetEpoch(int32_t e) {
  if (e == 0 || (e >= 1600 && e <= 3999)) epoch_ = e;
}

void EntryFieldModel::SetRightJustify(bool on) {
  rightJustify_ = on;
  if (on && dataType_ == pftString) trimBlanks_ = true;
}

void EntryFieldModel::SetTrimBlanks(bool on) {
  trimBlanks_ = on;
  if (!on && dataType_ == pftString) rightJustify_ = false;
}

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
  if (c == 0) PasswordMode = false;
}

void EntryFieldModel::SetTextMargin(int32_t m) {
  if (m >= 2) textMargin_ = m;
}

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
  flags_.assign(maxLength_ + 1, kLiteral);
  for (int i = 0; i < maxLength_; ++i) {
    char m = MaskCharAt(i);
    if (i >= static_cast<int>(mask_.size())) m = 0;
    flags_[i] = IsEditableMaskChar(m) ? kEditable : (m == '$' || m == ',') ? kSemiLiteral : kLiteral;
  }
  semiLiterals_ = static_cast<int>(std::count(flags_.begin(), flags_.end(), kSemiLiteral));
  allEditable_ =
      std::all_of(flags_.begin(), flags_.begin() + maxLength_, [](uint8_t f) { return f == kEditable; });
  if (!allEditable_) trimBlanks_ = rightJustify_ = false;
  SetStateBits(efHexMask, mask_.find('K') != std::string::npos);
  SetStateBits(efOctalMask, mask_.find('O') != std::string::npos);
  SetStateBits(efBinaryMask, mask_.find('b') != std::string::npos);
}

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

int EntryFieldModel::LastEditable() const {
  for (int i = maxLength_ - 1; i >= 0; --i)
    if (flags_[i] != kLiteral) return i;
  return 0;
}

int EntryFieldModel::EndOfText() const {
  for (int i = LastEditable(); i >= 0; --i)
    if (IsEditable(i) && i < static_cast<int>(text_.size()) && text_[i] != ' ') return i + 1;
  return 0;
}

void EntryFieldModel::CaretToStart() {
  PlaceCaretAt(FirstEditable());
}

void EntryFieldModel::CaretToEndOfText() {
  int pos = EndOfText();
  int last = LastEditable();
  while (pos < last && !IsNonLiteral(pos)) ++pos;
  PlaceCaretAt(pos);
}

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
  if (end >= 255) end = len;
  start = std::clamp(start, 0, len);
  end = std::clamp(end, 0, len);
  if (start > end) return;
  if (FieldKind == 2 && !(start == 0 && end == len)) start = end = 0;
  anchor_ = start;
  caret_ = end;
  selStart_ = start;
  selEnd_ = end;
}

bool EntryFieldModel::IsEmpty() const {
  for (int i = 0; i < static_cast<int>(text_.size()) && i < maxLength_; ++i)
    if (flags_[i] != kLiteral && text_[i] != ' ') return false;
  return true;
}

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
    char sub = UserData->Substitution(m);
    t[i] = sub ? sub : m;
  }
  // Currency positions of the mask ("c" left, "C" right).
  for (char cur : {'c', 'C'}) {
    auto [b, n] = FirstRun(mask_, cur);
    if (n == 0) continue;
    std::string text = (cur == 'c' ? Intl->CurrencyLeft : Intl->CurrencyRight).substr(0, n);
    std::string pad(n - text.size(), ' ');
    t.replace(b, n, cur == 'c' ? pad + text : text + pad);
  }
  return t;
}

void EntryFieldModel::EnsureFullText() {
  if (static_cast<int>(text_.size()) == maxLength_) return;
  std::string t = Template();
  for (int i = 0; i < static_cast<int>(text_.size()) && i < maxLength_; ++i) t[i] = text_[i];
  text_ = t;
}

std::string EntryFieldModel::DisplayText(bool focused) const {
  if (Uninitialized && !focused) return std::string(maxLength_, ' ');
  std::string d = text_;
  for (char& c : d)
    if (static_cast<uint8_t>(c) >= 1 && static_cast<uint8_t>(c) <= 31) c = static_cast<char>(c + 64);
  if (IsNumericType(dataType_) && !focused &&
      (ZeroDisplay == 1 || (ZeroDisplay == 2 && !(state_ & (efModified | efEverModified))))) {
    auto v = ParseDecimalForDisplay();
    if (v && *v == ZeroDisplayValue) return std::string(d.size(), ' ');
  }
  if (!PasswordMode && PadChar == ' ') return d;
  for (int i = 0; i < static_cast<int>(d.size()) && i < maxLength_; ++i) {
    if (flags_[i] == kLiteral) continue;
    if (text_[i] == ' ')
      d[i] = PadChar;
    else if (PasswordMode)
      d[i] = passwordChar_;
  }
  return d;
}

bool EntryFieldModel::IsNumericMask() const {
  if (!mask_.empty() && mask_.find_first_of(".cCKOb") != std::string::npos) return true;
  return semiLiterals_ > 0;
}

int EntryFieldModel::DecimalPointPos() const {
  auto p = mask_.find('.');
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int EntryFieldModel::MaskDecimals() const {
  int dp = DecimalPointPos();
  if (dp < 0) return DecimalPlaces;
  int n = 0;
  for (int i = dp + 1; i < maxLength_; ++i)
    if (IsEditable(i)) ++n;
  return n;
}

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
  EnsureFullText();
  AlignIntegerPart(dp);
  for (int i = dp + 1; i < maxLength_; ++i)
    if (IsEditable(i) && text_[i] == ' ') text_[i] = '0';
}

std::string EntryFieldModel::StripMaskText(const std::string& text) const {
  if (static_cast<int>(text.size()) != maxLength_) return text;
  int dp = DecimalPointPos();
  std::string r;
  for (int i = 0; i < maxLength_; ++i)
    if (flags_[i] != kLiteral || i == dp) r += text[i];
  if (std::string cur = Intl->CurrencyLeft.substr(0, FirstRun(mask_, '$').length); !cur.empty())
    if (auto p = r.find(cur); p != std::string::npos) r.erase(p, cur.size());
  if (mask_.find(',') != std::string::npos) std::erase(r, Intl->CommaChar);
  if (dp >= 0)
    if (auto p = r.find(Intl->DecimalChar); p != std::string::npos) r[p] = '.';
  return r;
}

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

std::string EntryFieldModel::FormatIntoMaskChecked(const std::string& valueText, bool& fits) const {
  fits = true;
  std::string out = Template();
  if (!IsNumericMask()) {
    std::string v = valueText;
    if (IsFloatType(dataType_) && static_cast<int>(v.size()) > maxLength_ && v.find('.') != std::string::npos)
      v = RemoveTrailingZeros(v);
    std::vector<int> positions;
    for (int i = 0; i < maxLength_; ++i)
      if (IsEditable(i)) positions.push_back(i);
    if (v.size() > positions.size()) fits = false;
    if (rightJustify_) std::reverse(positions.begin(), positions.end());
    for (size_t k = 0; k < positions.size(); ++k) {
      int pos = positions[k];
      size_t idx = rightJustify_ ? v.size() - 1 - k : k;
      if (k >= v.size()) break;
      char prev = pos > 0 ? out[pos - 1] : ' ';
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
    for (int i = dp + 1; i < maxLength_; ++i)
      if (IsEditable(i)) out[i] = k < fp.size() ? fp[k++] : '0';
    out[dp] = Intl->DecimalChar;
  }
  std::string currency = Intl->CurrencyLeft.substr(0, FirstRun(mask_, '$').length);
  bool zeroFill = mask_.find_first_of("KOb") != std::string::npos;
  int digit = static_cast<int>(ip.size()) - 1;
  int currencyLeft = static_cast<int>(currency.size()) - 1;
  bool minusDone = !negative;
  for (int i = (dp >= 0 ? dp : maxLength_) - 1; i >= 0; --i) {
    if (flags_[i] == kLiteral) continue;
    char m = MaskCharAt(i);
    if (digit >= 0) {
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
      out[i] = zeroFill ? '0' : ' ';
    }
  }
  if (digit >= 0 || !minusDone) fits = false;
  if (dp > 0 && out[dp - 1] == ' ') out[dp - 1] = '0';
  return out;
}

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
    auto i = TextToValue(pftLongInt, stripped, BaseOfMask(mask_), *Intl, {}, {}, 0);
    if (i) return static_cast<long double>(FieldValueAsInt(*i));
  }
  auto v = TextToValue(pftExtended, NormalizeNumberText(stripped, Intl->DecimalChar), NumberBase::Decimal,
                       *Intl, {}, {}, 0);
  if (!v) return std::nullopt;
  return FieldValueAsFloat(*v);
}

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
    auto wide = TextToValue(pftExtended, t, NumberBase::Decimal, *Intl, {}, {}, 0);
    return wide ? kErrRange : kErrType;
  }
  out = *v;
  return 0;
}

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
  if (!v) return;
  if (dataType_ == pftString) *v = foundation::OemToAnsiStr(std::get<std::string>(*v));
  PutValue(*v);
}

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
  if (dataType_ != pftBoolean && dataType_ != pftYesNo) return;
  PutValue(v);
}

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
  if (GetValue(v)) return BadDate;
  return static_cast<int32_t>(FieldValueAsInt(v));
}

void EntryFieldModel::SetFieldAsDate(int32_t d) {
  if (dataType_ != pftDate) throw EInvalidDataType();
  PutValue(int64_t{d});
}

int32_t EntryFieldModel::GetFieldAsTime() const {
  if (dataType_ != pftTime) throw EInvalidDataType();
  FieldValue v;
  if (GetValue(v)) return BadTime;
  return static_cast<int32_t>(FieldValueAsInt(v));
}

void EntryFieldModel::SetFieldAsTime(int32_t t) {
  if (dataType_ != pftTime) throw EInvalidDataType();
  PutValue(int64_t{t});
}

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

FieldValue EntryFieldModel::ParseRangeText(const std::string& text) const {
  // Numbers may carry the decimal character of the settings; dates, times
  // and characters are read as written.
  bool asWritten = dataType_ == pftDate || dataType_ == pftTime || dataType_ == pftChar;
  auto v = TextToValue(dataType_, asWritten ? text : NormalizeNumberText(text, Intl->DecimalChar),
                       BaseOfMask(mask_), *Intl, mask_, mask_, EffectiveEpoch());
  if (!v) throw EInvalidRangeValue(dataType_);
  return *v;
}

std::pair<int64_t, int64_t> EntryFieldModel::IntegerRange() const {
  if (rangeLo_ == rangeHi_) return IntegerLimits(dataType_);
  return {FieldValueAsInt(rangeLo_), FieldValueAsInt(rangeHi_)};
}

std::pair<long double, long double> EntryFieldModel::FloatRange() const {
  if (rangeLo_ == rangeHi_) return FloatLimits(dataType_);
  return {FieldValueAsFloat(rangeLo_), FieldValueAsFloat(rangeHi_)};
}

std::pair<int64_t, int64_t> EntryFieldModel::DateTimeRange() const {
  if (FieldValueAsInt(rangeHi_) == 0)
    return dataType_ == pftTime ? std::pair<int64_t, int64_t>{0, kSecondsPerDay - 1}
                                : std::pair<int64_t, int64_t>{kMinWidDate, kMaxWidDate};
  return {FieldValueAsInt(rangeLo_), FieldValueAsInt(rangeHi_)};
}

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
  if (reformat && !IsEmpty()) {
    int c = caret_;
    PutValue(v);
    PlaceCaretAt(std::min<int>(c, text_.size()));
  }
  return 0;
}

uint16_t EntryFieldModel::ValidateField(bool soft, bool focused) {
  if (!Visible || !Enabled) return 0;
  if (focused && (state_ & efModified)) AlignDecimal();
  uint16_t code = 0;
  if (InputRequired && !ReadOnly && (IsEmpty() || (Uninitialized && !(state_ & efModified)))) {
    code = kErrRequired;
  } else {
    SetStateBits(efValidating, true);
    code = TypeCheck(focused);
    SetStateBits(efValidating, false);
    if (code == 0 && OnUserValidation && !(state_ & efNoUserValidation)) code = OnUserValidation(text_);
  }
  selEnd_ = std::min<int>(selEnd_, text_.size());
  selStart_ = std::min(selStart_, selEnd_);
  lastError_ = code;
  if (code == 0) {
    SetStateBits(efMarkedInvalid, false);
    return 0;
  }
  if (SoftValidation) SetStateBits(efMarkedInvalid, true);
  if (soft && SoftValidation) return 0;
  SetStateBits(efErrorReportedOnExit, true);
  if (focused) SetStateBits(efFocusToNowhere, true);
  return code;
}

// --- editing -------------------------------------------------------------------

int EntryFieldModel::NextEditable(int pos) const {
  while (pos < maxLength_ && !IsNonLiteral(pos)) ++pos;
  return pos;
}

int EntryFieldModel::PrevEditable(int pos) const {
  while (pos >= 0 && !IsNonLiteral(pos)) --pos;
  return pos;
}

std::pair<int, int> EntryFieldModel::RunAt(int pos) const {
  int b = pos, e = pos;
  while (b > 0 && IsNonLiteral(b - 1)) --b;
  while (e < maxLength_ && IsNonLiteral(e)) ++e;
  return {b, e};
}

void EntryFieldModel::MoveCaret(int pos, bool extend) {
  caret_ = std::clamp(pos, 0, static_cast<int>(maxLength_));
  if (!extend) anchor_ = caret_;
  selStart_ = std::min(anchor_, caret_);
  selEnd_ = std::max(anchor_, caret_);
}

void EntryFieldModel::DeleteSelection() {
  EnsureFullText();
  for (int i = selStart_; i < selEnd_ && i < maxLength_; ++i)
    if (IsNonLiteral(i)) text_[i] = ' ';
  MoveCaret(NextEditable(selStart_), false);
}

void EntryFieldModel::ShiftLeftInRun(int pos) {
  auto [b, e] = RunAt(pos);
  for (int i = pos; i < e - 1; ++i) text_[i] = text_[i + 1];
  if (e > pos) text_[e - 1] = ' ';
}

void EntryFieldModel::MarkChanged(CommandOutcome& out) {
  out.textChanged = true;
  out.redraw = true;
  if (!(state_ & efStoringValue)) SetModified(true);
}

EntryFieldModel::EditState EntryFieldModel::SaveEditState() const {
  return {text_, caret_, anchor_, selStart_, selEnd_, state_};
}

void EntryFieldModel::RestoreEditState(const EditState& s) {
  text_ = s.text;
  caret_ = s.caret, anchor_ = s.anchor, selStart_ = s.selStart, selEnd_ = s.selEnd;
  state_ = s.state;
}

bool EntryFieldModel::TypeChar(char c, CommandOutcome& out) {
  bool literal = ctrlCharNext_;
  ctrlCharNext_ = false;
  if (literal) c = static_cast<char>(c & 0x1F);
  // A refused character leaves the field as it was, selection included, so
  // that what the user sees is what the field took.
  const EditState before = SaveEditState();
  const CommandOutcome outcome = out;
  bool taken = false;
  if (!literal && dataType_ == pftString && !foundation::HasCodePage437Form(c)) {
    // The text is stored in code page 437: the euro sign goes in as its
    // letters when they fit, anything else without a form there is refused.
    taken = c == foundation::kEuroSign;
    for (const char letter : {'E', 'U', 'R'}) taken = taken && PlaceTypedChar(letter, false, out);
    if (!taken) out.moveNext = false;
  } else {
    taken = PlaceTypedChar(c, literal, out);
  }
  if (taken) return true;
  RestoreEditState(before);
  const bool moveNext = out.moveNext;
  out = outcome;
  out.moveNext = moveNext;
  out.beep = !moveNext || IsNumericType(dataType_);
  return false;
}

bool EntryFieldModel::PlaceTypedChar(char c, bool literal, CommandOutcome& out) {
  if (HasSelection()) {
    DeleteSelection();
    out.textChanged = out.redraw = true;
  }
  EnsureFullText();
  const int dp = IsNumericType(dataType_) && !literal ? DecimalPointPos() : -1;
  // The number's integer places lie before the point; a digit never slips
  // behind it, and the point is reached only by typing it.
  const bool integerPart = dp > 0 && caret_ <= dp && PrevEditable(dp - 1) >= 0;
  if (dp >= 0 && (c == '.' || c == ',')) {
    if (caret_ > dp) return false;  // a second decimal separator
    std::string before = text_;
    AlignIntegerPart(dp);
    if (text_ != before) MarkChanged(out);
    MoveCaret(NextEditable(dp + 1), false);
    out.redraw = true;
    return true;
  }
  int pos = NextEditable(caret_);
  int last = LastEditable();
  if (maxLength_ == 1 && pos > last) pos = 0;  // a one-place field types over its place
  if (integerPart && pos >= dp) return false;
  if (pos > last || !IsNonLiteral(pos)) {
    if (AutoAdvanceChar) out.moveNext = true;
    return false;
  }
  char prev = pos > 0 ? text_[pos - 1] : ' ';
  std::optional<char> accepted =
      literal ? std::optional<char>(c) : AcceptCharForMask(MaskCharAt(pos), c, prev, true, *Intl, *UserData);
  if (!accepted) return false;
  if (InsertMode() && InsertPushes) {
    auto [b, e] = RunAt(pos);
    if (text_[e - 1] != ' ' && e - 1 != pos) return false;  // the run is full: nothing is pushed out
    for (int i = e - 1; i > pos; --i) text_[i] = text_[i - 1];
  }
  text_[pos] = *accepted;
  MarkChanged(out);
  int next = NextEditable(pos + 1);
  if (integerPart && next > dp) next = dp;  // the caret waits at the point
  MoveCaret(next > last ? last + 1 : next, false);
  return true;
}

CommandOutcome EntryFieldModel::Perform(uint16_t command, char typed, const std::string& paste,
                                        bool focused) {
  CommandOutcome out;
  if (command == ccNone) return out;
  if (command == ccUndo) command = ccRestore;
  if (command == ccIns && InsertModeForced()) return out;
  bool editing = command == ccPaste || command == ccBack || (command >= ccCtrlChar && command <= ccDelWord) ||
                 command == ccInc || command == ccIns || command == ccRestore || command == ccTypedChar;
  if (ReadOnly && editing) {
    out.beep = BeepOnError;
    return out;
  }
  if (command == ccTypedChar && typed == 0) return out;
  if (command != ccTypedChar) CleanSemiLiterals();
  int oldCaret = caret_, oldStart = selStart_, oldEnd = selEnd_;
  auto wordLeft = [&](int p) {
    while (p > 0 && text_[p - 1] == ' ') --p;
    while (p > 0 && text_[p - 1] != ' ') --p;
    return p;
  };
  auto wordRight = [&](int p) {
    int n = static_cast<int>(text_.size());
    while (p < n && text_[p] != ' ') ++p;
    while (p < n && text_[p] == ' ') ++p;
    return p;
  };
  bool oneWord = dataType_ == pftChar || dataType_ == pftBoolean || dataType_ == pftYesNo;
  switch (command) {
    case ccTypedChar:
      TypeChar(typed, out);
      break;
    case ccCtrlChar:
      ctrlCharNext_ = true;
      break;
    case ccBack:
      if (HasSelection()) {
        DeleteSelection();
        MarkChanged(out);
      } else {
        EnsureFullText();
        int p = PrevEditable(caret_ - 1);
        if (p >= 0) {
          ShiftLeftInRun(p);
          MoveCaret(p, false);
          MarkChanged(out);
        }
      }
      break;
    case ccDel:
      if (HasSelection()) {
        DeleteSelection();
        MarkChanged(out);
      } else if (IsNonLiteral(caret_) && caret_ < static_cast<int>(text_.size())) {
        EnsureFullText();
        ShiftLeftInRun(caret_);
        MarkChanged(out);
      }
      break;
    case ccDelBol: {
      EnsureFullText();
      auto [b, e] = RunAt(caret_);
      int n = caret_ - b;
      if (n > 0) {
        std::string rest = text_.substr(caret_, e - caret_) + std::string(n, ' ');
        text_.replace(b, e - b, rest);
        MoveCaret(b, false);
        MarkChanged(out);
      }
      break;
    }
    case ccDelEol: {
      EnsureFullText();
      auto [b, e] = RunAt(caret_);
      if (e > caret_) {
        text_.replace(caret_, e - caret_, std::string(e - caret_, ' '));
        MarkChanged(out);
      }
      break;
    }
    case ccDelLine:
      EnsureFullText();
      for (int i = 0; i < maxLength_; ++i)
        if (IsNonLiteral(i)) text_[i] = ' ';
      MoveCaret(FirstEditable(), false);
      MarkChanged(out);
      break;
    case ccDelWord:
      if (HasSelection()) {
        DeleteSelection();
        MarkChanged(out);
      } else {
        EnsureFullText();
        int e = wordRight(caret_);
        for (int i = caret_; i < e; ++i) ShiftLeftInRun(caret_);
        if (e > caret_) MarkChanged(out);
      }
      break;
    case ccCopy:
      out.clipboard = SelectionClipboardText();
      break;
    case ccCut:
      if (HasSelection()) {
        out.clipboard = SelectionClipboardText();
        DeleteSelection();
        MarkChanged(out);
      }
      break;
    case ccPaste: {
      const EditState before = SaveEditState();
      if (HasSelection()) {
        DeleteSelection();
        MarkChanged(out);
      }
      bool refused = false;
      for (char c : paste) {
        if (c == '\r' || c == '\n') break;  // a single-line field takes the first line only
        CommandOutcome one;
        if (c == '\0' || !TypeChar(c, one)) refused = true;  // NUL: no window character
        if (one.textChanged) MarkChanged(out);
        if (one.moveNext || (refused && IsNumericType(dataType_))) break;
      }
      // Part of an amount would be a different amount: a number is pasted
      // whole or not at all.
      if (refused && IsNumericType(dataType_)) {
        RestoreEditState(before);
        out = {};
      }
      out.beep = refused;
      break;
    }
    case ccHome:
      MoveCaret(FirstEditable(), false);
      break;
    case ccEnd: {
      CaretToEndOfText();
      break;
    }
    case ccLeft:
    case ccRight: {
      bool left = command == ccLeft;
      if (left) {
        int p = PrevEditable(caret_ - 1);
        if (p < FirstEditable() || p < 0) {
          if (AutoAdvanceLeftRight) out.movePrev = true;
          MoveCaret(caret_, false);
        } else {
          MoveCaret(p, false);
        }
      } else {
        int last = LastEditable();
        if (caret_ > last) {
          if (AutoAdvanceLeftRight) out.moveNext = true;
          MoveCaret(caret_, false);
        } else {
          int p = NextEditable(caret_ + 1);
          MoveCaret(p > last ? last + 1 : p, false);
        }
      }
      break;
    }
    case ccWordLeft:
      MoveCaret(oneWord ? 0 : wordLeft(caret_), false);
      break;
    case ccWordRight:
      MoveCaret(oneWord ? static_cast<int>(text_.size()) : wordRight(caret_), false);
      break;
    case ccUp:
    case ccDown:
      if (autoAdvanceUpDown_) {
        (command == ccUp ? out.movePrev : out.moveNext) = true;
      } else if (arrowIncDec_) {
        if (StepValue(true, command == ccUp ? 1 : -1, focused)) MarkChanged(out);
        MoveCaret(caret_, false);
      } else {
        return Perform(command == ccUp ? ccLeft : ccRight, 0, {}, focused);
      }
      break;
    case ccInc:
    case ccDec: {
      int c = caret_;
      if (StepValue(true, command == ccInc ? 1 : -1, focused)) MarkChanged(out);
      caret_ = std::min<int>(c, maxLength_);
      anchor_ = caret_;
      selStart_ = selEnd_ = 0;  // the step empties the selection
      out.redraw = true;
      break;
    }
    case ccIns:
      out.toggleInsert = true;
      SetInsertMode(!InsertMode());
      break;
    case ccRestore:
      if (Restore()) MarkChanged(out), SetModified(false);
      break;
    case ccCompleteDate:
    case ccCompleteTime: {
      if (dataType_ != (command == ccCompleteDate ? pftDate : pftTime)) break;
      std::string now = dataType_ == pftDate
                            ? Intl->DateToMaskText(CurrentDate(), mask_, false, EffectiveEpoch())
                            : Intl->TimeToMaskText(CurrentTime(), mask_, false);
      EnsureFullText();
      if (selStart_ == 0 && selEnd_ >= static_cast<int>(text_.size())) {
        text_ = now;
      } else {
        auto [b, e] = RunAt(caret_);
        for (int i = b; i < e && i < static_cast<int>(now.size()); ++i) text_[i] = now[i];
      }
      MarkChanged(out);
      break;
    }
    case ccExtendLeft:
      MoveCaret(std::max(PrevEditable(caret_ - 1), 0), true);
      break;
    case ccExtendRight:
      MoveCaret(std::min(caret_ + 1, static_cast<int>(text_.size())), true);
      break;
    case ccExtendHome:
      MoveCaret(0, true);
      break;
    case ccExtendEnd:
      MoveCaret(static_cast<int>(text_.size()), true);
      break;
    case ccExtWordLeft:
      MoveCaret(oneWord ? 0 : wordLeft(caret_), true);
      break;
    case ccExtWordRight:
      MoveCaret(oneWord ? static_cast<int>(text_.size()) : wordRight(caret_), true);
      break;
    default:
      break;
  }
  if (caret_ != oldCaret || selStart_ != oldStart || selEnd_ != oldEnd) out.redraw = true;
  return out;
}

std::string EntryFieldModel::SelectionClipboardText() const {
  if (!HasSelection()) return {};
  std::string display = DisplayText(true);
  std::string r;
  for (int i = selStart_; i < selEnd_ && i < static_cast<int>(text_.size()); ++i) {
    uint8_t c = static_cast<uint8_t>(text_[i]);
    r += c >= 1 && c <= 31 ? text_[i] : display[i];
  }
  return r;
}

void EntryFieldModel::OnGainFocus() {
  RebuildFlags();
}

void EntryFieldModel::OnLoseFocus() {
  if (state_ & efModified) AlignDecimal();
  if (needsRedisplay_) {
    needsRedisplay_ = false;
    FieldValue v;
    if (IsNumericType(dataType_) && GetValue(v) == 0) PutValue(v);
  }
}

bool EntryFieldModel::Restore() {
  if (!hasSaved_) return false;
  text_ = savedText_;
  MoveCaret(0, false);
  return true;
}

// --- stepping ---------------------------------------------------------------------

bool EntryFieldModel::StepValue(bool wrap, double amount, bool focused) {
  if (!focused) return false;
  bool changed = false;
  switch (dataType_) {
    case pftChar:
    case pftBoolean:
    case pftYesNo:
      changed = StepChar(wrap, amount);
      break;
    case pftDate:
      changed = StepDate(wrap, amount);
      break;
    case pftTime:
      changed = StepTime(wrap, amount);
      break;
    default:
      if (IsIntegerType(dataType_))
        changed = StepInteger(wrap, amount);
      else if (IsFloatType(dataType_))
        changed = StepFloat(wrap, amount);
  }
  if (changed) CleanSemiLiterals();
  return changed;
}

bool EntryFieldModel::StepChar(bool wrap, double amount) {
  if (dataType_ != pftChar) {
    bool v = GetFieldAsBoolean();
    PutValue(!v);
    return true;
  }
  FieldValue cur;
  GetValue(cur);
  int lo = static_cast<uint8_t>(FieldValueAsInt(rangeLo_)),
      hi = static_cast<uint8_t>(FieldValueAsInt(rangeHi_));
  if (lo == hi) lo = 1, hi = 255;
  int c = static_cast<uint8_t>(FieldValueAsInt(cur));
  int dir = amount < 0 ? -1 : 1;
  for (int n = 0; n < 256; ++n) {
    c += dir;
    if (c > hi) {
      if (!wrap) return false;
      c = lo;
    } else if (c < lo) {
      if (!wrap) return false;
      c = hi;
    }
    if (AcceptCharForMask(MaskCharAt(0), static_cast<char>(c), ' ', false, *Intl, *UserData)) {
      PutValue(static_cast<char>(c));
      return true;
    }
  }
  return false;
}

bool EntryFieldModel::FieldTextToLong(const std::string& text, int32_t& out) const {
  std::string t = TrimBlanksWid(text);
  if (t.empty()) {
    out = 0;
    return true;
  }
  NumberBase base = BaseOfMask(mask_);
  if (base == NumberBase::Decimal) {
    auto d = TextToLong(t);
    if (d) out = *d;
    return d.has_value();
  }
  auto v = TextToValue(pftLongInt, t, base, *Intl, {}, {}, 0);
  if (v) out = static_cast<int32_t>(FieldValueAsInt(*v));
  return v.has_value();
}

void EntryFieldModel::AssignFrom(const EntryFieldModel& o) {
  SetDataType(o.dataType_);
  AutoAdvanceChar = o.AutoAdvanceChar;
  AutoAdvanceLeftRight = o.AutoAdvanceLeftRight;
  autoAdvanceUpDown_ = o.autoAdvanceUpDown_;
  arrowIncDec_ = o.arrowIncDec_;
  AutoSelect = o.AutoSelect;
  BeepOnError = o.BeepOnError;
  CaretToEnd = o.CaretToEnd;
  DecimalPlaces = o.DecimalPlaces;
  epoch_ = o.epoch_;
  forceInsert_ = o.forceInsert_;
  forceOvertype_ = o.forceOvertype_;
  InputRequired = o.InputRequired;
  InsertPushes = o.InsertPushes;
  maxLength_ = std::max<uint16_t>(o.maxLength_, 1);
  PadChar = o.PadChar;
  passwordChar_ = o.passwordChar_;
  PasswordMode = o.PasswordMode;
  mask_.clear();
  SetPictureMask(o.mask_);
  maxLength_ = o.maxLength_;
  RebuildFlags();
  rangeHi_ = o.rangeHi_;
  rangeLo_ = o.rangeLo_;
  ReadOnly = o.ReadOnly;
  rightJustify_ = o.rightJustify_;
  SoftValidation = o.SoftValidation;
  StripLiterals = o.StripLiterals;
  textMargin_ = o.textMargin_;
  trimBlanks_ = o.trimBlanks_;
  Uninitialized = o.Uninitialized;
  ZeroDisplay = o.ZeroDisplay;
  ZeroDisplayValue = o.ZeroDisplayValue;
}

bool EntryFieldModel::StepInteger(bool wrap, double amount) {
  int32_t value = 0;
  if (!FieldTextToLong(StripMaskText(), value)) return false;
  auto [lo, hi] = IntegerRange();
  int64_t step = static_cast<int64_t>(std::trunc(amount));
  int64_t r;
  if (step < 0 && value <= lo) {
    if (!wrap) return false;
    r = hi;
  } else if (step > 0 && value >= hi) {
    if (!wrap) return false;
    r = lo;
  } else {
    r = value + step;
  }
  r = std::clamp(r, lo, hi);
  PutValue(r);
  return true;
}

bool EntryFieldModel::StepFloat(bool wrap, double amount) {
  std::string t = NormalizeNumberText(StripMaskText(), Intl->DecimalChar);
  if (t.empty()) t.push_back('0');
  auto v = TextToValue(pftExtended, t, NumberBase::Decimal, *Intl, {}, {}, 0);
  if (!v) return false;
  long double value = FieldValueAsFloat(*v);
  auto [lo, hi] = FloatRange();
  if (dataType_ == pftComp) value = std::nearbyintl(value);
  long double r;
  if (amount < 0 && value <= lo) {
    if (!wrap) return false;
    r = hi;
  } else if (amount > 0 && value >= hi) {
    if (!wrap) return false;
    r = lo;
  } else {
    r = value + amount;
  }
  if (dataType_ == pftComp) r = std::nearbyintl(r);
  r = std::clamp(r, lo, hi);
  if (dataType_ == pftReal) r = foundation::Real48(r).value();
  if (dataType_ == pftSingle) r = static_cast<float>(r);
  if (dataType_ == pftDouble) r = static_cast<double>(r);
  PutValue(r);
  return true;
}

char EntryFieldModel::UnitAtCaret() const {
  int p = std::min<int>(caret_, static_cast<int>(mask_.size()) - 1);
  while (p > 0 && !IsEditable(p)) --p;
  return p >= 0 ? mask_[p] : 0;
}

bool EntryFieldModel::StepDate(bool wrap, double amount) {
  WidDate d = Intl->MaskTextToDate(text_, mask_, EffectiveEpoch());
  if (d == BadDate) return false;
  int32_t n = static_cast<int32_t>(std::trunc(amount));
  char unit = UnitAtCaret();
  auto [lo, hi] = DateTimeRange();
  WidDate r = d;
  bool days = unit == 'd' || unit == 'D';
  bool months = unit == 'm' || unit == 'M' || unit == 'n' || unit == 'N';
  bool years = unit == 'y';
  if (days)
    r = d + n;
  else if (months)
    r = IncDateMonthsYears(d, n, 0);
  else if (years)
    r = IncDateMonthsYears(d, 0, n);
  bool below = r == BadDate ? n < 0 : r < lo;
  bool above = r == BadDate ? n > 0 : r > hi;
  if (below || above) {
    if (!wrap) return false;
    if (days || (!months && !years)) {
      r = static_cast<WidDate>(below ? hi : lo);
    } else {
      int dd, mm, yy, ed, em, ey;
      DateToDMY(d, dd, mm, yy);
      DateToDMY(static_cast<WidDate>(below ? hi : lo), ed, em, ey);
      int month = months ? em : mm;
      int day = std::min(dd, DaysInMonth(month, ey, 0));
      r = DMYToDate(day, month, ey, 0);
      int32_t back = below ? -1 : 1;
      while (r != BadDate && (below ? r > hi : r < lo)) {
        WidDate next = months ? IncDateMonthsYears(r, back, 0) : IncDateMonthsYears(r, 0, back);
        if (next == BadDate) break;
        r = next;
      }
    }
  }
  if (r == BadDate) return false;
  text_ = Intl->DateToMaskText(r, mask_, false, EffectiveEpoch());
  selStart_ = 0;
  selEnd_ = static_cast<int>(text_.size());
  return true;
}

bool EntryFieldModel::StepTime(bool wrap, double amount) {
  WidTime t = Intl->MaskTextToTime(text_, mask_);
  if (t == BadTime) return false;
  int64_t n = static_cast<int64_t>(std::fabs(std::trunc(amount)));
  char unit = UnitAtCaret();
  int64_t secs = 0;
  if (unit == 'h' || unit == 'H')
    secs = n * 3600;
  else if (unit == 'm' || unit == 'M')
    secs = n * 60;
  else if (unit == 's' || unit == 'S')
    secs = n;
  else if (unit == 't')
    secs = n * 12 * 3600;
  auto [lo, hi] = DateTimeRange();
  WidTime r = t;
  if (secs != 0) {
    uint8_t h = static_cast<uint8_t>(secs / 3600 % 24), m = static_cast<uint8_t>(secs / 60 % 60),
            s = static_cast<uint8_t>(secs % 60);
    bool up = amount > 0;
    r = up ? IncTimeOfDay(t, h, m, s) : DecTimeOfDay(t, h, m, s);
    bool out = up ? (r < t || r > hi) : (r > t || r < lo);
    if (out && !wrap) return false;
  }
  text_ = Intl->TimeToMaskText(r, mask_, false);
  selStart_ = 0;
  selEnd_ = static_cast<int>(text_.size());
  return true;
}

}  // namespace forms
