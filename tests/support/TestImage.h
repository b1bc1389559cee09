// TestImage.h — pictures as the editor tests handle them: a window's capture or the off-screen
// drawing as 0xRRGGBB pixels, compared, counted, and read and written as binary PPM files (for a
// person to look at, and for the Windows tests' reference pictures). Plain C++ in a header: the
// Linux tests and the Windows tests (cross-built with MinGW, run under Wine) include the same.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// The largest difference of one channel between two 0xRRGGBB pixels.
inline int ChannelDifference(uint32_t a, uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 24; shift += 8)
    largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u)));
  return largest;
}

// How far two pictures of the same size differ: the number of pixels one of whose channels differs
// by more than tolerance, and the largest channel difference. Pictures of different sizes differ
// in every pixel of the larger, by 255.
struct Difference {
  int pixelsBeyond = 0;
  int largest = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the box around those pixels
};

inline Difference Compare(const Image& a, const Image& b, int tolerance) {
  Difference d;
  if (a.width != b.width || a.height != b.height) {
    d.pixelsBeyond = std::max(a.width * a.height, b.width * b.height);
    d.largest = 255;
    return d;
  }
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const int largest = ChannelDifference(a.rgb[i], b.rgb[i]);
    d.largest = std::max(d.largest, largest);
    if (largest <= tolerance) continue;
    const int x = static_cast<int>(i % static_cast<size_t>(a.width));
    const int y = static_cast<int>(i / static_cast<size_t>(a.width));
    if (d.pixelsBeyond++ == 0) d.x0 = d.x1 = x, d.y0 = d.y1 = y;
    d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y), d.x1 = std::max(d.x1, x), d.y1 = std::max(d.y1, y);
  }
  return d;
}

inline std::ostream& operator<<(std::ostream& out, const Difference& d) {
  out << d.pixelsBeyond << " pixels differ";
  if (d.pixelsBeyond > 0) out << " in (" << d.x0 << ", " << d.y0 << ")-(" << d.x1 << ", " << d.y1 << ")";
  return out << ", largest channel difference " << d.largest;
}

// Pixels inside (x0, y0)–(x1, y1) that have the colour exactly.
inline int CountColour(const Image& image, uint32_t rgb, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x)
      if (image.At(x, y) == rgb) ++count;
  return count;
}

// Writes the picture as a binary PPM (P6, 8 bits a channel); false when the file cannot be written.
inline bool WritePPM(const std::string& path, const Image& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (uint32_t p : image.rgb) out << static_cast<char>(p >> 16) << static_cast<char>(p >> 8) << static_cast<char>(p);
  out.close();
  return !out.fail();
}

// Reads a binary PPM of 8 bits a channel; false when the file is missing, of another kind or short.
inline bool ReadPPM(const std::string& path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> image.width >> image.height >> maxValue) || magic != "P6" || maxValue != 255) return false;
  in.get();
  image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (uint32_t& p : image.rgb) {
    unsigned char c[3];
    if (!in.read(reinterpret_cast<char*>(c), 3)) return false;
    p = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
  }
  return true;
}
