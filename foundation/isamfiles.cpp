// The engine status and its error codes, the names of a set's files, and the
// file and region-lock access every part of the engine goes through.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "foundation/isamdurable.h"
#include "foundation/isamintern.h"
#include "platform/io/lockwait.h"

namespace foundation {

// Holds the process-wide status and settings in function-local statics, maps operating-system
// errors to engine codes and moves bytes and header fields between a fileblock and its files.
// Calls return false or a lock result instead of throwing, with the cause left in isamStatus().
// While a GatherScope is open, writes and syncs of its fileblock's files are queued in the
// engine's gather and go out in order through SendGathered; a read, or a write or sync of another
// file, sends that queue first. Header writes pass JournalBefore before they overwrite anything,
// and clear the modified flag only once the write was accepted.
IsamStatus& isamStatus() {
  static IsamStatus status;
  return status;
}

IsamEngineSettings& isamSettings() {
  static IsamEngineSettings settings;
  return settings;
}

bool& isamDurable() {
  static bool durable = true;
  return durable;
}

// Empty unless set. A hook that is set is called with the file's path after each direct write, and
// it also keeps Gathers from queueing.
std::function<void(const std::string& path)>& isamWriteHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

IsamErrorClass IsamErrorClassOf(IsamErrorCode code) {
  // The listed codes are decided before the range tests below, so a code named here keeps its
  // class even when its number lies inside one of those ranges.
  switch (code) {
    case kIsamOk:
      return IsamErrorClass::None;
    case kIsamDataFileMismatch:  // a data file that does not match its header is severe
    case kIsamBrokenChains:      // as are records lost to broken chains
      return IsamErrorClass::Severe;
    case kIsamFileNotFound:
    case 10410:
      return IsamErrorClass::NotFound;
    case kIsamPathNotFound:
    case kIsamReadOnly:
    case kIsamIndexOpen:
    case 10306:
    case kIsamWriteLockNotObtained:
    case kIsamReadLockNotObtained:
    case 10335:
    case kIsamLockedByOther:
    case kIsamRegionLocksUnsupported:
    case 10390:
    case kIsamOsFailureShared:
    case kIsamHeaderReread:
      return IsamErrorClass::Conflict;
    default:
      break;
  }
  // Reached only by codes without a case of their own: 10230 becomes NotFound and 10005 SaveMode,
  // while 10010 falls through to Severe, as does a code nobody listed.
  if (code >= 10200 && code <= 10299) return IsamErrorClass::NotFound;
  if (code >= 10001 && code <= 10009) return IsamErrorClass::SaveMode;
  return IsamErrorClass::Severe;
}

ShortStr IsamErrorText(IsamErrorCode code) {
  struct Entry {
    IsamErrorCode code;
    const char* text;
  };
  static constexpr Entry kTexts[] = {
      {0, "kein Fehler"},
      {9900, "Pfad nicht gefunden"},
      {9901, "zu viele offene Dateien"},
      {9903, "Datei nicht gefunden"},
      {9904, "ungueltiges Dateihandle"},
      {9908, "Zugriff nicht erlaubt"},
      {10000, "weniger als 8 Seitenpuffer"},
      {10001, "Satz anfuegen im Sicherungsmodus fehlgeschlagen"},
      {10002, "Satz loeschen im Sicherungsmodus fehlgeschlagen"},
      {10003, "Schluessel anfuegen im Sicherungsmodus fehlgeschlagen"},
      {10004, "Schluessel loeschen im Sicherungsmodus fehlgeschlagen"},
      {10010, "Index beschaedigt oder Datei nicht ordnungsgemaess geschlossen"},
      {10020, "Satzlaenge unter 21 oder zu gross"},
      {10030, "kein Speicher fuer die Schluesselbeschreibungen"},
      {10050, "mehr als 10 Schluessel beim Anlegen"},
      {10055, "Schluessellaenge ausserhalb 1..30 beim Anlegen"},
      {10060, "mehr als 10 Schluessel im Dateikopf"},
      {10065, "Schreiben in eine schreibgeschuetzte Datei"},
      {10070, "weniger Bytes gelesen als verlangt"},
      {10075, "weniger Bytes geschrieben als verlangt oder Kopieren fehlgeschlagen"},
      {10080, "Schliessen einer nicht geoeffneten Datei"},
      {10090, "kein Speicher beim Anlegen"},
      {10100, "kein Speicher beim Oeffnen"},
      {10110, "Fehler beim Oeffnen des Index"},
      {10120, "Seitengroesse ergibt keine ganze Schluessellaenge"},
      {10121, "abgeleitete Schluessellaenge ausserhalb 1..30"},
      {10122, "mehr als 62 Eintraege je Seite"},
      {10125, "Schluessel laenger als die Schluessellaenge des Index"},
      {10130, "Schreiben mit Satznummer 0"},
      {10135, "Satznummer ausserhalb der Datei"},
      {10140, "Betriebssystemfehler"},
      {10160, "Schliessen fehlgeschlagen"},
      {10164, "Schluesselnummer ausserhalb 1..n"},
      {10170, "Kette der geloeschten Saetze beschaedigt"},
      {10192, "weniger Dateihandles erhalten als verlangt"},
      {10200, "Schluessel nicht gefunden"},
      {10210, "kein Schluessel ab dem angegebenen"},
      {10215, "Datendatei passt nicht zu ihrem Kopf"},
      {10216, "Satzketten variabler Laenge beschaedigt, nicht uebernommen"},
      {10220, "zu loeschender Schluessel nicht vorhanden"},
      {10230, "Schluessel schon vorhanden"},
      {10250, "kein Schluessel nach dem aktuellen"},
      {10255, "Position verloren (naechster Schluessel)"},
      {10260, "kein Schluessel vor dem aktuellen"},
      {10265, "Position verloren (vorheriger Schluessel)"},
      {10270, "Suche mit Richtung 0"},
      {10303, "keine freie Stationsnummer"},
      {10305, "Stationsdatei nicht geoeffnet"},
      {10310, "Sperrverfahren beim Start abgelehnt"},
      {10315, "Beenden des Sperrverfahrens fehlgeschlagen"},
      {10322, "Entsperren beim Schliessen fehlgeschlagen"},
      {10323, "Freigabe einer Satzsperre beim Schliessen fehlgeschlagen"},
      {10330, "Schreibsperre nicht erhalten"},
      {10332, "Lesesperre nicht erhalten"},
      {10340, "Entsperren fehlgeschlagen"},
      {10341, "Freigabe einer voruebergehenden Sperre oder Satzsperre fehlgeschlagen"},
      {10342, "Freigabe der Oeffnungssperre fehlgeschlagen"},
      {10345, "Freigabe einer Satzsperre fehlgeschlagen"},
      {10355, "Datei durch andere Station gesperrt"},
      {10356, "kein Speicher fuer den Netzwerkblock"},
      {10360, "Bereichssperren funktionieren auf diesem Laufwerk nicht"},
      {10397, "Betriebssystemfehler bei schreibgeschuetzter oder Netzwerkdatei"},
      {10398, "Schreiben ohne Schreibsperre"},
      {10399, "Dateikopf neu lesen fehlgeschlagen"},
      {10430, "Reparatur der Netzwerkdatei fehlgeschlagen"},
      {10440, "Netzwerkdatei fehlt oder ungueltig bei schreibgeschuetztem Oeffnen"},
      {10445, "kein gueltiger Dateiblock"},
      {10446, "Datenbank erneut aufgerufen"},
      {10450, "Datenbank schon gestartet"},
      {10451, "weniger als 8 Seitenpuffer verlangt"},
      {10455, "Datenbank nicht gestartet"},
  };
  // A plain linear search, so the table needs no particular order; a new code only needs its own
  // entry.
  for (const Entry& e : kTexts) {
    if (e.code == code) return e.text;
  }
  // Codes 9501 to 9799 carry an I/O error number above 9500: 9532 gives number 32. The bounds 9500
  // and 9800 themselves are not part of the range.
  if (code > 9500 && code < 9800) return "Ein-/Ausgabefehler " + std::to_string(code - 9500);
  return "unbekannter Fehler";
}

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Returns a view into the caller's text, so that text must outlive it. Only the space character is
// cut, not tabs; a string of blanks ends empty.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// Replaces everything from the first dot of the last path component, or appends when there is
// none. With "DAT", C:\data.old\kunden.a.b becomes C:\data.old\kunden.DAT.
std::string IsamForceExtension(std::string_view name, std::string_view extension) {
  std::size_t lastSeparator = std::string_view::npos;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsSeparator(name[i])) lastSeparator = i;
  }
  // The search starts behind the last separator, so a dot in a directory name is never taken for
  // the start of an extension.
  const std::size_t searchFrom = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  const std::size_t dot = name.find('.', searchFrom);
  // Without a dot, `dot` is npos and substr takes the whole name.
  std::string result(name.substr(0, dot));
  result += '.';
  result += extension;
  return result;
}

