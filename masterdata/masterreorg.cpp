#include "masterdata/masterreorg.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/isamretry.h"
#include "foundation/shortstr.h"
#include "masterdata/masterseams.h"
#include "platform/io/application_hooks.h"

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

// What a source holds against what its head counts.
struct SourceExtent {
  int32_t whole = 0;        // whole records after the head
  int32_t promised = -1;    // the slots its head counts; -1 when the head is cut, wild or foreign
  int32_t namedLength = 0;  // a record length in the engine's range the head names in place of the layout's
  bool damaged() const { return promised < 0 || whole < promised; }
};

// The source is read as whole records of the layout's length, as far as it
// holds them, whatever its head says: a head cut off or naming another
// record length (a damaged length field, almost always) only loses its
// count. Read by the length it names, the records would be lost or garbage.
SourceExtent MeasureSource(plat::File& source, int recordLength) {
  const int64_t size = source.size();
  SourceExtent extent;
  extent.whole = static_cast<int32_t>(std::clamp<int64_t>(size / recordLength - 1, 0, INT32_MAX));
  foundation::IsamDataHeader header;
  if (size < static_cast<int64_t>(sizeof header) || !source.readAt(0, &header, sizeof header)) return extent;
  if (header.recordLength != recordLength) {
    if (header.recordLength >= foundation::kIsamMinRecordLength &&
        header.recordLength <= foundation::kIsamMaxRecordLength) {
      extent.namedLength = header.recordLength;
    }
    return extent;
  }
  if (header.slotsUsed >= 0) extent.promised = header.slotsUsed;
  return extent;
}

// Whether every record the data file's head counts is whole in it.
bool HoldsEveryRecord(const std::string& path, int recordLength) {
  plat::File data;
  if (!data.open(path, plat::OpenMode::Read)) return false;
  const SourceExtent extent = MeasureSource(data, recordLength);
  return !extent.damaged() && data.size() % recordLength == 0;
}

// The set-aside name number n of a copy: the first letter of its extension
// and the number, two digits at least (material.SAV → material.S01).
std::string SetAsideName(const std::string& path, int n) {
  const std::string extension = std::filesystem::path(path).extension().string();
  const char letter = extension.size() > 1 ? extension[1] : 'S';
  return foundation::IsamForceExtension(path,
                                        std::string(1, letter) + (n < 10 ? "0" : "") + std::to_string(n));
}

// Set-aside names in use before the numbers grow to three digits and more.
constexpr int kUsualSetAsideNames = 99;
constexpr int kSetAsideNames = 9999;

// Renames the file to a free set-aside name; empty when that fails. Old
// copies that take every two-digit name never stop a repair: the copy gets
// the next free number beyond, and the user learns which copies fill the
// names and that those no longer needed are to be deleted.
std::string SetAside(const std::string& path) {
  int n = 1;
  while (n <= kSetAsideNames && PathExists(SetAsideName(path, n))) ++n;
  if (n > kSetAsideNames) return {};
  const std::string aside = SetAsideName(path, n);
  if (!plat::RenameFile(path, aside)) return {};
  if (n > kUsualSetAsideNames) {
    foundation::ShowNotice("Die Namen " + SetAsideName(path, 1) + " bis " + SetAsideName(path, n - 1) +
                           " sind alle von alten Kopien belegt, " + path + " wird als " + aside +
                           " aufbewahrt. Bitte die alten Kopien pr\x81"
                           "fen und die nicht mehr ben\x94tigten l\x94schen.");
  }
  return aside;
}

