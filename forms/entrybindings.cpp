// The entry form's bindings: program variables bound to its fields by Tag,
// carried between them both ways; and the one-line input dialog.

#include <algorithm>
#include <utility>

#include "forms/entryform.h"
#include "forms/formgeometry.h"
#include "foundation/helpers.h"
#include "platform/io/messagebox.h"

namespace forms {

// ---- bindings ---------------------------------------------------------------------

uint16_t TEntryForm::CheckBoundField(uint16_t tag, int expectedType) {
  // The result tells the caller how to bind: 0 means a picture field that fits, 1 a check box, 2 a
  // radio button, and 0xFFFF that the error has been reported and nothing may be bound. The values
  // 1 and 2 come only from the boolean check, so callers that pass a real data type can treat any
  // nonzero result as failure.
  plat::Component* c = FindTag(tag);
  if (!c) {
    ReportBindingError("Feld fehlt! " + std::to_string(tag));
    return 0xFFFF;
  }
  // A negative type asks for anything that can show a yes or no. The two button classes are tried
  // first because they are not picture fields and would fail the cast below.
  if (expectedType < 0) {  // the boolean check
    if (dynamic_cast<entryform::TCheckBox*>(c)) return 1;
    if (dynamic_cast<entryform::TRadioButton*>(c)) return 2;
    auto* f = dynamic_cast<entryform::TWidPictureField*>(c);
    if (!f || (f->DataType() != pftBoolean && f->DataType() != pftYesNo)) {
      ReportBindingError("Feld falsch! " + std::to_string(tag));
      return 0xFFFF;
    }
    return 0;
  }
  auto* f = dynamic_cast<entryform::TWidPictureField*>(c);
  if (!f || f->DataType() != expectedType) {
    ReportBindingError("Feld falsch! " + std::to_string(tag));
    return 0xFFFF;
  }
  // BoundLength is an input of this check: a caller that binds a string must set it before the
  // call, otherwise the length of an earlier binding is compared.
  if (expectedType == pftString && f->MaxLength() != BoundLength) {
    ReportBindingError("Feldl\xE4nge falsch! " + std::to_string(tag));
    return 0xFFFF;
  }
  return 0;
}

namespace {

// Gives null for a component that is no picture field. The transfer lambdas test this and the data
// type each time they run, because TransferFields looks the component up by tag again and may be
// handed a different one than at binding time.
entryform::TWidPictureField* FieldOf(plat::Component& c) {
  return dynamic_cast<entryform::TWidPictureField*>(&c);
}

}  // namespace

// The binding keeps a reference to the variable, not a copy, so the variable must live as long as
// the form can still transfer. The same holds for the other overloads that take a reference, and
// for the span of BindChars.
void TEntryForm::BindReal(uint16_t tag, foundation::Real48& v) {
  if (CheckBoundField(tag, pftReal)) return;
  AddBinding({BindingKind::Real, tag, 6,
              [&v](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftReal) f->SetFieldAsExtended(v.value());
              },
              [&v](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftReal && f->HoldsValidValue()) {
                  // Two things must succeed before the variable is written: the field holds a
                  // valid value, and that value converts to a Real48. Otherwise the variable keeps
                  // its old value.
                  auto r = foundation::Real48::tryFrom(f->GetFieldAsExtended());
                  if (r) v = *r;
                }
              }});
}

void TEntryForm::BindStringAccess(uint16_t tag, uint16_t maxLength, std::function<std::string()> get,
                                  std::function<void(const std::string&)> set) {
  // Must come before CheckBoundField, which compares the field's MaxLength with it.
  BoundLength = static_cast<uint8_t>(maxLength & 0xFF);
  if (CheckBoundField(tag, pftString)) return;
  // Text is cut in both directions: to the field's own MaxLength on the way in and to maxLength on
  // the way out, so the setter never receives more than maxLength characters.
  AddBinding({BindingKind::String, tag, static_cast<uint16_t>(maxLength + 1),
              [get](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftString)
                  f->SetFieldText(get().substr(0, f->MaxLength()));
              },
              [set, maxLength](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftString)
                  set(f->GetFieldText().substr(0, maxLength));
              }});
}

