/*
 * Checks the size a picture is shown at and the dialog that assigns pictures to entries.
 * FitPicture is tested as a plain calculation. The dialog test queues its file choices and
 * messages in a ModalScript, then calls ShowPictures, which runs the form callback while the
 * dialog is open. The form works on the caller's entries, so the callback can check them after
 * each key press.
 */
#include "masterdata/bitmapform.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/pathslots.h"
#include "foundation/startconfig.h"
#include "platform/controls.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/testsupport/harness.h"

namespace masterdata {
namespace {

// The tighter side sets the scale: 400x1000 in 640x500 is halved by its height to 200x500.
// Fractions are dropped: 641x400 at width 640 would be 399.37 high and becomes 399. A picture that
// fits is not enlarged.
TEST(PictureFit, ScalesDownKeepingTheProportions) {
  struct Case {
    int w, h, aw, ah;
    bool original;
    PictureSize expected;
  } cases[] = {
      {300, 200, 640, 400, false, {300, 200}},   // fits: own size
      {1280, 400, 640, 400, false, {640, 200}},  // twice as wide, as high: area width, half height
      {400, 1000, 640, 500, false, {200, 500}},  // too high
      {1280, 400, 640, 400, true, {1280, 400}},  // original size
      {641, 400, 640, 400, false, {640, 399}},   // trunc
  };
  for (const auto& c : cases) EXPECT_EQ(FitPicture(c.w, c.h, c.aw, c.ah, c.original), c.expected) << c.w;
}

class PictureFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::ResetConfig();
    // Pictures are accepted from BILDER below this directory; fremd.bmp lies one level higher, so
    // choosing it must be refused.
    foundation::config().pathTable[foundation::kAddressDirectory] = dir_.path();
    ASSERT_TRUE(plat::CreateDirectories(dir_ / "BILDER"));
    WriteBmp(dir_ / "BILDER/haus.bmp", 64, 32);
    WriteBmp(dir_ / "fremd.bmp", 10, 10);
  }
  void TearDown() override { foundation::ResetConfig(); }
  static void WriteBmp(const std::string& path, int w, int h) {
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << plat::WriteBmpMemory(plat::Image(w, h));
  }
  plat::testkit::TempDir dir_;
};

TEST_F(PictureFormTest, ShowsAssignsAndRemovesPictures) {
  PictureEntries entries;
  entries[0] = {"haus", "Ansicht"};     // no extension: haus.bmp
  entries[1] = {"fehlt.bmp", "Keins"};  // missing: hidden
  entries[2] = {"kaputt.bmp", ""};
  // A BMP's two headers take 54 bytes, so the first 40 end inside them and the file cannot be
  // decoded.
  plat::testkit::WriteFileBytes(dir_ / "BILDER/kaputt.bmp",
                                plat::WriteBmpMemory(plat::Image(8, 8)).substr(0, 40));
  // 41 letters and the extension make 45 characters, over the limit of 40.
  const std::string longName = std::string(41, 'b') + ".bmp";
  WriteBmp(dir_ / ("BILDER/" + longName), 4, 4);
  plat::ModalScript script;
  const auto answer = [&script](std::string path) {
    // The path is captured by value, because the dialog opens long after answer() has returned.
    script.onFileDialog([path](const plat::FileDialogRequest& r) -> plat::FileDialogResult {
      EXPECT_EQ(r.title, "Grafik ausw\xC3\xA4hlen");
      return path;
    });
  };
  script.onForm("TFBitmap", [&](plat::Form& f) {
    auto& form = dynamic_cast<TFBitmap&>(f);
    EXPECT_EQ(form.List().items()[0], "1 - haus");
    EXPECT_TRUE(form.PictureShown());
    EXPECT_EQ(form.FieldByTag(102)->GetFieldText(), "Ansicht");
    // Select counts from 1, so this is entries[2].
    form.Select(3);  // a damaged file: hidden
    EXPECT_FALSE(form.PictureShown());
    form.Select(2);
    EXPECT_FALSE(form.PictureShown());
    // Typed before the picture is changed and removed, to show at the end that neither touches the
    // description.
    form.FieldByTag(102)->SetFieldText("Neu");
    plat::ui::key(plat::VK_F2);  // outside the directory: refused
    plat::ui::key(plat::VK_F2);  // a name longer than 40: refused
    EXPECT_EQ(entries[1][0], "fehlt.bmp");
    plat::ui::key(plat::VK_F2);  // the directory by another way: taken
    // The entry receives the bare file name, without the path it was chosen by.
    EXPECT_EQ(entries[1][0], "haus.bmp");
    EXPECT_TRUE(form.PictureShown());
    plat::ui::key(plat::VK_F3);
    EXPECT_EQ(entries[1][0], "");
    EXPECT_FALSE(form.PictureShown());
    plat::ui::key(plat::VK_ESCAPE);
  });
  // These must be queued in the order of the F2 presses above, a refused file followed by its
  // message.
  answer(dir_ / "fremd.bmp");
  script.onMessage({.textContains = "Bitte nur Bilder aus folgendem Pfad verwenden"}, plat::ModalResult::Ok);
  answer(dir_ / ("BILDER/" + longName));
  script.onMessage({.textContains = "zu lang"}, plat::ModalResult::Ok);
  answer(dir_ / "BILDER/../BILDER/haus.bmp");
  ShowPictures(nullptr, entries);
  // Nothing left over means that the dialogs and messages queued above really came up.
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(entries[1][1], "Neu");  // the description stays
  // Showing haus.bmp for this entry does not write the extension into it.
  EXPECT_EQ(entries[0][0], "haus");
}

}  // namespace
}  // namespace masterdata
