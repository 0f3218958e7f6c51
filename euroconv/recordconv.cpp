#include "euroconv/recordconv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <thread>

#include "euroconv/convutil.h"
#include "euroconv/euroamount.h"
#include "euroconv/recordworkers.h"
#include "euroconv/staging.h"
#include "foundation/isam.h"
#include "foundation/shortstr.h"
#include "platform/io/paths.h"

namespace euroconv {

using foundation::Decimal;

namespace {

uint16_t WordAt(const uint8_t* record, int offset) {
  return static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8));
}

int32_t LongAt(const uint8_t* record, int offset) {
  int32_t v;
  std::memcpy(&v, record + offset, 4);
  return v;
}

ShortStr Num(int64_t n) {
  return foundation::IntToShortStr(n);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The new file beside the old one, named by the extension mapping.
std::string NewPathFor(const std::string& oldPath) {
  const std::string onDisk = plat::ResolvePath(oldPath);
  const ShortStr newName = NewFileName(NameOf(onDisk));
  if (newName.empty()) throw AreaFailure("keine neue Endung fuer \"" + NameOf(onDisk) + "\"");
  return DirectoryOf(onDisk) + newName;
}

bool OldFileExists(const std::string& path) {
  return plat::FileExists(plat::ResolvePath(path));
}

// Opens the meter for the time of a conversion.
class Meter {
 public:
  explicit Meter(const char* caption, const ShortStr& suffix = {}) : open_(caption != nullptr) {
    if (open_) MeterOpen(ShortStr(caption) + suffix);
  }
  ~Meter() {
    if (open_) MeterClose();
  }
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;

 private:
  bool open_;
};

// Cuts a trailing partial record where the layout lets the file have one
// (logged), else fails: nothing of a file is dropped unnoticed.
std::size_t WholeRecordsIn(const RecordFileLayout& layout, std::size_t bytes) {
  const std::size_t size = static_cast<std::size_t>(layout.recordSize);
  const std::size_t tail = bytes % size;
  if (tail != 0) {
    if (!layout.tornTailKept)
      throw AreaFailure("Dateigroesse " + Num(static_cast<int64_t>(bytes)) +
                        " ist kein Vielfaches der Satzlaenge " + Num(layout.recordSize));
    LogLine("    unvollstaendiger letzter Satz (" + Num(static_cast<int64_t>(tail)) +
            " Bytes) nicht uebernommen");
  }
  return bytes / size;
}

template <typename Bytes>
std::size_t WholeRecords(const RecordFileLayout& layout, Bytes& bytes) {
  const std::size_t count = WholeRecordsIn(layout, bytes.size());
  bytes.resize(count * static_cast<std::size_t>(layout.recordSize));
  return count;
}

// Log lines of a stretch of records, written in order once it is done.
using Notes = std::vector<ShortStr>;

using TextFormat = ShortStr (*)(const Decimal&);

// The amount texts a thread converted last with what they became: the same
// text recurs in many records, and each is parsed, converted and formatted
// once. Only texts that converted are kept.
class TextAmountMemo {
 public:
  static constexpr std::size_t kWidest = 8;

  // The converted text of `text` by `format`, or nullptr where it is not held.
  const char* find(TextFormat format, bool cents, std::string_view text) const {
    for (const Entry& e : entries_)
      if (e.format == format && e.cents == cents && e.width == text.size() &&
          std::memcmp(e.text, text.data(), text.size()) == 0)
        return e.out;
    return nullptr;
  }
  void keep(TextFormat format, bool cents, std::string_view text, const char* out) {
    if (text.size() > kWidest) return;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    e.format = format;
    e.cents = cents;
    e.width = text.size();
    std::memcpy(e.text, text.data(), text.size());
    std::memcpy(e.out, out, text.size());
  }

 private:
  struct Entry {
    TextFormat format = nullptr;
    bool cents = false;
    std::size_t width = 0;
    char text[kWidest] = {}, out[kWidest] = {};
  };
  std::array<Entry, 8> entries_{};
  std::size_t next_ = 0;
};

// What a thread converts the records of a stretch with: the conversion at
// the rate, taken once per stretch, the log lines of its records and the
// amount texts it converted last.
struct RecordWork {
  const foundation::NationalToEuroConverter& conversion;
  Notes& notes;
  TextAmountMemo texts = {};
};

void ConvertTextField(RecordWork& work, uint8_t* record, int64_t index, int offset, int width,
                      TextFormat format, bool cents) {
  const std::string_view text(reinterpret_cast<const char*>(record + offset),
                              static_cast<std::size_t>(width));
  if (foundation::TrimBlanksView(text).empty()) return;  // no value
  if (const char* known = work.texts.find(format, cents, text)) {
    std::memcpy(record + offset, known, static_cast<std::size_t>(width));
    return;
  }
  auto amount = ParseTextAmount(text);
  if (!amount) {
    work.notes.push_back("    Satz " + Num(index) + ", Stelle " + Num(offset) + ": \"" + std::string(text) +
                         "\" ist kein Betrag und bleibt unveraendert");
    return;
  }
  if (cents) *amount = *amount * Decimal::FromUnits(1, 2);
  const ShortStr out = format(EuroOf(*amount));
  work.texts.keep(format, cents, text, out.data());
  std::memcpy(record + offset, out.data(), static_cast<std::size_t>(width));
}

void ConvertArticleTexts(RecordWork& work, uint8_t* r, int64_t index) {
  const uint16_t kind = WordAt(r, 27);
  if (kind == 3) {
    ConvertTextField(work, r, index, 52, 3, FormatAmountText3, false);
    ConvertTextField(work, r, index, 78, 3, FormatAmountText3, false);
    return;
  }
  if (kind != 5) return;
  struct Field {
    int offset, width;
    bool cents;
  };
  auto apply = [&](std::initializer_list<Field> fields) {
    for (const Field& f : fields) {
      auto format = f.cents ? FormatAmountText8Dec : f.width == 8 ? FormatAmountText8 : FormatAmountText6;
      ConvertTextField(work, r, index, f.offset, f.width, format, f.cents);
    }
  };
  switch (r[47]) {
    case '1':
    case '2':
      apply({{79, 8, true}, {87, 8, false}, {95, 8, false}});
      break;
    case '3':
      apply({{51, 8, true}, {59, 6, false}, {65, 6, false}});
      break;
    case '4':
      apply({{50, 6, false}});
      break;
    case '5':
      apply({{89, 8, true}});
      break;
    case '6':
      apply({{52, 8, true}, {60, 6, false}, {66, 6, false}});
      break;
    default:
      break;
  }
}

// The invoice amount at 102 is kept at 556 (byte 555 set) when converted, so
// a further run takes the DM amount from there instead of converting twice.
void ConvertInvoiceAmount(uint8_t* r) {
  if (r[555] == 0) {
    r[555] = 1;
    std::memcpy(r + 556, r + 102, 6);
    ConvertRealAt(r, 102);
  } else {
    std::memcpy(r + 102, r + 556, 6);
    r[555] = 0;
  }
}

void ConvertOneRecord(const RecordFileLayout& layout, uint8_t* record, int64_t index, RecordWork& work) {
  for (const FieldGroup& group : layout.groups)
    if (GroupApplies(group, record)) ConvertRealsAt(work.conversion, record, group.offsets);
  if (layout.special == Special::ArticleTexts) ConvertArticleTexts(work, record, index);
  if (layout.special == Special::InvoiceAmount) ConvertInvoiceAmount(record);
}

constexpr int64_t kMeterEvery = 4096;
constexpr int64_t kRecordsPerThread = 8192;
constexpr int64_t kMaxThreads = 8;

int64_t HardwareThreads() {
  return std::max<int64_t>(1, std::thread::hardware_concurrency());
}

// Runs `convert` for the records first .. count - 1. A large file is shared
// out to the workers' threads in stretches of records; the log lines and the
// first failure come back in record order.
template <typename Convert>
void ForEachRecord(RecordWorkers& workers, int64_t first, int64_t count, const Convert& convert) {
  const int64_t records = count - first;
  const int threads =
      records < 2 * kRecordsPerThread
          ? 1
          : static_cast<int>(std::min({records / kRecordsPerThread, kMaxThreads, HardwareThreads()}));
  struct Stretch {
    int64_t from = 0, to = 0;
    Notes notes;
    std::exception_ptr failure;
  };
  std::vector<Stretch> stretches(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    stretches[t].from = first + records * t / threads;
    stretches[t].to = first + records * (t + 1) / threads;
  }
  workers.run(threads, [&](int t) {
    Stretch& stretch = stretches[static_cast<std::size_t>(t)];
    const bool meter = t == 0;
    try {
      RecordWork work{CurrentConversion(), stretch.notes};
      for (int64_t i = stretch.from; i < stretch.to; ++i) {
        convert(i, work);
        if (meter && i % kMeterEvery == 0) MeterPosition(static_cast<int32_t>(first + (i - first) * threads));
      }
    } catch (...) {
      stretch.failure = std::current_exception();
    }
  });
  for (Stretch& stretch : stretches) {
    for (const ShortStr& note : stretch.notes) LogLine(note);
    if (stretch.failure) std::rethrow_exception(stretch.failure);
  }
}

}  // namespace

