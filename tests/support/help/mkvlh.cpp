// mkvlh DESCRIPTION OUTPUT: writes the help file that a text description
// gives (see vlh_script.h), for end-to-end tests of the help viewer.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/help/vlh_script.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkvlh DESCRIPTION OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkvlh: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string dir = argv[1];
  dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/'));
  VlhWriter writer;
  std::string error;
  if (!ParseVlhScript(text, dir, writer, error)) {
    std::fprintf(stderr, "mkvlh: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << writer.build();
  return out ? 0 : 1;
}
