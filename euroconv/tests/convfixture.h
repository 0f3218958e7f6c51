#pragma once
// A conversion in a temporary directory: the log collected, every question
// answered by a script (Yes unless told otherwise), no windows.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "euroconv/convstate.h"
#include "euroconv/euroamount.h"
#include "euroconv/printhooks.h"
#include "foundation/money.h"
#include "foundation/startconfig.h"
#include "platform/io/testsupport/tempdir.h"

namespace euroconv::testing {

class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::ResetConfig();
    ResetConversionState();
    ConversionHooks hooks;
    hooks.printLine = [this](const ShortStr& line) { log.push_back(line); };
    hooks.askYesNo = [this](const ShortStr& text) {
      questions.push_back(text);
      if (answers.empty()) return true;
      const bool answer = answers.front();
      answers.pop_front();
      return answer;
    };
    conversionState().hooks = hooks;
    PrintHooks& print = printHooks();
    print = PrintHooks{};
    print.printLine = [this](const ShortStr& line) {
      printed.push_back(pendingText + line);
      pendingText.clear();
    };
    print.printText = [this](const ShortStr& text) { pendingText += text; };
  }
  void TearDown() override {
    ResetConversionState();
    printHooks() = PrintHooks{};
  }

  std::string Path(const std::string& name) const { return dir / name; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    plat::testkit::WriteFileBytes(Path(name), std::string(bytes.begin(), bytes.end()));
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    const std::string s = plat::testkit::ReadFileBytes(Path(name));
    return {s.begin(), s.end()};
  }
  // The staged bytes of a new file (its staging file beside the target).
  std::vector<uint8_t> Staged(const std::string& name) const;
  bool LogHas(const std::string& text) const {
    for (const auto& line : log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  plat::testkit::TempDir dir;
  std::vector<ShortStr> log, questions;
  std::deque<bool> answers;
  std::vector<ShortStr> printed;  // what the print jobs printed
  ShortStr pendingText;
};

// A six-byte real holding the decimal given as text.
foundation::Real48 RealOf(const std::string& decimal);
// The euro value of a DM amount, to compare with.
foundation::Real48 EuroReal(const std::string& dmDecimal);
void PutReal(std::vector<uint8_t>& bytes, std::size_t offset, const std::string& decimal);
std::string RealText(const std::vector<uint8_t>& bytes, std::size_t offset);

}  // namespace euroconv::testing
