#pragma once
// The document files a new installation gets: the document mask, nummer.dat
// and a sample quote. The demo installation and the tests of the program
// start write them with the document code's own record layout.

#include <cstddef>
#include <string>

namespace documents {

// A whole file of those bytes (created or replaced).
bool WriteBytes(const std::string& path, const void* data, std::size_t size);
// A mask with every required header field, the customer number, the
// commission, a subject and a jump mark.
bool WriteSampleMask(const std::string& path);
// Ten records: quote 1000, invoice 5000, customer number 10000, the rest 1.
bool WriteSampleNumberFile(const std::string& path);
// A saved quote of three positions with its sum.
bool WriteSampleDocument(const std::string& path);

}  // namespace documents
