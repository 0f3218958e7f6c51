// Pieces of a file read or written in one batch: every piece whole and in
// its place, the
// bytes between pieces untouched, a piece beyond the end of the file
// refused, and a write the file may not take reported.

#include "platform/io/filebatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <vector>

#include "platform/io/filecalls.h"
#include "platform/io/filetap.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"

namespace plat {
namespace {

class FileBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_.resize(2000000);
    for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(i * 7 + i / 251);
    ASSERT_TRUE(file_.create(dir_ / "pieces.bin"));
    ASSERT_TRUE(file_.writeAt(0, bytes_.data(), bytes_.size()));
  }
  testkit::TempDir dir_;
  File file_;
  std::vector<uint8_t> bytes_;
};

// Pieces close together (one run), far apart (runs of their own), and
// more runs than one submission holds.
TEST_F(FileBatchTest, EveryPieceComesWhole) {
  const std::vector<std::vector<std::pair<int64_t, std::size_t>>> cases = {
      {{0, 100}},
      {{10, 50}, {60, 40}, {3000, 1680}, {6000, 1680}},            // back to back, then a gap
      {{100, 10}, {50000, 1000}, {120000, 4096}, {190000, 9999}},  // far apart
      [] {
        std::vector<std::pair<int64_t, std::size_t>> many;
        for (int i = 0; i < 70; ++i) many.push_back({int64_t{i} * 20000, 1000});  // 70 runs of one
        return many;
      }(),
  };
  for (const auto& pieces : cases) {
    SCOPED_TRACE(pieces.size());
    std::vector<std::vector<uint8_t>> out;
    std::vector<ReadPiece> asked;
    for (const auto& [offset, size] : pieces) out.emplace_back(size + 8, uint8_t{0xEE});
    for (std::size_t i = 0; i < pieces.size(); ++i)
      asked.push_back({pieces[i].first, out[i].data(), pieces[i].second});
    BatchReader reader;
    int err = -1;
    ASSERT_TRUE(reader.read(file_, asked.data(), static_cast<int>(asked.size()), &err));
    EXPECT_EQ(err, 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const auto [offset, size] = pieces[i];
      EXPECT_TRUE(
          std::equal(out[i].begin(), out[i].begin() + static_cast<long>(size), bytes_.begin() + offset))
          << i;
      EXPECT_EQ(out[i][size], 0xEE) << "written past piece " << i;
    }
  }
}

TEST_F(FileBatchTest, APieceBeyondTheEndIsRefused) {
  std::vector<uint8_t> a(100), b(100);
  const ReadPiece pieces[] = {{1000, a.data(), a.size()}, {1999950, b.data(), b.size()}};
  BatchReader reader;
  int err = 0;
  EXPECT_FALSE(reader.read(file_, pieces, 2, &err));
  EXPECT_EQ(err, EIO);
}

// Runs far apart cost one call each.
TEST_F(FileBatchTest, RunsFarApartTakeOneCallEach) {
  std::vector<uint8_t> out(8 * 1000);
  std::vector<ReadPiece> pieces;
  for (int i = 0; i < 8; ++i) pieces.push_back({int64_t{i} * 24000, out.data() + i * 1000, 1000});
  BatchReader reader;
  const FileCallCounts before = FileCalls();
  ASSERT_TRUE(reader.read(file_, pieces.data(), 8, nullptr));
  EXPECT_EQ(FileCalls().reads - before.reads, 8u);
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(std::equal(out.begin() + i * 1000, out.begin() + (i + 1) * 1000, bytes_.begin() + i * 24000));
}

// A process started by fork reads with the parent's reader, which the
// parent goes on using.
TEST_F(FileBatchTest, AForkedChildAndItsParentBothReadRight) {
  BatchReader reader;
  const auto readsRight = [&] {
    std::vector<uint8_t> out(4 * 1000);
    std::vector<ReadPiece> pieces;
    for (int i = 0; i < 4; ++i) pieces.push_back({int64_t{i} * 300000 + 7, out.data() + i * 1000, 1000});
    if (!reader.read(file_, pieces.data(), 4, nullptr)) return false;
    for (int i = 0; i < 4; ++i)
      if (!std::equal(out.begin() + i * 1000, out.begin() + (i + 1) * 1000, bytes_.begin() + i * 300000 + 7))
        return false;
    return true;
  };
  ASSERT_TRUE(readsRight());
  const pid_t child = testkit::ForkChild([&] {
    for (int i = 0; i < 200; ++i)
      if (!readsRight()) return 1;
    return 0;
  });
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(readsRight());
  EXPECT_EQ(testkit::WaitChild(child), 0);
  EXPECT_TRUE(readsRight());
}

