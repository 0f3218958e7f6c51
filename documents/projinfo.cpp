/*
 * Keeps the project list in step with the documents: an entry is built from the open document's
 * header, then stored or deleted under a key made from the file name. Callers go through
 * projectInfoFile(), whose default implementation opens, locks, changes, unlocks and closes the
 * file set for each single store or delete. Database errors travel in the shared ISAM status, so
 * the order of the calls and checks matters.
 */
#include "documents/projinfo.h"

#include "documents/addressblock.h"
#include "documents/docfile.h"
#include "documents/headerreaders.h"
#include "foundation/daynumber.h"
#include "foundation/docpaths.h"
#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

// Runs a change of the project list under its write lock; the database
// error check follows once the file is unlocked and closed. The change is
// written at the unlock, whose failure the check reports like the change's.
template <typename Change>
void ChangeProjectInfo(Change change) {
  foundation::IsamFileBlock* fb = nullptr;
  if (!OpenProjectInfoFile(fb)) return;
  foundation::IsamLockFile(fb);
  // Skipped when the lock was refused; that error then stays in the status for the check at the
  // end.
  if (foundation::IsamOK()) change(fb);
  foundation::IsamUnlockFile(fb);
  {
    // Keeps the outcome of change and unlock over the close, which sets the status anew. The inner
    // block ends the keeper before the final check.
    const foundation::IsamStatusKeeper status;
    CloseProjectInfoFile(fb);
  }
  foundation::CheckIsamError();
}

// The ISAM file set "projinfo" in the quotes directory.
class IsamProjectInfoFile : public ProjectInfoFile {
 public:
  void Store(const ProjectInfoRecord& record) override {
    ChangeProjectInfo([&](foundation::IsamFileBlock* fb) {
      const ShortStr key = record.fileKey.str();
      foundation::IsamRef ref = 0;
      // Found means overwrite in place, not found means add; with another error nothing is written
      // and the status goes to the check.
      foundation::IsamFindKey(fb, 1, ref, key);
      if (foundation::IsamOK()) {
        foundation::IsamPutRecord(fb, ref, record);
      } else if (foundation::IsamError() == foundation::kIsamKeyNotFound) {
        foundation::IsamAddRecord(fb, ref, record);
        // The key is entered only once the record exists, since it needs the reference that the
        // add returned.
        if (foundation::IsamOK()) foundation::IsamAddKey(fb, 1, ref, key);
      }
    });
  }
  void Delete(const ShortStr& key) override {
    ChangeProjectInfo([&](foundation::IsamFileBlock* fb) {
      foundation::IsamRef ref = 0;
      foundation::IsamFindKey(fb, 1, ref, key);
      if (!foundation::IsamOK()) {
        // Deleting an entry that does not exist is no error, so the status is cleared before the
        // check sees it.
        if (foundation::IsamError() == foundation::kIsamKeyNotFound) foundation::isamStatus().reset();
        return;
      }
      // The key goes first and the record only if that worked, so no key is left pointing to a
      // deleted record.
      foundation::IsamDeleteKey(fb, 1, ref, key);
      if (foundation::IsamOK()) foundation::IsamDeleteRecord(fb, ref);
    });
  }
  void Erase() override { foundation::IsamDeleteFileSet(ProjectInfoSetName()); }
};

std::shared_ptr<ProjectInfoFile>& fileSlot() {
  static std::shared_ptr<ProjectInfoFile> file = std::make_shared<IsamProjectInfoFile>();
  return file;
}

// Pads with blanks or cuts to the fixed key length: "ab12" becomes "AB12" and four blanks,
// "angebot2031" becomes "ANGEBOT2".
ShortStr FitKey(ShortStr key) {
  key.resize(kProjectInfoKeyLength, ' ');
  return foundation::UpperStr(key);
}

}  // namespace

ShortStr ProjectInfoSetName() {
  return foundation::config().pathTable[foundation::kDocumentDirectory] + "projinfo";
}

bool OpenProjectInfoFile(foundation::IsamFileBlock*& fb) {
  foundation::IsamOpenFile(fb, ProjectInfoSetName());
  if (!foundation::IsamOK() && foundation::IsamError() == foundation::kIsamFileNotFound) {
    foundation::IsamKeyTable keys{};
    keys[0] = foundation::IsamKeyDesc{kProjectInfoKeyLength, 0};
    foundation::IsamCreateAndOpen(fb, ProjectInfoSetName(), kProjectInfoRecordLength, 1, keys);
  }
  // Judges whichever call came last, the open or the create.
  if (foundation::IsamOK()) return true;
  foundation::CheckIsamError();
  return false;
}

void CloseProjectInfoFile(foundation::IsamFileBlock*& fb) {
  foundation::IsamCloseFile(fb);
  foundation::CheckIsamError();
}

ProjectInfoFile& projectInfoFile() {
  return *fileSlot();
}

// A null pointer brings back the ISAM file set, so the slot is never empty.
void SetProjectInfoFile(std::shared_ptr<ProjectInfoFile> file) {
  fileSlot() = file ? std::move(file) : std::make_shared<IsamProjectInfoFile>();
}

ShortStr ProjectInfoKey(const ShortStr& documentName) {
  return FitKey(foundation::NameStem(documentName));
}

ProjectInfoRecord BuildProjectInfo() {
  ProjectInfoRecord record;
  // Uses the same key routine as DeleteProjectInfo, so a later delete by file name finds this
  // entry.
  record.fileKey = ProjectInfoKey(foundation::TrimBlanks(documents::documentFile().DisplayName) +
                                  documents::kDocumentExtension);
  const auto& address = documents::documentAddress().current;
  record.address[0] = foundation::TrimBlanks(address[1]);
  for (int k = 1; k < 4; ++k) record.address[k] = address[k + 1];
  record.date = foundation::DateToMaskStr("dd.mm.yy", GetDocumentDate());
  record.title = GetDocumentTitle().substr(0, 10);
  record.amount = foundation::Real48(0);
  record.customerNumber = foundation::TrimBlanks(documents::lineStore().header.customerNumber.str());
  record.documentNumber = foundation::TrimBlanks(GetDocumentNumber());
  record.subject = GetDocumentSubject().substr(0, 36);
  return record;
}

void StoreProjectInfo(ProjectInfoRecord record) {
  // Changes only the by-value copy; a key that is already fitted comes out the same.
  record.fileKey = FitKey(record.fileKey.str());
  projectInfoFile().Store(record);
}

void DeleteProjectInfo(const ShortStr& documentName) {
  projectInfoFile().Delete(ProjectInfoKey(documentName));
}

}  // namespace documents
