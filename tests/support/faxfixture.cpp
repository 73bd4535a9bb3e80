// Builds fax data files for tests from page data made by other tools
// (netpbm's pbmtog3), so the page data is never checked against our own coder.
//
//   faxfixture OUT [options] PAGE...
//   PAGE     a file of raw page data; prefix "N:" sets page_num (default: 1,2,...)
//   -c       the first page is a cover page (page_num 0)
//   -f       fine resolution
//   -r       mark pages FH_REVERSED
//   -n N     num_pages written into every header (default: the page count)
//   -b       is_binary 1
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fax_header.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: faxfixture OUT [-c] [-f] [-r] [-b] [-n N] PAGE...\n");
    return 2;
  }
  const char* out = argv[1];
  bool cover = false, fine = false, reversed = false, binary = false;
  int numPages = -1;
  std::vector<std::string> pages;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-c") cover = true;
    else if (a == "-f") fine = true;
    else if (a == "-r") reversed = true;
    else if (a == "-b") binary = true;
    else if (a == "-n" && i + 1 < argc) numPages = std::atoi(argv[++i]);
    else pages.push_back(a);
  }
  std::ofstream o(out, std::ios::binary);
  int number = cover ? 0 : 1;
  for (const std::string& page : pages) {
    std::ifstream in(page, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "faxfixture: cannot read %s\n", page.c_str());
      return 1;
    }
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tFaxHdr h;
    h.set_signature();
    h.set_num_pages(static_cast<std::int16_t>(numPages >= 0 ? numPages : static_cast<int>(pages.size())));
    h.set_page_num(static_cast<std::int16_t>(number++));
    h.set_resolution(fine ? 1 : 0);
    h.set_is_binary(binary ? 1 : 0);
    h.set_data_len(static_cast<std::uint32_t>(data.size()));
    h.set_flags(reversed ? FH_REVERSED : 0);
    o.write(reinterpret_cast<const char*>(h.raw.data()), kFaxHdrSize);
    o.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  return o ? 0 : 1;
}
