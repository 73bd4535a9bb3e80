// Decoding 2000 x 2000 8-bit images: our GIF and BMP (raw and RLE8) readers
// beside gif2rgb and ImageMagick decoding the same files in the same run
// (the outside tools' figures include starting their process).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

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

void decodeOurs(benchmark::State& state, const char* name) {
  makeFiles();
  std::string path = kDir + "/" + name;
  for (auto _ : state) {
    auto image = ImageRegistry().LoadImageFile(path.c_str(), -1);
    if (!image || image->CurrentEntry()->Width() != 2000) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(image);
  }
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

}  // namespace

BENCHMARK(BM_GifOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifGif2rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifImageMagick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRawOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRawImageMagick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRle8Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRle8ImageMagick)->Unit(benchmark::kMillisecond);
