#include "foundation/isamrebuild.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "foundation/isamoserror.h"
#include "platform/io/paths.h"

namespace foundation {

namespace {

constexpr int kBufferBytes = 32768;
constexpr std::size_t kVarRecBufferMax = 65535;
constexpr char kKeyLogExtension[] = "MSG";

using isam::detail::FailOs;
using isam::detail::kOpDelete;
using isam::detail::kOpRead;
using isam::detail::kOpRename;
using isam::detail::kOpWrite;

// The first failure of a pass, kept through the closing calls, which reset
// the engine status, and put back into it when the pass ends.
class FirstFailure {
 public:
  void note() {
    if (!first_ && !IsamOK()) first_.emplace();
  }
  void fail(IsamErrorCode code) {
    isamStatus().fail(code);
    note();
  }
  bool failed() const { return first_.has_value(); }

 private:
  std::optional<IsamStatusKeeper> first_;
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

int MaxRecordLength(bool variable) {
  return variable ? kIsamMaxVarRecordLength : kIsamMaxRecordLength;
}

// ---- chains of variable-length records ----

constexpr int kWordBytes = 4;  // the free-chain word at the front of every block
constexpr int kLinkBytes = 4;  // the number of the next block at its end

int32_t LinkOf(const uint8_t* block, int length) {
  int32_t next = 0;
  std::memcpy(&next, block + length - kLinkBytes, sizeof next);
  return next;
}

void SetLink(uint8_t* block, int length, int32_t next) {
  std::memcpy(block + length - kLinkBytes, &next, sizeof next);
}

// Bytes of the whole record carried by a block: the head keeps its first word.
int HeadBytes(int blockLength) {
  return blockLength - kLinkBytes;
}
int FollowerBytes(int blockLength) {
  return blockLength - kWordBytes - kLinkBytes;
}

enum class ChainFault { None, LinkOutsideFile, LinkToDeletedBlock, LinkedTwice, Loop, TooLong };

const char* Describe(ChainFault fault) {
  switch (fault) {
    case ChainFault::LinkOutsideFile:
      return "link outside the file";
    case ChainFault::LinkToDeletedBlock:
      return "link to a deleted block";
    case ChainFault::LinkedTwice:
      return "block linked twice";
    case ChainFault::Loop:
      return "loop";
    case ChainFault::TooLong:
      return "too long";
    case ChainFault::None:
      break;
  }
  return "";
}

// The links of every block of a data file, read once, and the chains they
// form. Every walk is bounded: a chain ends at its first fault, and a block
// that two blocks link to ends every chain that reaches it.
class ChainMap {
 public:
  // Reads blocks 1..blocks; false (engine status set) when a read fails.
  bool scan(plat::File& data, int blockLength, int32_t blocks) {
    blockLength_ = blockLength;
    blocks_ = blocks;
    const auto size = static_cast<std::size_t>(blocks) + 1;
    next_.assign(size, 0);
    live_.assign(size, 0);
    referrers_.assign(size, 0);
    reached_.assign(size, 0);
    onLoop_.assign(size, 0);
    RecordBuffer in;
    AllocRecordBuffer(blockLength, in);
    std::vector<uint8_t> block(static_cast<std::size_t>(blockLength));
    for (int32_t b = 1; b <= blocks; ++b) {
      const RecordRead read = ReadBufferedRecord(data, in, b, block.data());
      if (read == RecordRead::Failed) return false;
      if (read == RecordRead::End) {
        isamStatus().fail(kIsamShortRead);
        return false;
      }
      live_[b] = IsActiveRecord(block.data(), blockLength);
      next_[b] = LinkOf(block.data(), blockLength);
    }
    for (int32_t b = 1; b <= blocks; ++b) {
      if (live_[b] && leadsToLiveBlock(b) && referrers_[next_[b]] < 2) ++referrers_[next_[b]];
    }
    markLoops();
    return true;
  }

  bool isHead(IsamRef b) const { return b >= 1 && b <= blocks_ && live_[b] && referrers_[b] == 0; }

