// Reader for XML property lists (sprite sheets, particle files).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace plist {

struct Value {
  enum class Kind { None, Dict, Array, String, Integer, Real, Bool, Data, Date };
  Kind kind = Kind::None;
  std::string text;                     // string, data (base64 as written), date
  double number = 0.0;                  // integer and real
  bool flag = false;                    // bool
  std::map<std::string, Value> dict;
  std::vector<Value> array;

  bool isDict() const { return kind == Kind::Dict; }
  bool isArray() const { return kind == Kind::Array; }
  bool isString() const { return kind == Kind::String; }
  bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
  bool isBool() const { return kind == Kind::Bool; }

  // Dict member or nullptr.
  const Value* find(const std::string& key) const;
  // Lenient scalar reads: numbers written as strings are common in sheets.
  double asNumber(double fallback = 0.0) const;
  bool asBool(bool fallback = false) const;
  std::string asString() const;
};

// Parses the document and returns its top-level value; false and a message
// when the text is not a property list.
bool parse(const std::string& bytes, Value& out, std::string& error);

// "{x,y}" and "{{x,y},{w,h}}" as written by sheet tools; false on anything else.
bool parsePair(const std::string& text, float& a, float& b);
bool parseRect(const std::string& text, float& x, float& y, float& w, float& h);

}  // namespace plist
}  // namespace engine