bool GroupApplies(const FieldGroup& group, const uint8_t* r) {
  switch (group.when) {
    case When::Always:
      return true;
    case When::KindWord27:
      return WordAt(r, 27) == group.value;
    case When::BookingAmount:
      return r[4] < 9;
    case When::BookingShare:
      return (r[4] == 1 || r[4] == 6) && r[63] == 255;
    case When::Byte21Set:
      return r[21] != 0;
    case When::IncomingStock:
      return r[0] == 'i';
  }
  return false;
}

namespace {

// Record 0 of a file set is the ISAM header: its record length tells a file
// of another layout. The first record that holds data.
int64_t FirstDataRecord(const RecordFileLayout& layout, const uint8_t* first, int64_t count) {
  if (!layout.headerKept || count == 0) return 0;
  const int32_t length = LongAt(first, 12);
  if (length != layout.recordSize)
    throw AreaFailure("Kopfsatz nennt Satzlaenge " + Num(length) + " statt " + Num(layout.recordSize));
  return 1;
}

// The slots of a file set that its header's chain of deleted slots holds.
// A record whose status word is not 0 is deleted only when it is on that
// chain; any other is damage, and the index may still reach it, so it is
// never passed over as deleted. `chainWord` reads the first long of a slot.
class DeletedSlots {
 public:
  template <typename ChainWord>
  DeletedSlots(const std::string& fileName, const uint8_t* header, int64_t count, const ChainWord& chainWord)
      : name_(fileName), deleted_(static_cast<std::size_t>(std::max<int64_t>(count, 0)), false) {
    int32_t slot = LongAt(header, 0);
    const int32_t length = LongAt(header, 4);
    for (int32_t n = 0; n < length; ++n) {
      if (slot < 1 || slot >= count || deleted_[static_cast<std::size_t>(slot)]) Broken();
      deleted_[static_cast<std::size_t>(slot)] = true;
      slot = chainWord(slot);
    }
    // An empty chain is empty whatever its head says.
    if (length != 0 && slot != -1) Broken();
  }
  // Whether the record may be converted: live, or skipped as deleted;
  // AreaFailure naming file and record when its status word is damaged.
  bool live(const uint8_t* record, int64_t i) const {
    const int32_t status = LongAt(record, 0);
    if (status == 0) return true;
    if (deleted_[static_cast<std::size_t>(i)]) return false;
    throw AreaFailure(name_ + ", Satz " + Num(i) + ": Statuswort " + Num(status) +
                      " ist weder ein g\x81ltiger noch ein gel\x94schter Satz");
  }

