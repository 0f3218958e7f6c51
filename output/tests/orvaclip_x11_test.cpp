// The program's clipboard between two programs on a real X display (Xvfb):
// one puts the private items and a text and keeps serving them, the other
// reads each byte for byte.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "output/orvaclip.h"
#include "platform/clipboard.h"
#include "platform/io/application_hooks.h"
#include "platform/io/paths.h"
#include "platform/io/testsupport/childprocess.h"
#include "platform/io/testsupport/tempdir.h"
#include "platform/shell.h"
#include "platform/testsupport/ddepartner.h"
#include "platform/testsupport/xvfb.h"

namespace output {
namespace {

const std::string kPrivate = std::string("Zeile 1\0\xFF\x80 mit Bytes", 20);
const std::string kText = "Text mit \xE4\xF6\xFC \x80";

std::string Measurement() {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += char(i * 7);
  return bytes;
}

// Puts the items ("good") or a private item longer than its bytes ("bad"),
// says so in the ready file and serves them until the gate opens.
const plat::testkit::ChildRoleRegistration kOwner(
    "clipboard-owner", [](const std::vector<std::string>& args) {
      plat::Clipboard::useMemoryStore(false);
      TOrvaClipboard clip(100000);
      if (args.at(2) == "good") {
        EXPECT_TRUE(clip.Write(5, kPrivate));
        clip.PutData(uint32_t(kPrivate.size()), kClipPrivate, true);
        EXPECT_TRUE(clip.Write(5, Measurement()));
        clip.PutData(1000, kClipMeasurement, false);
        EXPECT_TRUE(clip.Write(1, kText));
        clip.PutData(uint32_t(kText.size()), kClipText, false);
      } else {
        plat::Clipboard::setData(plat::Clipboard::registerFormat("KELVO-CLIP"), {200, 0, 0, 0, 'x'});
      }
      plat::ProcessMessages();
      plat::testkit::WriteFileBytes(args.at(0), "bereit");
      const int gate = std::stoi(args.at(1));
      for (int i = 0; i < 3000; ++i) {
        pollfd p{gate, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) break;
        plat::ProcessMessages();
      }
      return 0;
    });

// Reads what the owner put: 0 when every item is as expected.
const plat::testkit::ChildRoleRegistration kReader(
    "clipboard-reader", [](const std::vector<std::string>& args) {
      plat::Clipboard::useMemoryStore(false);
      TOrvaClipboard clip(10);
      uint32_t length = 0;
      if (args.at(0) == "bad") return clip.GetData(kClipPrivate, length) || length != 0 ? 1 : 0;
      if (!clip.GetData(kClipPrivate, length) || clip.Read(5, length) != kPrivate) return 2;
      if (!clip.GetData(kClipMeasurement, length) || clip.Read(5, length) != Measurement()) return 3;
      if (!clip.GetData(kClipText, length) || clip.Read(1, length) != kText) return 4;
      return 0;
    });

using plat::testkit::Xvfb;

TEST(ClipboardBetweenPrograms, PrivateItemsAndTextTravelByteForByte) {
  Xvfb x;
  if (x.display().empty()) GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
  plat::testkit::ScopedEnvironment display("DISPLAY", x.display().c_str());
  plat::testkit::ScopedEnvironment platform("TRELMOSKAR_TEST_QPA", "xcb");
  plat::testkit::ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
  plat::testkit::TempDir dir;
  for (const std::string mode : {"good", "bad"}) {
    plat::testkit::Gate gate;
    const std::string ready = dir / (mode + ".ready");
    const pid_t owner = plat::testkit::SpawnChild("clipboard-owner", {ready, gate.token(), mode});
    ASSERT_TRUE(plat::testkit::WaitForChildTo(owner, [&] { return plat::FileExists(ready); }))
        << mode << ": the owner ended with " << plat::testkit::WaitChild(owner);
    const pid_t reader = plat::testkit::SpawnChild("clipboard-reader", {mode});
    EXPECT_EQ(plat::testkit::WaitChild(reader), 0) << mode;
    gate.open();
    EXPECT_EQ(plat::testkit::WaitChild(owner), 0) << mode;
  }
}

}  // namespace
}  // namespace output
