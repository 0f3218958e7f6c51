/*
 * Keeps one constant layout table and one process-wide globals object, both indexed by the numeric
 * value of MasterFile, so enum order and table rows must agree. InitMasterDataGlobals copies the
 * layouts into the globals before it starts the engine. Set names and key counts are worked out on
 * demand from the table and config(), without needing that initialisation.
 */
#include "foundation/masterglobals.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/isamretry.h"
#include "foundation/pathslots.h"
#include "foundation/startconfig.h"

namespace foundation {

namespace {

constexpr int kStartHandles = 30;

constexpr IsamKeyDesc kUnique18{18, 0};
constexpr IsamKeyDesc kDuplicate15{15, 1};

const std::array<MasterFileLayout, kMasterFileCount> kLayouts = {{
    {"material", kMasterDataDirectory, 172, 6, {kUnique18, kDuplicate15, {18, 1}, {18, 1}, {8, 1}, {18, 1}}},
    {"leistung", kMasterDataDirectory, 505, 2, {kUnique18, kDuplicate15}},
    {"stueck", kMasterDataDirectory, 82, 2, {kUnique18, kDuplicate15}},
    {"langtext", kMasterDataDirectory, 115, 2, {kUnique18, kDuplicate15}},
    {"inhalt", -1, 98, 1, {kUnique18}},
    {"adress1", kAddressDirectory, 316, 3, {kUnique18, {10, 0}, {18, 1}}},
}};

void StopEngineAtExit() {
  if (isam::EngineStarted()) IsamExitEngine();
}

}  // namespace

const MasterFileLayout& MasterFileLayoutOf(MasterFile file) {
  return kLayouts[static_cast<int>(file)];
}

MasterDataGlobals& masterDataGlobals() {
  static MasterDataGlobals globals;
  return globals;
}

void ResetMasterDataGlobals() {
  // Only the variables return to their defaults; no fileblock is closed and the engine is not
  // stopped here.
  masterDataGlobals() = MasterDataGlobals{};
}

int MasterCreateKeyCount(MasterFile file) {
  if (file == MasterFile::Articles && !config().options.extendedDatabase) return 2;
  // Long texts are found by their key alone; the second key of the table is
  // never filled.
  if (file == MasterFile::LongTexts) return 1;
  return MasterFileLayoutOf(file).keyCount;
}

ShortStr MasterFileSetName(MasterFile file) {
  const auto& layout = MasterFileLayoutOf(file);
  ShortStr base = layout.baseName;
  if (file == MasterFile::Articles) base = config().articleBaseName;
  if (file == MasterFile::Services) base = config().serviceBaseName;
  // A slot of -1 must never reach the path table as an index. Nothing is put between directory and
  // name.
  return layout.pathSlot < 0 ? base : config().pathTable[layout.pathSlot] + base;
}

void ExtendHandles(int count) {
  isamStatus().reset();
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return isamStatus().fail(kIsamTooFewHandles);
  const auto wanted = static_cast<rlim_t>(count);
  if (limit.rlim_cur < wanted) {
    // The soft limit cannot pass the hard one: with 20 soft, 25 hard and 30 wanted, 25 is
    // requested, and the second getrlimit reveals the shortfall.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur < wanted) isamStatus().fail(kIsamTooFewHandles);
}

void InitMasterDataGlobals() {
  auto& globals = masterDataGlobals();
  if (globals.initialised) return;
  // Set before the work, so a repeated call returns at once even if a step below failed.
  globals.initialised = true;
  ExtendHandles(kStartHandles);
  for (int i = 0; i < kMasterFileCount; ++i) {
    auto& file = globals.files[i];
    file.fileBlock = nullptr;
    file.keyTable = kLayouts[i].keys;
    file.record.assign(static_cast<std::size_t>(kLayouts[i].recordLength), 0);
  }
  globals.masterFilesOff = false;
  // The lock method is still none here; the network start-up switches it.
  IsamSetNetMode(true);
  IsamInitEngine(kIsamDefaultPageBuffers);
  // The static registers the handler once per process, even when a reset leads to a second
  // initialisation.
  static const bool exitRegistered = std::atexit(StopEngineAtExit) == 0;
  (void)exitRegistered;
}

}  // namespace foundation