void TEntryForm::BindString(uint16_t tag, std::string& v, uint16_t maxLength) {
  BindStringAccess(
      tag, maxLength, [&v] { return v; }, [&v](const std::string& s) { v = s; });
}

// Goes through the accessor overload, so a plain variable gets the same range limit and the same
// rule for untouched dates.
void TEntryForm::BindDate(uint16_t tag, uint16_t& v) {
  BindDate(
      tag, [&v] { return v; }, [&v](uint16_t day) { v = day; });
}

void TEntryForm::BindDate(uint16_t tag, std::function<uint16_t()> get, std::function<void(uint16_t)> set) {
  if (CheckBoundField(tag, pftDate)) return;
  // A 16-bit day count holds 1900-01-02 .. 2079-06-05; a date outside would
  // wrap into another date or into "no date", so the field refuses it.
  if (auto* f = FieldOf(*FindTag(tag))) {
    // CheckBoundField has already found a date field under this tag, so the lookup cannot fail
    // here. The new range is the overlap of the field's own range and the bindable days: the lower
    // bound can only rise and the upper bound only fall, so a narrower range set on the field
    // stays in force.
    EntryFieldModel& m = f->Model();
    auto [lo, hi] = m.DateTimeRange();
    m.SetRange(int64_t{std::max<int64_t>(lo, kFirstBindableDate)},
               int64_t{std::min<int64_t>(hi, kLastBindableDate)});
  }
  AddBinding({BindingKind::Date, tag, 2,
              [get](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftDate) {
                  f->SetFieldAsDate(ConvertDayToFieldDate(get()));
                  // Loading a value is not an edit. The bits are cleared after the date is stored,
                  // so that efEverModified, which the way back tests, stands only for changes made
                  // after this load.
                  f->Model().SetStateBits(efModified | efEverModified, false);
                }
              },
              [set](plat::Component& c) {
                // An untouched date keeps its value (a date the mask cannot
                // show must not come back as "no date").
                auto* f = FieldOf(c);
                if (!f || f->DataType() != pftDate || !(f->Model().State() & efEverModified)) return;
                // A changed but invalid date is not passed on either; the setter is simply not
                // called.
                if (!f->HoldsValidValue()) return;
                set(ConvertFieldDateToDay(f->GetFieldAsDate()));
              }});
}

namespace {

// Both integer helpers capture the variable by reference and the expected type by value. Every
// type bound through them fits into int32_t, so a word of 65535 reaches the field as 65535 and not
// as -1.
template <class T>
std::function<void(plat::Component&)> IntegerToControl(T& v, uint8_t type) {
  return [&v, type](plat::Component& c) {
    if (auto* f = FieldOf(c); f && f->DataType() == type) f->SetFieldAsInteger(static_cast<int32_t>(v));
  };
}
// An invalid entry leaves the variable alone. The cast back to T relies on the field's data type
// keeping the value within T, which is why the type is compared before the field is read.
template <class T>
std::function<void(plat::Component&)> IntegerToVariable(T& v, uint8_t type) {
  return [&v, type](plat::Component& c) {
    if (auto* f = FieldOf(c); f && f->DataType() == type && f->HoldsValidValue())
      v = static_cast<T>(f->GetFieldAsInteger());
  };
}

}  // namespace

void TEntryForm::BindWord(uint16_t tag, uint16_t& v) {
  if (CheckBoundField(tag, pftWord)) return;
  AddBinding({BindingKind::Word, tag, 2, IntegerToControl(v, pftWord), IntegerToVariable(v, pftWord)});
}

