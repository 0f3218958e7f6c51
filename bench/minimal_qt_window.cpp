// The reference of startup_bench: a Qt program showing one window.
#include "platform/idleexit.h"

int main(int argc, char** argv) {
  return plat::RunMinimalWindow(argc, argv);
}