// A set name may give the index its own place after a semicolon: D:\dat\kunden;E:\idx\kunden
// yields D:\dat\kunden.DAT and E:\idx\kunden.IX. The other three files take the data part, so they
// lie beside the data file.
IsamFileNames IsamSetFileNames(std::string_view setName) {
  // Blanks around the name are padding; blanks inside belong to the path.
  const std::string_view name = TrimBlanks(setName);
  // Without a semicolon both parts stay the whole name, and the files differ in extension only.
  std::string_view dataPart = name, indexPart = name;
  if (const std::size_t semi = name.find(';'); semi != std::string_view::npos) {
    dataPart = name.substr(0, semi);
    indexPart = name.substr(semi + 1);
    // Text from a second semicolon on is dropped; when there is none, find gives npos and the part
    // stays whole.
    indexPart = indexPart.substr(0, indexPart.find(';'));
  }
  const bool euro = isamSettings().euroNames;
  return IsamFileNames{
      IsamForceExtension(dataPart, euro ? "EAT" : "DAT"), IsamForceExtension(indexPart, euro ? "EIX" : "IX"),
      IsamForceExtension(dataPart, euro ? "EIA" : "DIA"), IsamForceExtension(dataPart, euro ? "EAV" : "SAV"),
      IsamForceExtension(dataPart, euro ? "EJN" : "JNL")};
}

