// Creates the demo installation in the directory given as argument (see
// program/demoinstallation.h). With "--katalog" the benchmarks' large
// catalogue of 500,000 articles is added.
#include <cstdio>
#include <cstring>
#include <string>

#include "program/demoinstallation.h"

int main(int argc, char** argv) {
  const bool catalogue = argc == 3 && std::strcmp(argv[2], "--katalog") == 0;
  if (argc != 2 && !catalogue) {
    std::fprintf(stderr, "Aufruf: qovdemo <Verzeichnis> [--katalog]\n");
    return 2;
  }
  std::string error;
  if (!documents::WriteDemoInstallation(argv[1], catalogue ? 500000 : 0, error)) {
    std::fprintf(stderr, "qovdemo: %s\n", error.c_str());
    return 1;
  }
  std::printf("Demo-Installation angelegt: %s\n", argv[1]);
  return 0;
}
