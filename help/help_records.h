#pragma once

// The records of a help file (*.vlh) as the reader hands them to the rest of
// the viewer. A help file holds, behind its header, a directory of
// {id, offset, type} entries pointing at topic, image, keyword list and name
// index records; every integer in the file is an unsigned 32-bit
// little-endian value.

#include <array>
#include <cstdint>
#include <forward_list>
#include <string>
#include <vector>

/// Types of directory entries the reader looks for; others are passed over.
enum : std::uint32_t {
  kEntryTopic = 1,
  kEntryImage = 2,
  kEntryKeywords = 3,
  kEntryNameIndex = 4,
};

/// One entry of the help file's directory, as in the file.
struct DirectoryEntry {
  std::uint32_t id = 0;
  std::uint32_t offset = 0;
  std::uint32_t type = 0;
};

/// A tag marks the characters [start, end] of a paragraph's text with a
/// type and value (link, heading, image...); the reader keeps them as read.
struct TagRecord {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t type = 0;
  std::uint32_t value = 0;
};

/// A tag list in the file ends at a record whose start is exactly this
/// 32-bit value (0x0001FFFF is an ordinary start).
constexpr std::uint32_t kTagListEnd = 0x0000FFFF;

/// One entry of the keyword list: the text (every newline turned into a
/// blank) and the topic it leads to.
struct KeywordEntry {
  std::string text;
  std::int32_t topicId = 0;
};

/// One entry of the name index: a name such as "intro.htm" or
/// "intro.htm#s2", byte for byte as in the file, and its topic.
struct NameIndexEntry {
  std::string name;
  std::int32_t topicId = 0;
};

/// One paragraph of a topic.
struct TopicParagraph {
  TopicParagraph() = default;
  /// A paragraph made from a text: copied with its length, no tags, all
  /// attributes 0.
  explicit TopicParagraph(const std::string& source);

  /// The text, NUL-terminated (it may hold further NULs within `length`);
  /// nullptr in the empty paragraph.
  const char* Text() const { return text.empty() ? nullptr : text.data(); }
  char* Text() { return text.empty() ? nullptr : text.data(); }

  /// length + 1 bytes with a NUL at the end; empty in the empty paragraph.
  std::vector<char> text;
  std::uint32_t length = 0;
  /// In the reverse of their file order: each tag read is pushed at the
  /// front. The page model takes the tags out of the list.
  std::forward_list<TagRecord> tags;
  /// The eight attribute words, attribute 0 first, as read.
  std::array<std::uint32_t, 8> attributes{};
};

/// One topic as loaded from the help file. It holds its own copies of its
/// texts and tags and does not refer back to the file.
class HelpTopic {
 public:
  HelpTopic(std::int32_t topicId, std::int32_t paragraphCount)
      : paragraphs(static_cast<std::size_t>(paragraphCount) + 1),
        paragraphCount(paragraphCount),
        topicId(topicId) {}

  std::int32_t ParagraphCount() const { return paragraphCount; }
  /// -1 gives paragraph 0, 0 .. count - 1 the paragraphs read, count the
  /// empty paragraph; any other index gives nullptr.
  TopicParagraph* Paragraph(std::int32_t index);
  const TopicParagraph* Paragraph(std::int32_t index) const;
  std::int32_t TopicId() const { return topicId; }

  /// paragraphCount + 1 paragraphs; the last one is always empty.
  std::vector<TopicParagraph> paragraphs;
  std::int32_t paragraphCount = 0;
  /// The id of the directory entry the topic was loaded from.
  std::int32_t topicId = 0;
};
