#pragma once

// Image format handlers and the one registry that knows them. An image is
// read by format id or, with id -1, by content: each handler looks at the
// data's signature. LoadImageFile, SaveImageFile, WritableFilters and
// OpenFilters stay although the viewer reads images only from help files:
// they are named operations of the registry.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "help/byte_stream.h"
#include "help/image_dib.h"

class ImageFormatRegistry;

class ImageFormat {
 public:
  /// Takes its format id from the registry.
  explicit ImageFormat(ImageFormatRegistry& registry);
  virtual ~ImageFormat() = default;

  /// A new image owned by the caller, or nullptr.
  virtual std::unique_ptr<DibImage> Read(ByteStream& stream);
  /// The size that Read would give, from the headers alone (no pixel is
  /// decoded); false when the headers already show that Read gives nothing.
  virtual bool ReadSize(ByteStream& stream, int& width, int& height);
  /// Non-zero on success.
  virtual int Write(ByteStream& stream, ImageBase& image, int option);
  /// Whether the handler takes the data. A pattern that the handler's
  /// Filter contains answers yes without reading.
  virtual bool CanRead(ByteStream& stream, const char* pattern) = 0;
  virtual bool CanWrite(const ImageBase& image) const = 0;
  virtual const char* Name() const = 0;
  virtual const char* Filter() const = 0;

  int FormatId() const { return id_; }

 private:
  int id_;
};

/// Shown to the user when a stream cannot be used (text, title, flags). The
/// window layer installs its message box; the default writes to stderr.
/// It is never called while the display is locked.
using ImageErrorReporter = std::function<void(const char* text, const char* title, int flags)>;

class ImageFormatRegistry {
 public:
  /// Registers the GIF (id 0) and BMP (id 1) handlers; later handlers get
  /// ids from 501 on.
  ImageFormatRegistry();
  ImageFormatRegistry(const ImageFormatRegistry&) = delete;
  ImageFormatRegistry& operator=(const ImageFormatRegistry&) = delete;

  int NextFormatId() { return ++counter_; }
  void AddFormat(std::unique_ptr<ImageFormat> handler) { handlers_.push_back(std::move(handler)); }
  const std::vector<std::unique_ptr<ImageFormat>>& Handlers() const { return handlers_; }

  /// A new image, or nullptr. formatId -1 reads by content.
  std::unique_ptr<DibImage> ReadImage(ByteStream& stream, int formatId);
  /// The size of the image that ReadImage by content would read, from its
  /// headers; false when there is none.
  bool ReadImageSize(ByteStream& stream, int& width, int& height);
  int WriteImage(ImageBase& image, ByteStream& stream, int formatId, int option);
  std::unique_ptr<DibImage> LoadImageFile(const char* path, int formatId);
  int SaveImageFile(ImageBase& image, const char* path, int formatId, int option);

  using FilterList = std::vector<std::pair<const char*, const char*>>;
  /// (name, filter) of every handler that can write `image`, then a pair
  /// of nulls.
  FilterList WritableFilters(const ImageBase& image) const;
  /// (name, filter) of every handler, ("List All Files", "*.*"), then a
  /// pair of nulls.
  FilterList OpenFilters() const;

  void SetErrorReporter(ImageErrorReporter reporter) { reporter_ = std::move(reporter); }

 private:
  std::vector<std::unique_ptr<ImageFormat>> handlers_;
  int counter_ = -1;
  ImageErrorReporter reporter_;
};

/// The one registry, built on first use and kept until the process ends.
ImageFormatRegistry& ImageRegistry();

/// Little-endian writers; every byte is one Write of one byte.
void WriteByte(ByteStream& stream, unsigned value);
void WriteU16(ByteStream& stream, unsigned value);
void WriteU32(ByteStream& stream, unsigned long value);
