// Decoding 2000 x 2000 8-bit images: our GIF and BMP (raw and RLE8) readers
// beside gif2rgb and ImageMagick decoding the same files in the same run
// (the outside tools' figures include starting their process); and two
// files made to be costly, with the growth of the peak resident size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/help/peak_memory.h"
#include "help/image_format.h"

namespace {

const std::string kDir = "/tmp/vl_help_perftest";

// Makes the three files once: a picture of 256 colours in blocks (so that
// run-length coding has runs to find), with some noise.
void makeFiles() {
  static bool made = false;
  if (made) return;
  made = true;
  std::system(("mkdir -p " + kDir).c_str());
  std::string ppm = "P6\n2000 2000\n255\n";
  std::mt19937 rng(3);
  for (int y = 0; y < 2000; ++y)
    for (int x = 0; x < 2000; ++x) {
      int i = ((x / 16) * 7 + (y / 16) * 13) % 256;
      if (rng() % 8 == 0) i = static_cast<int>(rng() % 256);
      ppm += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 3)};
    }
  std::FILE* f = std::fopen((kDir + "/in.ppm").c_str(), "wb");
  std::fwrite(ppm.data(), 1, ppm.size(), f);
  std::fclose(f);
  std::system(("cd " + kDir + " && pamtogif in.ppm > g.gif 2>/dev/null && ppmtobmp -bpp=8 in.ppm > raw.bmp 2>/dev/null"
               " && /usr/bin/convert -limit thread 1 in.ppm -type Palette -compress RLE BMP3:rle8.bmp")
                  .c_str());
}

// Files made to be costly. A GIF of 4096 x 4096 pixels of one colour,
// made by ImageMagick: about 12 KB. An RLE8 BMP of 2 x 2 pixels whose delta
// leaves the bitmap on the right, followed by 8,500,000 runs of 255 pixels
// (17 MB), which x must not follow past 2^31.
void makeCostlyFiles() {
  static bool made = false;
  if (made) return;
  made = true;
  std::system(("mkdir -p " + kDir + " && /usr/bin/convert -limit thread 1 -size 4096x4096 xc:'#3060a0' GIF:" + kDir +
               "/huge.gif")
                  .c_str());
  std::string data = {0, 2, 5, 0};
  for (int i = 0; i < 8500000; ++i) data += {'\xff', 7};
  data += {0, 0, 2, 9, 0, 1};
  std::string bmp = "BM";
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  const std::uint32_t offset = 54 + 4 * 256;
  u32(offset + static_cast<std::uint32_t>(data.size()));
  u32(0);
  u32(offset);
  for (std::uint32_t v : {40u, 2u, 2u}) u32(v);
  bmp += {1, 0, 8, 0};  // planes, bits per pixel
  for (std::uint32_t v : {1u, static_cast<std::uint32_t>(data.size()), 0u, 0u, 0u, 0u}) u32(v);
  bmp += std::string(4 * 256, '\x40') + data;
  std::FILE* f = std::fopen((kDir + "/deltas.bmp").c_str(), "wb");
  std::fwrite(bmp.data(), 1, bmp.size(), f);
  std::fclose(f);
}

void decodeOurs(benchmark::State& state, const char* name, int width = 2000) {
  makeFiles();
  makeCostlyFiles();
  std::string path = kDir + "/" + name;
  long grown = 0;
  for (auto _ : state) {
    resetPeak();
    const long before = statusKib("VmRSS");
    auto image = ImageRegistry().LoadImageFile(path.c_str(), -1);
    grown = std::max(grown, statusKib("VmHWM") - before);
    if (!image || image->CurrentEntry()->Width() != width) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(image);
  }
  state.counters["peak_growth_kib"] = static_cast<double>(grown);
}

void decodeWith(benchmark::State& state, const std::string& command) {
  makeFiles();
  for (auto _ : state)
    if (std::system(("cd " + kDir + " && " + command + " > /dev/null 2>&1").c_str()) != 0)
      state.SkipWithError(command.c_str());
}

void BM_GifOurs(benchmark::State& s) { decodeOurs(s, "g.gif"); }
void BM_GifGif2rgb(benchmark::State& s) { decodeWith(s, "gif2rgb -1 -o /dev/null g.gif"); }
void BM_GifImageMagick(benchmark::State& s) { decodeWith(s, "/usr/bin/convert -limit thread 1 g.gif rgb:-"); }
void BM_BmpRawOurs(benchmark::State& s) { decodeOurs(s, "raw.bmp"); }
void BM_BmpRawImageMagick(benchmark::State& s) { decodeWith(s, "/usr/bin/convert -limit thread 1 raw.bmp rgb:-"); }
void BM_BmpRle8Ours(benchmark::State& s) { decodeOurs(s, "rle8.bmp"); }
void BM_BmpRle8ImageMagick(benchmark::State& s) { decodeWith(s, "/usr/bin/convert -limit thread 1 rle8.bmp rgb:-"); }
void BM_HugeTinyGifOurs(benchmark::State& s) { decodeOurs(s, "huge.gif", 4096); }
void BM_Rle8RunsPastTheWidthOurs(benchmark::State& s) { decodeOurs(s, "deltas.bmp", 2); }

}  // namespace

BENCHMARK(BM_GifOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifGif2rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifImageMagick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRawOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRawImageMagick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRle8Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRle8ImageMagick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeTinyGifOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rle8RunsPastTheWidthOurs)->Unit(benchmark::kMillisecond);
