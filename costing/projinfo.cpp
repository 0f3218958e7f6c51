/*
 * Condenses the open document into a record for the project list and hands it to a replaceable
 * store. BuildProjectInfo gathers the fields, StoreProjectInfo normalises the key and stores, and
 * DeleteProjectInfo removes by a key formed the same way. Until SetProjectInfoFile plugs in a real
 * store, storing and deleting have no effect.
 */
#include "costing/projinfo.h"

#include "costing/headerreaders.h"
#include "documents/addressblock.h"
#include "documents/docfile.h"
#include "documents/docpaths.h"
#include "foundation/daynumber.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

constexpr int kQuotesSlot = 3;

// Used until the project list's file set is plugged in: keeps nothing.
class NoProjectInfoFile : public ProjectInfoFile {
 public:
  void Store(const ProjectInfoRecord&) override {}
  void Delete(const ShortStr&) override {}
  void Erase() override {}
};

std::shared_ptr<ProjectInfoFile>& fileSlot() {
  static std::shared_ptr<ProjectInfoFile> file = std::make_shared<NoProjectInfoFile>();
  return file;
}

// Pads a short key with blanks, cuts a long one and makes it upper case, so that storing and
// deleting meet on the same key.
ShortStr FitKey(ShortStr key) {
  key.resize(kProjectInfoKeyLength, ' ');
  return foundation::UpperStr(key);
}

}  // namespace

ProjectInfoFile& projectInfoFile() {
  return *fileSlot();
}

void SetProjectInfoFile(std::shared_ptr<ProjectInfoFile> file) {
  // A null file brings back the store that keeps nothing, so projectInfoFile() can dereference the
  // slot without a check.
  fileSlot() = file ? std::move(file) : std::make_shared<NoProjectInfoFile>();
}

ShortStr ProjectInfoKey(const ShortStr& documentName) {
  return FitKey(documents::NameStem(documentName));
}

ProjectInfoRecord BuildProjectInfo() {
  ProjectInfoRecord record;
  const ShortStr stored =
      documents::ResolveExistingPath(foundation::config().pathTable[kQuotesSlot] +
                                     foundation::TrimBlanks(documents::documentFile().DisplayName) + ".qov");
  ShortStr key = documents::NameStem(stored);
  key.resize(kProjectInfoKeyLength, ' ');
  record.fileKey = key;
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
  // BuildProjectInfo pads its key but leaves the case alone; this step makes it match
  // ProjectInfoKey.
  record.fileKey = FitKey(record.fileKey.str());
  projectInfoFile().Store(record);
}

void DeleteProjectInfo(const ShortStr& documentName) {
  projectInfoFile().Delete(ProjectInfoKey(documentName));
}

}  // namespace costing