// What the user learns of a source that held less than its head counts, or
// whose head did not fit the layout: how many records came back.
ShortStr DamagedSourceText(const std::string& sourceName, bool fromBackup, const SourceExtent& extent,
                           int recordLength) {
  const ShortStr what = fromBackup ? "Die Sicherungskopie " : "Die Datei ";
  ShortStr found = "ihr Kopfsatz ist unlesbar";
  if (extent.promised >= 0) {
    found = "ihr Kopfsatz nennt " + IntToShortStr(extent.promised) + " S\x84tze";
  } else if (extent.namedLength > 0) {
    found = "ihr Kopfsatz nennt die Satzl\x84nge " + IntToShortStr(extent.namedLength) + " statt " +
            IntToShortStr(recordLength);
  }
  return what + sourceName +
         " ist besch\x84"
         "digt: " +
         found + ", wiederhergestellt wurden " + IntToShortStr(extent.whole) + ".";
}

// The live records of a closed set's data file (its slots less the deleted
// ones, as its head counts them); -1 when the head cannot be read.
int32_t LiveRecordsOf(const std::string& path) {
  plat::File data;
  foundation::IsamDataHeader header;
  if (!data.open(path, plat::OpenMode::Read) || !data.readAt(0, &header, sizeof header)) return -1;
  return header.slotsUsed - header.freeCount;
}

// Closes and removes the half-built set, so that the backup stays the one
// copy of the data that the next run starts from. Where no new set came to
// be, the old data file is back under its name and stays.
void DiscardNewSet(IsamFileBlock*& fb, const ShortStr& setName) {
  foundation::IsamStatusKeeper keep;
  if (fb) {
    foundation::IsamUnlockFile(fb);
    foundation::IsamCloseFile(fb);
  }
  foundation::DiscardPartialCopy(setName, foundation::IsamSetFileNames(setName));
}

// Whether the set's data file is missing while its backup exists (a run
// that ended between the rename and the copy).
bool DataMissingBesideBackup(const ShortStr& setName) {
  const auto names = foundation::IsamSetFileNames(setName);
  return !PathExists(names.data) && PathExists(names.backup);
}

// The notice that the set is restored from its backup, naming both files.
void AnnounceRestoreFromBackup(const ShortStr& setName) {
  const auto names = foundation::IsamSetFileNames(setName);
  foundation::ShowNotice("Die Datei " + names.data + " fehlt. Sie wird aus der Sicherungskopie " +
                         names.backup + " wiederhergestellt.");
}

// Whether two damaged copies of one set agree on most of the slots both
// hold whole: then they are one set's copies at two moments, and the slots
// only one of them holds can be joined to the other's.
bool OneSetsCopies(const std::string& a, const std::string& b, int recordLength, int32_t common) {
  if (common <= 0) return true;
  plat::File fa, fb;
  if (!fa.open(a, plat::OpenMode::Read) || !fb.open(b, plat::OpenMode::Read)) return false;
  foundation::RecordBuffer ba, bb;
  foundation::AllocRecordBuffer(recordLength, ba);
  foundation::AllocRecordBuffer(recordLength, bb);
  std::vector<uint8_t> ra(static_cast<std::size_t>(recordLength)), rb(ra.size());
  int32_t same = 0;
  for (int32_t i = 1; i <= common; ++i) {
    if (foundation::ReadBufferedRecord(fa, ba, i, ra.data()) != foundation::RecordRead::Record ||
        foundation::ReadBufferedRecord(fb, bb, i, rb.data()) != foundation::RecordRead::Record)
      return false;
    same += ra == rb ? 1 : 0;
  }
  return same * 2 > common;
}

// How a backup beside a data file was settled: where both were damaged
// copies of one set, the backup set aside under `tail` continues the data
// file past its whole records.
struct Settlement {
  bool ok = true;
  std::string tail;
};

// The refusal when a copy beside the other cannot be renamed: the reason,
// where it is that every set-aside name is taken, and what to do.
Settlement CannotSetAside(const foundation::IsamFileNames& names, const std::string& other) {
  const bool namesTaken = PathExists(SetAsideName(other, kSetAsideNames));
  Refuse("Die Sicherungskopie " + names.backup + " liegt neben der Datei " + names.data + ", und " + other +
         " kann nicht umbenannt werden" +
         (namesTaken
              ? " (die Namen " + SetAsideName(other, 1) + " bis " + SetAsideName(other, kSetAsideNames) +
                    " sind alle belegt; bitte die alten Kopien pr\x81"
                    "fen und die nicht mehr ben\x94tigten l\x94schen)"
              : std::string()) +
         ".");
  return {false, {}};
}