 private:
  [[noreturn]] void Broken() const {
    throw AreaFailure(name_ + ": die Kette der gel\x94schten S\x84tze ist besch\x84" + "digt");
  }
  std::string name_;
  std::vector<bool> deleted_;
};

// Converts the records from .. to - 1 of a file, which lie in `stretch`
// from record `at` on.
void ConvertStretch(RecordWorkers& workers, const RecordFileLayout& layout, const DeletedSlots* deleted,
                    uint8_t* stretch, int64_t at, int64_t from, int64_t to) {
  const int size = layout.recordSize;
  // The converted file set is a new set: a journal written for the old one,
  // or for a copy of it, never fits it.
  if (layout.headerKept && at == 0 && from > 0) foundation::IsamStampNewSet(stretch, size);
  ForEachRecord(workers, from, to, [&](int64_t i, RecordWork& work) {
    uint8_t* record = stretch + (i - at) * size;
    // A deleted record of a file set holds no data.
    if (!deleted || deleted->live(record, i)) ConvertOneRecord(layout, record, i, work);
  });
}

template <typename Bytes>
void ConvertRecordsOf(RecordWorkers& workers, const RecordFileLayout& layout, Bytes& bytes,
                      const std::string& fileName) {
  const auto count = static_cast<int64_t>(WholeRecords(layout, bytes));
  const int64_t first = FirstDataRecord(layout, bytes.data(), count);
  std::optional<DeletedSlots> deleted;
  if (first > 0)
    deleted.emplace(fileName, bytes.data(), count, [&](int32_t slot) {
      return LongAt(bytes.data() + int64_t{slot} * layout.recordSize, 0);
    });
  MeterTotal(static_cast<int32_t>(count));
  ConvertStretch(workers, layout, deleted ? &*deleted : nullptr, bytes.data(), 0, first, count);
  MeterPosition(static_cast<int32_t>(count));
}

}  // namespace

