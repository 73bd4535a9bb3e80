#include "cover_merge.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "common/indexof.h"
#include "txt2ps_settings.h"

const CoverField kCoverFields[kCoverFieldCount] = {
    {"RECIPIENT", "To"},     {"TO_FAX", "ToFax"}, {"FROM_FAX", "FromFax"},
    {"FROM_VOICE", "FromVoice"}, {"SENDER", "From"}, {"DATE", "Date"},
    {"PAGES", nullptr},      {"VostrelFaxFont", nullptr}, {"@MERGE", nullptr},
};

std::optional<FieldHit> findField(const std::string& line) {
  for (int f = 0; f < kCoverFieldCount; ++f) {
    int pos = indexOf(line.c_str(), kCoverFields[f].name);
    if (pos >= 0) return FieldHit{f, pos};
  }
  return std::nullopt;
}

std::string psStringSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
        // A backslash before a line end joins the lines: both mean nothing.
        i += (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n') ? 2 : 1;
      } else if (i + 1 < text.size() && text[i + 1] == '\f') {
        out.append("\\f");  // the form feed itself, never raw
        ++i;
      } else if (i + 1 < text.size()) {
        out.push_back(c);
        out.push_back(text[++i]);
      } else {
        out.append("\\\\");
      }
      continue;
    }
    if (c == '\n' || c == '\r' || c == '\f') {
      // The same string, but no value can start a line of its own, where a
      // page-structure reader would take "%%..." for one of its comments,
      // nor end a comment a template may hold around it.
      out.append(c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\f");
      continue;
    }
    if (c == '(' || c == ')') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}


std::string fieldValueOrUndefined(const char* value) {
  return (value == nullptr || *value == '\0') ? std::string("Undefined") : std::string(value);
}

std::string pagesValue(int pageCount, bool noBody) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d", pageCount + (noBody ? 1 : 0));
  return buf;
}

bool mergeField(std::string& line, const FieldHit& hit, const std::function<std::string()>& value, CoverState& state) {
  std::size_t open = line.find('(');
  std::size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  // Outside a string the value would be program text: the line stays.
  assert(hit.pos >= 0 && static_cast<std::size_t>(hit.pos) < line.size());  // found in this line
  std::size_t kept = state.wpMode ? open + 1 : static_cast<std::size_t>(hit.pos);
  PsScanner head = state.atLineStart;
  head.feed(std::string_view(line).substr(0, kept));
  if (!head.inString()) return false;
  std::size_t interior = close - open - 1;
  if (hit.field == kFieldFont) {
    if (interior == 0) return false;
    auto number = scanLeadingInt(line.c_str() + close + 1);
    state.charWidth = static_cast<int>(number.value_or(0) / static_cast<long long>(interior));
    std::string_view rest(line);
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    std::size_t blank = rest.rfind(' ');
    state.showOp = blank == std::string_view::npos ? std::string() : std::string(rest.substr(blank + 1));
  }
  std::string v = value();
  if (state.wpMode) {
    line = line.substr(0, open + 1) + psStringSafe(v) + line.substr(close);
    return true;
  }
  // Widths count the characters shown; the cut comes before escaping so an
  // escape is never split from its character.
  long long n = std::min<long long>(static_cast<long long>(v.size()), 80);
  long long k = hit.pos - 1;
  long long shown = std::max<long long>(n + k, 0);
  std::string merged = line.substr(0, static_cast<std::size_t>(hit.pos));
  merged += psStringSafe(std::string_view(v).substr(0, static_cast<std::size_t>(shown)));
  merged += ") ";
  merged += std::to_string(static_cast<long long>(state.charWidth) * shown);
  merged += ' ';
  merged += state.showOp;
  merged += '\n';
  line = std::move(merged);
  return true;
}
