#pragma once

// The reader of one help file (*.vlh). The constructor opens the file,
// checks its header and reads, once, the directory, the keyword list and
// the name index; the file then stays open and topics and images are read
// from it on demand by id. Failures are reported by status and by "none"
// results, never by exceptions. TopicCount stays although the viewer does
// not call it: it is one of the reader's named operations.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "help/help_file_input.h"
#include "help/help_records.h"

class DibImage;
class OffsetFileStream;

class HelpFile {
 public:
  /// Values of `GetStatus`.
  enum : std::int32_t {
    kStatusGood = 0,
    kStatusBadMagic = 1,      // the first ten bytes are not the magic
    kStatusBadVersion = 2,    // byte 10 is not 0x01
    kStatusBadFlags = 3,      // byte 11 is not 0x00
    kStatusBadDirectory = 4,  // the directory lies outside the file
    kStatusDamaged = 5,       // the lists cannot be held (memory ran out)
    kStatusOpenFailed = 10,
  };

  explicit HelpFile(const std::string& path);
  ~HelpFile();
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;

  int IsGood() const { return status == kStatusGood ? 1 : 0; }
  int GetStatus() const { return status; }
  /// The title of the topic read last; empty before the first.
  const std::string& GetTitle() const { return title; }

  /// The topic with `id` (-1: the first topic of the directory, the
  /// contents), which becomes the current topic; nullptr when the directory
  /// has no such topic or its record cannot be read (nothing changes then).
  std::unique_ptr<HelpTopic> LoadTopic(std::int32_t id);
  /// Id of the current topic's directory entry; 0 with an empty directory.
  std::int32_t CurrentTopicId() const;
  /// The topic after / before the current one in directory order, wrapping
  /// around; 0 when there is none. Neither moves the current topic.
  std::int32_t NextTopicId() const;
  std::int32_t PrevTopicId() const;
  /// Number of topic entries in the directory.
  std::int32_t TopicCount() const;
  /// The topic id of a name (see TopicLookupName), or 0.
  std::int32_t FindTopicByName(const std::string& name) const;

  /// The keyword list in file order (the search dialog copies it).
  const std::vector<KeywordEntry>& Keywords() const { return keywords; }
  std::int32_t KeywordCount() const { return keywordCount; }
  /// The name index, sorted by CompareNoCase of the names.
  const std::vector<NameIndexEntry>& NameIndex() const { return nameIndex; }
  std::int32_t NameCount() const { return nameCount; }
  const std::vector<DirectoryEntry>& Directory() const { return directory; }

  /// Decodes the embedded image `imageId` (the last image entry carrying
  /// that id) through the image format registry; nullptr when there is no
  /// such image or no format can read it.
  std::unique_ptr<DibImage> LoadEmbeddedDib(std::int32_t imageId);
  /// The size LoadEmbeddedDib would give, read from the image's headers
  /// without decoding; false when the headers already show it gives none.
  bool EmbeddedImageSize(std::int32_t imageId, int& width, int& height);

 private:
  /// A stream over the embedded image `imageId`, or none.
  std::unique_ptr<OffsetFileStream> EmbeddedImageStream(std::int32_t imageId);
  void CheckHelpFileHeader();
  bool ReadDirectory();
  void ReadKeywords();
  void ReadNameIndex();
  bool ReadTopic(HelpTopic& topic, std::string& topicTitle);
  bool SeekToId(std::uint32_t id);
  template <class Entry>
  void ReadIndexRecord(const DirectoryEntry& entry, std::vector<Entry>& list, bool keywordText);
  std::unique_ptr<HelpTopic> ReadTopicAt(std::size_t index);

  std::int32_t status = kStatusGood;
  std::FILE* file = nullptr;
  std::int32_t currentIndex = 0;
  std::uint32_t directoryCount = 0;
  std::vector<DirectoryEntry> directory;
  std::string title;
  std::vector<KeywordEntry> keywords;
  std::int32_t keywordCount = 0;
  std::vector<NameIndexEntry> nameIndex;
  std::int32_t nameCount = 0;
  std::unique_ptr<HelpFileInput> input;
  /// Bytes of the file that the keyword list and the name indexes may still
  /// take together: a real file holds each entry once, so however its
  /// directory lists them, they never amount to more than the file.
  std::uint64_t indexBudget = 0;
};