namespace isam::detail {

// Keeps the first operating-system error together with its operation and file: once osError is
// set, later errors, such as those of a clean-up, do not replace it. An `err` of 0 is ignored.
void NoteOsError(int err, OsOp op, std::string_view file) {
  IsamStatus& s = isamStatus();
  if (s.osError == 0 && err != 0) {
    s.osError = static_cast<uint16_t>(plat::DosIoCode(err));
    s.osOperation = op;
    s.osFile = file;
  }
}

void Fail(IsamErrorCode code) {
  isamStatus().fail(code);
}

// Notes the raw error first, then chooses the engine code. `opening` matters only for permission
// errors, which count as access denied at an open and as a general failure during later work.
void FailOs(int err, OsOp op, bool opening, std::string_view file) {
  NoteOsError(err, op, file);
  switch (err) {
    case ENOENT:
      Fail(kIsamFileNotFound);
      return;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV:
      Fail(kIsamPathNotFound);
      return;
    case EMFILE:
    case ENFILE:
      Fail(kIsamTooManyOpenFiles);
      return;
    case EBADF:
      Fail(kIsamInvalidHandle);
      return;
    case EACCES:
    case EPERM:
    case EROFS:
      Fail(opening ? kIsamAccessDenied : kIsamOsFailure);
      return;
    // A full disk, a file grown too large and an exhausted quota are reported like a write that
    // stored fewer bytes than asked for.
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      Fail(kIsamShortWrite);
      return;
    default:
      Fail(kIsamOsFailure);
  }
}

namespace {

// With the whole-file read lock every read of a data or index file holds a
// lock on the whole file; it is shared, so it waits only for a station that
// holds it exclusively.
class WholeFileReadLock {
 public:
  WholeFileReadLock(IsamFileBlock* fb, plat::File& f) {
    // Leaves `file_` null when no lock is wanted: no fileblock given, the setting off, or no lock
    // method installed.
    if (fb == nullptr || !isamSettings().wholeFileReadLock || engine().lockType == kNoLockMethod) return;
    // Files are told apart by address, so a read of the network file or the journal takes no lock
    // here.
    if (&f != &fb->data && &f != &fb->index) return;
    int err = 0;
    // Only EAGAIN, another holder, is retried, without a time limit. Any other error ends the
    // attempt with `file_` still null, so the destructor releases nothing.
    while (!plat::TryLockRegion(f, 0, 0, plat::LockKind::Shared, &err)) {
      if (err != EAGAIN) return;
      std::this_thread::yield();
    }
    file_ = &f;
  }
  ~WholeFileReadLock() {
    if (file_) (void)plat::UnlockRegion(*file_, 0, 0);  // the close frees one left
  }
  // A copy would release the same region a second time.
  WholeFileReadLock(const WholeFileReadLock&) = delete;
  WholeFileReadLock& operator=(const WholeFileReadLock&) = delete;

