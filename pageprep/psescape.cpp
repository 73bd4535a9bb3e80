#include "psescape.h"

#include <cstring>

#include "out_sink.h"
#include "piece_reader.h"

std::string escapeParens(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 16);
  for (char c : line) {
    if (c == '(' || c == ')') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string wrapOutput(std::string_view rest) {
  constexpr std::size_t kLimit = 80;
  std::string out;
  out.reserve(rest.size() + 8);
  while (rest.size() > kLimit) {
    std::size_t brk = 72;
    for (std::size_t p = 77; p >= 1; --p) {
      if (rest[p] == ' ' || rest[p] == '\t') {
        brk = p;
        break;
      }
    }
    std::size_t start = rest[0] == ' ' ? 1 : 0;
    out.append(rest.substr(start, brk - start));
    out.push_back('\n');
    rest.remove_prefix(rest[brk] == ' ' ? brk + 1 : brk);
  }
  out.append(rest);
  return out;
}

int escapeFilter(int in, int out) {
  PieceReader reader(in);
  OutSink sink(out);
  std::string piece;
  while (reader.next(kEscapePieceChars, piece)) sink.put(wrapOutput(escapeParens(piece)));
  bool writeOk = sink.flush();
  if (reader.failed() || !writeOk) {
    OutSink err(2);
    err.put(reader.failed() ? "\npsescape: Can't read the input (" : "\npsescape: Can't write the output (");
    err.put(std::strerror(reader.failed() ? reader.error() : sink.error()));
    err.put(")\n");
    return 1;
  }
  return 0;
}
