// Entry of eurovak, the euro conversion of an installation.
#include <cstdio>

int main(int argc, char** argv) {
  std::puts("eurovak: die Umstellung folgt; bisher steht die Grundlage.");
  return 0;
}
