#pragma once
// The print options of the document printout: one set for the whole
// program, edited in the dialog "Druckparameter". The three "Without"
// options are held inverted to their check boxes.

#include <cstdint>

namespace output {

struct PrintOptions {
  uint16_t Copies = 1;
  bool WithoutQuantity = false;
  bool WithoutUnitPrice = false;
  bool WithoutTotal = false;
  bool LabourMaterialSplit = false;
  bool TimeListGrid = false;
  bool ForeignCurrencyPrint = false;
  bool CopperSplit = false;
  uint16_t FromPage = 1;
  uint16_t ToPage = 999;
};
PrintOptions& printOptions();
void ResetPrintOptions();

}  // namespace output
