/*
 * Parses JSON text into a tree of values by recursive descent and turns such a tree into canonical
 * text. Parse calls Value, which picks the kind from the next character that is not white space
 * and calls itself for array elements and member values. The reader's methods share one position
 * that only moves forward, so each must leave it just past what it consumed. Errors the reader
 * detects are thrown, so no partial tree is returned.
 */
#pragma once
// A small JSON reader for the tests that take qpdf's JSON output as their oracle.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Mosk::COS::Filter::Testing {

// `kind` tells which field holds the value; the reader leaves the others at their defaults. A
// default-built Json is null.
struct Json {
  enum class Kind { Null, Boolean, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a number's own text, or a string's value
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  // Defined below the class: clang instantiates the members' destructors where the constructor
  // is defined, which needs Json complete for the pairs of `members`.
  Json();

  // Searches in source order, so the first of duplicate keys wins. The pointer refers into
  // `members` and lasts only as long as they stay unchanged. A value that is not an object has no
  // members and gives null.
  const Json* Find(std::string_view key) const {
    for (const auto& [k, v] : members) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

inline Json::Json() = default;

class JsonReader {
 public:
  static Json Parse(std::string_view text) {
    JsonReader r(text);
    Json value = r.Value(0);
    r.Space();
    // "1 \n" passes, as the space was skipped just before; "1 2" throws.
    if (r.pos_ != text.size()) throw std::runtime_error("trailing text after JSON");
    return value;
  }

 private:
  // The text is viewed, not copied, and must outlive the reader; the parsed tree owns its strings.
  explicit JsonReader(std::string_view text) : s_(text) {}

  void Space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
      ++pos_;
  }
  // On return pos_ is a valid index, so callers may step over the character without a bounds
  // check.
  char Peek() {
    Space();
    if (pos_ >= s_.size()) throw std::runtime_error("JSON ends early");
    return s_[pos_];
  }
  void Expect(char c) {
    if (Peek() != c) throw std::runtime_error(std::string("JSON: expected ") + c);
    ++pos_;
  }
  // Moves only on a full match; substr shortens near the end of the text, so a cut-off word just
  // fails to match.
  bool Word(std::string_view w) {
    if (s_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  Json Value(int depth) {
    // Bounds the recursion, and so the stack: depth 200 is still read, 201 throws.
    if (depth > 200) throw std::runtime_error("JSON nested too deeply");
    Json v;
    const char c = Peek();
    if (c == '{') {
      v.kind = Json::Kind::Object;
      ++pos_;
      // The empty object is handled before the loop, which demands a key each time round; that is
      // also why a comma before the brace throws.
      if (Peek() == '}') return ++pos_, v;
      for (;;) {
        std::string key = String();
        Expect(':');
        v.members.emplace_back(std::move(key), Value(depth + 1));
        if (Peek() == ',') {
          ++pos_;
          continue;
        }
        Expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Json::Kind::Array;
      ++pos_;
      if (Peek() == ']') return ++pos_, v;
      for (;;) {
        v.items.push_back(Value(depth + 1));
        if (Peek() == ',') {
          ++pos_;
          continue;
        }
        Expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Json::Kind::String;
      v.text = String();
      return v;
    }
    if (Word("true") || Word("false")) {
      v.kind = Json::Kind::Boolean;
      // Both words end in "e"; the letter before it is "u" in true and "s" in false.
      v.boolean = s_[pos_ - 1] == 'e' && s_[pos_ - 2] == 'u';
      return v;
    }
    if (Word("null")) return v;
    v.kind = Json::Kind::Number;
    const std::size_t start = pos_;
    while (pos_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[pos_]) != std::string_view::npos)
      ++pos_;
    // No progress means the character starts no value, such as the bracket in "[1,]".
    if (pos_ == start) throw std::runtime_error("JSON: unexpected character");
    v.text = std::string(s_.substr(start, pos_ - start));
    return v;
  }

  std::string String() {
    // Expect may skip white space before the quote; from here on s_ is read directly, because
    // spaces inside the string are content.
    Expect('"');
    std::string out;
    for (;;) {
      if (pos_ >= s_.size()) throw std::runtime_error("JSON string ends early");
      const char c = s_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      const char e = s_.at(pos_++);
      switch (e) {
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          const unsigned cp = static_cast<unsigned>(std::stoul(std::string(s_.substr(pos_, 4)), nullptr, 16));
          pos_ += 4;
          // Names and keys here are ASCII or Latin-1; surrogate pairs are kept as two units.
          if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
          } else if (cp < 0x800) {
            // Two-byte UTF-8: 00E9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          } else {
            // Three-byte UTF-8: 20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          }
          break;
        }
        default:
          // Covers the escaped quote, backslash and slash, which stand for themselves.
          out.push_back(e);
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// A JSON value written back canonically (object members sorted, every element followed by a
// comma), for comparing values as qpdf and the library write them.
inline std::string Canonical(const Json& v) {
  switch (v.kind) {
    case Json::Kind::Null:
      return "null";
    case Json::Kind::Boolean:
      return v.boolean ? "true" : "false";
    case Json::Kind::Number:
      return v.text;
    case Json::Kind::String:
      // The quotes keep the string "1" distinct from the number 1.
      return "\"" + v.text + "\"";
    case Json::Kind::Array: {
      std::string out = "[";
      for (const Json& item : v.items) out += Canonical(item) + ",";
      return out + "]";
    }
    case Json::Kind::Object: {
      // The map orders members by key, so source order does not matter; for duplicate keys the
      // last value stays, unlike in Find.
      std::map<std::string, std::string> sorted;
      for (const auto& [key, value] : v.members) sorted[key] = Canonical(value);
      std::string out = "{";
      for (const auto& [key, value] : sorted) out += key + ":" + value + ",";
      return out + "}";
    }
  }
  return "";
}

}  // namespace Velmora::Mosk::COS::Filter::Testing
