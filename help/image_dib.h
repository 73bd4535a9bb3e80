#pragma once

// A decoded image: a list of zDibBitmap entries with one current entry.
// The readers store pixels through SetPixel on the current entry. Blit,
// OriginX and OriginY, Self, CurrentIndex and Dump stay although the viewer
// does not call them: they are named operations of the image classes.

#include <memory>
#include <vector>

#include "help/dib_bitmap.h"

class ImageBase {
 public:
  ImageBase() = default;
  /// A copy has no entries.
  ImageBase(const ImageBase&) {}
  ImageBase& operator=(const ImageBase&) = delete;
  virtual ~ImageBase() = default;

  /// Copies palette indices (no colour mapping) from this image's current
  /// entry at (sx, sy) to the destination's at (dx, dy): source points
  /// outside the source read as 0, destination points outside are skipped.
  virtual void Blit(ImageBase& destination, int dx, int dy, int width, int height, int sx, int sy);
  virtual int OriginX() const { return 0; }
  virtual int OriginY() const { return 0; }
  virtual ImageBase* Self() { return this; }
  virtual bool IsKind(int kind) const = 0;
  /// 0 <= index < EntryCount makes that entry current; otherwise there is no
  /// current entry (and CurrentIndex is 0).
  virtual void Select(int index);

  zDibBitmap* CurrentEntry() const { return current_; }
  ziColorTable* Palette() const { return current_ ? current_->Palette() : nullptr; }
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  int CurrentIndex() const { return currentIndex_; }
  int GetPixel(int x, int y) const { return current_ ? current_->GetPixel(x, y) : 0; }
  void SetPixel(int x, int y, int value) {
    if (current_) current_->SetPixel(x, y, value);
  }
  /// Debug trace of every entry.
  void Dump() const;

 protected:
  /// Appends `entry` and makes the last entry current.
  void AddEntry(std::unique_ptr<zDibBitmap> entry);

 private:
  std::vector<std::unique_ptr<zDibBitmap>> entries_;
  zDibBitmap* current_ = nullptr;
  int currentIndex_ = 0;
};

class DibImage : public ImageBase {
 public:
  enum { kKind = 1 };
  DibImage(int width, int height, int bitsPerPixel, int planes);
  DibImage(int width, int height, int bitsPerPixel, int planes, const PaletteColor* colors, int colorCount);
  DibImage(int width, int height, int bitsPerPixel, int planes, std::unique_ptr<ziColorTable> table);
  DibImage(const DibImage& other) : ImageBase(other) {}

  bool IsKind(int kind) const override { return kind == kKind; }
};
