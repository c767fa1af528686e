#include "ImageDecode.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A few damaged bytes can make the decoder's inflate double its buffer up to gigabytes
// (a 71-byte PNG asked for 2 GiB): every allocation of the decoder is capped, and one
// above the cap fails the decode instead of the process.
constexpr std::size_t kMaxDecodeAllocation = std::size_t{256} << 20;

void* cappedMalloc(std::size_t size) { return size > kMaxDecodeAllocation ? nullptr : std::malloc(size); }

void* cappedRealloc(void* block, std::size_t size) {
    return size > kMaxDecodeAllocation ? nullptr : std::realloc(block, size);
}

}  // namespace

#define STBI_MALLOC(size) cappedMalloc(size)
#define STBI_REALLOC(block, size) cappedRealloc(block, size)
#define STBI_FREE(block) std::free(block)

// stb_image is compiled here with internal linkage so that no other part of the
// program can clash with its symbols.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {
namespace imagedecode {

namespace {
// Guards against pictures whose header claims an absurd size (memory bomb).
constexpr long long kMaxPixels = 8192LL * 8192LL;
}  // namespace

Format sniff(const std::string& bytes) {
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0) return Format::Png;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF)
    return Format::Jpeg;
  return Format::Unknown;
}

bool decode(const std::string& bytes, Pixels& out, std::string& error) {
  out = Pixels();
  if (bytes.empty()) {
    error = "no data";
    return false;
  }
  if (sniff(bytes) == Format::Unknown) {
    error = "not a PNG or JPEG picture";
    return false;
  }
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = "data too large";
    return false;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
    error = std::string("damaged picture: ") + stbi_failure_reason();
    return false;
  }
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxPixels) {
    error = "picture size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
    return false;
  }
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!pixels) {
    error = std::string("damaged picture: ") + stbi_failure_reason();
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace imagedecode
}  // namespace engine
