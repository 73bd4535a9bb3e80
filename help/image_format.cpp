/*
 * Keeps the image format handlers in registration order and routes reads, size queries, writes and
 * filter lists through them. A read by id falls back to probing every handler by content, and the
 * stream is rewound before each attempt. The file functions open a FileStream and pass it on. The
 * byte writers put 16- and 32-bit values out low byte first.
 */
#include "help/image_format.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "help/bmp_format.h"
#include "help/gif_format.h"

namespace {

constexpr int kInfoOk = 64;  // information icon, OK button

// A filter "*.ext" fits a path that ends in ".ext", in any case.
bool filterFits(const char* filter, const char* path) {
  // Only "*suffix" patterns match, and the suffix is compared case-blind with the path's tail:
  // "*.gif" fits "PIC.GIF" because its four-character tail ".GIF" equals ".gif".
  if (filter == nullptr || filter[0] != '*') return false;
  std::size_t fl = std::strlen(filter + 1), pl = std::strlen(path);
  return pl >= fl && strcasecmp(path + pl - fl, filter + 1) == 0;
}

}  // namespace

ImageFormat::ImageFormat(ImageFormatRegistry& registry) : id_(registry.NextFormatId()) {}

std::unique_ptr<DibImage> ImageFormat::Read(ByteStream&) { return nullptr; }
bool ImageFormat::ReadSize(ByteStream&, int&, int&) { return false; }
int ImageFormat::Write(ByteStream&, ImageBase&, int) { return 0; }

ImageFormatRegistry::ImageFormatRegistry() {
  // counter_ starts at -1, so NextFormatId gives GIF 0 and BMP 1; setting 500 afterwards gives the
  // next handler added 501.
  AddFormat(std::make_unique<GifFormat>(*this));
  AddFormat(std::make_unique<BmpFormat>(*this));
  counter_ = 500;
  reporter_ = [](const char* text, const char* title, int) { std::fprintf(stderr, "%s: %s\n", title, text); };
}

std::unique_ptr<DibImage> ImageFormatRegistry::ReadImage(ByteStream& stream, int formatId) {
  if (!stream.Ok()) {
    if (reporter_) reporter_("Could not open file for reading.", "Error", kInfoOk);
    return nullptr;
  }
  // A failed read by the given id ends this search, and the content probe below runs, which may
  // try the same handler again.
  if (formatId != -1)
    for (auto& h : handlers_)
      if (h->FormatId() == formatId) {
        // Rewinds because CanRead or an earlier Read may have moved the position.
        stream.Seek(0, SEEK_SET);
        if (auto image = h->Read(stream)) return image;
        break;
      }
  for (auto& h : handlers_)
    if (h->CanRead(stream, nullptr)) {
      stream.Seek(0, SEEK_SET);
      if (auto image = h->Read(stream)) return image;
    }
  return nullptr;
}

bool ImageFormatRegistry::ReadImageSize(ByteStream& stream, int& width, int& height) {
  if (!stream.Ok()) return false;
  for (auto& h : handlers_)
    if (h->CanRead(stream, nullptr)) {
      stream.Seek(0, SEEK_SET);
      if (h->ReadSize(stream, width, height)) return true;
    }
  return false;
}

int ImageFormatRegistry::WriteImage(ImageBase& image, ByteStream& stream, int formatId, int option) {
  if (!stream.Ok()) {
    if (reporter_) reporter_("Could not open file for writing.", "Error", kInfoOk);
    return 0;
  }
  for (auto& h : handlers_)
    if (h->FormatId() == formatId) return h->Write(stream, image, option);
  return 0;
}

std::unique_ptr<DibImage> ImageFormatRegistry::LoadImageFile(const char* path, int formatId) {
  FileStream stream(path, "rb");
  // With no id given, the first handler whose filter fits the path supplies one; an unmatched
  // extension leaves -1, so ReadImage reads by content.
  if (formatId == -1 && path != nullptr)
    for (auto& h : handlers_)
      if (filterFits(h->Filter(), path)) {
        formatId = h->FormatId();
        break;
      }
  return ReadImage(stream, formatId);
}

int ImageFormatRegistry::SaveImageFile(ImageBase& image, const char* path, int formatId, int option) {
  FileStream stream(path, "wb");
  return WriteImage(image, stream, formatId, option);
}

ImageFormatRegistry::FilterList ImageFormatRegistry::WritableFilters(const ImageBase& image) const {
  FilterList list;
  for (auto& h : handlers_)
    if (h->CanWrite(image)) list.emplace_back(h->Name(), h->Filter());
  // The pair of nulls marks the end of the list.
  list.emplace_back(nullptr, nullptr);
  return list;
}

ImageFormatRegistry::FilterList ImageFormatRegistry::OpenFilters() const {
  FilterList list;
  for (auto& h : handlers_) list.emplace_back(h->Name(), h->Filter());
  list.emplace_back("List All Files", "*.*");
  list.emplace_back(nullptr, nullptr);
  return list;
}

ImageFormatRegistry& ImageRegistry() {
  // The first call builds the registry; later calls return the same one.
  static ImageFormatRegistry* registry = new ImageFormatRegistry;  // never destroyed, like its handlers
  return *registry;
}

void WriteByte(ByteStream& stream, unsigned value) {
  unsigned char b = static_cast<unsigned char>(value & 0xFF);
  stream.Write(&b, 1);
}

void WriteU16(ByteStream& stream, unsigned value) {
  // Low byte first: 0x1234 is written as 0x34 then 0x12.
  WriteByte(stream, value & 0xFF);
  WriteByte(stream, (value >> 8) & 0xFF);
}

void WriteU32(ByteStream& stream, unsigned long value) {
  for (int i = 0; i < 4; ++i) WriteByte(stream, static_cast<unsigned>((value >> (8 * i)) & 0xFF));
}