 private:
  plat::File* file_ = nullptr;
};

}  // namespace

// Succeeds only when all `n` bytes arrived; a file that ends earlier gives kIsamShortRead, though
// part of `buf` may be filled by then.
bool ReadExact(IsamFileBlock* fb, plat::File& f, int64_t offset, void* buf, std::size_t n) {
  // Queued writes go out first, else the read would return the bytes from before the change.
  if (!SendGathered()) return false;
  // Declared ahead of the read and destroyed at the return, so the lock covers the whole read on
  // each way out.
  WholeFileReadLock wholeFile(fb, f);
  const int64_t got = f.readUpTo(offset, buf, n);
  if (got < 0) {
    FailOs(f.error(), kOpRead);
    return false;
  }
  if (static_cast<std::size_t>(got) < n) {
    Fail(kIsamShortRead);
    return false;
  }
  return true;
}

bool WriteExact(plat::File& f, int64_t offset, const void* buf, std::size_t n) {
  const plat::File::Piece piece{buf, n};
  // The piece may live on the stack: a queued write copies its bytes before the call returns.
  return WriteExact(f, offset, &piece, 1);
}

namespace {

// Whether the open gather takes the write or sync: one of its fileblock's
// files. A test that ends a station after a write sees every write on its
// own.
bool Gathers(const plat::File& f) {
  const IsamFileBlock* fb = engine().gather.fb;
  // The match is by the address of the file object, not by path: another fileblock's handle on the
  // same set does not match and is written directly.
  return fb && (&f == &fb->data || &f == &fb->index || &f == &fb->network || &f == &fb->journal.file) &&
         !isamWriteHook();
}

// Copies the bytes, so callers may reuse or change their buffers at once.
void Gather(const plat::File& f, int64_t offset, const plat::File::Piece* pieces, int count) {
  WriteGather& g = engine().gather;
  for (int i = 0; i < count; ++i) {
    // A position, not a pointer, is remembered, because grow may move the whole buffer.
    const std::size_t at = g.bytes.size();
    std::memcpy(g.bytes.grow(pieces[i].size), pieces[i].data, pieces[i].size);
    WriteGather::Write* last = g.writes.empty() ? nullptr : &g.writes.back();
    // A piece extends the last write only when it follows it both in the file and in the buffer:
    // 50 bytes at offset 100, then 20 at 150, become one write of 70. A sync in between breaks the
    // run, since later bytes must not slip ahead of it.
    if (last && !last->sync && last->file == &f &&
        last->offset + static_cast<int64_t>(last->size) == offset && last->at + last->size == at) {
      last->size += pieces[i].size;
    } else {
      g.writes.push_back({&f, offset, at, pieces[i].size});
    }
    offset += static_cast<int64_t>(pieces[i].size);
  }
}

}  // namespace

GatherScope::GatherScope(IsamFileBlock* fb) {
  (void)SendGathered();  // a failed send is in the engine status
  // Set after the send, because SendGathered charges a failure to the fileblock named here. Scopes
  // do not nest: an inner one would leave the gather closed when it ends, not give it back to the
  // outer one.
  engine().gather.fb = fb;
}

GatherScope::~GatherScope() {
  (void)SendGathered();  // as above
  // Cleared only after the send, so that a failure still finds the fileblock whose change it
  // spoils.
  engine().gather.fb = nullptr;
}

bool SendGathered() {
  WriteGather& g = engine().gather;
  // Also the answer after a failed send, since the queue is emptied then too; the failure lives on
  // in the journal or in the damaged flag.
  if (g.writes.empty()) return true;
  g.pieces.clear();
  // Pointers into `bytes` are formed only now, when no further grow can move them.
  for (const WriteGather::Write& w : g.writes)
    g.pieces.push_back(w.sync ? plat::SyncPiece(*w.file)
                              : plat::WritePiece{w.file, w.offset, g.bytes.data() + w.at, w.size});
  int err = 0;
  const bool written = g.writer.write(g.pieces.data(), static_cast<int>(g.pieces.size()), &err);
  // Emptied whatever the result, so a failed batch is never sent a second time with later writes.
  g.writes.clear();
  g.bytes.clear();
  if (written) return true;
  FailOs(err, kOpWrite);
  // What was gathered counts as written (pages clean, records gone): the
  // change cannot be finished as it stands.
  if (IsamFileBlock* fb = g.fb; fb && fb->journal.active) {
    // The first failure is kept; a later one in the same change does not replace it.
    if (fb->journal.failed == kIsamOk) fb->journal.failed = isamStatus().code;
  } else if (fb) {
    // Without an active journal there are no old bytes to put back, so further writes to the set
    // are barred.
    fb->damaged = true;
  }
  return false;
}

// True means either written or merely queued. For queued bytes the real outcome comes from the
// SendGathered that sends them, so code that must know has to call it.
bool WriteExact(plat::File& f, int64_t offset, const plat::File::Piece* pieces, int count) {
  if (Gathers(f)) {
    Gather(f, offset, pieces, count);
    return true;
  }
  // The open gather belongs to other files here; sending it first keeps the writes in the order
  // they were asked for.
  if (!SendGathered()) return false;
  const bool written =
      count == 1 ? f.writeAt(offset, pieces[0].data, pieces[0].size) : f.writeAt(offset, pieces, count);
  // Called before the result is looked at, so the hook sees failed writes too.
  if (const auto& hook = isamWriteHook()) hook(f.path());
  if (written) return true;
  FailOs(f.error(), kOpWrite);
  return false;
}

bool SyncData(plat::File& f) {
  if (Gathers(f)) {
    // Queued in its place, so it covers the writes before it. Offset, position and size stay 0
    // because SendGathered uses only the file of a sync entry.
    engine().gather.writes.push_back({&f, 0, 0, 0, true});
    return true;
  }
  if (!SendGathered()) return false;
  if (f.flush()) return true;
  FailOs(f.error(), kOpFlush);
  return false;
}

bool WriteScattered(plat::BatchWriter& writer, const plat::WritePiece* pieces, int count) {
  // Testing the first piece is enough because all pieces belong to one file.
  if (count > 0 && Gathers(*pieces[0].file)) {
    for (int i = 0; i < count; ++i) {
      const plat::File::Piece piece{pieces[i].data, pieces[i].size};
      // Goes through Gather piece by piece, so pieces that touch are joined there; 1000 bytes at 0
      // and 1000 at 1000 leave as one write.
      Gather(*pieces[i].file, pieces[i].offset, &piece, 1);
    }
    return true;
  }
  if (!SendGathered()) return false;
  int err = 0;
  const bool written = writer.write(pieces, count, &err);
  if (const auto& hook = isamWriteHook()) hook(pieces[0].file->path());
  if (written) return true;
  FailOs(err, kOpWrite);
  return false;
}

// Keeps a conflict apart from a real failure. Neither sets an engine code, so the caller chooses
// the code that suits its lock; a failure leaves only the operating-system error noted.
LockResult AcquireRegion(plat::File& f, int64_t offset, int64_t length, plat::LockKind kind, int limitMs) {
  if (engine().lockType == kNoLockMethod) return LockResult::Locked;
  // Blocked in the lock call, so a conflict costs about the holder's time.
  int err = 0;
  if (plat::LockRegionWaitFor(f, offset, length, kind, limitMs, &err)) return LockResult::Locked;
  if (err == EAGAIN) return LockResult::Conflict;
  NoteOsError(err, kOpLock);
  return LockResult::Failed;
}

bool ReleaseRegion(plat::File& f, int64_t offset, int64_t length) {
  // A length of 0 must not reach UnlockRegion, where it stands for the whole file, as
  // WholeFileReadLock uses it. Nothing to release counts as success.
  if (engine().lockType == kNoLockMethod || length <= 0) return true;
  int err = 0;
  if (plat::UnlockRegion(f, offset, length, &err)) return true;
  NoteOsError(err, kOpUnlock);
  return false;
}

// ---- headers ----

bool ReadDataHeader(IsamFileBlock* fb, uint8_t& marker) {
  // Read into a local first, so a failed read leaves the part's fields and `marker` as they were.
  IsamDataHeader h;
  if (!ReadExact(fb, fb->data, 0, &h, sizeof h)) return false;
  Part& p = fb->dataPart();
  p.firstFree = h.firstFree;
  p.freeCount = h.freeCount;
  p.used = h.slotsUsed;
  p.unitSize = h.recordLength;
  // Only the low byte holds the number of keys: a stored 0x0103 counts as 3.
  p.keyCount = h.keyCount & 0xFF;
  p.headerModified = false;
  marker = h.updateMarker;
  return true;
}

// Builds the disk form from memory without writing it. The key count comes from fb->keys, not from
// the data part's own field.
IsamDataHeader DataHeaderOf(const IsamFileBlock* fb, uint8_t marker) {
  const Part& p = fb->parts[0];
  IsamDataHeader h;
  h.firstFree = p.firstFree;
  h.freeCount = p.freeCount;
  h.slotsUsed = p.used;
  h.recordLength = p.unitSize;
  h.keyCount = fb->keys;
  h.updateMarker = marker;
  return h;
}

bool WriteDataHeader(IsamFileBlock* fb, uint8_t marker) {
  // The slots it counts are on disk first.
  if (!EndAppends(fb)) return false;
  // Built after the pending appends were written, and with the marker the caller wants on disk.
  const IsamDataHeader h = DataHeaderOf(fb, marker);
  // Saves the 21 header bytes only; the stamp behind them is left out on purpose, as explained
  // below.
  if (!JournalBefore(fb, JournalTarget::Data, 0, kDataHeaderBytes)) return false;
  Journal& j = fb->journal;
  // A change without the journal (a set held exclusively, a rebuild's)
  // makes a new set: no journal written for the set before it fits it.
  const bool restamp = !j.active && HasStampRoom(fb->recordLength());
  // Slot 0, which holds the header, is one record long. In a set whose records are shorter than
  // header plus stamp, the stamp would run into record 1, so such a set gets the plain header.
  if ((j.active && j.stamped) || restamp) {
    // The stamp of the set as the change leaves it goes with the header.
    // Restoring the change leaves it: the set's bytes are then those the
    // change began with, and a copy of them is a copy of this set.
    uint8_t bytes[kStampedHeaderBytes] = {};
    // Header and stamp go out in one write; any bytes between them are written as zero.
    std::memcpy(bytes, &h, sizeof h);
    // A new set starts at count 0 under a fresh identity; a journalled change writes the stamp its
    // journal already names as its end.
    const SetStamp stamp = restamp ? SetStamp{NewSetIdentity(), 0} : j.endStamp;
    std::memcpy(bytes + kStampOffset, &stamp, sizeof stamp);
    if (!WriteExact(fb->data, 0, bytes, sizeof bytes)) return false;
    // Stays false for a restamp outside a journalled change, since no journal waits for that
    // stamp.
    j.endStampWritten = j.active;
  } else if (!WriteExact(fb->data, 0, &h, sizeof h)) {
    return false;
  }
  fb->parts[0].headerModified = false;
  // From here memory mirrors the disk: a marker other than 0 now stands there, and none is owed,
  // because this write carried it.
  fb->markerWritten = marker != 0;
  fb->markerDue = false;
  return true;
}

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes, bool durable) {
  plat::File f;
  if (!f.create(path)) {
    FailOs(f.error(), kOpCreate, true, path);
    return false;
  }
  // This local file is never part of a gather, so the bytes are written directly, after whatever
  // the gather holds.
  if (!WriteExact(f, 0, bytes.data(), bytes.size())) return false;
  if (durable && !SyncData(f)) return false;
  // Closed explicitly because a close can still report an error, which the destructor would have
  // no way to return.
  if (!f.close()) {
    FailOs(f.error(), kOpClose);
    return false;
  }
  // The directory comes last: syncing the data alone does not make the new name survive a power
  // cut. Without `durable` the error is 0 and the step is skipped.
  if (const int err = durable ? plat::SyncDirectoryOf(path) : 0) {
    FailOs(err, kOpFlush, true, path);
    return false;
  }
  return true;
}

