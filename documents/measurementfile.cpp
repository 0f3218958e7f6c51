// The quote for the measurement program: qovtosolvek.tmp with the titles,
// Los groups and normal positions of the open document. The file is built
// whole and then put in place in one step, so the measurement program never
// reads half a file and a failed walk leaves the old file alone.

#include <memory>
#include <string>

#include "documents/docdialogs.h"
#include "documents/docerror.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/positionedit.h"
#include "documents/safefile.h"
#include "documents/transferfiles.h"
#include "forms/entryform.h"
#include "foundation/helpers.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "platform/application.h"

namespace documents {

namespace {

class MeasurementText {
 public:
  void Line(const ShortStr& text) { bytes_ += text + "\r\n"; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The groups of one normal position; false with the number when its master
// record cannot be read.
bool WritePositionGroup(MeasurementText& out, int line, int k, ShortStr& missing) {
  const PositionRecord& r = lineStore().positions[k];
  const bool extended = lineStore().ExtendedLayout;
  const ShortStr numberLine = LineText(NumberLineOf(line));
  const ShortStr positionNumber = ColumnText(numberLine, ColumnsFor(extended).positionNumber);
  const ShortStr number = r.number.str();
  if (r.kind == kServicePosition || r.kind == kPercentPosition) {
    ShortStr text;
    if (number == "1" || r.kind == kPercentPosition) {
      text = ColumnText(numberLine, ColumnsFor(extended).text);
    } else {
      masterdata::FindServiceByNumber(number, false);
      if (!masterdata::serviceState().found) {
        missing = number;
        return false;
      }
      text = masterdata::CharsOf(masterdata::serviceState().record.shortText);
    }
    out.Line("#ps");
    out.Line(number);
    out.Line(positionNumber);
    out.Line(text);
    return true;
  }
  masterdata::FindArticleByNumber(number);
  const auto& a = masterdata::articleState();
  if (!a.found) {
    missing = number;
    return false;
  }
  const bool second = !foundation::TrimBlanks(a.main.text2.str()).empty();
  out.Line(second ? "#pm2" : "#pm");
  out.Line(number);
  out.Line(positionNumber);
  out.Line(a.main.text1.str());
  if (second) out.Line(a.main.text2.str());
  return true;
}

}  // namespace

bool WriteMeasurementFileWith(bool withQuantities) {
  MeasurementText out;
  if (withQuantities) out.Line("MIT_VORGABE");
  masterdata::OpenServiceFile();
  masterdata::OpenArticleFile();
  const int capacity = lineStore().LineCapacity;
  ShortStr missing;
  bool ok = true;
  int k = 0;
  for (int line = 1; line <= capacity && ok; ++line) {
    const int type = LineTypeOf(line);
    if (IsPositionType(type)) ++k;
    if (type == kTitleHead || type == kLosHead) {
      out.Line(type == kTitleHead ? "#tk" : "#tl");
      out.Line(LineText(line));
      out.Line(LineText(line + 1));
    } else if (IsNormalPositionType(type)) {
      ok = WritePositionGroup(out, line, k, missing);
      if (ok && withQuantities) out.Line(FormatFixed(GetLineQuantity(line), 10, 2));
    }
  }
  masterdata::ReleaseServiceFile();
  masterdata::ReleaseArticleFile();
  ReadLine(editor().CursorLine);
  if (!ok) {
    ShowMissingMaster(missing);
    return false;
  }
  AtomicFileWriter file(foundation::config().pathTable[foundation::kNetworkUserDirectory] +
                        kMeasurementOutFile);
  if (!file.Open() || !file.Append(out.bytes().data(), out.bytes().size()) || !file.Commit()) {
    CheckIoResult(file.ioCode() != 0 ? file.ioCode() : 100);
    return false;
  }
  return true;
}

void WriteMeasurementFile() {
  bool withQuantities = false;
  auto form = std::make_unique<TQOVTOSOLVEK>(plat::Application::instance().mainForm());
  form->BindCheckBox(100, withQuantities);
  if (!forms::ExecuteForm(std::move(form))) return;
  (void)WriteMeasurementFileWith(withQuantities);  // it tells why no file was written
}

}  // namespace documents