// Pieces back to back (one run), far apart, and more runs than one
// submission holds land in their places; the bytes between them stay.
TEST_F(FileBatchTest, EveryWrittenPieceLandsInItsPlace) {
  std::vector<std::pair<int64_t, std::size_t>> places = {{10, 50}, {60, 40}, {3000, 1680}, {4680, 1680}};
  for (int i = 0; i < 150; ++i)
    places.push_back({10000 + int64_t{i} * 12000, 1000 + static_cast<std::size_t>(i)});
  std::vector<std::vector<uint8_t>> data;
  std::vector<WritePiece> pieces;
  for (std::size_t i = 0; i < places.size(); ++i)
    data.emplace_back(places[i].second, static_cast<uint8_t>(i + 1));
  for (std::size_t i = 0; i < places.size(); ++i)
    pieces.push_back({&file_, places[i].first, data[i].data(), data[i].size()});
  BatchWriter batch;
  const uint64_t before = FileCalls().writes;
  ASSERT_TRUE(batch.write(pieces.data(), static_cast<int>(pieces.size())));
  EXPECT_EQ(FileCalls().writes - before, places.size() - 2);  // one a run
  std::vector<uint8_t> expected = bytes_;
  for (std::size_t i = 0; i < places.size(); ++i)
    std::copy(data[i].begin(), data[i].end(), expected.begin() + places[i].first);
  std::vector<uint8_t> now(bytes_.size());
  ASSERT_TRUE(file_.readAt(0, now.data(), now.size()));
  EXPECT_TRUE(now == expected);
}

// A write beyond what the process may write fails with the file's error,
// as a full disk fails it; the pieces before it are written.
TEST_F(FileBatchTest, AWriteTheFileMayNotTakeFails) {
  const pid_t child = testkit::ForkChild([&] {
    testkit::LimitFileSize(bytes_.size() + 100);
    std::vector<uint8_t> a(1000, 0x11), b(1000, 0x22);
    const WritePiece pieces[] = {{&file_, 5000, a.data(), a.size()},
                                 {&file_, static_cast<int64_t>(bytes_.size()), b.data(), b.size()}};
    BatchWriter batch;
    int err = 0;
    if (batch.write(pieces, 2, &err) || err != EFBIG) return 1;
    std::vector<uint8_t> now(1000);
    return file_.readAt(5000, now.data(), now.size()) && now == a ? 0 : 2;
  });
  EXPECT_EQ(testkit::WaitChild(child), 0);
}

// A test's tap sees every write, and one it fails is reported.
TEST_F(FileBatchTest, TheTapSeesEveryWrite) {
  struct Seen {
    std::vector<int64_t> offsets;
  } seen;
  SetFileTap(
      [](const FileEvent& e, void* context) {
        if (e.kind != FileEvent::Kind::Write) return 0;
        static_cast<Seen*>(context)->offsets.push_back(e.offset);
        return e.offset == 90000 ? EIO : 0;
      },
      &seen);
  std::vector<uint8_t> a(100, 1);
  const WritePiece pieces[] = {{&file_, 1000, a.data(), a.size()},
                               {&file_, 50000, a.data(), a.size()},
                               {&file_, 90000, a.data(), a.size()}};
  BatchWriter batch;
  int err = 0;
  const bool written = batch.write(pieces, 3, &err);
  SetFileTap(nullptr, nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(err, EIO);
  EXPECT_EQ(seen.offsets, (std::vector<int64_t>{1000, 50000, 90000}));
}

// Pieces of two files written in one batch: every byte in its place, those
// that follow one another back to back in one write.
class BatchWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(a_.create(dir_ / "a.bin"));
    ASSERT_TRUE(b_.create(dir_ / "b.bin"));
    ASSERT_TRUE(a_.writeAt(0, std::vector<uint8_t>(100000, 0).data(), 100000));
    ASSERT_TRUE(b_.writeAt(0, std::vector<uint8_t>(100000, 0).data(), 100000));
    for (int i = 0; i < 40; ++i) {
      // Two pieces back to back, then a gap; the files take turns.
      const File& f = i % 4 < 2 ? a_ : b_;
      const int64_t offset = int64_t{i / 4} * 5000 + (i % 2) * 100;
      bytes_.emplace_back(100, static_cast<uint8_t>(i + 1));
      pieces_.push_back({&f, offset, bytes_.back().data(), 100});
    }
  }
  // What the file holds where the piece went.
  std::vector<uint8_t> Stored(const WritePiece& p) {
    std::vector<uint8_t> out(p.size);
    File& f = p.file == &a_ ? a_ : b_;
    EXPECT_TRUE(f.readAt(p.offset, out.data(), out.size()));
    return out;
  }
  testkit::TempDir dir_;
  File a_, b_;
  std::vector<std::vector<uint8_t>> bytes_;
  std::vector<WritePiece> pieces_;
};

