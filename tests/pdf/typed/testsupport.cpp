/*
 * Turns compact PDF-like text into untyped objects and prints such objects back as text, so that
 * tests can state inputs and expected results as strings. The reader is recursive descent over one
 * cursor: a call consumes one value, containers call it again for their contents, and the cursor
 * ends just past what was read. Printing recurses too but is not an exact inverse, since a hex
 * string comes back in parentheses and spacing is normalised.
 */
#include "tests/pdf/typed/testsupport.h"

#include <cctype>
#include <stdexcept>

namespace Velmora::Mosk::Sarn::Testing {

namespace {

class MiniParser {
 public:
  explicit MiniParser(std::string_view text) : text_(text) {}

  COS::ObjectPtr Value() {
    Skip();
    // This must be tested before the single '<' below, or a dictionary would be read as a hex
    // string.
    if (Peek("<<")) {
      pos_ += 2;
      COS::ObjectPtr d = COS::Object::NewDictionary();
      for (Skip(); !Peek(">>"); Skip()) {
        COS::ObjectPtr key = Value();
        d->GetDictionary().Set(key->GetText(), Value());
      }
      pos_ += 2;
      return d;
    }
    const char c = text_.at(pos_);
    if (c == '[') {
      ++pos_;
      COS::ObjectPtr a = COS::Object::NewArray();
      for (Skip(); text_.at(pos_) != ']'; Skip()) a->GetArray().PushBack(Value());
      ++pos_;
      return a;
    }
    // Word takes the cursor by reference: this steps over the slash, and Word then moves it to the
    // end of the name.
    if (c == '/') return COS::Object::NewName(Word(++pos_));
    if (c == '(') {
      const std::size_t end = text_.find(')', pos_);
      std::string s(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return COS::Object::NewString(s);
    }
    if (c == '<') {
      const std::size_t end = text_.find('>', pos_);
      std::string bytes;
      // Two digits make one byte: for <4142> at position 0, end is 5, so i takes 1 and 3 and
      // yields "AB".
      for (std::size_t i = pos_ + 1; i + 1 < end; i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(text_.substr(i, 2)), nullptr, 16)));
      }
      pos_ = end + 1;
      return COS::Object::NewString(bytes);
    }
    const std::string word = Word(pos_);
    if (word == "true" || word == "false") return COS::Object::NewBoolean(word == "true");
    if (word == "null") return COS::Object::NewNull();
    // "n g R"?
    const std::size_t save = pos_;
    Skip();
    if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      const std::string generation = Word(pos_);
      Skip();
      if (pos_ < text_.size() && text_[pos_] == 'R') {
        ++pos_;
        return COS::Object::NewReference(std::stoll(word), static_cast<std::uint16_t>(std::stoi(generation)));
      }
    }
    // No reference after all, so the lookahead is undone. In [1 2 3], reading 1 also consumes 2
    // before finding 3 instead of R; without the reset, 2 would be lost.
    pos_ = save;
    return COS::Object::NewNumber(word);
  }

 private:
  bool Peek(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
  void Skip() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  std::string Word(std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos])) &&
           std::string_view("[]<>()/").find(text_[pos]) == std::string_view::npos) {
      ++pos;
    }
    return std::string(text_.substr(start, pos - start));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

COS::ObjectPtr Parse(std::string_view text) { return MiniParser(text).Value(); }

std::string Show(const COS::ObjectPtr& value) {
  // An absent object prints differently from a PDF null object, so a test can tell the two apart.
  if (!value) return "(none)";
  switch (value->GetKind()) {
    case COS::ObjectKind::Reference:
      // References are printed, not followed, so objects that refer to each other cannot cause
      // endless recursion.
      return std::to_string(value->GetObjectNumber()) + " " + std::to_string(value->GetGeneration()) + " R";
    case COS::ObjectKind::Name:
      return "/" + ToStdString(value->GetText());
    case COS::ObjectKind::String:
      return "(" + ToStdString(value->GetText()) + ")";
    case COS::ObjectKind::Null:
      return "null";
    case COS::ObjectKind::Array: {
      std::string s = "[";
      for (const COS::ObjectPtr& e : value->GetArray()) s += " " + Show(e);
      return s + " ]";
    }
    case COS::ObjectKind::Dictionary:
    case COS::ObjectKind::Stream: {
      std::string s = value->IsStream() ? "stream<<" : "<<";
      for (const auto& entry : value->GetDictionary())
        s += " /" + ToStdString(entry.GetKey()) + " " + Show(entry.GetValue());
      s += " >>";
      if (value->IsStream()) s += "(" + ToStdString(value->GetStreamData()) + ")";
      return s;
    }
    default:
      return ToStdString(value->GetText());
  }
}

}  // namespace Velmora::Mosk::Sarn::Testing