// For values that are not plain variables. The getter runs at each transfer to the field and the
// setter at each transfer back with a valid entry, so whatever they capture must outlive the
// binding.
void TEntryForm::BindWord(uint16_t tag, std::function<uint16_t()> get, std::function<void(uint16_t)> set) {
  if (CheckBoundField(tag, pftWord)) return;
  AddBinding({BindingKind::Word, tag, 2,
              [get](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftWord) f->SetFieldAsInteger(get());
              },
              [set](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftWord && f->HoldsValidValue())
                  set(static_cast<uint16_t>(f->GetFieldAsInteger()));
              }});
}

void TEntryForm::BindByte(uint16_t tag, uint8_t& v) {
  if (CheckBoundField(tag, pftByte)) return;
  AddBinding({BindingKind::Byte, tag, 1, IntegerToControl(v, pftByte), IntegerToVariable(v, pftByte)});
}

void TEntryForm::BindLongInt(uint16_t tag, int32_t& v) {
  if (CheckBoundField(tag, pftLongInt)) return;
  AddBinding(
      {BindingKind::LongInt, tag, 4, IntegerToControl(v, pftLongInt), IntegerToVariable(v, pftLongInt)});
}

// A character travels as one raw byte through SetFieldValue and GetFieldValue instead of through
// the integer calls.
void TEntryForm::BindChar(uint16_t tag, char& v) {
  if (CheckBoundField(tag, pftChar)) return;
  AddBinding({BindingKind::Char, tag, 1,
              [&v](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftChar) {
                  uint8_t b = static_cast<uint8_t>(v);
                  f->SetFieldValue(std::span<const uint8_t>(&b, 1));
                }
              },
              [&v](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftChar) {
                  uint8_t b = 0;
                  // Zero is the success result of GetFieldValue; with any other result the
                  // variable keeps its character.
                  if (f->GetFieldValue(std::span<uint8_t>(&b, 1)) == 0) v = static_cast<char>(b);
                }
              }});
}

void TEntryForm::BindChars(uint16_t tag, std::span<char> v) {
  // The length of the span is the bound length, so the field must be exactly as long as the array
  // for the check to pass.
  BoundLength = static_cast<uint8_t>(v.size() & 0xFF);
  if (CheckBoundField(tag, pftString)) return;
  AddBinding({BindingKind::Chars, tag, static_cast<uint16_t>(v.size()),
              [v](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftString) {
                  // The whole array is shown, not just the part before the first NUL: each NUL
                  // becomes a blank, so characters behind it stay visible.
                  std::string s(v.begin(), v.end());
                  std::replace(s.begin(), s.end(), '\0', ' ');
                  f->SetFieldText(s);
                }
              },
              [v](plat::Component& c) {
                if (auto* f = FieldOf(c); f && f->DataType() == pftString) {
                  std::string s = f->GetFieldText();
                  // Fills the array to its full length with blanks and writes no terminating NUL.
                  // With five places, the text "AB" is stored as "AB" and three blanks. The resize
                  // never shortens the text, and copy_n takes just as many characters as the array
                  // holds.
                  s.resize(std::max(s.size(), v.size()), ' ');
                  std::copy_n(s.begin(), v.size(), v.begin());
                }
              }});
}

