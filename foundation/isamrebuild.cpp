#include "foundation/isamrebuild.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/paths.h"

namespace foundation {

namespace {

constexpr int kBufferBytes = 32768;
constexpr std::size_t kVarRecBufferMax = 65535;
constexpr uint16_t kOpRead = 0x3F00;
constexpr uint16_t kOpWrite = 0x4000;
constexpr uint16_t kOpRename = 0x5600;
constexpr char kKeyLogExtension[] = "MSG";

// A failed file operation of the rebuild, as the engine reports its own.
void FailOs(int err, uint16_t operation) {
  IsamStatus& status = isamStatus();
  if (status.osError == 0 && err != 0) {
    status.osError = static_cast<uint16_t>(plat::DosIoCode(err));
    status.osOperation = operation;
  }
  const bool full = err == ENOSPC || err == EFBIG || err == EDQUOT;
  status.fail(err == ENOENT ? kIsamFileNotFound : full ? kIsamShortWrite : kIsamOsFailure);
}

// The first failure of a pass, kept through the closing calls, which reset
// the engine status.
class FirstFailure {
 public:
  void note() {
    if (!failed_ && !IsamOK()) {
      failed_ = true;
      status_ = isamStatus();
    }
  }
  void fail(IsamErrorCode code) {
    isamStatus().fail(code);
    note();
  }
  bool failed() const { return failed_; }
  // Puts the first failure back into the engine status.
  void restore() const {
    if (failed_) isamStatus() = status_;
  }

 private:
  bool failed_ = false;
  IsamStatus status_;
};

void CopyBytes(const uint8_t* source, int sourceLength, uint8_t* target, int targetLength) {
  const int n = std::min(sourceLength, targetLength);
  std::memcpy(target, source, static_cast<std::size_t>(n));
  std::memset(target + n, 0, static_cast<std::size_t>(targetLength - n));
}

// Tells the progress procedure; false when it asks to end the rebuild.
bool ReportProgress(FirstFailure& failure, int32_t record, int32_t total) {
  const auto& progress = rebuildState().progress;
  if (!progress) return true;
  const IsamErrorCode code = progress(record, total);
  if (code == kIsamOk) return true;
  failure.fail(code);
  return false;
}

bool ReadDataHeader(plat::File& data, IsamDataHeader& header) {
  if (data.readAt(0, &header, sizeof header)) return true;
  if (data.error() == 0 || data.error() == EIO) {
    isamStatus().fail(kIsamShortRead);
  } else {
    FailOs(data.error(), kOpRead);
  }
  return false;
}

bool ValidRecordLength(int32_t length) {
  return length >= kIsamMinRecordLength && length <= kIsamMaxRecordLength;
}

// The data-file pass. With `indexFollows` the new set stays marked for
// rebuild, so that it never opens cleanly before its index is complete.
void CopyDataFile(const ShortStr& name, int recordLength, int keyCount, const IsamKeyTable& keys,
                  const RebuildCopyRoutine& copy, const RebuildKeepTest& keep, bool indexFollows) {
  isamStatus().reset();
  if (recordLength > kIsamMaxRecordLength) return isamStatus().fail(kIsamRecordTooShort);
  IsamExclusiveClaim claim;
  if (!claim.acquire(name)) return;
  const IsamFileNames names = IsamSetFileNames(name);
  // A backup beside the data file is what an earlier pass left: never touched.
  if (plat::FileExists(names.data) && plat::FileExists(names.backup))
    return isamStatus().fail(kIsamShortWrite);
  plat::File source;
  IsamDataHeader header;
  if (!source.open(names.data, plat::OpenMode::Read)) return FailOs(source.error(), kOpRead);
  if (!ReadDataHeader(source, header)) return;
  const int sourceLength = ValidRecordLength(header.recordLength) ? header.recordLength : recordLength;
  int err = 0;
  if (!plat::RenameFile(names.data, names.backup, &err)) return FailOs(err, kOpRename);
  FirstFailure failure;

  isam::CreateSet(name, recordLength, keyCount, keys);
  if (!IsamOK()) return;
  IsamFileBlock* fb = isam::OpenSet(name);
  failure.note();
  if (fb == nullptr) return failure.restore();
  isam::WriteLock(fb);
  failure.note();

  RecordBuffer in, out;
  AllocRecordBuffer(sourceLength, in);
  AllocRecordBuffer(recordLength, out);
  std::vector<uint8_t> record(static_cast<std::size_t>(sourceLength));
  std::vector<uint8_t> target(static_cast<std::size_t>(recordLength));
  const int64_t sourceSize = source.size();
  const auto total = static_cast<int32_t>(std::max<int64_t>(0, sourceSize / sourceLength - 1));
  for (int32_t n = 1; !failure.failed(); ++n) {
    const RecordRead read = ReadBufferedRecord(source, in, n, record.data());
    if (read == RecordRead::End) break;
    if (read == RecordRead::Failed) {
      failure.note();
      break;
    }
    if (keep ? keep(record.data(), sourceLength) : IsActiveRecord(record.data(), sourceLength)) {
      (copy ? copy : CopyBytes)(record.data(), sourceLength, target.data(), recordLength);
      std::memset(target.data(), 0, 4);  // a live record: no free-chain link
      if (!WriteBufferedRecord(fb, out, target.data())) failure.note();
    }
    if (!failure.failed()) ReportProgress(failure, n, total);
  }
  if (!failure.failed() && !FlushRecordBuffer(fb, out)) failure.note();

  // A copy that did not complete must not pass for the set: it stays marked,
  // and the backup keeps every record.
  if (failure.failed() || indexFollows) isam::MarkDamaged(fb);
  isam::Unlock(fb);
  failure.note();
  isam::CloseSet(fb);
  failure.note();
  source.close();
  if (!failure.failed() && !plat::RemoveFile(names.backup, &err)) {
    FailOs(err, kOpWrite);
    failure.note();
  }
  failure.restore();
}

// The key log of an index pass, created anew at its first line.
class KeyLog {
 public:
  KeyLog(std::string path, bool on) : path_(std::move(path)), on_(on) {}
  ~KeyLog() { file_.close(); }

