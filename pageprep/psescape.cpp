#include "psescape.h"

#include <cstring>

#include "line_wrap.h"
#include "out_sink.h"
#include "page_messages.h"
#include "piece_reader.h"

std::string escapeParens(std::string_view line, bool& escapedBefore) {
  std::string out;
  out.reserve(line.size() + 16);
  bool escaping = escapedBefore;  // the last "\" written escapes the next character
  for (char c : line) {
    if (c == '(' || c == ')') {
      if (escaping) out.push_back('\\');
      out.push_back('\\');
      escaping = false;
    } else {
      escaping = c == '\\' && !escaping;
    }
    out.push_back(c);
  }
  escapedBefore = escaping;
  return out;
}

std::string escapeParens(std::string_view line) {
  bool escapedBefore = false;
  return escapeParens(line, escapedBefore);
}

std::string wrapOutput(std::string_view escaped, bool escapedBefore) {
  return wrapAtBlanks(escaped, {80, " \t", true, true}, escapedBefore);
}

int escapeFilter(int in, int out) {
  PieceReader reader(in);
  OutSink sink(out);
  std::string piece;
  // A line longer than a piece comes in several; an escape may span two.
  bool escapedBefore = false;
  while (reader.next(kEscapePieceChars, piece)) {
    bool atStart = escapedBefore;
    std::string escaped = escapeParens(piece, escapedBefore);
    // A "\" that escapes the line end would take the closing parenthesis
    // of the string the line goes into: it is doubled, a "\" of its own.
    if (!escaped.empty() && escaped.back() == '\n' && escapedAt(escaped, escaped.size() - 1, atStart))
      escaped.insert(escaped.size() - 1, 1, '\\');
    sink.put(wrapOutput(escaped, atStart));
  }
  if (escapedBefore) sink.put("\\");  // the same at the end of input without a line feed
  bool writeOk = sink.flush();
  if (reader.failed() || !writeOk) {
    OutSink err(2);
    if (reader.failed())
      err.putf(pagemsg::kPsescapeCantRead, std::strerror(reader.error()));
    else
      err.putf(pagemsg::kPsescapeCantWrite, std::strerror(sink.error()));
    return 1;
  }
  return 0;
}