void ConvertRecords(const RecordFileLayout& layout, std::vector<uint8_t>& bytes) {
  RecordWorkers workers;
  ConvertRecordsOf(workers, layout, bytes, layout.logArea);
}

void ConvertRecords(const RecordFileLayout& layout, FileImage& bytes) {
  RecordWorkers workers;
  ConvertRecordsOf(workers, layout, bytes, layout.logArea);
}

void RunArea(const ShortStr& logArea, const ShortStr& reportArea, const std::function<bool()>& body) {
  ShortStr reason;
  try {
    if (body()) LogLine(logArea + " umgestellt!");
    LogLine("");
    return;
  } catch (const ConversionStopped&) {
    throw;
  } catch (const std::bad_alloc&) {
    reason = "nicht genug Speicher";
  } catch (const std::exception& e) {
    reason = e.what();
  }
  LogLine("!!! Konnte " + logArea + " nicht umstellen!");
  LogLine("    " + reason);
  const bool stop = ReportConversionError(reportArea);
  LogLine("");
  if (stop) throw ConversionStopped(reportArea);
}

namespace {

// The bytes of a record file converted at a time: the old file is read,
// converted and written on in stretches through one buffer, so that a large
// file needs neither memory of its size nor the fresh pages of it, and each
// stretch is still in the processor's cache when it is written. A stretch
// this small is converted on the thread that reads and writes it (see
// ForEachRecord): shared out, its bytes would travel between the processors'
// caches, which cost more processor time than the threads saved, while the
// time on the clock goes mostly to the writes and the flush.
constexpr std::size_t kStretchBytes = std::size_t{1} << 20;

void ConvertRecordFile(const RecordFileLayout& layout, const std::string& oldPath) {
  OldFile old(oldPath);
  const auto size = static_cast<std::size_t>(layout.recordSize);
  const auto count = static_cast<int64_t>(WholeRecordsIn(layout, static_cast<std::size_t>(old.size())));
  const int64_t perStretch = static_cast<int64_t>(std::max<std::size_t>(1, kStretchBytes / size));
  FileImage stretch(static_cast<std::size_t>(std::min(count, perStretch)) * size);
  int64_t first = 0;
  std::optional<DeletedSlots> deleted;
  if (count > 0) {
    old.readAt(0, stretch.data(), size);
    first = FirstDataRecord(layout, stretch.data(), count);
    if (first > 0)
      deleted.emplace(NameOf(plat::ResolvePath(oldPath)), stretch.data(), count, [&](int32_t slot) {
        uint8_t word[4];
        old.readAt(int64_t{slot} * layout.recordSize, word, sizeof word);
        return LongAt(word, 0);
      });
  }
  MeterTotal(static_cast<int32_t>(count));
  StagingWriter staged(NewPathFor(oldPath));
  RecordWorkers workers;
  for (int64_t from = 0; from < count; from += perStretch) {
    const int64_t to = std::min(count, from + perStretch);
    const std::size_t bytes = static_cast<std::size_t>(to - from) * size;
    const auto offset = static_cast<int64_t>(static_cast<std::size_t>(from) * size);
    old.readAt(offset, stretch.data(), bytes);
    ConvertStretch(workers, layout, deleted ? &*deleted : nullptr, stretch.data(), from,
                   std::max(from, first), to);
    staged.writeAt(offset, stretch.data(), bytes);
  }
  MeterPosition(static_cast<int32_t>(count));
  staged.finish();
  old.done();
}

}  // namespace