// Pages are numbered 1 to `used`, so root and first free page must lie in that range. A root of 0
// is allowed, as is -1 for an empty free chain; with 5 pages used, a root of 6 is damage.
bool CheckKeyPart(IsamFileBlock* fb, int key) {
  const Part& p = fb->parts[key];
  const bool sane = p.used >= 0 && p.freeCount >= 0 && p.freeCount <= p.used && p.root >= 0 &&
                    p.root <= p.used && (p.firstFree == -1 || (p.firstFree >= 1 && p.firstFree <= p.used)) &&
                    p.keyCount >= 0;
  if (!sane) Fail(kIsamDamaged);
  return sane;
}

namespace {

// Takes the fields of a key header; the layout fields (page size, items per
// page) are only compared when `layoutKnown`.
bool TakeKeyHeader(IsamFileBlock* fb, int key, const IsamKeyHeader& h, bool layoutKnown) {
  Part& p = fb->parts[key];
  // A stored 0 stands for the default number of items per page.
  const int ipp = h.itemsPerPage == 0 ? kIsamItemsPerPage : h.itemsPerPage;
  // Area offsets, key lengths and strides were derived from these fields at the open, so a header
  // that disagrees with them cannot be taken over.
  if (layoutKnown && (h.pageSize != p.unitSize || ipp != p.itemsPerPage)) {
    Fail(kIsamDamaged);
    return false;
  }
  p.firstFree = h.firstFree;
  p.freeCount = h.freeCount;
  p.used = h.pagesUsed;
  p.unitSize = h.pageSize;
  p.root = h.root;
  p.duplicates = h.duplicates;
  p.keyCount = h.keyCount;
  p.itemsPerPage = ipp;
  p.headerModified = false;
  // The free chain may differ from the one checked before, so an earlier check no longer counts.
  p.freeChainChecked = false;
  return CheckKeyPart(fb, key);
}

}  // namespace

