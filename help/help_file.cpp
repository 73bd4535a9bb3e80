#include "help/help_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <type_traits>

#include "common/regular_file.h"
#include "help/help_file_names.h"
#include "help/image_format.h"

namespace {

constexpr char kMagic[] = "LUMID10000";

// Smallest size of records whose count is read from the file: a directory
// entry; a keyword or name entry (string count and id); a paragraph (length,
// eight attributes and a tag-list end of four words).
constexpr std::uint64_t kDirectoryEntrySize = 12;
constexpr std::uint64_t kIndexEntrySize = 8;
constexpr std::uint64_t kParagraphSize = 4 + 8 * 4 + 16;

}  // namespace

HelpFile::HelpFile(const std::string& path) {
  // Any X client can name a path (OPENFILE): a FIFO, device or directory
  // there must neither block the viewer nor be read as a help file.
  const int fd = keepIfRegularFile(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
  if (file == nullptr) {
    if (fd >= 0) ::close(fd);
    status = kStatusOpenFailed;
    return;
  }
  struct stat st;
  std::uint64_t size = 0;
  if (::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<std::uint64_t>(st.st_size);
  input = std::make_unique<HelpFileInput>(file, size);
  indexBudget = size;
  CheckHelpFileHeader();
  if (status != kStatusGood) return;
  // The lists are bounded by the file, but a large file can still need
  // more memory than there is: that file cannot be shown.
  try {
    if (!ReadDirectory()) {
      status = kStatusBadDirectory;
      return;
    }
    ReadKeywords();
    ReadNameIndex();
  } catch (const std::bad_alloc&) {
    directory = {};
    keywords = {};
    nameIndex = {};
    directoryCount = 0;
    keywordCount = nameCount = 0;
    status = kStatusDamaged;
  }
}

HelpFile::~HelpFile() {
  if (file != nullptr) std::fclose(file);
}

void HelpFile::CheckHelpFileHeader() {
  // A short file counts as differing at its first missing byte.
  unsigned char b[12] = {};
  std::size_t got = std::min<std::uint64_t>(input->Remaining(), sizeof b);
  input->ReadBytes(b, got);
  for (std::size_t i = 0; i < 10; ++i)
    if (i >= got || b[i] != static_cast<unsigned char>(kMagic[i])) {
      status = kStatusBadMagic;
      return;
    }
  if (got < 11 || b[10] != 0x01) {
    status = kStatusBadVersion;
    return;
  }
  if (got < 12 || b[11] != 0x00) {
    status = kStatusBadFlags;
    return;
  }
  status = kStatusGood;
}

bool HelpFile::ReadDirectory() {
  std::uint32_t offset = input->ReadU32();
  if (!input->Seek(offset)) return false;
  std::uint32_t count = input->ReadU32();
  if (input->Failed() || count > input->Remaining() / kDirectoryEntrySize) return false;
  directory.resize(count);
  for (auto& e : directory) {
    e.id = input->ReadU32();
    e.offset = input->ReadU32();
    e.type = input->ReadU32();
  }
  directoryCount = count;
  return !input->Failed();
}

template <class Entry>
void HelpFile::ReadIndexRecord(const DirectoryEntry& entry, std::vector<Entry>& list, bool keywordText) {
  // An unreadable list keeps the entries read before the fault.
  input->ClearFailure();
  if (!input->Seek(entry.offset)) return;
  input->ReadU32();
  std::uint32_t count = input->ReadU32();
  if (input->Failed()) return;
  for (std::uint32_t n = 0; n < count; ++n) {
    Entry item;
    std::string& text = [&]() -> std::string& {
      if constexpr (std::is_same_v<Entry, KeywordEntry>) return item.text;
      else return item.name;
    }();
    const std::uint64_t at = input->Position();
    if (!input->ReadString(text)) return;
    item.topicId = static_cast<std::int32_t>(input->ReadU32());
    if (input->Failed()) return;
    // Records that overlap or repeat one another cannot take more than
    // the file holds; the list stops there.
    const std::uint64_t used = input->Position() - at;
    if (used > indexBudget) return;
    indexBudget -= used;
    if (keywordText) std::replace(text.begin(), text.end(), '\n', ' ');
    list.push_back(std::move(item));  // geometric growth: opening stays linear in the list
  }
}

void HelpFile::ReadKeywords() {
  // Only the last keyword list in directory order is read.
  for (auto it = directory.rbegin(); it != directory.rend(); ++it)
    if (it->type == kEntryKeywords) {
      ReadIndexRecord(*it, keywords, true);
      break;
    }
  keywordCount = static_cast<std::int32_t>(keywords.size());
}

void HelpFile::ReadNameIndex() {
  // Every name index is read, merged into one sorted index. An index that
  // the directory lists again at the same offset is read once: the names
  // it would add again change no lookup.
  std::set<std::uint32_t> read;
  for (auto it = directory.rbegin(); it != directory.rend(); ++it)
    if (it->type == kEntryNameIndex && read.insert(it->offset).second) ReadIndexRecord(*it, nameIndex, false);
  nameCount = static_cast<std::int32_t>(nameIndex.size());
  std::sort(nameIndex.begin(), nameIndex.end(), [](const NameIndexEntry& a, const NameIndexEntry& b) {
    return CompareNoCase(a.name.c_str(), b.name.c_str()) < 0;
  });
}

std::unique_ptr<HelpTopic> HelpFile::LoadTopic(std::int32_t id) {
  if (directory.empty()) return nullptr;
  std::size_t i = 0;
  for (; i < directory.size(); ++i)
    if (directory[i].type == kEntryTopic && (id == -1 || directory[i].id == static_cast<std::uint32_t>(id)))
      break;
  if (i == directory.size()) return nullptr;
  // A topic too large for the memory left is a topic that cannot be read.
  try {
    return ReadTopicAt(i);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<HelpTopic> HelpFile::ReadTopicAt(std::size_t i) {
  std::uint32_t topicId = directory[i].id;
  std::unique_ptr<HelpTopic> topic;
  std::string topicTitle;
  input->ClearFailure();
  if (!SeekToId(topicId)) return nullptr;
  input->ReadU32();
  std::uint32_t n = input->ReadU32();
  // Each paragraph takes at least kParagraphSize bytes of the file.
  if (input->Failed() || n > input->Remaining() / kParagraphSize) return nullptr;
  topic = std::make_unique<HelpTopic>(static_cast<std::int32_t>(topicId), static_cast<std::int32_t>(n));
  if (!ReadTopic(*topic, topicTitle)) return nullptr;
  currentIndex = static_cast<std::int32_t>(i);
  title = std::move(topicTitle);
  return topic;
}

bool HelpFile::SeekToId(std::uint32_t id) {
  // The lowest entry with the id, whatever its type.
  for (const auto& e : directory)
    if (e.id == id) return input->Seek(e.offset);
  return false;
}

bool HelpFile::ReadTopic(HelpTopic& topic, std::string& topicTitle) {
  if (!input->ReadString(topicTitle)) return false;
  topicTitle = TrimTitle(std::string(topicTitle.c_str()));
  std::string unused;
  input->ReadU32();
  input->ReadString(unused);
  input->ReadU32();
  for (std::int32_t p = 0; p < topic.paragraphCount; ++p) {
    TopicParagraph& para = topic.paragraphs[static_cast<std::size_t>(p)];
    para.length = input->ReadU32();
    for (auto& a : para.attributes) a = input->ReadU32();
    if (input->Failed() || para.length > input->Remaining()) return false;
    para.text.resize(static_cast<std::size_t>(para.length) + 1);
    input->ReadBytes(para.text.data(), para.length);
    para.text[para.length] = '\0';
    for (;;) {
      TagRecord tag;
      tag.start = input->ReadU32();
      tag.end = input->ReadU32();
      tag.type = input->ReadU32();
      tag.value = input->ReadU32();
      if (input->Failed()) return false;  // a tag list cut off by the end of the file
      if (tag.start == kTagListEnd) break;
      para.tags.push_front(tag);
    }
  }
  return !input->Failed();
}

std::int32_t HelpFile::CurrentTopicId() const {
  if (directory.empty()) return 0;
  return static_cast<std::int32_t>(directory[static_cast<std::size_t>(currentIndex)].id);
}

std::int32_t HelpFile::NextTopicId() const {
  long i = NextTopicIndex(directory, currentIndex);
  return i < 0 ? 0 : static_cast<std::int32_t>(directory[static_cast<std::size_t>(i)].id);
}

std::int32_t HelpFile::PrevTopicId() const {
  long i = PrevTopicIndex(directory, currentIndex);
  return i < 0 ? 0 : static_cast<std::int32_t>(directory[static_cast<std::size_t>(i)].id);
}

std::int32_t HelpFile::TopicCount() const {
  return static_cast<std::int32_t>(
      std::count_if(directory.begin(), directory.end(), [](const DirectoryEntry& e) { return e.type == kEntryTopic; }));
}

std::int32_t HelpFile::FindTopicByName(const std::string& name) const {
  if (nameCount <= 0) return 0;
  std::string key = TopicLookupName(name);
  auto it = std::lower_bound(nameIndex.begin(), nameIndex.end(), key, [](const NameIndexEntry& e, const std::string& k) {
    return CompareNoCase(e.name.c_str(), k.c_str()) < 0;
  });
  if (it == nameIndex.end() || CompareNoCase(it->name.c_str(), key.c_str()) != 0) return 0;
  return it->topicId;
}

std::unique_ptr<OffsetFileStream> HelpFile::EmbeddedImageStream(std::int32_t imageId) {
  if (!input) return nullptr;
  // The last image entry carrying the id.
  for (auto it = directory.rbegin(); it != directory.rend(); ++it) {
    if (it->type != kEntryImage || it->id != static_cast<std::uint32_t>(imageId)) continue;
    input->ClearFailure();
    if (!input->Seek(it->offset)) return nullptr;
    input->ReadU32();
    input->ReadU32();
    if (input->Failed()) return nullptr;
    // Position 0 of the stream is the first byte of the image file; the
    // stream reads through our file and leaves it open.
    return std::make_unique<OffsetFileStream>(file, static_cast<long>(input->Position()));
  }
  return nullptr;
}

std::unique_ptr<DibImage> HelpFile::LoadEmbeddedDib(std::int32_t imageId) {
  try {
    std::unique_ptr<OffsetFileStream> stream = EmbeddedImageStream(imageId);
    return stream ? ImageRegistry().ReadImage(*stream, -1) : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;  // shown as the blank image
  }
}

bool HelpFile::EmbeddedImageSize(std::int32_t imageId, int& width, int& height) {
  try {
    std::unique_ptr<OffsetFileStream> stream = EmbeddedImageStream(imageId);
    return stream && ImageRegistry().ReadImageSize(*stream, width, height);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
