#include "documents/docrecords.h"

namespace documents {

int ClampHeaderLengths(DocumentFileHeader& header) {
  return ClampLength(header.signature) + ClampLength(header.customerNumber) + ClampLength(header.addressKey);
}

int ClampHeaderLengths(DocumentHeader& header) {
  return ClampLength(header.addressKey) + ClampLength(header.customerNumber) + ClampLength(header.termsCode);
}

PositionFileBody ToFileBody(const PositionRecord& record) {
  PositionFileBody body;
  body.lock = record.lock;
  body.kind = record.kind;
  body.number = record.number;
  for (int v = 0; v < kPositionValueCount; ++v) body.values[v] = record.values[v];
  body.materialList = 0;
  body.marks[0] = record.marks[0];
  body.marks[1] = record.marks[1];
  return body;
}

PositionRecord FromFileBody(const PositionFileBody& body, bool& clamped) {
  PositionRecord record;
  clamped = DecodeFileBody(body, record);
  return record;
}

}  // namespace documents