// Refreshes the chosen keys after ReadKeyLayout has set their area offsets. Bit 0, the data file,
// is ignored, and a mask without keys succeeds without a read.
bool ReadKeyHeaders(IsamFileBlock* fb, uint32_t keyMask) {
  int first = 0, last = 0;
  for (int k = 1; k <= fb->keys; ++k) {
    if (keyMask & (1u << k)) {
      if (first == 0) first = k;
      last = k;
    }
  }
  if (first == 0) return true;
  const int64_t from = fb->parts[first].areaOffset;
  // One read spans the first to the last wanted header: keys 1 and 3 are fetched together, and the
  // header of key 2 in between is read but passed over.
  const std::size_t span =
      static_cast<std::size_t>(fb->parts[last].areaOffset - from) + sizeof(IsamKeyHeader);
  std::vector<uint8_t> buf(span);
  if (!ReadExact(fb, fb->index, from, buf.data(), span)) return false;
  for (int k = first; k <= last; ++k) {
    if (!(keyMask & (1u << k))) continue;
    IsamKeyHeader h;
    std::memcpy(&h, buf.data() + (fb->parts[k].areaOffset - from), sizeof h);
    if (!TakeKeyHeader(fb, k, h, true)) return false;
  }
  RecomputeRows(fb);
  return true;
}

