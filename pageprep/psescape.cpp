#include "psescape.h"

#include <cstring>

#include "line_wrap.h"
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

std::string wrapOutput(std::string_view escaped) { return wrapAtBlanks(escaped, {80, " \t", true}); }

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
