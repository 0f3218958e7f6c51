/*
 * Runs two modal dialogs, one for the writer's presets and one for the number of a new position.
 * Each form binds its controls to a small value record kept by the calling function, which copies
 * the record out only after OK, so a cancel leaves presets and number as they were. The presets
 * are spread over documentPresets(), settings() and the line store: CurrentPresetValues gathers
 * them and SwitchPresets puts them back. Choosing the external drive also changes the path table
 * in foundation::config().
 */
#include "documents/presetforms.h"

#include "documents/cursormoves.h"
#include "documents/doccmdservices.h"
#include "documents/docdialogs.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "forms/widgetdecl.h"
#include "forms/widvalues.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "platform/io/system.h"

namespace documents {

namespace {

using namespace forms::decl;

constexpr int kDriveTag = 106;
constexpr int kMargin = 8;
constexpr int kNumberTag = 101;

// Keeps the last two digits and pads with zero: 7 gives "07", 2031 gives "31".
ShortStr TwoDigits(int n) {
  return foundation::PadLeftChar(foundation::IntToShortStr(n % 100), '0', 2);
}

}  // namespace

DocumentPresets& documentPresets() {
  static DocumentPresets presets;
  return presets;
}

void ResetDocumentPresets() {
  documentPresets() = DocumentPresets{};
}

// The second flag counts only while the line store's flag is set; with that flag at 0 the mode is
// 0 whatever the second one holds.
int NumberingMode() {
  if (lineStore().NumberingModeFlag == 0) return 0;
  return documentPresets().numberingSecondFlag ? 2 : 1;
}

// Writes both flags together, so a mode set here reads back the same. Values below 1 act as 0,
// values above 2 as 2.
void SetNumberingMode(int mode) {
  lineStore().NumberingModeFlag = mode >= 1 ? 1 : 0;
  documentPresets().numberingSecondFlag = mode >= 2;
}

PresetValues CurrentPresetValues() {
  const auto& p = documentPresets();
  const auto& s = settings();
  // The values are matched by position, so their order must follow the members of PresetValues.
  return {static_cast<int16_t>(NumberingMode()),
          p.textLength,
          static_cast<int16_t>(s.ReturnKeyNextLine ? 1 : 0),
          p.individualCosting,
          p.repeatBlock,
          static_cast<int16_t>(p.externalDrive ? 1 : 0),
          s.windowsDialogs,
          static_cast<int16_t>(s.ArticleLabourMode)};
}

const forms::FormDecl& TFQovUmschalt::Declaration() {
  // The order of the items in a combo box is its meaning: the bound number is the item's index,
  // and SwitchPresets tests for index 1 with the return key and the drive. The notebook places
  // controls by name, so a control added here needs its name on one of the pages. The literals
  // with "N\xE4" are split because a hex escape takes in every hex digit that follows, and the "c"
  // of "chste" is one.
  static const forms::FormDecl d{
      "TFQovUmschalt",
      "Umschalten Voreinstellungen",
      0,
      0,
      plat::FormBorder::Dialog,
      {Combo(101, "&Numerierung der Positionen", {"Automatisch", "Manuell", "Leistungsnummer"}),
       Combo(102, "Lang-/&Kurztext", {"Langtext verwenden", "Kurztext erzwingen"}),
       Combo(103, "&Return-Taste",
             {"N\xE4"
              "chste Position",
              "N\xE4"
              "chste Zeile"}),
       Combo(104, "&Individuelle Kalkulation \xE4ndert",
             {"Nur ausgew\xE4hlte Positionen", "Alle Positionen gleichen Typs"}),
       Combo(105, "&Wiederhole Baustein", {"\"Siehe Position 01...\"", "Kompletter Haupttext"}),
       Combo(kDriveTag, "&Laufwerk", {"Standard Pfad", "Externer Pfad"}), Check(201, "Windows Datei-Dialog"),
       Combo(202, "Artikel-Lohnminuten", {"Standard", "automat. Einrechnen", "automat. Entfernen"}),
       Notebook("Notebook1",
                {.pages = {"&Allgemein", "&Speziell"},
                 .pageControls = {{"Label1", "Feld101", "Label2", "Feld102", "Label3", "Feld103", "Label4",
                                   "Feld104", "Label5", "Feld105", "Label6", "Feld106"},
                                  {"Feld201", "Label7", "Feld202"}}},
                {kMargin, kMargin, kMargin + 452, kMargin + 222}),
       Button(1, "&Ok", true), Button(11, "&Hilfe"), Button(2, "A&bbruch"), Button(12, "&Druckparameter"),
       Button(13, "&Textdatum")}};
  return d;
}

TFQovUmschalt::TFQovUmschalt(plat::Component* owner, PresetValues& v) : TEntryForm(owner, Declaration()) {
  // The settings stand on the notebook's pages: the buttons go right below it.
  if (auto* notebook = dynamic_cast<plat::Control*>(findComponent("Notebook1"))) {
    // The row starts one margin below the notebook: a top of 8 and a height of 222 give 8 + 222 +
    // 8 = 238.
    const int buttonsTop = notebook->top() + notebook->height() + kMargin;
    // Grows to the lower edge of the tallest button found; the window then ends one margin below
    // it.
    int bottom = buttonsTop;
    for (int tag : {1, 11, 2, 12, 13})
      if (auto* button = dynamic_cast<plat::Control*>(FindTag(tag))) {
        button->setBounds(button->left(), buttonsTop, button->width(), button->height());
        bottom = std::max(bottom, buttonsTop + button->height());
      }
    setClientSize(clientWidth(), bottom + kMargin);
  }
  // Replaces the declared items to show the configured directory; standard must stay first and
  // external second.
  if (auto* drive = dynamic_cast<plat::ComboBox*>(FindTag(kDriveTag)))
    drive->setItems({"Standard Pfad",
                     "Externer Pfad (" +
                         std::string(foundation::config().pathTable[foundation::kSwapOutDirectory]) + ")"});
  // The bound fields belong to the caller's record, which must outlive the form, since
  // SwitchPresets reads it after the form is gone.
  BindComboBox(101, v.numbering);
  BindComboBox(102, v.textLength);
  BindComboBox(103, v.returnKey);
  BindComboBox(104, v.individualCosting);
  BindComboBox(105, v.repeatBlock);
  BindComboBox(kDriveTag, v.drive);
  BindCheckBox(201, v.windowsDialogs);
  BindComboBox(202, v.articleMinutes);
}

void TFQovUmschalt::F2Action() {
  EditPrintParameters();
}

// Acts on the document at once, while the dialog is still open; a later cancel does not take the
// date back.
void TFQovUmschalt::F3Action() {
  WriteTodayIntoDateField();
}

void WriteTodayIntoDateField() {
  const FieldPlace place = headerFields()[kDateField];
  // Without a place for the date field in the header nothing is written.
  if (place.line <= 0) return;
  const plat::LocalTime now = plat::LocalNow();
  const bool longDate = settings().fourDigitYear;
  // 5 March 2031 becomes "05.03.2031" with the long form and "05.03.31" without it.
  const ShortStr date = TwoDigits(now.day) + "." + TwoDigits(now.month) + "." +
                        (longDate ? foundation::IntToShortStr(now.year) : TwoDigits(now.year));
  ShortStr text = LineText(place.line);
  PutColumns(text, place.column, date);
  StoreLineText(place.line, text);
  RedrawDocumentScreen();
  // The date may stand on the cursor's own line, so that line is read again after the store.
  ReadLine(editor().CursorLine);
}

void SwitchPresets() {
  PresetValues values = CurrentPresetValues();
  // Must be noted before the new choice is stored below, or switching back from the external drive
  // would go unnoticed.
  const bool wasExternal = documentPresets().externalDrive;
  auto form = std::make_unique<TFQovUmschalt>(plat::Application::instance().mainForm(), values);
  form->CenterOnOwner();
  if (!forms::ExecuteForm(std::move(form))) return;
  auto& p = documentPresets();
  auto& s = settings();
  SetNumberingMode(values.numbering);
  p.textLength = values.textLength;
  s.ReturnKeyNextLine = values.returnKey == 1;
  p.individualCosting = values.individualCosting;
  p.repeatBlock = values.repeatBlock;
  s.windowsDialogs = values.windowsDialogs;
  s.ArticleLabourMode = values.articleMinutes;
  p.externalDrive = values.drive == 1;
  auto& paths = foundation::config().pathTable;
  if (p.externalDrive) {
    // Runs on every OK with the external drive chosen, not just on the change. The project list
    // moves along, since its name is built from this slot on each call.
    paths[3] = paths[9];
  } else if (wasExternal) {
    // The copy has overwritten the standard path in slot 3, so it can only come back from the
    // configuration.
    foundation::LoadPathConfig();
  }
}

const forms::FormDecl& TFPositionSchreiben::Declaration() {
  // The limit of 18 characters matches the ShortString<18> that takes the number. The button tags
  // 12 to 15 are also the values that F2Action to F5Action hand to Pick.
  static const forms::FormDecl d{
      "TFPositionSchreiben",
      "Neue Position schreiben",
      0,
      0,
      plat::FormBorder::Dialog,
      {Field(kNumberTag, "Nummer", forms::pftString, {.maxLength = 18}), Check(102, "&Alternative"),
       Button(1, "&Ok", true), Button(11, "&Hilfe"), Button(2, "A&bbruch"), Button(12, "&Nummer"),
       Button(13, "&Suchbegriff"), Button(14, "Suche im &Text"), Button(15, "&Inhaltsverz")}};
  return d;
}

// The service mode has no control; it is copied from the record for the pickers.
TFPositionSchreiben::TFPositionSchreiben(plat::Component* owner, PositionWriteValues& v)
    : TEntryForm(owner, Declaration()), serviceMode_(v.serviceMode) {
  BindString(kNumberTag, v.number);
  BindCheckBox(102, v.alternative);
}

// Asks the plugged-in picker for a number and puts it into the field, not into the bound record.
// If the picker returns false, the field keeps its text. The focus goes back to the number field
// in every case.
void TFPositionSchreiben::Pick(int how) {
  ShortStr number;
  auto& pick = commandServices().pickMasterNumber;
  if (!pick) {
    ShowNotBuiltNotice();
  } else if (pick(serviceMode_, static_cast<MasterPick>(how), number)) {
    if (auto* field = FieldByTag(kNumberTag)) field->SetFieldText(number.substr(0, 18));
  }
  FocusTag(kNumberTag);
}

void TFPositionSchreiben::F2Action() {
  Pick(12);
}
void TFPositionSchreiben::F3Action() {
  Pick(13);
}
void TFPositionSchreiben::F4Action() {
  Pick(14);
}
void TFPositionSchreiben::F5Action() {
  Pick(15);
}

bool RunPositionWriteDialog(bool serviceMode, foundation::ShortString<18>& number, bool& alternative,
                            bool setCaption) {
  auto& services = commandServices();
  // Works on copies, so the caller's number and alternative mark stay untouched on a cancel.
  PositionWriteValues values{number, alternative, serviceMode};
  // The master files are opened before the form is built and closed after it has ended, with OK or
  // cancel alike. Both services are optional.
  if (services.openMasterFiles) services.openMasterFiles(serviceMode);
  auto form = std::make_unique<TFPositionSchreiben>(plat::Application::instance().mainForm(), values);
  // Otherwise the form keeps its declared caption "Neue Position schreiben".
  if (setCaption)
    form->setCaption(serviceMode ? "Leistung aus Stammdaten zuordnen" : "Artikel aus Stammdaten zuordnen");
  form->CenterOnOwner();
  const bool ok = forms::ExecuteForm(std::move(form));
  if (services.closeMasterFiles) services.closeMasterFiles();
  if (ok) {
    number = values.number;
    alternative = values.alternative;
  }
  return ok;
}

}  // namespace documents
