#pragma once
// The test mask: one field of each kind the forms bind, its variables, and
// the binding of all of them. The entry-form tests run it; the catalogue
// tests build it as a catalogue form.

#include "forms/entryform.h"

namespace forms {

struct MaskVars {
  foundation::ShortString<20> name{std::string_view("M\x81ller")};  // code page 437
  foundation::Real48 price = 12.5L;
  uint16_t date = 0;
  uint16_t word = 7;
  uint8_t byte = 3;
  char letter = 'a';
  char chars[6] = {'a', 'b', '\0', '\0', '\0', '\0'};
  bool yes = true;
  int32_t number = -5;
  bool check = false;
  bool radio = true;
  int16_t group = 1;
  int16_t combo = 2;
};

inline const FormDecl& TestMaskDeclaration() {
  static const FormDecl d{
      "TTestMaske",
      "Testmaske",
      0,
      0,
      plat::FormBorder::Dialog,
      {decl::Field(100, "Name", pftString, {.maxLength = 20, .inputRequired = true}),
       decl::Field(101, "Preis", pftReal, {.mask = "#####.##"}), decl::Field(102, "Datum", pftDate),
       decl::Field(103, "Menge", pftWord), decl::Field(104, "Stufe", pftByte),
       decl::Field(105, "Kennung", pftChar), decl::Field(106, "K\xFCrzel", pftString, {.maxLength = 6}),
       decl::Field(107, "Ja/Nein", pftYesNo), decl::Field(108, "Nummer", pftLongInt, {.mask = "iiiiiiiiiii"}),
       decl::Check(109,
                   "Gepr\xFC"
                   "ft"),
       decl::Radio(110, "Auswahl"), decl::RadioGroup(111, "Art", {"eins", "zwei", "drei"}),
       decl::Combo(112, "Liste", {"a", "b", "c", "d"}), decl::Button(1, "&Ok", true),
       decl::Button(2, "&Abbruch"), decl::Button(12, "F2")}};
  return d;
}

// Binds every variable of `v` to its field: one binding of every kind.
inline void BindEveryKind(TEntryForm& form, MaskVars& v) {
  form.BindString(100, v.name);
  form.BindReal(101, v.price);
  form.BindDate(102, v.date);
  form.BindWord(103, v.word);
  form.BindByte(104, v.byte);
  form.BindChar(105, v.letter);
  form.BindChars(106, v.chars);
  form.BindBoolean(107, v.yes);
  form.BindLongInt(108, v.number);
  form.BindCheckBox(109, v.check);
  form.BindRadioButton(110, v.radio);
  form.BindRadioGroup(111, v.group);
  form.BindComboBox(112, v.combo);
}

}  // namespace forms
