/*
 * AddEntry appends a bitmap and selects it, so each DibImage constructor leaves its single bitmap
 * current for the readers' SetPixel calls; Blit reads from this image's current entry and writes
 * to the destination's current entry, and Dump traces every entry.
 */
#include "help/image_dib.h"

#include <string>

#include "help/image_trace.h"

void ImageBase::Blit(ImageBase& destination, int dx, int dy, int width, int height, int sx, int sy) {
  zDibBitmap* src = current_;
  zDibBitmap* dst = destination.CurrentEntry();
  if (src == nullptr || dst == nullptr) return;
  for (int i = 0; i < width; ++i)
    for (int j = 0; j < height; ++j) {
      // Example: a 4 x 4 blit from (2, 2) out of a 4 x 4 source reads 0 for the points at columns
      // and rows 4 and 5.
      int value = src->Contains(sx + i, sy + j) ? src->GetPixel(sx + i, sy + j) : 0;
      if (dst->Contains(dx + i, dy + j)) dst->SetPixel(dx + i, dy + j, value);
    }
}

void ImageBase::Select(int index) {
  if (index >= 0 && index < EntryCount()) {
    current_ = entries_[static_cast<std::size_t>(index)].get();
    currentIndex_ = index;
  } else {
    // Out of range leaves no current entry, so GetPixel then returns 0 and SetPixel does nothing.
    current_ = nullptr;
    currentIndex_ = 0;
  }
}

void ImageBase::AddEntry(std::unique_ptr<zDibBitmap> entry) {
  entries_.push_back(std::move(entry));
  Select(EntryCount() - 1);
}

void ImageBase::Dump() const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    ImageTrace("Printing Entry " + std::to_string(i));
    entries_[i]->Dump();
  }
}

DibImage::DibImage(int width, int height, int bitsPerPixel, int planes) {
  (void)planes;  // always one plane
  AddEntry(std::make_unique<zDibBitmap>(width, height, bitsPerPixel));
}

DibImage::DibImage(int width, int height, int bitsPerPixel, int planes, const RgbColor* colors, int colorCount) {
  AddEntry(std::make_unique<zDibBitmap>(width, height, bitsPerPixel, planes, colors, colorCount));
}

DibImage::DibImage(int width, int height, int bitsPerPixel, int planes, std::unique_ptr<ziColorTable> table) {
  AddEntry(std::make_unique<zDibBitmap>(width, height, bitsPerPixel, planes, std::move(table)));
}
