#pragma once
// The repair of a damaged master file: after the user agreed, the data file
// becomes the backup, the set is created anew, a file's own copy routine
// carries the records of the backup over, and the backup is erased. The run
// holds the set exclusively, so no other station works on it meanwhile, and
// it never touches a backup it cannot trust.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/isam.h"
#include "foundation/isamrebuild.h"
#include "foundation/shortstrtype.h"
#include "masterdata/masterrecord.h"
#include "platform/io/file.h"

namespace masterdata {

struct ReorganisationPlan {
  foundation::ShortStr setName;
  foundation::ShortStr fileCaption;  // "Material" in "Fehler in Datenbank (Material)! ..."
  int recordLength = 0;
  int keyCount = 0;
  foundation::IsamKeyTable keys{};
  bool announceEnd = false;  // "Reorganisation beendet!" at the end
  // The file's own wording, where it has one.
  foundation::ShortStr question;  // default: "Fehler in Datenbank (<caption>)! Reorganisation (J/N) ?"
  foundation::ShortStr notice = "Achtung! Reorganisation nicht unterbrechen!";
  foundation::ShortStr progressCaption = "Reorganisation";
  long progressStep = 512;
  // The file's own question in place of the yes/no question and the
  // notice; false ends the program.
  std::function<bool()> confirm;
  // The caller builds the index in a pass of its own after the run (holding
  // the set's claim across both): the new set stays marked changed, so that
  // it is offered for repair again until that pass has succeeded.
  bool indexFollows = false;
};

// The records of the backup, 1..count() (slot 0 is the file manager's head).
// Where the backup and the data file are both damaged copies of one set, the
// slots past the first one's whole records come from the other.
//
// A slot is deleted only where the file's chain of deleted slots holds it;
// one whose first word is not 0 (a live record's) and that the chain does
// not reach is a live record with that word damaged: it is read with the
// word 0, so that every copy carries it over, and counted. Where the chain
// itself is broken, a slot off it counts as deleted when its word can be a
// link of the chain.
class ReorganisationSource {
 public:
  ReorganisationSource(plat::File& file, int recordLength, int32_t count);
  // Slots count()+1 .. `count` are read from `tail`.
  void continueWith(plat::File& tail, int32_t count);
  int32_t count() const { return tailCount_ > count_ ? tailCount_ : count_; }
  // Record i (1..count) into `record` (recordLength bytes); false when the
  // read fails.
  [[nodiscard]] bool read(int32_t i, void* record);

  // What the copy could not carry over as it was: records restored although
  // their key was damaged (under the key of the record they belong to), and
  // live records it could place nowhere.
  void noteRepaired(int32_t n) { repaired_ += n; }
  void noteLeftOut(int32_t n) { leftOut_ += n; }
  int32_t repaired() const { return repaired_; }
  int32_t leftOut() const { return leftOut_; }
  // Live records whose first word was damaged, carried over as live.
  int32_t liveWordRepaired() const;
  // The live records of the source (its slots less the deleted ones).
  int32_t live() const;

  enum class Slot : uint8_t { Live, Deleted, DamagedWord };

 private:
  plat::File& file_;
  foundation::RecordBuffer buffer_;
  int32_t count_;
  std::vector<Slot> slots_;  // per slot of the file, [0] unused
  plat::File* tail_ = nullptr;
  foundation::RecordBuffer tailBuffer_;
  int32_t tailCount_ = 0;
  std::vector<Slot> tailSlots_;
  Slot SlotOf(int32_t i) const;
  int32_t repaired_ = 0;
  int32_t leftOut_ = 0;
};

// Copies the records of the backup into the new set, which is open and
// write-locked; false when a write failed (the engine status tells which).
using ReorganisationCopy = std::function<bool(ReorganisationSource& source, foundation::IsamFileBlock* fb)>;

// The copy of files whose chains must keep their references: every record
// of the backup goes to its own slot, deleted ones are freed again at the
// end, and `addKeys` gets each live record with its reference (a key already
// present is no failure).
using InPlaceKeys = std::function<bool(uint8_t* record, IsamRef ref)>;
[[nodiscard]] bool CopyRecordsInPlace(ReorganisationSource& source, foundation::IsamFileBlock* fb,
                                      int recordLength, const InPlaceKeys& addKeys);
// Adds a key when it is not empty; true unless that failed other than by a
// key already present.
[[nodiscard]] bool AddRepairKey(foundation::IsamFileBlock* fb, int keyNr, IsamRef ref,
                                const foundation::ShortStr& key);

// Runs the reorganisation of a set that is not open in this process. The
// question's No ends the program; a data file missing beside its backup is
// restored from the backup with a notice instead of the question. The new
// set carries the unfinished-rebuild mark until the backup is gone, so a run
// that a kill ends leaves a copy the next run discards and starts again from
// the backup. A backup beside a data file no run left unfinished is settled
// first: the copy that loses nothing is kept in place (the data file when it
// holds every record its head counts), the other is renamed to a free name
// (material.S01, material.D01) and the user told which. Where both lost
// records, both are measured: the one with more whole records is the source,
// and where they are one set's copies the data file's whole records are
// joined by the backup's further ones; the user learns how many each held,
// and both are kept under free names. A source is copied
// as whole records of the layout's length as far as it holds them; when its
// head counts more, is cut off or names another record length, or when the
// copy restored a record under a repaired key or left one out, the user is
// told how many and the source is kept under a free name once the new set
// is complete, never erased. Returns true when the set was rebuilt; false after a
// clear message when it could not be: another station has the set open, or a
// write failed (the backup, or when no new set came to be the old data file,
// is then kept as the only copy, and the next run takes it). A severe engine
// error raises EIsam after the message.
[[nodiscard]] bool RunReorganisation(const ReorganisationPlan& plan, const ReorganisationCopy& copy);

// Opens a master set for the run: created empty when neither the data file
// nor its backup exists, restored from a backup alone, repaired by
// `reorganise` and opened again when the file manager reports it damaged
// (10010, 10070 for a data file cut short beside its backup, and 10060
// where `headerDamage` says so). Files that disagree with the plan's record
// length and keys, or a data file whose size is not that of the slots its
// head counts, are damaged like a set not closed. Another failure goes to
// CheckIsamError; false and fb cleared when the set is not open (also after
// a refused repair, whose message has been shown).
[[nodiscard]] bool OpenMasterSet(foundation::IsamFileBlock*& fb, const ReorganisationPlan& plan,
                                 const std::function<bool()>& reorganise, bool headerDamage = false);

}  // namespace masterdata