// Both copies damaged: the one with more whole records is the source and
// the other is set aside; where they are one set's copies the data file,
// the newer, is the source and the backup's further records join it, so
// that records come from both and, by key, the data file's win.
Settlement SettleTwoDamagedCopies(const foundation::IsamFileNames& names, int recordLength) {
  plat::File data, backup;
  SourceExtent inData, inBackup;
  if (data.open(names.data, plat::OpenMode::Read)) inData = MeasureSource(data, recordLength);
  if (backup.open(names.backup, plat::OpenMode::Read)) inBackup = MeasureSource(backup, recordLength);
  data.release();  // both only read
  backup.release();
  const bool join =
      inBackup.whole > inData.whole && OneSetsCopies(names.data, names.backup, recordLength, inData.whole);
  const bool dataFirst = join || inData.whole >= inBackup.whole;
  const std::string& other = dataFirst ? names.backup : names.data;
  const std::string aside = SetAside(other);
  if (aside.empty()) return CannotSetAside(names, other);
  const ShortStr both = "Die Datei " + names.data + " (" + IntToShortStr(inData.whole) +
                        " ganze S\x84tze) und die Sicherungskopie " + names.backup + " (" +
                        IntToShortStr(inBackup.whole) + " ganze S\x84tze) sind unvollst\x84ndig. ";
  if (join) {
    foundation::ShowNotice(both + names.data +
                           " wird reorganisiert und um die S\x84tze der Sicherungskopie erg\x84nzt, " +
                           "die ihr fehlen; die Sicherungskopie wurde in " + aside + " umbenannt.");
    return {true, aside};
  }
  foundation::ShowNotice(both +
                         (dataFirst
                              ? names.data + " wird reorganisiert, die Sicherungskopie"
                              : names.data + " wird aus der Sicherungskopie wiederhergestellt, die Datei") +
                         " wurde in " + aside + " umbenannt.");
  return {};
}

// A backup beside a data file that no run left unfinished (the set claimed
// exclusively): the copy that loses nothing stays, the other is set aside;
// where both lost records, SettleTwoDamagedCopies. Not ok after a message
// when a rename fails.
Settlement SettleBackupBesideData(const foundation::IsamFileNames& names, int recordLength) {
  if (!PathExists(names.backup) || !PathExists(names.data) || foundation::IsPartialCopy(names.data))
    return {};
  const bool dataWhole = HoldsEveryRecord(names.data, recordLength);
  if (!dataWhole && !HoldsEveryRecord(names.backup, recordLength))
    return SettleTwoDamagedCopies(names, recordLength);
  const std::string& other = dataWhole ? names.backup : names.data;
  const std::string aside = SetAside(other);
  if (aside.empty()) return CannotSetAside(names, other);
  if (dataWhole) {
    foundation::ShowNotice("Neben der Datei " + names.data + " lag die Sicherungskopie " + names.backup +
                           ". Die Datei wird reorganisiert, die Sicherungskopie wurde in " + aside +
                           " umbenannt.");
  } else {
    foundation::ShowNotice("Die Datei " + names.data + " ist unvollst\x84ndig, sie wurde in " + aside +
                           " umbenannt. " + names.data + " wird aus der Sicherungskopie " + names.backup +
                           " wiederhergestellt.");
  }
  return {};
}

