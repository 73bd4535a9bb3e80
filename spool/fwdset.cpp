#include "fwdset.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/indexof.h"
#include "common/text_lines.h"
#include "spool_dir.h"
#include "spool_messages.h"

namespace {

bool readFile(const std::string& path, std::string& content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = readAll(fd, content);
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<std::string> forwardDestination(const std::string& forwardFile) {
  std::optional<std::string> dest;
  forEachLine(forwardFile, LineFeed::kKept, [&](std::string_view line) {
    // An empty line names nothing; taken as a name it would match nearly
    // every recipient and forward to the wrong one.
    if (line[0] == '#' || line == "\n" || line == "\r\n") return true;
    std::string d(line.substr(0, line.find('\t')));
    if (!d.empty()) dest = d;
    return false;
  });
  return dest;
}

RecipientLookup lookupRecipient(const std::string& recipients, const std::string& destination) {
  RecipientLookup r;
  forEachLine(recipients, LineFeed::kKept, [&](std::string_view lineText) {
    const std::string line(lineText);
    if (indexOf(line.c_str(), destination.c_str()) <= 0) return true;
    r.found = true;
    std::vector<char> field(line.size() + 1, '\0');
    r.wellFormed = std::sscanf(line.c_str(), "%*d\t%*[^\t]\t%*[^\t]\t%[^\t]", field.data()) == 1;
    if (r.wellFormed) r.value = field.data();
    return false;
  });
  return r;
}

int vlfwdsetMain(int argc, char** argv, const char* vlHome, std::FILE* out, std::FILE* err) {
  if (argc != 2) {
    std::fputs(fwdmsg::kUsage, err);
    return 5;
  }
  std::string forward;
  if (!readFile(argv[1], forward)) {
    std::fprintf(err, fwdmsg::kCantOpenForward, argv[1]);
    return 1;
  }
  auto dest = forwardDestination(forward);
  if (!dest) {
    std::fputs(fwdmsg::kNoDestination, err);
    return 2;
  }
  std::string listPath = std::string(vlHome ? vlHome : "$VL_HOME") + "/vl_numbers";
  std::string list;
  if (vlHome == nullptr || !readFile(listPath, list)) {
    std::fprintf(err, fwdmsg::kCantOpenList, listPath.c_str());
    return 3;
  }
  RecipientLookup r = lookupRecipient(list, *dest);
  // A matching line without a fourth field has no value to give; printing
  // one anyway would forward the fax to whatever was left in the buffer.
  if (!r.found || !r.wellFormed) {
    std::fprintf(err, fwdmsg::kNotInList, dest->c_str());
    return 4;
  }
  // The value is the program's whole answer: one that did not get out is
  // no success.
  if (std::fputs(r.value.c_str(), out) < 0 || std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, fwdmsg::kCantWriteValue, dest->c_str(), std::strerror(errno));
    return 6;
  }
  return 0;
}
