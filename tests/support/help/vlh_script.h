#pragma once

// A small text description of a help file, for end-to-end tests of the
// viewer; mkvlh turns one into a .vlh file. One statement a line, "#"
// starts a comment line, texts in double quotes (\n, \" and \\ escaped):
//
//   topic 5 "Sending a fax"        a topic record; paragraphs follow
//   para "Some text" 0 0 0 0 0 0 0 0   a paragraph (attributes optional)
//   tag 0 3 1 7                    start end type value, on the last para
//   keywords 100                   a keyword list record; entries follow
//   keyword "fax send" 5
//   names 101                      a name index record; entries follow
//   name intro.htm 5
//   image 9 red.bmp                an image record from a file (relative
//                                  paths are taken from `baseDir`)
//   entry 7 123 9                  a raw directory entry: id offset type

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/help/vlh_writer.h"

namespace vlh_script_detail {

// The next word or quoted text of `in`; false at the end or on a bad quote.
inline bool nextToken(std::istringstream& in, std::string& out, bool& quoted) {
  out.clear();
  quoted = false;
  in >> std::ws;
  if (in.peek() != '"') return static_cast<bool>(in >> out);
  in.get();
  quoted = true;
  for (int c; (c = in.get()) != EOF;) {
    if (c == '"') return true;
    if (c == '\\') {
      c = in.get();
      if (c == EOF) return false;
      out.push_back(c == 'n' ? '\n' : static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return false;
}

inline bool toU32(const std::string& s, std::uint32_t& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  unsigned long long n = std::strtoull(s.c_str(), &end, 0);
  if (*end != '\0' || n > 0xFFFFFFFFull || s[0] == '-') return false;
  v = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace vlh_script_detail

/// Fills `writer` from the description `text`; false with "line N: ..." in
/// `error` on a statement it does not understand.
inline bool ParseVlhScript(const std::string& text, const std::string& baseDir, VlhWriter& writer,
                           std::string& error) {
  using namespace vlh_script_detail;
  enum class Open { kNone, kTopic, kKeywords, kNames } open = Open::kNone;
  std::uint32_t openId = 0;
  std::string topicTitle;
  std::vector<VlhParagraph> paragraphs;
  VlhWriter::Entries entries;
  auto flush = [&] {
    if (open == Open::kTopic) writer.addTopic(openId, topicTitle, paragraphs);
    if (open == Open::kKeywords) writer.addKeywords(openId, entries);
    if (open == Open::kNames) writer.addNames(openId, entries);
    open = Open::kNone;
    paragraphs.clear();
    entries.clear();
  };
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, firstQuoted = false;
    while (nextToken(in, word, quoted)) {
      if (words.size() == 1) firstQuoted = quoted;
      words.push_back(word);
    }
    if (quoted) {  // a text whose closing quote is missing
      error = "line " + std::to_string(number) + ": unterminated text";
      return false;
    }
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& what = words[0];
    std::vector<std::uint32_t> n;
    auto numbers = [&](std::size_t from, std::size_t count) {
      n.assign(count, 0);
      if (words.size() != from + count) return false;
      for (std::size_t i = 0; i < count; ++i)
        if (!toU32(words[from + i], n[i])) return false;
      return true;
    };
    bool ok = false;
    std::uint32_t id = 0;
    if (what == "topic") {
      if (words.size() == 3 && toU32(words[1], id)) {
        flush();
        open = Open::kTopic;
        openId = id;
        topicTitle = words[2];
        ok = true;
      }
    } else if (what == "para") {
      if (open == Open::kTopic && words.size() >= 2 && firstQuoted && (words.size() == 2 || numbers(2, 8))) {
        VlhParagraph p;
        p.text = words[1];
        for (std::size_t i = 0; i < n.size(); ++i) p.attributes[i] = n[i];
        paragraphs.push_back(p);
        ok = true;
      }
    } else if (what == "tag") {
      if (!paragraphs.empty() && numbers(1, 4)) {
        paragraphs.back().tags.push_back({n[0], n[1], n[2], n[3]});
        ok = true;
      }
    } else if (what == "keywords" || what == "names") {
      if (numbers(1, 1)) {
        flush();
        open = what == "keywords" ? Open::kKeywords : Open::kNames;
        openId = n[0];
        ok = true;
      }
    } else if (what == "keyword" || what == "name") {
      if (open == (what == "keyword" ? Open::kKeywords : Open::kNames) && words.size() == 3 && toU32(words[2], id)) {
        entries.push_back({words[1], id});
        ok = true;
      }
    } else if (what == "image") {
      if (words.size() == 3 && toU32(words[1], id)) {
        flush();
        std::string path = words[2][0] == '/' ? words[2] : baseDir + "/" + words[2];
        std::ifstream file(path, std::ios::binary);
        if (!file) {
          error = "line " + std::to_string(number) + ": cannot read " + path;
          return false;
        }
        writer.addImage(id, std::string(std::istreambuf_iterator<char>(file), {}));
        ok = true;
      }
    } else if (what == "entry") {
      if (numbers(1, 3)) {
        flush();
        writer.addRawEntry(n[0], n[1], n[2]);
        ok = true;
      }
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": cannot use \"" + line + "\"";
      return false;
    }
  }
  flush();
  return true;
}