// What the user learns of records the copy restored under a repaired key or
// could not place (empty when there were none).
ShortStr CopyLossText(const ReorganisationSource& records) {
  const auto count = [](int32_t n, const char* one, const char* more) {
    return IntToShortStr(n) + (n == 1 ? one : more);
  };
  ShortStr text;
  if (const int32_t words = records.liveWordRepaired(); words > 0) {
    text += count(words,
                  " Satz mit besch\x84"
                  "digtem Statuswort wurde wiederhergestellt.",
                  " S\x84tze mit besch\x84"
                  "digtem Statuswort wurden wiederhergestellt.");
  }
  if (records.repaired() > 0) {
    if (!text.empty()) text += " ";
    text += count(records.repaired(),
                  " Satz mit besch\x84"
                  "digtem Schl\x81ssel wurde mit dem Schl\x81ssel seiner Kette",
                  " S\x84tze mit besch\x84"
                  "digtem Schl\x81ssel wurden mit dem Schl\x81ssel ihrer Kette") +
            " wiederhergestellt.";
  }
  if (records.leftOut() > 0) {
    text += (text.empty() ? "" : " ") +
            count(records.leftOut(), " Satz lie\xE1 sich keiner Kette zuordnen und fehlt",
                  " S\x84tze lie\xE1"
                  "en sich keiner Kette zuordnen und fehlen") +
            " in der neuen Datei.";
  }
  return text;
}

using Slot = ReorganisationSource::Slot;

// What each slot of a source holds, told by its chain of deleted slots: the
// first word of every slot is read, and the chain is followed from the head
// as far as it holds (a live slot, whose word is 0, or one met twice ends
// it). A word that is not 0 off a whole chain is a live record's, damaged.
// Where the chain is broken or the head is not the layout's, a word that
// can be a link (-1 or a slot) is taken for a deleted slot's.
std::vector<Slot> ClassifySlots(plat::File& file, foundation::RecordBuffer& buffer, int32_t count) {
  std::vector<Slot> slots(static_cast<std::size_t>(count) + 1, Slot::Live);
  std::vector<int32_t> words(slots.size(), 0);
  std::vector<uint8_t> record(static_cast<std::size_t>(buffer.recordLength));
  for (int32_t i = 1; i <= count; ++i) {
    if (foundation::ReadBufferedRecord(file, buffer, i, record.data()) != foundation::RecordRead::Record)
      break;
    std::memcpy(&words[static_cast<std::size_t>(i)], record.data(), sizeof(int32_t));
  }
  foundation::IsamDataHeader header;
  const bool headFits = file.size() >= static_cast<int64_t>(sizeof header) &&
                        file.readAt(0, &header, sizeof header) && header.recordLength == buffer.recordLength;
  bool chainWhole = false;
  if (headFits) {
    int32_t slot = header.firstFree, steps = 0;
    while (slot >= 1 && slot <= count && words[static_cast<std::size_t>(slot)] != 0 &&
           slots[static_cast<std::size_t>(slot)] != Slot::Deleted) {
      slots[static_cast<std::size_t>(slot)] = Slot::Deleted;
      ++steps;
      slot = words[static_cast<std::size_t>(slot)];
    }
    chainWhole = slot == -1 && steps == header.freeCount;
  }
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t word = words[static_cast<std::size_t>(i)];
    Slot& s = slots[static_cast<std::size_t>(i)];
    if (word == 0 || s == Slot::Deleted) continue;
    const bool maybeLink = word == -1 || (word >= 1 && word <= count);
    s = !chainWhole && maybeLink ? Slot::Deleted : Slot::DamagedWord;
  }
  return slots;
}

}  // namespace

ReorganisationSource::Slot ReorganisationSource::SlotOf(int32_t i) const {
  const bool fromTail = i > count_;
  const std::vector<Slot>& slots = fromTail ? tailSlots_ : slots_;
  return static_cast<std::size_t>(i) < slots.size() ? slots[static_cast<std::size_t>(i)] : Slot::Live;
}

ReorganisationSource::ReorganisationSource(plat::File& file, int recordLength, int32_t count)
    : file_(file), count_(count) {
  foundation::AllocRecordBuffer(recordLength, buffer_);
  slots_ = ClassifySlots(file_, buffer_, count_);
}

