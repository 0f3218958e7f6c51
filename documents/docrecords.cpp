/*
 * Converts positions between memory and file form and repairs header text lengths, through the
 * inline helpers of the header.
 */
#include "documents/docrecords.h"

namespace documents {

int ClampHeaderLengths(DocumentFileHeader& header) {
  // Adding, unlike ||, runs every cut even after one has reported true.
  return ClampLength(header.signature) + ClampLength(header.customerNumber) + ClampLength(header.addressKey);
}

int ClampHeaderLengths(DocumentHeader& header) {
  return ClampLength(header.addressKey) + ClampLength(header.customerNumber) + ClampLength(header.termsCode);
}

PositionFileBody ToFileBody(const PositionRecord& record) {
  unsigned char raw[kDocumentRecordSize];
  // Encoding goes through the full record; the body is what follows its kind byte.
  WritePositionFileRecord(record, raw);
  PositionFileBody body;
  std::memcpy(static_cast<void*>(&body), raw + offsetof(PositionFileRecord, position), sizeof body);
  return body;
}

PositionRecord FromFileBody(const PositionFileBody& body, bool& clamped) {
  PositionRecord record;
  clamped = DecodeFileBody(body, record);
  return record;
}

}  // namespace documents
