#pragma once
// The master-data globals: for the six master files that many parts of the
// system open, the fileblock variable, the key table and the record buffer.
// Their initialisation at program start also starts the ISAM engine.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/isam.h"
#include "foundation/shortstr.h"

namespace foundation {

enum class MasterFile { Articles, Services, BillsOfMaterials, LongTexts, Contents, Addresses };
inline constexpr int kMasterFileCount = 6;

// What a master file is: its base name, the path slot of its directory (-1:
// set by its owner), its record length and the keys of its key table.
struct MasterFileLayout {
  const char* baseName;
  int pathSlot;
  int recordLength;
  int keyCount;  // the keys of the table
  IsamKeyTable keys;
};
const MasterFileLayout& MasterFileLayoutOf(MasterFile file);

struct MasterFileGlobals {
  IsamFileBlock* fileBlock = nullptr;
  IsamKeyTable keyTable{};
  std::vector<uint8_t> record;  // one record of the file
};

struct MasterDataGlobals {
  std::array<MasterFileGlobals, kMasterFileCount> files;
  bool masterFilesOff = false;  // read by every master-file operation
  bool initialised = false;

  MasterFileGlobals& operator[](MasterFile file) { return files[static_cast<int>(file)]; }
};
MasterDataGlobals& masterDataGlobals();
// Back to the state before the initialisation (tests).
void ResetMasterDataGlobals();

// The keys a master file is created with: the article file has the first two
// keys of its table, or all six with the extended database format; the
// others all of theirs.
int MasterCreateKeyCount(MasterFile file);
// The set name: the directory of its path slot and the base name (the
// extended names "MATERNEU" and "LEISTNEU" with the extended database
// format); just the base name for the contents file, whose owner places it.
ShortStr MasterFileSetName(MasterFile file);

// Asks the system for at least `count` file handles; fewer granted: OK flag
// false and the code 10192.
void ExtendHandles(int count);

// The unit initialisation, once at program start: 30 file handles, the key
// tables and record buffers, and the engine started with 30 page buffers
// (still without network locks), whose exit procedure closes what is open
// at program end.
void InitMasterDataGlobals();

}  // namespace foundation
