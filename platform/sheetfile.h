#pragma once
// The spreadsheet exchange file: a flat OpenDocument spreadsheet (.fods) that
// LibreOffice Calc opens without an import dialog and saves back in the same
// format. It stands in for a spreadsheet that served its cells by DDE: the
// program writes the cells it sends, the user works on the sheet and saves
// it, and the program reads the cells back from the saved file.

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace plat {

// The user's documents directory (XDG_DOCUMENTS_DIR of user-dirs.dirs), else
// the home directory; with a trailing '/'.
std::string UserDocumentsDirectory();

class SheetFile {
 public:
  // Cells are numbered from 1; texts are the window code page's bytes.
  void setNumber(int row, int column, double value, const std::string& shown);
  void setText(int row, int column, const std::string& text);
  [[nodiscard]] bool empty() const { return cells_.empty(); }

  // Writes the table `tableName` atomically; an existing file is kept as
  // path + ".bak". False with a reason when it cannot be written.
  [[nodiscard]] bool save(const std::string& path, const std::string& tableName, std::string* error) const;
  // Reads the table `tableName` (else the first table) of a saved file. False
  // with a reason for a file that is not such a spreadsheet.
  [[nodiscard]] bool load(const std::string& path, const std::string& tableName, std::string* error);

  // What the cell answers: a number (float, currency, percent) as its value in
  // shortest form with a decimal comma, anything else as its text; an empty
  // cell answers "".
  std::string answer(int row, int column) const;

 private:
  struct Cell {
    bool number = false;
    double value = 0;
    std::string text;  // window code page
  };
  std::map<std::pair<int, int>, Cell> cells_;
};

}  // namespace plat
