/*
 * Turns an XML property list into a tree of Value objects and reads loosely typed scalars back out
 * of it. parse() finds the first element inside <plist> and readNode() descends from there,
 * copying all text, so the result does not depend on the XML document. The first error ends the
 * whole read and leaves its message for the caller. parsePair() and parseRect() work separately,
 * on strings such as those found in the tree.
 */
#include "Plist.h"

#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

namespace engine {
namespace plist {

// The pointer refers into this Value and lasts only as long as the member it points to. Values
// that are not dictionaries give nullptr too.
const Value* Value::find(const std::string& key) const {
  if (kind != Kind::Dict) return nullptr;
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

double Value::asNumber(double fallback) const {
  if (isNumber()) return number;
  if (isBool()) return flag ? 1.0 : 0.0;
  if (isString()) {
    const char* s = text.c_str();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    // Leading digits are enough: "12px" gives 12, while "px" gives the fallback.
    if (end != s) return v;
  }
  return fallback;
}

bool Value::asBool(bool fallback) const {
  if (isBool()) return flag;
  if (isNumber()) return number != 0.0;
  if (isString()) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
  }
  return fallback;
}

// Numbers and booleans are not converted; they give an empty string.
std::string Value::asString() const {
  if (kind == Kind::String || kind == Kind::Data || kind == Kind::Date) return text;
  return std::string();
}

namespace {

constexpr int kMaxDepth = 64;

// Fills out from one element, calling itself for the members of dictionaries and arrays. On
// failure out may hold the part read so far, so callers must go by the return value.
bool readNode(const pugi::xml_node& node, Value& out, std::string& error, int depth) {
  // Bounds the recursion, so that a deeply nested file gives an error instead of exhausting the
  // stack. The top element has depth 0.
  if (depth > kMaxDepth) {
    error = "nesting too deep";
    return false;
  }
  const char* name = node.name();
  if (std::strcmp(name, "dict") == 0) {
    out.kind = Value::Kind::Dict;
    std::string key;
    bool haveKey = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      if (std::strcmp(child.name(), "key") == 0) {
        // Of two keys in a row the later one counts, and a key with no value after it is dropped.
        key = child.child_value();
        haveKey = true;
        continue;
      }
      if (!haveKey) {
        error = std::string("<") + child.name() + "> without a <key> in a <dict>";
        return false;
      }
      Value v;
      if (!readNode(child, v, error, depth + 1)) return false;
      // A repeated key replaces the earlier value.
      out.dict[key] = std::move(v);
      // Each value uses up its key, so a second value in a row is an error.
      haveKey = false;
    }
    return true;
  }
  if (std::strcmp(name, "array") == 0) {
    out.kind = Value::Kind::Array;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      Value v;
      if (!readNode(child, v, error, depth + 1)) return false;
      out.array.push_back(std::move(v));
    }
    return true;
  }
  if (std::strcmp(name, "string") == 0) {
    out.kind = Value::Kind::String;
    out.text = node.child_value();
    return true;
  }
  if (std::strcmp(name, "integer") == 0 || std::strcmp(name, "real") == 0) {
    out.kind = name[0] == 'i' ? Value::Kind::Integer : Value::Kind::Real;
    const char* s = node.child_value();
    char* end = nullptr;
    // Integers are held as double too, which is exact up to 2^53.
    out.number = std::strtod(s, &end);
    if (end == s) {
      error = std::string("<") + name + "> holds no number: \"" + s + "\"";
      return false;
    }
    return true;
  }
  if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
    out.kind = Value::Kind::Bool;
    out.flag = name[0] == 't';
    return true;
  }
  if (std::strcmp(name, "data") == 0 || std::strcmp(name, "date") == 0) {
    out.kind = std::strcmp(name, "data") == 0 ? Value::Kind::Data : Value::Kind::Date;
    out.text = node.child_value();
    return true;
  }
  error = std::string("unknown element <") + name + ">";
  return false;
}

}  // namespace

bool parse(const std::string& bytes, Value& out, std::string& error) {
  // Clears what a reused Value held from an earlier parse.
  out = Value();
  pugi::xml_document doc;
  // No entity expansion beyond the XML built-ins: pugixml never fetches or expands DTDs.
  pugi::xml_parse_result res = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
  if (!res) {
    error = std::string("XML error: ") + res.description() + " at offset " + std::to_string(res.offset);
    return false;
  }
  pugi::xml_node root = doc.child("plist");
  if (!root) {
    error = "no <plist> element";
    return false;
  }
  pugi::xml_node top;
  // Only the first element counts; further ones are ignored.
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) {
      top = child;
      break;
    }
  }
  if (!top) {
    error = "empty <plist>";
    return false;
  }
  return readNode(top, out, error, 0);
}

namespace {

// Pulls the numbers out of "{a,b}" / "{{a,b},{c,d}}" in order; braces, commas
// and spaces are separators, anything else fails.
bool numbers(const std::string& text, float* out, int count) {
  int n = 0;
  const char* p = text.c_str();
  while (*p) {
    if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t') {
      ++p;
      continue;
    }
    char* end = nullptr;
    double v = std::strtod(p, &end);
    // The count is checked before the write, so surplus numbers never run past the caller's array.
    // "{1,2,3}" read as a pair fails here, and "{1}" fails at the final comparison. Braces need
    // not match.
    if (end == p || n >= count) return false;
    out[n++] = static_cast<float>(v);
    p = end;
  }
  return n == count;
}

}  // namespace

// The outputs are written only after the whole text was accepted, so on failure they keep their
// old values.
bool parsePair(const std::string& text, float& a, float& b) {
  float v[2];
  if (!numbers(text, v, 2)) return false;
  a = v[0];
  b = v[1];
  return true;
}

// "{{1,2},{30,40}}" gives x 1, y 2, w 30 and h 40.
bool parseRect(const std::string& text, float& x, float& y, float& w, float& h) {
  float v[4];
  if (!numbers(text, v, 4)) return false;
  x = v[0];
  y = v[1];
  w = v[2];
  h = v[3];
  return true;
}

}  // namespace plist
}  // namespace engine