// Reads every key header at open: the area offsets follow from the page
// sizes in key order, so row 0 is read at once as far as it goes.
bool ReadKeyLayout(IsamFileBlock* fb) {
  const int64_t fileSize = fb->index.size();
  if (fileSize < 0) {
    FailOs(fb->index.error(), kOpFileSize);
    return false;
  }
  // Capped at the widest possible row of key areas, so a large index is not read whole; a shorter
  // file is taken as it is.
  std::vector<uint8_t> row(static_cast<std::size_t>(
      std::min<int64_t>(fileSize, static_cast<int64_t>(kIsamMaxKeys) * kMaxPageSize)));
  if (!row.empty() && !ReadExact(fb, fb->index, 0, row.data(), row.size())) return false;
  int64_t offset = 0;
  for (int k = 1; k <= fb->keys; ++k) {
    IsamKeyHeader h;
    if (offset + static_cast<int64_t>(sizeof h) <= static_cast<int64_t>(row.size())) {
      // A header that is not wholly inside the row read is fetched on its own below, where a file
      // cut short fails as a short read.
      std::memcpy(&h, row.data() + offset, sizeof h);
    } else if (!ReadExact(fb, fb->index, offset, &h, sizeof h)) {
      return false;
    }
    const int ipp = h.itemsPerPage == 0 ? kIsamItemsPerPage : h.itemsPerPage;
    if (ipp > kIsamItemsPerPage) {
      Fail(kIsamTooManyItems);
      return false;
    }
    // A page is 6 bytes plus items of key length plus 9. With 62 items, 1184 bytes give 1178 / 62
    // = 19, hence a key length of 10; a remainder means the size fits no key length.
    if (h.pageSize < 6 || (h.pageSize - 6) % ipp != 0) {
      Fail(kIsamPageSizeNotWhole);
      return false;
    }
    const int keyLength = (h.pageSize - 6) / ipp - 9;
    if (keyLength < 1 || keyLength > kIsamMaxKeyLength) {
      Fail(kIsamDerivedKeyLength);
      return false;
    }
    Part& p = fb->parts[k];
    // Each key's header lies one page of the key before it further on: with pages of 1184 and 688
    // bytes, key 2 starts at 1184 and the row is 1872 bytes long.
    p.areaOffset = offset;
    p.keyLength = keyLength;
    p.stride = keyLength + 9;
    // False because this header defines the layout; there is nothing to compare it with yet.
    if (!TakeKeyHeader(fb, k, h, false)) return false;
    offset += h.pageSize;
  }
  fb->rowSize = offset;
  if (fb->keys > 0) {
    const auto headersEnd = static_cast<std::size_t>(fb->parts[fb->keys].areaOffset) + sizeof(IsamKeyHeader);
    // Kept only when the row reaches the end of the last header. Otherwise WriteKeyHeaders finds
    // it too short and writes the headers one by one.
    if (row.size() >= headersEnd) fb->headerRow.assign(row.begin(), row.begin() + headersEnd);
  }
  RecomputeRows(fb);
  return true;
}

