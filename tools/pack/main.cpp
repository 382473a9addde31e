// orrin-pack SOURCE OUT: packs a content folder into OUT/package and OUT/mirror.

#include <iostream>

#include "core/errors.h"
#include "pack/pack.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orrin-pack SOURCE OUT\n";
    return 2;
  }
  try {
    Orrin::Pack::Report report = Orrin::Pack::PackContent(argv[1], argv[2]);
    std::cout << report.bundles.size() << " bundles, " << report.changed.size() << " changed\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "orrin-pack: " << error.what() << "\n";
    return 1;
  }
}
