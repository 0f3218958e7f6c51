#pragma once
// The documents' name for the safe file writer, which lives in the platform
// layer so that programs without the documents (eurovak) write files the
// same way.

#include "platform/io/safefile.h"

namespace documents {

using plat::AtomicFileWriter;
using plat::kForeignTemporaryFileAgeSeconds;
using plat::RemoveStaleTemporaryFiles;

}  // namespace documents