// Writes out the effective items per page, so a header that stored 0 for the default gets the real
// number when it is next written.
IsamKeyHeader KeyHeaderOf(const IsamFileBlock* fb, int key) {
  const Part& p = fb->parts[key];
  IsamKeyHeader h;
  h.firstFree = p.firstFree;
  h.freeCount = p.freeCount;
  h.pagesUsed = p.used;
  h.pageSize = p.unitSize;
  h.root = p.root;
  h.duplicates = p.duplicates;
  h.keyCount = p.keyCount;
  h.itemsPerPage = static_cast<uint16_t>(p.itemsPerPage);
  return h;
}

bool WriteKeyHeader(IsamFileBlock* fb, int key) {
  const Part& p = fb->parts[key];
  const IsamKeyHeader h = KeyHeaderOf(fb, key);
  // The old bytes must be in the journal before the overwrite, and || keeps that order: when the
  // journalling fails, nothing is written.
  if (!JournalBefore(fb, JournalTarget::Index, p.areaOffset, kKeyHeaderBytes) ||
      !WriteExact(fb->index, p.areaOffset, &h, sizeof h)) {
    return false;
  }
  // Cleared only after success, so a header whose write failed still counts as modified.
  fb->parts[key].headerModified = false;
  return true;
}

// Splits the modified headers into runs of neighbouring keys: with keys 2, 3 and 5 modified, 2 and
// 3 go out together and 5 alone.
bool WriteKeyHeaders(IsamFileBlock* fb) {
  // The bound is tested first, so asking for the key after the last one is false and ends the run.
  const auto modified = [fb](int k) { return k <= fb->keys && fb->parts[k].headerModified; };
  for (int first = 1; first <= fb->keys; ++first) {
    if (!modified(first)) continue;
    int last = first;
    while (modified(last + 1)) ++last;
    const int64_t from = fb->parts[first].areaOffset;
    const int64_t to = fb->parts[last].areaOffset + kKeyHeaderBytes;
    // A single header gains nothing from the row image, and an image that ends before `to` cannot
    // supply the bytes between the headers.
    if (first == last || static_cast<int64_t>(fb->headerRow.size()) < to) {
      for (int k = first; k <= last; ++k) {
        if (!WriteKeyHeader(fb, k)) return false;
      }
    } else {
      // Every header of the run is journalled before the one write that overwrites them all. The
      // row image takes the new headers, while the bytes between them stay as read at the open.
      for (int k = first; k <= last; ++k) {
        const int64_t at = fb->parts[k].areaOffset;
        if (!JournalBefore(fb, JournalTarget::Index, at, kKeyHeaderBytes)) return false;
        const IsamKeyHeader h = KeyHeaderOf(fb, k);
        std::memcpy(fb->headerRow.data() + at, &h, sizeof h);
      }
      if (!WriteExact(fb->index, from, fb->headerRow.data() + from, static_cast<std::size_t>(to - from)))
        return false;
      // The flags fall together because the run was one write; had it failed, all would still be
      // set.
      for (int k = first; k <= last; ++k) fb->parts[k].headerModified = false;
    }
    // The loop's increment then moves on to the key behind the run.
    first = last;
  }
  return true;
}

// Rows are the largest page count of any key: counts of 3, 7 and 5 give 7, and no keys give 0. It
// must be called again whenever key headers were read anew.
void RecomputeRows(IsamFileBlock* fb) {
  int32_t rows = 0;
  for (int k = 1; k <= fb->keys; ++k) rows = std::max(rows, fb->parts[k].used);
  fb->rows = rows;
}

}  // namespace isam::detail
}  // namespace foundation
