/*
 * Runs DosIoCode over a table of errno values and expects the listed code for each, with 0 staying
 * 0.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/io/file.h"

namespace plat {
namespace {

TEST(DosIoCode, MapsSystemErrorsToTheCodesOfTheErrorTexts) {
  // Different errors may share a code: EACCES and EPERM both give 5; ENOSPC, EDQUOT and EFBIG all
  // give 101.
  const struct {
    int err, code;
  } cases[] = {{0, 0},        {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},  {EACCES, 5},
               {EPERM, 5},    {EBADF, 6},   {ENOMEM, 8},  {EINVAL, 10}, {ENOSPC, 101},
               {EDQUOT, 101}, {EFBIG, 101}, {EROFS, 150}, {EIO, 100}};
  for (const auto& c : cases) EXPECT_EQ(DosIoCode(c.err), c.code) << c.err;
}

}  // namespace
}  // namespace plat