  // The blocks of the chain from `head`, in order, or why it is broken.
  ChainFault follow(IsamRef head, std::vector<IsamRef>& chain) {
    chain.clear();
    int64_t length = HeadBytes(blockLength_);
    for (IsamRef b = head;;) {
      chain.push_back(b);
      reached_[b] = 1;
      const int32_t next = next_[b];
      if (next == 0) return ChainFault::None;
      if (next < 1 || next > blocks_) return ChainFault::LinkOutsideFile;
      if (!live_[next]) return ChainFault::LinkToDeletedBlock;
      if (referrers_[next] > 1) {
        if (!onLoop_[next]) return ChainFault::LinkedTwice;
        markLoopReached(next);  // a loop with a way in is no headless loop
        return ChainFault::Loop;
      }
      // A further block only when the record does not fill the ones before.
      if (length >= kIsamMaxVarRecordLength) return ChainFault::TooLong;
      length += FollowerBytes(blockLength_);
      b = next;
    }
  }

  // After every head was followed: calls `found` with the lowest block of
  // every loop no head reached; their blocks are then counted as reached.
  template <typename Found>
  void forEachHeadlessLoop(Found found) {
    for (int32_t b = 1; b <= blocks_; ++b) {
      if (!onLoop_[b] || reached_[b]) continue;
      found(b);
      markLoopReached(b);
    }
  }

  int32_t liveBlocks() const { return static_cast<int32_t>(std::count(live_.begin(), live_.end(), 1)); }

 private:
  void markLoopReached(int32_t b) {
    for (int32_t at = b; !reached_[at]; at = next_[at]) reached_[at] = 1;
  }

  bool leadsToLiveBlock(int32_t b) const {
    const int32_t next = next_[b];
    return next >= 1 && next <= blocks_ && live_[next];
  }

  // Marks the live blocks that lie on a loop of links: each block links to
  // at most one other, so a walk that meets its own trail has closed a loop.
  void markLoops() {
    std::vector<int32_t> trail(next_.size(), 0);  // the walk that passed a block
    for (int32_t start = 1; start <= blocks_; ++start) {
      if (!live_[start] || trail[start] != 0) continue;
      int32_t b = start;
      while (trail[b] == 0) {
        trail[b] = start;
        if (!leadsToLiveBlock(b)) break;
        b = next_[b];
      }
      if (trail[b] != start || !leadsToLiveBlock(b)) continue;
      for (int32_t at = b; !onLoop_[at]; at = next_[at]) onLoop_[at] = 1;
    }
  }

  int blockLength_ = 0;
  int32_t blocks_ = 0;
  std::vector<int32_t> next_;
  std::vector<uint8_t> live_, referrers_, reached_, onLoop_;
};

// Reads whole records of intact chains into the variable-record buffer;
// bytes of the buffer beyond the record read as zero.
class ChainReader {
 public:
  ChainReader(plat::File& data, int blockLength) : data_(data), blockLength_(blockLength) {
    AllocRecordBuffer(blockLength, in_);
    block_.resize(static_cast<std::size_t>(blockLength));
  }

  // The record of `chain` (at most 65520 bytes) at the start of the buffer;
  // false (engine status set) when a read fails.
  bool read(const std::vector<IsamRef>& chain, std::size_t& length) {
    auto& buffer = rebuildState().varRecBuffer;
    length = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const RecordRead read = ReadBufferedRecord(data_, in_, chain[i], block_.data());
      if (read != RecordRead::Record) {
        if (read == RecordRead::End) isamStatus().fail(kIsamShortRead);
        return false;
      }
      // What the last block holds beyond the longest record is no part of it.
      const int skip = i == 0 ? 0 : kWordBytes;
      const auto bytes = std::min<std::size_t>(
          static_cast<std::size_t>(i == 0 ? HeadBytes(blockLength_) : FollowerBytes(blockLength_)),
          kIsamMaxVarRecordLength - length);
      std::memcpy(buffer.data() + length, block_.data() + skip, bytes);
      length += bytes;
    }
    if (length < used_) std::memset(buffer.data() + length, 0, used_ - length);
    used_ = length;
    return true;
  }

