#pragma once
// The record converters: one per data area, each rewriting an old file of
// fixed-size records into a staged new file in which every money field is
// converted to euro. A converter knows only the record size, where the
// amounts lie and which record kinds carry them; the layouts belong to the
// files' owners.
//
// A file that does not fit its layout (a size that is no whole number of
// records, an ISAM header naming another record length) fails its area and
// nothing of it is cut; only the torn tail of a file that qov itself writes
// past (the invoice book and the stock protocol) is left out, with a log line.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "euroconv/convstate.h"
#include "euroconv/staging.h"
#include "foundation/money.h"

namespace euroconv {

// Which records a group of fields is converted in.
enum class When : uint8_t {
  Always,
  KindWord27,     // the 16-bit kind word at 27 equals `value`
  BookingAmount,  // byte 4 (booking kind) below 9
  BookingShare,   // byte 4 is 1 or 6 and byte 63 is 255
  Byte21Set,      // byte 21 is not 0
  IncomingStock,  // byte 0 is "i"
};

struct FieldGroup {
  When when = When::Always;
  int value = 0;
  std::vector<int> offsets;  // six-byte reals
};

// Conversions beyond plain reals.
enum class Special : uint8_t { None, ArticleTexts, InvoiceAmount };

struct RecordFileLayout {
  const char* logArea;       // log lines ("... umgestellt!")
  const char* reportArea;    // the question after a failure (with umlauts)
  const char* meterCaption;  // nullptr: no meter
  int recordSize;
  bool headerKept;    // record 0 is the ISAM header, copied with the stamp of a new set
  bool tornTailKept;  // a trailing partial record is left out, logged
  std::vector<FieldGroup> groups;
  Special special = Special::None;
};

// The tables of every record-file area, by log area.
const std::vector<RecordFileLayout>& RecordFileSpecs();
const RecordFileLayout& RecordLayout(const std::string& logArea);

// Whether the group's condition holds for the record.
[[nodiscard]] bool GroupApplies(const FieldGroup& group, const uint8_t* record);

// Converts the records of a whole file image in place (the tail of a torn
// file is cut off when the layout allows it). AreaFailure names the reason.
void ConvertRecords(const RecordFileLayout& layout, std::vector<uint8_t>& bytes);
void ConvertRecords(const RecordFileLayout& layout, FileImage& bytes);

// Runs one area in the common pattern: `body` converts and returns false when
// the old file is missing. Logs "<area> umgestellt!", or on a failure
// "!!! Konnte <area> nicht umstellen!" with the reason and asks
// (ReportConversionError); a No raises ConversionStopped. Ends with an empty
// log line.
void RunArea(const ShortStr& logArea, const ShortStr& reportArea, const std::function<bool()>& body);

// A record-file area: converts `oldPath` (missing: nothing) into the staged
// new file by the extension mapping.
void ConvertRecordArea(const RecordFileLayout& layout, const std::string& oldPath);
// The same for every file of a search (Angebotsspiegel, Hausverwaltung-
// Buchungen): area and caption carry each file's name.
void ConvertRecordAreaEach(const RecordFileLayout& layout, const std::string& directory,
                           const std::string& pattern, const ShortStr& captionPrefix);

// RA-Buch: rabuch.dat, and rabuch.zus as far as it reaches.
void ConvertInvoiceBook(const std::string& directory);

// Files of bare six-byte reals, exactly `count` of them (lohn.dat, edel.dat,
// rohpreis.dat).
void ConvertFixedCount(const ShortStr& logArea, const std::string& oldPath, int count);

// Text files of one number per line (gemein.dat, ecklohn.dat).
void ConvertNumberLines(const ShortStr& logArea, const std::string& oldPath);
// rizezoz\sicher.txt: the amount in characters 19-30 of each line.
void ConvertSecurities(const std::string& oldPath);

// The text of a real as the runtime writes one without width:
// " 5.11300000000000E+0001".
ShortStr RuntimeRealText(const foundation::Decimal& value);

}  // namespace euroconv