void TEntryForm::BindBoolean(uint16_t tag, bool& v) {
  // Three kinds of control can carry a boolean, and the result picks the binding: 1 for a check
  // box, 2 for a radio button, 0 for a boolean or yes/no picture field. The buttons always have a
  // state to read, while the picture field must hold a valid value first.
  uint16_t check = CheckBoundField(tag, -1);
  if (check == 0xFFFF) return;
  if (check == 1) {
    AddBinding({BindingKind::CheckBox, tag, 1,
                [&v](plat::Component& c) {
                  if (auto* b = dynamic_cast<entryform::TCheckBox*>(&c)) b->setChecked(v);
                },
                [&v](plat::Component& c) {
                  if (auto* b = dynamic_cast<entryform::TCheckBox*>(&c)) v = b->checked();
                }});
  } else if (check == 2) {
    AddBinding({BindingKind::RadioButton, tag, 1,
                [&v](plat::Component& c) {
                  if (auto* b = dynamic_cast<entryform::TRadioButton*>(&c)) b->setChecked(v);
                },
                [&v](plat::Component& c) {
                  if (auto* b = dynamic_cast<entryform::TRadioButton*>(&c)) v = b->checked();
                }});
  } else {
    AddBinding({BindingKind::BooleanField, tag, 1,
                [&v](plat::Component& c) {
                  if (auto* f = FieldOf(c)) f->SetFieldAsBoolean(v);
                },
                [&v](plat::Component& c) {
                  if (auto* f = FieldOf(c);
                      f && (f->DataType() == pftBoolean || f->DataType() == pftYesNo) && f->HoldsValidValue())
                    v = f->GetFieldAsBoolean();
                }});
  }
}

// Binds without checking the tag. The class is tested only during a transfer, where a component
// that is no radio group is passed over.
void TEntryForm::BindRadioGroup(uint16_t tag, int16_t& v) {
  AddBinding({BindingKind::RadioGroup, tag, 2,
              [&v](plat::Component& c) {
                if (auto* g = dynamic_cast<plat::RadioGroup*>(&c)) g->setItemIndex(v);
              },
              [&v](plat::Component& c) {
                if (auto* g = dynamic_cast<plat::RadioGroup*>(&c)) v = static_cast<int16_t>(g->itemIndex());
              }});
}

void TEntryForm::BindComboBox(uint16_t tag, int16_t& v) {
  // The message does not end the call: the binding is added in any case, and its lambdas cast
  // again, so it carries nothing while the tag belongs to no combo box.
  if (!dynamic_cast<entryform::TComboBox*>(FindTag(tag))) {
    plat::MessageBox::show(nullptr, "no combo", "", plat::MessageType::None, plat::MessageButtons::Ok);
  }
  AddBinding({BindingKind::ComboBox, tag, 2,
              [&v](plat::Component& c) {
                if (auto* b = dynamic_cast<entryform::TComboBox*>(&c)) b->setItemIndex(v);
              },
              [&v](plat::Component& c) {
                if (auto* b = dynamic_cast<entryform::TComboBox*>(&c))
                  v = static_cast<int16_t>(b->itemIndex());
              }});
}

void TEntryForm::TransferFields(uint16_t direction) {
  // Any other direction value is ignored and nothing is moved.
  if (direction != forms::kControlsToFields && direction != forms::kFieldsToControls) return;
  for (const FieldBinding& b : bindings_) {
    // Controls are looked up by tag at each transfer, so a binding whose control is gone is
    // skipped instead of reaching a dead pointer.
    plat::Component* c = FindTag(b.tag);
    if (!c) continue;
    if (direction == forms::kFieldsToControls) {
      // The control recorded in typedInto_ is left out when fields are filled, so that a refresh
      // does not overwrite it. The way back to the variables has no such exception.
      if (c != typedInto_.get()) b.toControl(*c);
    } else {
      b.toVariable(*c);
    }
  }
}

// ---- the input dialog --------------------------------------------------------------

bool InputStringDialog(std::unique_ptr<TEntryForm> form, std::string& text, uint16_t maxLength) {
  form->CenterOnOwner();
  form->EnterAsTab = false;
  // The form must have a string field with tag 100 whose length matches maxLength; otherwise the
  // binding is refused and the text is not carried. The binding refers to the caller's string,
  // which therefore has to outlive ExecuteForm.
  form->BindString(100, text, maxLength);
  if (auto* ok = dynamic_cast<plat::Button*>(form->FindTag(1))) form->setDefaultButton(ok);
  bool result = ExecuteForm(std::move(form));
  // The text is trimmed whatever the dialog returned, so the caller's string can lose its outer
  // blanks even when the result is false.
  text = foundation::TrimBlanks(text);
  return result;
}

}  // namespace forms
