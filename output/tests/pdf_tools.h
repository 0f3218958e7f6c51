#pragma once
// Reading PDF files in tests with the poppler tools that the set-up script
// installs; tests skip when they are missing.
#include <cstdio>
#include <string>

namespace output {

inline bool PdfToolsInstalled() {
  return std::system("command -v pdftotext >/dev/null 2>&1") == 0;
}

inline std::string RunTool(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The text of a PDF with its layout kept (UTF-8).
inline std::string PdfText(const std::string& path) {
  return RunTool("pdftotext -layout '" + path + "' - 2>/dev/null");
}

inline int PdfPages(const std::string& path) {
  const std::string info = RunTool("pdfinfo '" + path + "' 2>/dev/null");
  const std::size_t p = info.find("Pages:");
  return p == std::string::npos ? 0 : std::stoi(info.substr(p + 6));
}

}  // namespace output
