// Picture decoding from memory (PNG and JPEG), independent of the object model so the
// texture cache's worker thread can use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
namespace imagedecode {

enum class Format { Unknown, Png, Jpeg };

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
};

// Recognises the format from the data's signature.
Format sniff(const std::string& bytes);

// False with a message when the bytes are not a picture we read (the output is empty).
bool decode(const std::string& bytes, Pixels& out, std::string& error);

}  // namespace imagedecode
}  // namespace engine
