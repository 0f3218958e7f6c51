#pragma once
// The project list: one entry per saved document in the ISAM file set
// "projinfo" of the quotes directory, keyed by the document's file name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/isam.h"
#include "foundation/real48.h"
#include "foundation/shortstring.h"
#include "foundation/shortstrtype.h"

namespace documents {

using foundation::ShortStr;
using foundation::ShortString;

inline constexpr int kProjectInfoRecordLength = 278;
inline constexpr int kProjectInfoKeyLength = 8;

#pragma pack(push, 1)
struct ProjectInfoRecord {
  uint32_t freeChain = 0;
  uint8_t live = 1;
  ShortString<8> fileKey;  // file name without directory and extension, upper case
  std::array<ShortString<40>, 4> address{};
  ShortString<8> date;  // "dd.mm.yy"
  ShortString<10> documentNumber;
  ShortString<10> customerNumber;
  ShortString<25> title;
  foundation::Real48 amount;
  ShortString<36> subject;
};
#pragma pack(pop)
static_assert(sizeof(ProjectInfoRecord) == kProjectInfoRecordLength);
static_assert(offsetof(ProjectInfoRecord, address) == 14);
static_assert(offsetof(ProjectInfoRecord, date) == 178);
static_assert(offsetof(ProjectInfoRecord, documentNumber) == 187);
static_assert(offsetof(ProjectInfoRecord, customerNumber) == 198);
static_assert(offsetof(ProjectInfoRecord, title) == 209);
static_assert(offsetof(ProjectInfoRecord, amount) == 235);
static_assert(offsetof(ProjectInfoRecord, subject) == 241);

// Opens the project list (slot 3 + "projinfo"), creating it when it does not
// exist; other failures go to the database error check. False when it could
// not be opened.
[[nodiscard]] bool OpenProjectInfoFile(foundation::IsamFileBlock*& fb);
void CloseProjectInfoFile(foundation::IsamFileBlock*& fb);
ShortStr ProjectInfoSetName();

// Where the entries are kept: the ISAM file set, replaceable for tests.
class ProjectInfoFile {
 public:
  virtual ~ProjectInfoFile() = default;
  // Overwrites the entry of the record's key or adds it.
  virtual void Store(const ProjectInfoRecord& record) = 0;
  virtual void Delete(const ShortStr& key) = 0;
  // Deletes the whole file set (it is created again on the next store).
  virtual void Erase() = 0;
};
ProjectInfoFile& projectInfoFile();
void SetProjectInfoFile(std::shared_ptr<ProjectInfoFile> file);

// The entry of the open document.
ProjectInfoRecord BuildProjectInfo();
// Upper-cases the key and stores the entry.
void StoreProjectInfo(ProjectInfoRecord record);
// Removes the entry of the document with this file name (directory and
// extension are ignored).
void DeleteProjectInfo(const ShortStr& documentName);
ShortStr ProjectInfoKey(const ShortStr& documentName);

}  // namespace documents
