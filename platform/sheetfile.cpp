/*
 * Keeps a sparse sheet of numbers and texts, writes it as a flat OpenDocument spreadsheet and
 * reads such a file back. Cells live in a map keyed by row and column, both counted from 1; save()
 * walks the rectangle they span, and load() replaces them all. WriteParagraph and the reading loop
 * in load() are counterparts: white space that XML readers would collapse is written as elements
 * and turned back into characters. Strings are ANSI outside and converted at the XML border.
 * UserDocumentsDirectory stands apart and finds the user's documents folder.
 */
#include "platform/sheetfile.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/io/paths.h"
#include "platform/qtstring.h"

namespace plat {
namespace {

// Elements are matched by these URIs when reading, so the prefixes a file chooses do not matter.
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// Cells beyond these are never asked for (rows and columns are 16-bit
// numbers); repeated rows and columns up to the end of a sheet cost nothing.
constexpr int kMaxRows = 65535;
constexpr int kMaxColumns = 1024;

// Takes HOME if it is an absolute path, then the password database, then "/". Trailing slashes go,
// so callers can append "/name", but a lone "/" stays.
std::string HomeDirectory() {
  std::string home = "/";
  if (const char* env = std::getenv("HOME"); env && env[0] == '/')
    home = env;
  else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
    home = pw->pw_dir;
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// The fewest digits that read back as the same double, without an exponent and with a decimal
// comma: 2.50 gives "2,5" and 3.0 gives "3". Negative zero loses its sign.
std::string ShortestDecimalComma(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
  if (text == "-0") text = "0";
  if (const auto dot = text.find('.'); dot != std::string::npos) text[dot] = ',';
  return text;
}

// XML cannot hold control characters other than tab, line feed and carriage
// return: any other becomes a blank.
QString XmlText(const std::string& ansi) {
  QString text = AnsiToQString(ansi);
  for (QChar& c : text)
    if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') c = u' ';
  return text;
}

bool IsKeptControl(QChar c) {
  return c == u'\t' || c == u'\n' || c == u'\r';
}

// ODF collapses white space in a paragraph: every blank after the first of a
// run, and every blank at the start, the end or beside a tab or line break,
// is written as text:s; a tab as text:tab, a line feed as text:line-break and
// a carriage return (which ODF has no element for) as a character reference,
// which no reader takes for a line end.
void WriteParagraph(QXmlStreamWriter& xml, const QString& text) {
  xml.writeStartElement(kText, "p");
  QString run;
  // Must run before an element is written, or the text gathered so far would end up behind it.
  auto flush = [&] {
    xml.writeCharacters(run);
    run.clear();
  };
  qsizetype i = 0;
  while (i < text.size()) {
    if (IsKeptControl(text[i])) {
      flush();
      if (text[i] == u'\t')
        xml.writeEmptyElement(kText, "tab");
      else if (text[i] == u'\n')
        xml.writeEmptyElement(kText, "line-break");
      else
        xml.writeEntityReference("#13");
      ++i;
      continue;
    }
    if (text[i] != ' ') {
      run += text[i++];
      continue;
    }
    // One blank between two words stays a plain character and the rest become text:s. For "  a  b
    // " that gives text:s with a count of 2, "a", a blank, one text:s, "b" and a last text:s.
    qsizetype n = 0;
    while (i + n < text.size() && text[i + n] == ' ') ++n;
    const bool open = i == 0 || IsKeptControl(text[i - 1]);
    const bool closed = i + n == text.size() || IsKeptControl(text[i + n]);
    i += n;
    if (!open && !closed) {
      run += ' ';
      --n;
    }
    if (n > 0) {
      flush();
      xml.writeEmptyElement(kText, "s");
      if (n > 1) xml.writeAttribute(kText, "c", QString::number(n));
    }
  }
  flush();
  xml.writeEndElement();
}

// A missing, unreadable, zero or negative count means 1. Large ones are cut to 65536, which keeps
// the additions of rows and columns in load() within an int.
int RepeatCount(const QXmlStreamAttributes& attrs, const QString& name) {
  bool ok = false;
  const long long n = attrs.value(kTable, name).toLongLong(&ok);
  return ok && n > 0 ? int(std::min<long long>(n, kMaxRows + 1LL)) : 1;
}

}  // namespace

// Reads the desktop's user-dirs.dirs, and falls back to the home directory if the file, the entry
// or the directory it names is missing. The result ends in a slash.
std::string UserDocumentsDirectory() {
  const std::string home = HomeDirectory();
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const std::string config = configHome && configHome[0] == '/' ? configHome : home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    // The length test keeps a line that stops after the opening quote from having that quote taken
    // for the closing one.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string dir = line.substr(key.size(), line.size() - key.size() - 1);
    // The file may write paths relative to $HOME: "$HOME/Papers" becomes the home directory
    // followed by "/Papers". What is still not absolute after this is skipped.
    if (dir.rfind("$HOME", 0) == 0) dir = home + dir.substr(5);
    if (dir.empty() || dir[0] != '/') continue;
    if (DirectoryExists(dir)) return WithTrailingSlash(dir);
  }
  return WithTrailingSlash(home);
}

// `shown` is the text a spreadsheet displays; answer() works from the value instead.
void SheetFile::setNumber(int row, int column, double value, const std::string& shown) {
  cells_[{row, column}] = Cell{true, value, shown};
}

void SheetFile::setText(int row, int column, const std::string& text) {
  cells_[{row, column}] = Cell{false, 0, text};
}

// A number comes back in its shortest form, whatever was shown: 2.5 shown as "2,50" answers "2,5".
// A cell that was not set answers an empty string.
std::string SheetFile::answer(int row, int column) const {
  const auto it = cells_.find({row, column});
  if (it == cells_.end()) return {};
  return it->second.number ? ShortestDecimalComma(it->second.value) : it->second.text;
}

// Everything goes to QSaveFile's temporary file, and the target is replaced only by commit(); each
// failure before that leaves the old sheet in place.
bool SheetFile::save(const std::string& path, const std::string& tableName, std::string* error) const {
  // At least one column, and below at least one row, so that an empty sheet is still written as a
  // table.
  int rows = 0, columns = 1;
  for (const auto& [at, cell] : cells_) {
    rows = std::max(rows, at.first);
    columns = std::max(columns, at.second);
  }
  const QString file = QString::fromStdString(path);
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) {
    if (error) *error = out.errorString().toStdString();
    return false;
  }
  QXmlStreamWriter xml(&out);
  xml.writeStartDocument();
  xml.writeNamespace(kOffice, "office");
  xml.writeNamespace(kTable, "table");
  xml.writeNamespace(kText, "text");
  xml.writeStartElement(kOffice, "document");
  xml.writeAttribute(kOffice, "version", "1.2");
  xml.writeAttribute(kOffice, "mimetype", "application/vnd.oasis.opendocument.spreadsheet");
  xml.writeStartElement(kOffice, "body");
  xml.writeStartElement(kOffice, "spreadsheet");
  xml.writeStartElement(kTable, "table");
  xml.writeAttribute(kTable, "name", XmlText(tableName));
  xml.writeEmptyElement(kTable, "table-column");
  xml.writeAttribute(kTable, "number-columns-repeated", QString::number(columns));
  for (int r = 1; r <= std::max(rows, 1); ++r) {
    xml.writeStartElement(kTable, "table-row");
    for (int c = 1; c <= columns; ++c) {
      const auto it = cells_.find({r, c});
      if (it == cells_.end()) {
        xml.writeEmptyElement(kTable, "table-cell");
        continue;
      }
      xml.writeStartElement(kTable, "table-cell");
      if (it->second.number) {
        xml.writeAttribute(kOffice, "value-type", "float");
        // The file format wants a decimal point here, while the cell's paragraph holds the shown
        // text.
        xml.writeAttribute(kOffice, "value",
                           QString::fromStdString(ShortestDecimalComma(it->second.value)).replace(',', '.'));
      } else {
        xml.writeAttribute(kOffice, "value-type", "string");
      }
      WriteParagraph(xml, XmlText(it->second.text));
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  xml.writeEndDocument();
  if (xml.hasError()) {
    out.cancelWriting();
    if (error) *error = out.errorString().toStdString();
    return false;
  }
  // The previous sheet stays as the backup until the new one is complete.
  const QString backup = file + ".bak";
  if (QFile::exists(file)) {
    // QFile::copy does not overwrite, so an older backup has to go first.
    QFile::remove(backup);
    if (!QFile::copy(file, backup)) {
      out.cancelWriting();
      if (error) *error = "backup " + backup.toStdString() + " not written";
      return false;
    }
  }
  if (!out.commit()) {
    if (error) *error = out.errorString().toStdString();
    return false;
  }
  return true;
}

// Reads the table with the given name, ignoring case, or the first table if none has it. The old
// cells are dropped at once, so a failed load leaves the sheet empty.
bool SheetFile::load(const std::string& path, const std::string& tableName, std::string* error) {
  cells_.clear();
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString().toStdString();
    return false;
  }
  QXmlStreamReader xml(&file);
  const QString wanted = AnsiToQString(tableName);
  std::map<std::pair<int, int>, Cell> first, current;
  bool haveFirst = false, haveNamed = false, inTable = false;
  int row = 0, column = 0, rowRepeat = 1;
  std::vector<std::pair<int, Cell>> rowCells;  // (first column, cell) repeated over columns later
  std::vector<int> cellRepeats;
  bool isNamed = false;
  // Stops once the named table is complete; what follows it is not parsed.
  while (!xml.atEnd() && !haveNamed) {
    xml.readNext();
    if (xml.isStartElement() && xml.namespaceUri() == kTable) {
      const auto name = xml.name();
      const auto attrs = xml.attributes();
      if (name == u"table" && !inTable) {
        inTable = true;
        isNamed = attrs.value(kTable, "name").compare(wanted, Qt::CaseInsensitive) == 0;
        current.clear();
        row = 0;
      } else if (inTable && name == u"table-row") {
        // A row's cells are only collected here and stored at its end tag, where they are copied
        // for each repetition.
        rowRepeat = RepeatCount(attrs, "number-rows-repeated");
        rowCells.clear();
        cellRepeats.clear();
        column = 0;
      } else if (inTable && (name == u"table-cell" || name == u"covered-table-cell")) {
        const int repeat = RepeatCount(attrs, "number-columns-repeated");
        const auto type = attrs.value(kOffice, "value-type");
        Cell cell;
        // A cell of these types whose value cannot be read is kept as text.
        if (type == u"float" || type == u"currency" || type == u"percentage") {
          bool ok = false;
          cell.value = attrs.value(kOffice, "value").toDouble(&ok);
          cell.number = ok;
        }
        // The paragraphs of the cell, without its notes. Inside a paragraph
        // white space collapses to one blank and a leading one goes; text:s
        // stands for blanks kept as they are, text:tab for a tab and
        // text:line-break for a line feed.
        QString text;
        // `depth` counts the elements open from the cell inward, so the loop also consumes the
        // cell's own end tag. `open` counts paragraphs: characters outside one, such as the file's
        // indentation, are ignored.
        int paragraphs = 0, open = 0;
        bool collapse = true;
        for (int depth = 1; depth > 0 && !xml.atEnd();) {
          xml.readNext();
          if (xml.isStartElement()) {
            if (xml.namespaceUri() == kOffice && xml.name() == u"annotation") {
              // Reads past the note's end tag too, so `depth` needs no change.
              xml.skipCurrentElement();
              continue;
            }
            ++depth;
            if (xml.namespaceUri() != kText) continue;
            if (xml.name() == u"p") {
              // Several paragraphs in a cell are joined by one blank.
              if (paragraphs++ > 0) text += ' ';
              ++open;
              collapse = true;
            } else if (xml.name() == u"s") {
              bool ok = false;
              const int n = xml.attributes().value(kText, "c").toInt(&ok);
              text += QString(ok && n > 0 ? std::min(n, 255) : 1, ' ');
              // A blank after a text:s counts again. When "a", a blank, text:s and "b" are read,
              // the plain blank and the element each give one, so both blanks that WriteParagraph
              // wrote return.
              collapse = false;
            } else if (xml.name() == u"tab" || xml.name() == u"line-break") {
              text += xml.name() == u"tab" ? u'\t' : u'\n';
              collapse = false;
            }
          } else if (xml.isEndElement()) {
            --depth;
            if (xml.namespaceUri() == kText && xml.name() == u"p") --open;
          } else if (xml.isCharacters() && open > 0) {
            // The parser turns every line end of the file into a line feed:
            // a carriage return left is a character reference, kept.
            for (const QChar ch : xml.text()) {
              const bool blank = ch == ' ' || ch == '\t' || ch == '\n';
              if (blank && collapse) continue;
              text += blank ? QChar(' ') : ch;
              collapse = blank;
            }
          }
        }
        cell.text = QStringToAnsi(text);
        // Empty cells are not stored but still advance the column below. An empty cell repeated 3
        // times at the row's start puts the next one in column 4.
        if ((cell.number || !cell.text.empty()) && column < kMaxColumns) {
          rowCells.emplace_back(column + 1, cell);
          cellRepeats.push_back(repeat);
        }
        column = std::min(column + repeat, kMaxColumns);
      }
    } else if (xml.isEndElement() && xml.namespaceUri() == kTable) {
      if (inTable && xml.name() == u"table-row") {
        // An empty row skips the loop, however often it repeats. With 2 rows read and a repeat
        // count of 3, the cells go to rows 3, 4 and 5.
        for (int r = 0; r < rowRepeat && row + r < kMaxRows && !rowCells.empty(); ++r)
          for (size_t i = 0; i < rowCells.size(); ++i)
            for (int c = 0; c < cellRepeats[i] && rowCells[i].first + c <= kMaxColumns; ++c)
              current[{row + r + 1, rowCells[i].first + c}] = rowCells[i].second;
        row = std::min(row + rowRepeat, kMaxRows);
      } else if (inTable && xml.name() == u"table") {
        inTable = false;
        if (isNamed) {
          haveNamed = true;
          cells_ = current;
        } else if (!haveFirst) {
          haveFirst = true;
          first = current;
        }
      }
    }
  }
  if (xml.hasError()) {
    // A malformed file is refused as a whole, even if its first table was read completely.
    cells_.clear();
    if (error) *error = "line " + std::to_string(xml.lineNumber()) + ": " + xml.errorString().toStdString();
    return false;
  }
  if (!haveNamed && !haveFirst) {
    if (error) *error = "no table";
    return false;
  }
  if (!haveNamed) cells_ = first;
  return true;
}

}  // namespace plat
