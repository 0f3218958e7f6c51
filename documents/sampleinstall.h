#pragma once
// The document files a new installation gets: the document mask, nummer.dat
// and a sample quote. The demo installation and the tests of the program
// start write them with the document code's own record layout.

#include <string>

namespace documents {

// A mask with every required header field, the customer number, the
// commission, a subject and a jump mark.
[[nodiscard]] bool WriteSampleMask(const std::string& path);
// nummer.dat through the numbering (its layout follows the loaded number
// length): the next quote is 1000, the next invoice 5000, the last customer
// number 10050, the other counters 1.
[[nodiscard]] bool WriteSampleNumberFile();
// A saved quote of three positions with its sum.
[[nodiscard]] bool WriteSampleDocument(const std::string& path);

}  // namespace documents