 private:
  plat::File& data_;
  int blockLength_;
  RecordBuffer in_;
  std::vector<uint8_t> block_;
  std::size_t used_ = 0;  // bytes of the buffer that may hold an earlier record
};

// The variable-record buffer at its full size, for any record; false with
// 10100 when memory is short.
bool PrepareVarRecBuffer() {
  if (EnsureVarRecBuffer(kIsamMaxVarRecordLength)) {
    std::fill(rebuildState().varRecBuffer.begin(), rebuildState().varRecBuffer.end(), 0);
    return true;
  }
  isamStatus().fail(kIsamNoMemoryAtOpen);
  return false;
}

// What the copy loops of the data pass work with.
struct DataCopy {
  plat::File& source;
  int sourceLength;
  int32_t total;  // whole records (blocks) of the source
  IsamFileBlock* fb;
  int recordLength;
  const RebuildCopyRoutine& copy;
  const RebuildKeepTest& keep;
  FirstFailure& failure;
  RecordBuffer out;

  bool keeps(const uint8_t* record, int length) const {
    return keep ? keep(record, length) : IsActiveRecord(record, length);
  }
  // Copies the first `length` bytes of a record or block into the target,
  // which becomes live: no free-chain link.
  void copyInto(const uint8_t* record, int length, uint8_t* target, int targetLength) const {
    (copy ? copy : CopyBytes)(record, length, target, targetLength);
    std::memset(target, 0, kWordBytes);
  }
  void append(const uint8_t* target) {
    if (!WriteBufferedRecord(fb, out, target)) failure.note();
  }
};

void CopyRecords(DataCopy& pass) {
  RecordBuffer in;
  AllocRecordBuffer(pass.sourceLength, in);
  std::vector<uint8_t> record(static_cast<std::size_t>(pass.sourceLength));
  std::vector<uint8_t> target(static_cast<std::size_t>(pass.recordLength));
  for (int32_t n = 1; !pass.failure.failed(); ++n) {
    const RecordRead read = ReadBufferedRecord(pass.source, in, n, record.data());
    if (read == RecordRead::End) break;
    if (read == RecordRead::Failed) {
      pass.failure.note();
      break;
    }
    if (pass.keeps(record.data(), pass.sourceLength)) {
      pass.copyInto(record.data(), pass.sourceLength, target.data(), pass.recordLength);
      pass.append(target.data());
    }
    if (!pass.failure.failed()) ReportProgress(pass.failure, n, pass.total);
  }
}

// Copies every intact chain the keep test accepts, in the order of the
// heads, into consecutive blocks of the new file; counts the broken ones.
void CopyChains(DataCopy& pass) {
  ChainReport& report = rebuildState().chains;
  ChainMap map;
  if (!map.scan(pass.source, pass.sourceLength, pass.total)) return pass.failure.note();
  ChainReader reader(pass.source, pass.sourceLength);
  const std::vector<uint8_t>& record = rebuildState().varRecBuffer;
  const int headBytes = HeadBytes(pass.sourceLength);
  const int followerBytes = FollowerBytes(pass.sourceLength);
  std::vector<uint8_t> block(static_cast<std::size_t>(headBytes));
  std::vector<uint8_t> target(static_cast<std::size_t>(pass.recordLength));
  std::vector<IsamRef> chain;
  IsamRef nextBlock = 1;  // the number of the next block of the new file
  int32_t intactBlocks = 0;
  std::size_t length = 0;  // of the record in the buffer
  // Writes the blocks of the intact chain whose record is in the buffer.
  auto copyChain = [&] {
    const auto blocks = static_cast<int32_t>(chain.size());
    for (int32_t i = 0; i < blocks && !pass.failure.failed(); ++i) {
      // The block as it was, without its link.
      const std::size_t from = i == 0 ? 0 : static_cast<std::size_t>(headBytes + (i - 1) * followerBytes);
      const std::size_t room = static_cast<std::size_t>(i == 0 ? headBytes : followerBytes);
      const std::size_t bytes = from < length ? std::min(room, length - from) : 0;
      std::memset(block.data(), 0, block.size());
      std::memcpy(block.data() + (i == 0 ? 0 : kWordBytes), record.data() + from, bytes);
      pass.copyInto(block.data(), headBytes, target.data(), HeadBytes(pass.recordLength));
      SetLink(target.data(), pass.recordLength, i + 1 < blocks ? nextBlock + i + 1 : 0);
      pass.append(target.data());
    }
    nextBlock += blocks;
  };
  for (IsamRef n = 1; n <= pass.total && !pass.failure.failed(); ++n) {
    if (map.isHead(n)) {
      if (map.follow(n, chain) != ChainFault::None) {
        ++report.brokenChains;
      } else {
        intactBlocks += static_cast<int32_t>(chain.size());
        if (!reader.read(chain, length)) {
          pass.failure.note();
          break;
        }
        if (pass.keeps(record.data(), static_cast<int>(length))) copyChain();
      }
    }
    if (!pass.failure.failed()) ReportProgress(pass.failure, n, pass.total);
  }
  map.forEachHeadlessLoop([&](int32_t) { ++report.brokenChains; });
  report.lostBlocks = map.liveBlocks() - intactBlocks;
}

// The data-file pass. Its new data file carries the rebuild mark until every
// record is on disk and the backup is gone. With `indexFollows` the new set
// then stays marked for rebuild, so that it never opens cleanly before its
// index is complete.
void CopyDataFile(const ShortStr& name, int recordLength, int keyCount, const IsamKeyTable& keys,
                  bool variable, const RebuildCopyRoutine& copy, const RebuildKeepTest& keep,
                  bool indexFollows) {
  isamStatus().reset();
  rebuildState().chains = {};
  if (recordLength > MaxRecordLength(variable)) return isamStatus().fail(kIsamRecordTooShort);
  IsamExclusiveClaim claim;
  if (!claim.acquire(name)) return;
  const IsamFileNames names = IsamSetFileNames(name);
  bool fromBackup = false;
  if (!ChooseRebuildSource(names, fromBackup)) return;
  plat::File source;
  IsamDataHeader header;
  if (!source.open(fromBackup ? names.backup : names.data, plat::OpenMode::Read))
    return FailOs(source.error(), kOpRead);
  if (!ReadDataHeader(source, header)) return;
  const bool headerLengthValid =
      ValidRecordLength(header.recordLength) && header.recordLength <= MaxRecordLength(variable);
  const int sourceLength = headerLengthValid ? header.recordLength : recordLength;
  if (variable && !PrepareVarRecBuffer()) return;
  if (!fromBackup && !MoveDataToBackup(names)) return;
  FirstFailure failure;
  IsamFileBlock* fb = CreateRebuildSet(name, names, recordLength, keyCount, keys);
  failure.note();
  if (fb == nullptr) return;
  isam::WriteLock(fb);
  failure.note();

  const auto total = static_cast<int32_t>(std::max<int64_t>(0, source.size() / sourceLength - 1));
  DataCopy pass{source, sourceLength, total, fb, recordLength, copy, keep, failure, {}};
  AllocRecordBuffer(recordLength, pass.out);
  if (!failure.failed()) (variable ? CopyChains : CopyRecords)(pass);
  if (!failure.failed() && !FlushRecordBuffer(fb, pass.out)) failure.note();
  // Every record on disk before the backup goes.
  if (!failure.failed()) isam::Flush(fb);
  failure.note();

  // A copy that did not complete keeps its mark beside the backup, which
  // keeps every record.
  isam::Unlock(fb);
  failure.note();
  isam::CloseSet(fb);
  failure.note();
  source.release();  // read only
  if (!failure.failed()) ReportRebuildStep(RebuildStep::Copied);
  // Broken chains were left out: the backup keeps them.
  const bool chainsLost = rebuildState().chains.brokenChains > 0;
  if (!failure.failed() && !chainsLost && !RemoveRebuildBackup(names)) failure.note();
  if (failure.failed()) return;
  isam::WriteUpdateMarker(name, indexFollows ? kIsamMarkerChanging : kIsamMarkerClean);
  failure.note();
  if (!failure.failed() && chainsLost) failure.fail(kIsamBrokenChains);
}

// The key log of an index pass, created anew at its first line.
class KeyLog {
 public:
  KeyLog(std::string path, bool on) : path_(std::move(path)), on_(on) {}
  ~KeyLog() { file_.release(); }  // a log line lost costs no record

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
bool HandleDuplicate(IsamFileBlock* fb, KeyLog& log, const uint8_t* record, std::size_t length,
                     const std::vector<IsamRef>& blocks, int k, const ShortStr& key, bool deleteFailing,
                     const RebuildKeyBuilder& buildKey) {
  const IsamRef ref = blocks.front();
  std::string line = "Key:<" + std::string(IndexKey(key)) + ">" + " KeyNr: " + std::to_string(k) +
                     " Ref: " + std::to_string(ref) + " not added\r\n";
  if (!deleteFailing) return log.write(line);
  line += "Data record deleted - Dump follows\r\n";
  line.append(reinterpret_cast<const char*>(record), length);
  line += "\r\n";
  if (!log.write(line) || !log.flush()) return false;
  for (int j = 1; j < k; ++j) {
    const ShortStr earlier = buildKey(record, j);
    if (!KeyGoesIntoIndex(earlier)) continue;
    isam::DeleteKey(fb, j, ref, IndexKey(earlier));
    if (!IsamOK()) return false;
  }
  for (const IsamRef block : blocks) {
    isam::DeleteRecord(fb, block);
    if (!IsamOK()) return false;
  }
  return true;
}

// Checks the data file against its header; its record length and slot count.
bool CheckDataFile(const IsamFileNames& names, int keyCount, bool variable, plat::File& data,
                   IsamDataHeader& header) {
  if (!data.open(names.data, plat::OpenMode::Read)) {
    FailOs(data.error(), kOpRead);
    return false;
  }
  if (!ReadDataHeader(data, header)) {
    if (IsamError() == kIsamShortRead) isamStatus().fail(kIsamDataFileMismatch);
    return false;
  }
  if (header.recordLength > MaxRecordLength(variable)) {
    isamStatus().fail(kIsamRecordTooShort);
    return false;
  }
  const int64_t size = data.size();
  const bool matches =
      header.recordLength >= kIsamMinRecordLength && header.slotsUsed >= 0 &&
      size == (int64_t{header.slotsUsed} + 1) * header.recordLength &&
      (header.firstFree == -1 || (header.firstFree >= 1 && header.firstFree <= header.slotsUsed)) &&
      (header.keyCount & 0xFF) == keyCount &&
      // A copy whose data pass did not complete is no data file to index.
      header.updateMarker != kIsamMarkerRebuilding;
  if (!matches) isamStatus().fail(kIsamDataFileMismatch);
  return matches;
}

// Follows every chain of the data file once: counts the broken ones in the
// chain report and writes a line for each to the key log, marking broken
// heads in `brokenHead`. False (engine status set) when the log fails.
bool LogBrokenChains(ChainMap& chains, int32_t blocks, KeyLog& log, std::vector<uint8_t>& brokenHead) {
  ChainReport& report = rebuildState().chains;
  brokenHead.assign(static_cast<std::size_t>(blocks) + 1, 0);
  std::vector<IsamRef> chain;
  int32_t intactBlocks = 0;
  bool ok = true;
  auto logLine = [&](IsamRef ref, ChainFault fault) {
    ++report.brokenChains;
    ok = ok && log.write(std::string("Chain:<") + Describe(fault) + "> Ref: " + std::to_string(ref) +
                         " not added\r\n");
  };
  for (IsamRef ref = 1; ref <= blocks; ++ref) {
    if (!chains.isHead(ref)) continue;
    const ChainFault fault = chains.follow(ref, chain);
    if (fault == ChainFault::None) {
      intactBlocks += static_cast<int32_t>(chain.size());
    } else {
      brokenHead[ref] = 1;
      logLine(ref, fault);
    }
  }
  chains.forEachHeadlessLoop([&](IsamRef lowest) { logLine(lowest, ChainFault::Loop); });
  report.lostBlocks = chains.liveBlocks() - intactBlocks;
  return ok;
}

}  // namespace

RebuildState& rebuildState() {
  static RebuildState state;
  return state;
}

void ResetRebuildState() {
  rebuildState() = RebuildState{};
}

std::function<void(RebuildStep)>& rebuildStepHook() {
  static std::function<void(RebuildStep)> hook;
  return hook;
}

void ReportRebuildStep(RebuildStep step) {
  if (const auto& hook = rebuildStepHook()) hook(step);
}

bool IsPartialCopy(const std::string& path) {
  plat::File data;
  IsamDataHeader header;
  if (!data.open(path, plat::OpenMode::Read)) return false;
  if (data.size() >= 0 && data.size() < static_cast<int64_t>(sizeof header)) return true;
  return data.readAt(0, &header, sizeof header) && header.updateMarker == kIsamMarkerRebuilding;
}

void DiscardPartialCopy(std::string_view name, const IsamFileNames& names) {
  IsamStatusKeeper keep;
  if (!plat::FileExists(names.backup)) return;
  if (plat::FileExists(names.data) && !IsPartialCopy(names.data)) return;
  isam::DeleteSet(name);
}

bool ChooseRebuildSource(const IsamFileNames& names, bool& fromBackup) {
  fromBackup = plat::FileExists(names.backup);
  if (!fromBackup || !plat::FileExists(names.data)) return true;
  if (!IsPartialCopy(names.data)) {
    isamStatus().fail(kIsamShortWrite);
    return false;
  }
  int err = 0;
  if (plat::RemoveFile(names.data, &err)) return true;
  FailOs(err, kOpDelete);
  return false;
}

bool MoveDataToBackup(const IsamFileNames& names) {
  int err = 0;
  if (!plat::RenameFile(names.data, names.backup, &err)) {
    FailOs(err, kOpRename);
    return false;
  }
  ReportRebuildStep(RebuildStep::BackupMade);
  return true;
}

IsamFileBlock* CreateRebuildSet(std::string_view name, const IsamFileNames& names, int recordLength,
                                int keyCount, const IsamKeyTable& keys) {
  isam::CreateSet(name, recordLength, keyCount, keys, kIsamMarkerRebuilding);
  if (!IsamOK()) {
    // No new data file came to be: the old one goes back to its name, so that
    // no program takes the set for a missing one; should that fail too, the
    // backup keeps the records under its own name.
    if (!plat::FileExists(names.data)) (void)plat::RenameFile(names.backup, names.data);
    return nullptr;
  }
  ReportRebuildStep(RebuildStep::SetCreated);
  IsamFileBlock* fb = isam::OpenSet(name, {.acceptUpdateMarker = true});
  if (fb == nullptr) return nullptr;
  isam::KeepUpdateMarker(fb, kIsamMarkerRebuilding);
  if (IsamOK()) return fb;
  IsamStatusKeeper keep;
  isam::CloseSet(fb);
  return nullptr;
}

bool RemoveRebuildBackup(const IsamFileNames& names) {
  int err = 0;
  if (plat::FileExists(names.backup) && !plat::RemoveFile(names.backup, &err)) {
    FailOs(err, kOpDelete);
    return false;
  }
  ReportRebuildStep(RebuildStep::BackupRemoved);
  return true;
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
  CopyDataFile(name, recordLength, keyCount, keys, false, {}, {}, keyCount != 0);
  if (IsamOK() && keyCount != 0) RebuildIndex(name, keyCount, keys, deleteFailing, buildKey, false, true);
}

void RebuildDataFile(const ShortStr& name, int recordLength, int keyCount, const IsamKeyTable& keys,
                     bool variable, const RebuildCopyRoutine& copy, const RebuildKeepTest& keep) {
  CopyDataFile(name, recordLength, keyCount, keys, variable, copy, keep, false);
}

void RebuildIndex(const ShortStr& name, int keyCount, const IsamKeyTable& keys, bool deleteFailing,
                  const RebuildKeyBuilder& buildKey, bool variable, bool keyLog) {
  isamStatus().reset();
  rebuildState().chains = {};
  IsamExclusiveClaim claim;
  if (!claim.acquire(name)) return;
  const IsamFileNames names = IsamSetFileNames(name);
  plat::File data;
  IsamDataHeader header;
  if (!CheckDataFile(names, keyCount, variable, data, header)) return;
  if (variable && !PrepareVarRecBuffer()) return;

  // Marked from the start: an index pass that does not complete leaves a set
  // that is offered for rebuild again, never one with a partial index.
  isam::WriteUpdateMarker(name, kIsamMarkerChanging);
  if (!IsamOK()) return;
  isam::CreateIndexFile(name, keyCount, keys);
  if (!IsamOK()) return;
  FirstFailure failure;
  IsamFileBlock* fb = isam::OpenSet(name, {.acceptUpdateMarker = true});
  failure.note();
  if (fb == nullptr) return;
  isam::WriteLock(fb);
  failure.note();

  KeyLog log(IsamForceExtension(names.data, kKeyLogExtension), keyLog);
  const int length = header.recordLength;
  ChainMap chains;
  std::vector<uint8_t> brokenHead;
  if (variable && !failure.failed()) {
    if (!chains.scan(data, length, header.slotsUsed) ||
        !LogBrokenChains(chains, header.slotsUsed, log, brokenHead)) {
      failure.note();
    }
  }
  ChainReader reader(data, length);
  RecordBuffer in;
  AllocRecordBuffer(length, in);
  std::vector<uint8_t> record(static_cast<std::size_t>(length));
  std::vector<IsamRef> blocks;
  for (int k = 1; k <= keyCount && !failure.failed(); ++k) {
    in.count = 0;  // records deleted by the pass before are read afresh
    for (IsamRef ref = 1; ref <= header.slotsUsed && !failure.failed(); ++ref) {
      const RecordRead read = ReadBufferedRecord(data, in, ref, record.data());
      if (read == RecordRead::End) break;
      if (read == RecordRead::Failed) {
        failure.note();
        break;
      }
      // The whole record: the slot itself, or the chain it heads.
      const uint8_t* whole = record.data();
      std::size_t wholeLength = static_cast<std::size_t>(length);
      bool indexed = IsActiveRecord(record.data(), length);
      blocks.assign(1, ref);
      if (indexed && variable) {
        indexed = chains.isHead(ref) && !brokenHead[ref];
        if (indexed) {
          chains.follow(ref, blocks);
          if (!reader.read(blocks, wholeLength)) {
            failure.note();
            break;
          }
          whole = rebuildState().varRecBuffer.data();
        }
      }
      if (indexed) {
        const ShortStr key = buildKey(whole, k);
        if (KeyGoesIntoIndex(key)) {
          isam::AddKey(fb, k, ref, IndexKey(key));
          if (IsamError() == kIsamKeyExists &&
              HandleDuplicate(fb, log, whole, wholeLength, blocks, k, key, deleteFailing, buildKey)) {
            isamStatus().reset();  // a duplicate is no failure of the pass
          }
          failure.note();
        }
      }
      if (!failure.failed()) ReportProgress(failure, ref, header.slotsUsed);
    }
  }
  if (!log.close()) failure.note();
  // Broken chains stay in the data file for a data pass to sort out.
  const bool chainsBroken = rebuildState().chains.brokenChains > 0;
  if (failure.failed() || chainsBroken) isam::MarkDamaged(fb);
  isam::Unlock(fb);
  failure.note();
  isam::CloseSet(fb);
  failure.note();
  if (!failure.failed() && chainsBroken) failure.fail(kIsamBrokenChains);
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
