#include "masterdata/masterreorg.h"

#include <cstring>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/shortstr.h"
#include "masterdata/masterseams.h"
#include "platform/application_hooks.h"

namespace masterdata {

using foundation::IntToShortStr;
using foundation::IsamFileBlock;
using foundation::ShortStr;

namespace {

constexpr char kCannotReorganise[] = " Reorganisation nicht m\x94glich!";

bool PathExists(const std::string& path) {
  plat::FileIdentity id;
  return plat::PathIdentity(path, id);
}

bool Refuse(const ShortStr& text) {
  foundation::ShowNotice(text + kCannotReorganise);
  return false;
}

// The source must hold whole records of the layout's length, and its head
// must say so too: another layout would be read as garbage.
bool SourceFits(plat::File& source, int recordLength, int32_t& count) {
  const int64_t size = source.size();
  foundation::IsamDataHeader header;
  if (size < recordLength || size % recordLength != 0) return false;
  if (!source.readAt(0, &header, sizeof header)) return false;
  if (header.recordLength != recordLength) return false;
  count = static_cast<int32_t>(size / recordLength - 1);
  return true;
}

// Closes and removes the half-built set, so that the backup stays the one
// copy of the data that the next run starts from.
void DiscardNewSet(IsamFileBlock*& fb, const ShortStr& setName) {
  foundation::IsamStatusKeeper keep;
  if (fb) {
    foundation::IsamUnlockFile(fb);
    foundation::IsamCloseFile(fb);
  }
  foundation::IsamDeleteFileSet(setName);
}

}  // namespace

ReorganisationSource::ReorganisationSource(plat::File& file, int recordLength, int32_t count)
    : file_(file), count_(count) {
  foundation::AllocRecordBuffer(recordLength, buffer_);
}

bool ReorganisationSource::read(int32_t i, void* record) {
  if (i < 1 || i > count_) return false;
  return foundation::ReadBufferedRecord(file_, buffer_, i, static_cast<uint8_t*>(record)) ==
         foundation::RecordRead::Record;
}

bool CopyRecordsInPlace(ReorganisationSource& source, IsamFileBlock* fb, int recordLength,
                        const InPlaceKeys& addKeys) {
  std::vector<uint8_t> record(static_cast<std::size_t>(recordLength));
  std::vector<IsamRef> free;
  for (int32_t i = 1; i <= source.count(); ++i) {
    StepProgressInfo(i);
    if (!source.read(i, record.data())) return false;
    int32_t status = 0;
    std::memcpy(&status, record.data(), sizeof status);
    std::memset(record.data(), 0, sizeof status);
    IsamRef ref = 0;
    foundation::IsamAddRecord(fb, ref, record.data(), record.size());
    if (!foundation::IsamOK()) return false;
    if (status != 0) {
      free.push_back(ref);
    } else if (!addKeys(record.data(), ref)) {
      return false;
    }
  }
  for (IsamRef ref : free) {
    foundation::IsamDeleteRecord(fb, ref);
    if (!foundation::IsamOK()) return false;
  }
  return true;
}

bool AddRepairKey(IsamFileBlock* fb, int keyNr, IsamRef ref, const ShortStr& key) {
  if (key.empty()) return true;
  foundation::IsamAddKey(fb, keyNr, ref, key);
  if (foundation::IsamOK()) return true;
  if (foundation::IsamError() != foundation::kIsamKeyExists) return false;
  foundation::isamStatus().reset();
  return true;
}

bool DataMissingBesideBackup(const ShortStr& setName) {
  const auto names = foundation::IsamSetFileNames(setName);
  return !PathExists(names.data) && PathExists(names.backup);
}

void AnnounceRestoreFromBackup(const ShortStr& setName) {
  const auto names = foundation::IsamSetFileNames(setName);
  foundation::ShowNotice("Die Datei " + names.data + " fehlt. Sie wird aus der Sicherungskopie " +
                         names.backup + " wiederhergestellt.");
}

bool RunReorganisation(const ReorganisationPlan& plan, const ReorganisationCopy& copy) {
  const auto names = foundation::IsamSetFileNames(plan.setName);
  if (DataMissingBesideBackup(plan.setName)) {
    // A run that ended after renaming the data file: its backup is restored.
    AnnounceRestoreFromBackup(plan.setName);
  } else {
    const ShortStr question = plan.question.empty()
                                  ? "Fehler in Datenbank (" + plan.fileCaption + ")! Reorganisation (J/N) ?"
                                  : plan.question;
    if (!foundation::AskYesNo(question)) plat::Terminate(1);
    foundation::ShowNotice(plan.notice);
  }

  // Held to the end: no station sees the new set before its mark is gone.
  foundation::IsamExclusiveClaim claim;
  if (!claim.acquire(plan.setName)) {
    return Refuse("Die Datei " + names.data +
                  " ist an einer anderen Station ge\x94"
                  "ffnet.");
  }
  // A new set that an earlier run left unfinished is discarded: its backup
  // holds every record.
  bool fromBackup = false;
  if (!foundation::ChooseRebuildSource(names, fromBackup)) {
    if (foundation::IsamError() == foundation::kIsamShortWrite) {
      return Refuse("Die Sicherungskopie " + names.backup + " liegt neben der Datei " + names.data + ".");
    }
    return Refuse("Die unfertige Datei " + names.data + " kann nicht gel\x94scht werden (Fehler " +
                  IntToShortStr(foundation::IsamError()) + ").");
  }
  const bool haveSource = fromBackup || PathExists(names.data);
  const std::string& sourceName = fromBackup ? names.backup : names.data;
  plat::File source;
  int32_t count = 0;
  if (haveSource) {
    if (!source.open(sourceName, plat::OpenMode::Read)) {
      return Refuse("Die Datei " + sourceName +
                    " ist nicht lesbar: " + foundation::IoErrorText(source.dosError()) + ".");
    }
    if (!SourceFits(source, plan.recordLength, count)) {
      return Refuse("Die Datei " + sourceName + " hat nicht die Satzl\x84nge " +
                    IntToShortStr(plan.recordLength) + ".");
    }
    if (!fromBackup && !foundation::MoveDataToBackup(names)) {
      return Refuse("Die Datei " + names.data + " kann nicht umbenannt werden (Fehler " +
                    IntToShortStr(foundation::IsamError()) + ").");
    }
  }

  IsamFileBlock* fb =
      foundation::CreateRebuildSet(plan.setName, names, plan.recordLength, plan.keyCount, plan.keys);
  bool ok = fb != nullptr;
  if (ok) foundation::IsamLockFile(fb);
  ok = ok && foundation::IsamOK();
  StartProgressInfo(plan.progressCaption, plan.progressStep);
  try {
    ReorganisationSource records(source, plan.recordLength, count);
    ok = ok && copy(records, fb);
  } catch (...) {
    EndProgressInfo();
    DiscardNewSet(fb, plan.setName);
    throw;
  }
  EndProgressInfo();
  if (ok) {
    foundation::IsamFlushFile(fb);
    ok = foundation::IsamOK();
  }
  if (!ok) {
    const auto code = foundation::IsamError();
    DiscardNewSet(fb, plan.setName);
    foundation::CheckIsamError();
    return Refuse("Die Reorganisation von " + names.data + " ist gescheitert (Fehler " + IntToShortStr(code) +
                  "), die Sicherungskopie " + names.backup + " bleibt erhalten.");
  }
  foundation::IsamUnlockFile(fb);
  foundation::IsamCloseFile(fb);
  source.close();
  // The new set keeps its mark until the backup is gone: a kill before
  // leaves a copy the next run discards, a kill after a complete set that
  // the next run copies again.
  foundation::ReportRebuildStep(foundation::RebuildStep::Copied);
  if (!foundation::RemoveRebuildBackup(names)) {
    foundation::ShowNotice(
        "Die Sicherungskopie " + names.backup + " konnte nicht gel\x94scht werden (Fehler " +
        IntToShortStr(foundation::IsamError()) + "). Bitte l\x94schen, sie enth\x84lt alte Daten!");
    foundation::isamStatus().reset();
  }
  foundation::isam::WriteUpdateMarker(plan.setName, foundation::kIsamMarkerClean);
  if (!foundation::IsamOK()) {
    foundation::CheckIsamError();
    return false;
  }
  claim.release();
  if (plan.announceEnd) foundation::ShowNotice("Reorganisation beendet!");
  return true;
}

bool OpenMasterSet(IsamFileBlock*& fb, const ReorganisationPlan& plan,
                   const std::function<bool()>& reorganise, bool headerDamage) {
  foundation::IsamOpenFile(fb, plan.setName);
  const auto code = foundation::IsamError();
  // Only where neither the data file nor its backup exists is the set new.
  if (code == foundation::kIsamFileNotFound && !DataMissingBesideBackup(plan.setName)) {
    foundation::IsamCreateAndOpen(fb, plan.setName, plan.recordLength, plan.keyCount, plan.keys);
  } else if (code == foundation::kIsamFileNotFound || code == foundation::kIsamDamaged ||
             (headerDamage && code == foundation::kIsamTooManyKeysInHeader)) {
    // A refused repair has told the user why; the set stays closed.
    if (!reorganise()) {
      fb = nullptr;
      return false;
    }
    foundation::IsamOpenFile(fb, plan.setName);
  }
  if (foundation::IsamOK() && fb) return true;
  fb = nullptr;
  foundation::CheckIsamError();
  return false;
}

}  // namespace masterdata
