/*
 * Checks that a file read whole comes back with its bytes or with the reason why not, and that no
 * bytes are returned on failure.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/testsupport/tempdir.h"

namespace plat {
namespace {

TEST(ReadWholeFile, ReadsFilesUpToTheLimitAndRefusesLargerOnes) {
  testkit::TempDir dir;
  // The length is given because the third byte is zero and would end the string.
  testkit::WriteFileBytes(dir / "bild.jpg", std::string("\xFF\xD8\0\x01", 4));
  testkit::WriteFileBytes(dir / "leer.dat", "");
  // The limit is inclusive: 4 bytes pass with a limit of 4 and are too large with 3. BILD.JPG
  // finds bild.jpg, and an empty file with limit 0 is a success.
  const struct {
    const char* name;
    int64_t maxBytes;
    WholeFile::Status status;
    std::size_t bytes;
  } cases[] = {
      {"bild.jpg", 4, WholeFile::Status::Read, 4},          {"BILD.JPG", 100, WholeFile::Status::Read, 4},
      {"bild.jpg", 3, WholeFile::Status::TooLarge, 0},      {"leer.dat", 0, WholeFile::Status::Read, 0},
      {"fehlt.jpg", 100, WholeFile::Status::CannotOpen, 0},
  };
  for (const auto& c : cases) {
    const WholeFile file = ReadWholeFile(dir / c.name, c.maxBytes);
    EXPECT_EQ(file.status, c.status) << c.name;
    EXPECT_EQ(file.ok(), c.status == WholeFile::Status::Read) << c.name;
    EXPECT_EQ(file.bytes.size(), c.bytes) << c.name;
  }
  EXPECT_EQ(ReadWholeFile(dir / "bild.jpg", 4).bytes, (std::vector<uint8_t>{0xFF, 0xD8, 0, 1}));
  EXPECT_EQ(ReadWholeFile(dir / "fehlt.jpg", 4).error, ENOENT);
  // On POSIX systems a directory can be opened for reading, so it has to be refused explicitly.
  EXPECT_EQ(ReadWholeFile(dir.path(), 4).status, WholeFile::Status::CannotOpen) << "a directory";
}

}  // namespace
}  // namespace plat
