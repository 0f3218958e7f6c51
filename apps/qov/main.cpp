// Entry of qov, the quote and invoice program.
#include <cstdio>

int main(int argc, char** argv) {
  std::puts("qov: das Hauptfenster folgt; bisher steht die Grundlage.");
  return 0;
}