void ConvertRecordArea(const RecordFileLayout& layout, const std::string& oldPath) {
  const Meter meter(layout.meterCaption);
  RunArea(layout.logArea, layout.reportArea, [&] {
    if (!OldFileExists(oldPath)) return false;
    ConvertRecordFile(layout, oldPath);
    return true;
  });
}

void ConvertRecordAreaEach(const RecordFileLayout& layout, const std::string& directory,
                           const std::string& pattern, const ShortStr& captionPrefix) {
  for (const std::string& name : FindFiles(directory, pattern)) {
    const Meter meter(captionPrefix.c_str(), name);
    const ShortStr suffix = " \"" + name + "\"";
    RunArea(layout.logArea + suffix, layout.reportArea + suffix, [&] {
      ConvertRecordFile(layout, plat::WithTrailingSlash(plat::ResolvePath(directory)) + name);
      return true;
    });
  }
}

namespace {

// The invoice book's companion record holds amounts only where the booking
// carries the marker: its text at 22 starts with four line feeds.
bool HasCompanionAmounts(const uint8_t* book) {
  return book[22] >= 4 && book[23] == 10 && book[24] == 10 && book[25] == 10 && book[26] == 10;
}

}  // namespace

void ConvertInvoiceBook(const std::string& directory) {
  const RecordFileLayout& bookLayout = RecordLayout("RA-Buch");
  const RecordFileLayout& companionSpec = RecordLayout("RA-Buch-Zusatz");
  const std::string dir = plat::WithTrailingSlash(directory);
  const std::string book = dir + "rabuch.dat", companion = dir + "rabuch.zus";
  const Meter meter(bookLayout.meterCaption);
  RunArea(bookLayout.logArea, bookLayout.reportArea, [&] {
    const bool haveBook = OldFileExists(book), haveCompanion = OldFileExists(companion);
    if (!haveBook && !haveCompanion) return false;
    if (!haveBook) throw AreaFailure("rabuch.zus ohne rabuch.dat");
    // The book is converted in place: its amounts lie apart from the marker
    // that tells which companion records hold amounts.
    FileImage converted = ReadOldImage(book);
    const std::size_t bookCount = WholeRecords(bookLayout, converted);
    RecordWorkers workers;
    ConvertRecordsOf(workers, bookLayout, converted, NameOf(plat::ResolvePath(book)));
    if (haveCompanion) {
      FileImage extra = ReadOldImage(companion);
      const std::size_t count = WholeRecords(companionSpec, extra);
      // Bookings without a companion record are normal (the book reads them
      // as empty); a companion beyond the last booking belongs to none.
      if (count > bookCount)
        throw AreaFailure("rabuch.zus hat " + Num(static_cast<int64_t>(count)) + " Saetze, rabuch.dat nur " +
                          Num(static_cast<int64_t>(bookCount)));
      ForEachRecord(workers, 0, static_cast<int64_t>(count), [&](int64_t i, RecordWork& work) {
        if (HasCompanionAmounts(converted.data() + i * bookLayout.recordSize))
          ConvertOneRecord(companionSpec, extra.data() + i * companionSpec.recordSize, i, work);
      });
      StageNewFile(NewPathFor(book), converted);
      StageNewFile(NewPathFor(companion), extra);
    } else {
      StageNewFile(NewPathFor(book), converted);
    }
    return true;
  });
}

void ConvertFixedCount(const ShortStr& logArea, const std::string& oldPath, int count) {
  RunArea(logArea, logArea, [&] {
    if (!OldFileExists(oldPath)) return false;
    std::vector<uint8_t> bytes = ReadOldFile(oldPath);
    if (bytes.size() != static_cast<std::size_t>(count) * 6)
      throw AreaFailure("Dateigroesse " + Num(static_cast<int64_t>(bytes.size())) + " statt " +
                        Num(count * 6));
    for (int i = 0; i < count; ++i) ConvertRealAt(bytes.data(), i * 6);
    StageNewFile(NewPathFor(oldPath), bytes);
    return true;
  });
}

}  // namespace euroconv
