#pragma once
// The presets dialog "Umschalten Voreinstellungen" and the position
// writer's number dialog "Neue Position schreiben", with the presets they
// edit.

#include <cstdint>

#include "forms/entryform.h"
#include "foundation/shortstring.h"

namespace documents {

// Presets of the position writer that live while the program runs.
struct DocumentPresets {
  bool numberingSecondFlag = false;  // the first flag is the line store's
  int16_t textLength = 0;            // 0 long text, 1 short text forced
  int16_t individualCosting = 0;     // 0 the chosen positions, 1 all of the same type
  int16_t repeatBlock = 0;           // 0 "Siehe Position 01...", 1 the whole main text
  bool externalDrive = false;        // documents in path-table slot 9 instead of 3
};
DocumentPresets& documentPresets();
void ResetDocumentPresets();

// The numbering preset: 0 automatic (flags 0, 0), 1 manual (1, 0), 2 by
// service number (1, 1).
int NumberingMode();
void SetNumberingMode(int mode);

// The record the presets dialog edits.
struct PresetValues {
  int16_t numbering = 0;
  int16_t textLength = 0;
  int16_t returnKey = 0;
  int16_t individualCosting = 0;
  int16_t repeatBlock = 0;
  int16_t drive = 0;
  bool windowsDialogs = false;
  int16_t articleMinutes = 0;
};
PresetValues CurrentPresetValues();

class TFQovUmschalt : public forms::TEntryForm {
 public:
  TFQovUmschalt(plat::Component* owner, PresetValues& values);
  static const forms::FormDecl& Declaration();
  void F2Action() override;  // "&Druckparameter"
  void F3Action() override;  // "&Textdatum"
};

// Command 128 and special function 85: the presets taken over on OK; the
// drive switch copies slot 9 over slot 3 when turned on and reloads the
// path table from konf.dat when turned off.
void SwitchPresets();

// Today's date into the document's date field (10 characters with the
// four-digit year, else 8), the rest of the line unchanged.
void WriteTodayIntoDateField();

struct PositionWriteValues {
  foundation::ShortString<18> number;
  bool alternative = false;
  bool serviceMode = true;
};

class TFPositionSchreiben : public forms::TEntryForm {
 public:
  TFPositionSchreiben(plat::Component* owner, PositionWriteValues& values);
  static const forms::FormDecl& Declaration();
  void F2Action() override;  // "&Nummer"
  void F3Action() override;  // "&Suchbegriff"
  void F4Action() override;  // "Suche im &Text"
  void F5Action() override;  // "&Inhaltsverz"

 private:
  void Pick(int how);
  bool serviceMode_;
};

// The number dialog of the position writer; true on OK.
[[nodiscard]] bool RunPositionWriteDialog(bool serviceMode, foundation::ShortString<18>& number,
                                          bool& alternative, bool setCaption);

}  // namespace documents