TEST_F(BatchWriterTest, EveryPieceLandsInItsPlaceInFewCalls) {
  BatchWriter writer;
  const FileCallCounts before = FileCalls();
  int err = -1;
  ASSERT_TRUE(writer.write(pieces_.data(), static_cast<int>(pieces_.size()), &err));
  EXPECT_EQ(err, 0);
  const FileCallCounts after = FileCalls();
  // Twenty runs: a vectored write each.
  EXPECT_EQ(after.writes - before.writes, 20u);
  for (std::size_t i = 0; i < pieces_.size(); ++i) EXPECT_EQ(Stored(pieces_[i]), bytes_[i]) << i;
}

// A write the disk refuses ends the batch there: what comes before it is
// written, nothing after it.
TEST_F(BatchWriterTest, AFailedWriteEndsTheBatchInOrder) {
  struct Refuse {
    const void* piece;
  } refuse{pieces_[13].data};
  SetFileTap(
      [](const FileEvent& e, void* context) {
        return e.kind == FileEvent::Kind::Write && e.data == static_cast<Refuse*>(context)->piece ? ENOSPC
                                                                                                  : 0;
      },
      &refuse);
  BatchWriter writer;
  int err = 0;
  EXPECT_FALSE(writer.write(pieces_.data(), static_cast<int>(pieces_.size()), &err));
  SetFileTap(nullptr, nullptr);
  EXPECT_EQ(err, ENOSPC);
  for (std::size_t i = 0; i < pieces_.size(); ++i)
    EXPECT_EQ(Stored(pieces_[i]), i < 13 ? bytes_[i] : std::vector<uint8_t>(100, 0)) << i;
}

// A sync among the pieces comes in its place: the tap sees it between the
// writes around it, and one the disk fails ends the batch there.
TEST_F(BatchWriterTest, ASyncComesInItsPlace) {
  struct Seen {
    std::vector<std::pair<FileEvent::Kind, std::string>> events;
    bool failSync = false;
  };
  SetDiskSyncs(true);
  for (const bool failSync : {false, true}) {
    SCOPED_TRACE(failSync);
    ASSERT_TRUE(b_.writeAt(0, std::vector<uint8_t>(100, 0).data(), 100));
    Seen seen{{}, failSync};
    SetFileTap(
        [](const FileEvent& e, void* context) {
          auto& s = *static_cast<Seen*>(context);
          s.events.push_back({e.kind, std::filesystem::path(e.path).filename().string()});
          return e.kind == FileEvent::Kind::Sync && s.failSync ? EIO : 0;
        },
        &seen);
    const WritePiece pieces[] = {pieces_[0], SyncPiece(a_), pieces_[2], SyncPiece(b_)};
    BatchWriter writer;
    const FileCallCounts before = FileCalls();
    int err = 0;
    const bool written = writer.write(pieces, 4, &err);
    SetFileTap(nullptr, nullptr);
    const FileCallCounts after = FileCalls();
    using K = FileEvent::Kind;
    if (failSync) {
      EXPECT_FALSE(written);
      EXPECT_EQ(err, EIO);
      EXPECT_EQ(seen.events, (decltype(seen.events){{K::Write, "a.bin"}, {K::Sync, "a.bin"}}));
      EXPECT_EQ(Stored(pieces_[2]), std::vector<uint8_t>(100, 0));
      continue;
    }
    ASSERT_TRUE(written) << err;
    EXPECT_EQ(seen.events,
              (decltype(seen.events){
                  {K::Write, "a.bin"}, {K::Sync, "a.bin"}, {K::Write, "b.bin"}, {K::Sync, "b.bin"}}));
    EXPECT_EQ(Stored(pieces_[0]), bytes_[0]);
    EXPECT_EQ(Stored(pieces_[2]), bytes_[2]);
    EXPECT_EQ(after.writes - before.writes, 2u);
    EXPECT_EQ(after.syncs - before.syncs, 2u);
  }
  SetDiskSyncs(false);
}

}  // namespace
}  // namespace plat
