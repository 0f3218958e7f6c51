// Creates the demo installation in the directory given as argument: the
// program directory with its settings files and the data directories that
// konf.dat names (drive K: mapped to the directory itself, so it may move).
#include <cstdio>

#include "foundation/installation.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: qovdemo <Verzeichnis>\n");
    return 2;
  }
  foundation::InstallationBuilder demo(argv[1]);
  demo.windowsPaths('K').euroMode(true).mailSystem(true);
  if (!demo.build()) {
    std::fprintf(stderr, "qovdemo: %s\n", demo.error().c_str());
    return 1;
  }
  std::printf("Demo-Installation angelegt: %s\n", demo.root().c_str());
  return 0;
}