  // Writes the bytes; false (engine status set) when that fails.
  bool write(const std::string& bytes) {
    if (!on_) return true;
    if (!file_.isOpen() && !file_.create(path_)) {
      FailOs(file_.error(), kOpWrite);
      return false;
    }
    if (!file_.writeAt(written_, bytes.data(), bytes.size())) {
      FailOs(file_.error(), kOpWrite);
      return false;
    }
    written_ += static_cast<int64_t>(bytes.size());
    return true;
  }
  // Makes what was written durable before the record it tells of is deleted.
  bool flush() {
    if (!on_ || !file_.isOpen() || file_.flush()) return true;
    FailOs(file_.error(), kOpWrite);
    return false;
  }
  bool close() {
    if (file_.close()) return true;
    FailOs(file_.error(), kOpWrite);
    return false;
  }

 private:
  std::string path_;
  bool on_;
  plat::File file_;
  int64_t written_ = 0;
};

std::string_view IndexKey(const ShortStr& key) {
  return std::string_view(key).substr(0, std::min<std::size_t>(key.size(), kIsamMaxKeyLength));
}

bool KeyGoesIntoIndex(const ShortStr& key) {
  return !key.empty() || rebuildState().addEmptyKeys;
}

// A record whose key k cannot be added: logged and, when asked, removed with
// the keys 1..k-1 it already has. False when the pass must end.
bool HandleDuplicate(IsamFileBlock* fb, KeyLog& log, const uint8_t* record, int length, IsamRef ref, int k,
                     const ShortStr& key, bool deleteFailing, const RebuildKeyBuilder& buildKey) {
  std::string line = "Key:<" + std::string(IndexKey(key)) + ">" + " KeyNr: " + std::to_string(k) +
                     " Ref: " + std::to_string(ref) + " not added\r\n";
  if (!deleteFailing) return log.write(line);
  line += "Data record deleted - Dump follows\r\n";
  line.append(reinterpret_cast<const char*>(record), static_cast<std::size_t>(length));
  line += "\r\n";
  if (!log.write(line) || !log.flush()) return false;
  for (int j = 1; j < k; ++j) {
    const ShortStr earlier = buildKey(record, j);
    if (!KeyGoesIntoIndex(earlier)) continue;
    isam::DeleteKey(fb, j, ref, IndexKey(earlier));
    if (!IsamOK()) return false;
  }
  isam::DeleteRecord(fb, ref);
  return IsamOK();
}

// Checks the data file against its header; its record length and slot count.
bool CheckDataFile(const IsamFileNames& names, int keyCount, plat::File& data, IsamDataHeader& header) {
  if (!data.open(names.data, plat::OpenMode::Read)) {
    FailOs(data.error(), kOpRead);
    return false;
  }
  if (!ReadDataHeader(data, header)) {
    if (IsamError() == kIsamShortRead) isamStatus().fail(kIsamDataFileMismatch);
    return false;
  }
  if (header.recordLength > kIsamMaxRecordLength) {
    isamStatus().fail(kIsamRecordTooShort);
    return false;
  }
  const int64_t size = data.size();
  const bool matches =
      header.recordLength >= kIsamMinRecordLength && header.slotsUsed >= 0 &&
      size == (int64_t{header.slotsUsed} + 1) * header.recordLength &&
      (header.firstFree == -1 || (header.firstFree >= 1 && header.firstFree <= header.slotsUsed)) &&
      (header.keyCount & 0xFF) == keyCount;
  if (!matches) isamStatus().fail(kIsamDataFileMismatch);
  return matches;
}

}  // namespace

RebuildState& rebuildState() {
  static RebuildState state;
  return state;
}

void ResetRebuildState() {
  rebuildState() = RebuildState{};
}

bool IsActiveRecord(const uint8_t* record, int length) {
  int32_t word = -1;
  if (length >= 4) std::memcpy(&word, record, sizeof word);
  return word == 0;
}

void RebuildFileSet(const ShortStr& name, int recordLength, int keyCount, const IsamKeyTable& keys,
                    const RebuildKeyBuilder& buildKey, bool deleteFailing) {
  isamStatus().reset();
  // One claim over both passes: no station sees the set between them.
  IsamExclusiveClaim claim;
  if (!claim.acquire(name)) return;
  CopyDataFile(name, recordLength, keyCount, keys, {}, {}, keyCount != 0);
  if (IsamOK() && keyCount != 0) RebuildIndex(name, keyCount, keys, deleteFailing, buildKey, true);
}

void RebuildDataFile(const ShortStr& name, int recordLength, int keyCount, const IsamKeyTable& keys,
                     const RebuildCopyRoutine& copy, const RebuildKeepTest& keep) {
  CopyDataFile(name, recordLength, keyCount, keys, copy, keep, false);
}

void RebuildIndex(const ShortStr& name, int keyCount, const IsamKeyTable& keys, bool deleteFailing,
                  const RebuildKeyBuilder& buildKey, bool keyLog) {
  isamStatus().reset();
  IsamExclusiveClaim claim;
  if (!claim.acquire(name)) return;
  const IsamFileNames names = IsamSetFileNames(name);
  plat::File data;
  IsamDataHeader header;
  if (!CheckDataFile(names, keyCount, data, header)) return;

  // Marked from the start: an index pass that does not complete leaves a set
  // that is offered for rebuild again, never one with a partial index.
  isam::WriteUpdateMarker(name, true);
  if (!IsamOK()) return;
  isam::CreateIndexFile(name, keyCount, keys);
  if (!IsamOK()) return;
  FirstFailure failure;
  IsamFileBlock* fb = isam::OpenSet(name, {.acceptUpdateMarker = true});
  failure.note();
  if (fb == nullptr) return failure.restore();
  isam::WriteLock(fb);
  failure.note();

  KeyLog log(IsamForceExtension(names.data, kKeyLogExtension), keyLog);
  const int length = header.recordLength;
  RecordBuffer in;
  AllocRecordBuffer(length, in);
  std::vector<uint8_t> record(static_cast<std::size_t>(length));
  for (int k = 1; k <= keyCount && !failure.failed(); ++k) {
    in.count = 0;  // records deleted by the pass before are read afresh
    for (IsamRef ref = 1; ref <= header.slotsUsed && !failure.failed(); ++ref) {
      const RecordRead read = ReadBufferedRecord(data, in, ref, record.data());
      if (read == RecordRead::End) break;
      if (read == RecordRead::Failed) {
        failure.note();
        break;
      }
      if (IsActiveRecord(record.data(), length)) {
        const ShortStr key = buildKey(record.data(), k);
        if (KeyGoesIntoIndex(key)) {
          isam::AddKey(fb, k, ref, IndexKey(key));
          if (IsamError() == kIsamKeyExists &&
              HandleDuplicate(fb, log, record.data(), length, ref, k, key, deleteFailing, buildKey)) {
            isamStatus().reset();  // a duplicate is no failure of the pass
          }
          failure.note();
        }
      }
      if (!failure.failed()) ReportProgress(failure, ref, header.slotsUsed);
    }
  }
  if (!log.close()) failure.note();
  if (failure.failed()) isam::MarkDamaged(fb);
  isam::Unlock(fb);
  failure.note();
  isam::CloseSet(fb);
  failure.note();
  failure.restore();
}

bool GetVarRecBuffer(std::size_t size) {
  auto& buffer = rebuildState().varRecBuffer;
  FreeVarRecBuffer();
  if (size == 0 || size > kVarRecBufferMax) return false;
  try {
    buffer.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void FreeVarRecBuffer() {
  auto& buffer = rebuildState().varRecBuffer;
  buffer.clear();
  buffer.shrink_to_fit();
}

bool EnsureVarRecBuffer(std::size_t size) {
  return rebuildState().varRecBuffer.size() >= size || GetVarRecBuffer(size);
}

int AllocRecordBuffer(int recordLength, RecordBuffer& buffer) {
  buffer = RecordBuffer{};
  buffer.recordLength = recordLength;
  for (int records = recordLength > 0 ? kBufferBytes / recordLength : 0; records >= 2; --records) {
    try {
      buffer.block.assign(static_cast<std::size_t>(records) * static_cast<std::size_t>(recordLength), 0);
      buffer.capacity = records;
      break;
    } catch (const std::bad_alloc&) {
    }
  }
  return buffer.capacity;
}

RecordRead ReadBufferedRecord(plat::File& data, RecordBuffer& buffer, int32_t n, uint8_t* record) {
  const int length = buffer.recordLength;
  const auto bytes = static_cast<std::size_t>(length);
  if (buffer.capacity > 0 && n >= buffer.first && n < buffer.first + buffer.count) {
    std::memcpy(record, buffer.block.data() + static_cast<std::size_t>(n - buffer.first) * bytes, bytes);
    return RecordRead::Record;
  }
  const int64_t size = data.size();
  if (size < 0) {
    FailOs(data.error(), kOpRead);
    return RecordRead::Failed;
  }
  const int64_t available = size / length - n;  // whole records from n on
  if (available <= 0) return RecordRead::End;
  const int count = buffer.capacity > 0 ? static_cast<int>(std::min<int64_t>(buffer.capacity, available)) : 1;
  uint8_t* target = buffer.capacity > 0 ? buffer.block.data() : record;
  if (!data.readAt(int64_t{n} * length, target, static_cast<std::size_t>(count) * bytes)) {
    if (data.error() == 0 || data.error() == EIO) {
      isamStatus().fail(kIsamShortRead);
    } else {
      FailOs(data.error(), kOpRead);
    }
    return RecordRead::Failed;
  }
  if (buffer.capacity > 0) {
    buffer.first = n;
    buffer.count = count;
    std::memcpy(record, buffer.block.data(), bytes);
  }
  return RecordRead::Record;
}

bool WriteBufferedRecord(IsamFileBlock* fb, RecordBuffer& buffer, const uint8_t* record) {
  const auto bytes = static_cast<std::size_t>(buffer.recordLength);
  if (buffer.capacity == 0) return isam::AppendRecords(fb, record, bytes) != 0;
  std::memcpy(buffer.block.data() + static_cast<std::size_t>(buffer.count) * bytes, record, bytes);
  return ++buffer.count < buffer.capacity || FlushRecordBuffer(fb, buffer);
}

bool FlushRecordBuffer(IsamFileBlock* fb, RecordBuffer& buffer) {
  if (buffer.count == 0) return true;
  const auto bytes = static_cast<std::size_t>(buffer.count) * static_cast<std::size_t>(buffer.recordLength);
  buffer.count = 0;
  return isam::AppendRecords(fb, buffer.block.data(), bytes) != 0;
}

}  // namespace foundation