void ReorganisationSource::continueWith(plat::File& tail, int32_t count) {
  tail_ = &tail;
  tailCount_ = count;
  foundation::AllocRecordBuffer(buffer_.recordLength, tailBuffer_);
  tailSlots_ = ClassifySlots(tail, tailBuffer_, count);
}

bool ReorganisationSource::read(int32_t i, void* record) {
  if (i < 1 || i > count()) return false;
  const bool fromTail = i > count_;
  auto* bytes = static_cast<uint8_t*>(record);
  if (foundation::ReadBufferedRecord(fromTail ? *tail_ : file_, fromTail ? tailBuffer_ : buffer_, i, bytes) !=
      foundation::RecordRead::Record)
    return false;
  const std::vector<Slot>& slots = fromTail ? tailSlots_ : slots_;
  if (static_cast<std::size_t>(i) < slots.size() && slots[static_cast<std::size_t>(i)] == Slot::DamagedWord)
    std::memset(bytes, 0, sizeof(int32_t));
  return true;
}

int32_t ReorganisationSource::liveWordRepaired() const {
  int32_t n = 0;
  for (int32_t i = 1; i <= count(); ++i) n += SlotOf(i) == Slot::DamagedWord ? 1 : 0;
  return n;
}

int32_t ReorganisationSource::live() const {
  int32_t n = 0;
  for (int32_t i = 1; i <= count(); ++i) n += SlotOf(i) != Slot::Deleted ? 1 : 0;
  return n;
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

bool RunReorganisation(const ReorganisationPlan& plan, const ReorganisationCopy& copy) {
  const auto names = foundation::IsamSetFileNames(plan.setName);
  if (DataMissingBesideBackup(plan.setName)) {
    // A run that ended after renaming the data file: its backup is restored.
    AnnounceRestoreFromBackup(plan.setName);
  } else if (plan.confirm) {
    if (!plan.confirm()) plat::Terminate(1);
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
  const Settlement settled = SettleBackupBesideData(names, plan.recordLength);
  if (!settled.ok) return false;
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
  plat::File source, tail;
  SourceExtent extent;
  int32_t tailWhole = 0;
  if (haveSource) {
    if (!source.open(sourceName, plat::OpenMode::Read)) {
      return Refuse("Die Datei " + sourceName +
                    " ist nicht lesbar: " + foundation::IoErrorText(source.dosError()) + ".");
    }
    extent = MeasureSource(source, plan.recordLength);
    if (!settled.tail.empty() && tail.open(settled.tail, plat::OpenMode::Read)) {
      tailWhole = MeasureSource(tail, plan.recordLength).whole;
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
  ReorganisationSource records(source, plan.recordLength, extent.whole);
  if (tailWhole > extent.whole) records.continueWith(tail, tailWhole);
  try {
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
    source.release();  // the engine's error is the one told
    tail.release();
    // The user learns which copy holds the records before a severe error
    // ends the run: the backup, or the old data file back under its name.
    const ShortStr kept = PathExists(names.backup) ? "die Sicherungskopie " + names.backup + " bleibt"
                                                   : "die Datei " + names.data + " bleibt unver\x84ndert";
    Refuse("Die Reorganisation von " + names.data + " ist gescheitert (Fehler " + IntToShortStr(code) +
           "), " + kept + " erhalten.");
    foundation::CheckIsamError();
    return false;
  }
  foundation::IsamUnlockFile(fb);
  foundation::IsamCloseFile(fb);
  source.release();  // sources, only read
  tail.release();
  // The new set keeps its mark until the backup is gone: a kill before
  // leaves a copy the next run discards, a kill after a complete set that
  // the next run copies again.
  foundation::ReportRebuildStep(foundation::RebuildStep::Copied);
  // A damaged source is kept under a new name: what it held beyond its
  // whole records is not thrown away; so is one with records the copy
  // changed or left out.
  ShortStr damage = haveSource && extent.damaged()
                        ? DamagedSourceText(sourceName, fromBackup, extent, plan.recordLength)
                        : "";
  const auto tell = [&damage](const ShortStr& text) {
    if (!text.empty()) damage += (damage.empty() ? "" : " ") + text;
  };
  if (records.count() > extent.whole) {
    tell("Aus der Sicherungskopie " + names.backup + " (jetzt " + settled.tail + ") kamen " +
         IntToShortStr(records.count() - extent.whole) + " weitere S\x84tze hinzu, sie bleibt erhalten.");
  }
  tell(CopyLossText(records));
  // Whatever the repair changed or left out, the user learns how many of
  // the source's records the new set holds; a set that holds fewer than the
  // source's live records is never done without a word, and the source is
  // kept.
  const int32_t carried = LiveRecordsOf(names.data);
  if (carried >= 0 && (!damage.empty() || carried != records.live())) {
    tell(names.data + " enth\x84lt " + IntToShortStr(carried) + " von " + IntToShortStr(records.live()) +
         " S\x84tzen.");
  }
  const std::string keptAside = damage.empty() ? std::string() : SetAside(names.backup);
  if (!keptAside.empty()) {
    // Gone from its name as when erased: a run from here on starts from the new set.
    foundation::ReportRebuildStep(foundation::RebuildStep::BackupRemoved);
  } else if (!damage.empty()) {
    // Never erased while it holds what the new set lacks.
    tell(names.backup + " bleibt erhalten.");
  } else if (!foundation::RemoveRebuildBackup(names)) {
    foundation::ShowNotice(
        "Die Sicherungskopie " + names.backup + " konnte nicht gel\x94scht werden (Fehler " +
        IntToShortStr(foundation::IsamError()) + "). Bitte l\x94schen, sie enth\x84lt alte Daten!");
    foundation::isamStatus().reset();
  }
  // An index pass of its own clears the mark once it has succeeded.
  foundation::isam::WriteUpdateMarker(
      plan.setName, plan.indexFollows ? foundation::kIsamMarkerChanging : foundation::kIsamMarkerClean);
  if (!foundation::IsamOK()) {
    foundation::CheckIsamError();
    return false;
  }
  claim.release();
  const ShortStr end = plan.announceEnd ? "Reorganisation beendet!" : "";
  if (!damage.empty()) {
    // Fewer records than promised never end with a bare "done".
    foundation::ShowNotice(
        (end.empty() ? "" : end + " ") + damage +
        (keptAside.empty() ? "" : " " + sourceName + " bleibt als " + keptAside + " erhalten."));
  } else if (!end.empty()) {
    foundation::ShowNotice(end);
  }
  return true;
}

bool OpenMasterSet(IsamFileBlock*& fb, const ReorganisationPlan& plan,
                   const std::function<bool()>& reorganise, bool headerDamage) {
  // Files that disagree with the layout are damage the repair mends.
  const foundation::IsamLayout layout{plan.recordLength, plan.keys};
  foundation::IsamOpenFile(fb, plan.setName, &layout);
  const auto code = foundation::IsamError();
  // Only where neither the data file nor its backup exists is the set new.
  if (code == foundation::kIsamFileNotFound && !DataMissingBesideBackup(plan.setName)) {
    foundation::IsamCreateAndOpen(fb, plan.setName, plan.recordLength, plan.keyCount, plan.keys);
  } else if (code == foundation::kIsamFileNotFound || code == foundation::kIsamDamaged ||
             (headerDamage && code == foundation::kIsamTooManyKeysInHeader) ||
             // A data file cut short beside its backup: a run's unfinished copy.
             (code == foundation::kIsamShortRead &&
              PathExists(foundation::IsamSetFileNames(plan.setName).backup))) {
    // A refused repair has told the user why; the set stays closed.
    if (!reorganise()) {
      fb = nullptr;
      return false;
    }
    foundation::IsamOpenFile(fb, plan.setName, &layout);
  }
  if (foundation::IsamOK() && fb) return true;
  fb = nullptr;
  foundation::CheckIsamError();
  return false;
}

}  // namespace masterdata
