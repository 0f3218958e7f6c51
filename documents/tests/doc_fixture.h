#pragma once
// A test that starts with an empty open document of 200 lines and 50
// positions in a fresh installation directory, with message boxes, beeps
// and the program end recorded instead of shown, and named record locks
// answered by a table of keys other stations hold.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "documents/addressblock.h"
#include "documents/commandtable.h"
#include "documents/costinggroups.h"
#include "documents/dispatcher.h"
#include "documents/doccmdservices.h"
#include "documents/docerror.h"
#include "documents/docfile.h"
#include "documents/docservices.h"
#include "documents/docsettings.h"
#include "documents/documentview.h"
#include "documents/keyhandler.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/maskfields.h"
#include "documents/masterlookup.h"
#include "documents/projinfo.h"
#include "documents/startup.h"
#include "documents/transferfiles.h"
#include "foundation/helpers.h"
#include "foundation/isam.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "foundation/stationslots.h"
#include "masterdata/masterseams.h"
#include "output/grafik.h"
#include "platform/image.h"
#include "platform/io/codepage.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/hooks.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace documents::testing {

// Lock calls as the record-lock layer would see them.
struct LockTable {
  std::set<ShortStr> heldByOthers;
  std::set<ShortStr> held;
  std::vector<ShortStr> calls;  // "+key" for a lock, "-key" for a release
};

// A view that records the rows it is asked to draw.
class RecordingView : public DocumentView {
 public:
  void DrawScreenRow(int row, int line) override { drawn.emplace_back(row, line); }
  std::vector<std::pair<int, int>> drawn;
};

// Keeps the project-list entries in memory.
class MemoryProjectInfo : public ProjectInfoFile {
 public:
  void Store(const ProjectInfoRecord& record) override { entries[record.fileKey.str()] = record; }
  void Delete(const ShortStr& key) override {
    deleted.push_back(key);
    entries.erase(key);
  }
  void Erase() override {
    ++erased;
    entries.clear();
  }
  std::map<ShortStr, ProjectInfoRecord> entries;
  std::vector<ShortStr> deleted;
  int erased = 0;
};

// Raw records for building document files in tests.
inline DocumentFileRecord LineRecord(int kind, const ShortStr& text) {
  TextRecord record;
  record.kind = static_cast<uint8_t>(kind);
  record.text = text;
  return ToRaw(record);
}

inline std::string RecordBytes(const std::vector<DocumentFileRecord>& records) {
  std::string bytes;
  for (const auto& r : records) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  return bytes;
}

inline void WriteRecords(const std::string& path, const std::vector<DocumentFileRecord>& records) {
  plat::testkit::WriteFileBytes(path, RecordBytes(records));
}

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    auto& config = foundation::config();
    config.pathTable[foundation::kDocumentDirectory] = dir_.path() + "angebote/";
    config.pathTable[foundation::kNetworkUserDirectory] = dir_.path() + "netz/";
    config.pathTable[foundation::kClientDirectory] = dir_.path() + "client/";
    for (int slot :
         {foundation::kDocumentDirectory, foundation::kNetworkUserDirectory, foundation::kClientDirectory}) {
      EXPECT_TRUE(plat::CreateDirectories(config.pathTable[slot]));
    }
    config.vatRate = foundation::Real48(16.0L);
    output::GraphicTable().SetCellSize(8, 16);
    AllocateLineStore(200, 50);
    view_ = std::make_shared<RecordingView>();
    SetDocumentView(view_);
    projects_ = std::make_shared<MemoryProjectInfo>();
    SetProjectInfoFile(projects_);
    auto& svc = services();
    svc.lockRecordByKey = [this](const ShortStr& key) {
      locks_.calls.push_back("+" + key);
      if (locks_.heldByOthers.count(key)) return 1;
      locks_.held.insert(key);
      return 0;
    };
    svc.unlockRecordByKey = [this](const ShortStr& key) {
      locks_.calls.push_back("-" + key);
      locks_.held.erase(key);
    };
    svc.addToRecentDocuments = [this](const ShortStr& path) { recentDocuments_.push_back(path); };
    svc.chooseFile = [this](const ShortStr&, const ShortStr&, const ShortStr& proposal) {
      proposals_.push_back(proposal);
      return FileChoice{0, nextName_};
    };
  }

  ShortStr Quotes() const { return foundation::config().pathTable[foundation::kDocumentDirectory]; }
  ShortStr PathOf(const ShortStr& name) const { return Quotes() + name; }
  // Saves the document under the name the file chooser answers.
  bool SaveAs(const ShortStr& name) {
    nextName_ = name;
    return SaveDocument();
  }

  void TearDown() override { ResetAll(); }

  static void ResetAll() {
    foundation::ResetConfig();
    // The record-file engine's station and the station number a test took.
    foundation::isamSettings() = foundation::IsamEngineSettings{};
    foundation::ResetStationState();
    foundation::helperState() = foundation::HelperState{};
    ResetLineStore();
    ResetEditorState();
    ResetMaskFields();
    ResetServices();
    ResetSettings();
    ResetDocumentFileState();
    ResetDocumentAddress();
    ResetCostingGroups();
    SetProjectInfoFile(nullptr);
    // What the program plugs in at start stays out of the next test.
    ResetCommandServices();
    SetDocumentView(nullptr);
    output::GraphicTable().ClearDocumentGraphics();
    LastIoCode() = 0;
  }

  // Puts a text (padded to 80) and a type on a line.
  static void SetLine(int line, int type, const ShortStr& text) {
    StoreLineText(line, text);
    SetLineType(line, type);
  }
  // A normal-layout position line: number, quantity (2 decimals), text, unit
  // price, with its total computed.
  static void SetPosition(int line, const ShortStr& number, Extended quantity, const ShortStr& text,
                          Extended price, int type = kShortPosition) {
    SetLine(line, type, "");
    SetPositionNumber(line, number);
    SetLineText(line, text);
    SetLineQuantity(line, 2, quantity);
    SetLineUnitPrice(line, price);
    RecalcPositionTotal(line);
  }

  // A picture file of that name in the test directory; its path.
  std::string PictureFile(const std::string& name) const {
    const std::string path = dir_ / name;
    EXPECT_TRUE(plat::WriteJpegFile(path, plat::Image(40, 32, plat::clGreen)));
    return path;
  }

  // The texts of the boxes shown so far (in UTF-8), and the cp437 form the
  // system's texts are written in.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& r : boxes_.messages()) texts.push_back(r.text);
    return texts;
  }
  static std::string Utf8(const std::string& oem) { return plat::Cp437ToUtf8(oem); }

  plat::testkit::TempDir dir_;
  plat::ModalScript boxes_{plat::ModalScript::OtherMessages::Answer};
  plat::testkit::TerminateTrap terminate_;
  std::shared_ptr<RecordingView> view_;
  std::shared_ptr<MemoryProjectInfo> projects_;
  LockTable locks_;
  ShortStr nextName_;                      // what the file chooser answers
  std::vector<ShortStr> proposals_;        // the names it was offered
  std::vector<ShortStr> recentDocuments_;  // what went to the desktop's recent documents
};

}  // namespace documents::testing
