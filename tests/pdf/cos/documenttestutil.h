#pragma once
// Helpers for the file-structure tests: a byte stream that owns its bytes, a builder of
// small PDF files with correct offsets, and a fixture that starts the file layer (ErrorOf
// and Describe come from the parser tests' helpers).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "pdf/cos/document.h"
#include "pdf/cos/startup.h"
#include "pdf/error.h"
#include "pdf/io/stringbuffer.h"
#include "tests/pdf/cos/readerwriter_testutil.h"

namespace Velmora::Mosk::COS::Testing {

struct OwnedText {
  String text;
};

// A writable string stream over its own copy of the bytes.
class OwnedBuffer : private OwnedText, public IO::StringBuffer {
 public:
  explicit OwnedBuffer(std::string_view bytes)
      : OwnedText{String(bytes.data(), bytes.size())}, StringBuffer(&text) {}
  const String& Bytes() const { return text; }
};

inline std::shared_ptr<OwnedBuffer> Bytes(std::string_view bytes) {
  return std::make_shared<OwnedBuffer>(bytes);
}

// Builds "%PDF-1.x", the objects in number order, a classic table over them and a trailer.
struct PdfBuilder {
  std::string header = "%PDF-1.4\n";
  std::map<std::uint64_t, std::string> objects;  // number -> "<< ... >>" (generation 0)
  std::string trailerExtra;                      // more trailer entries, e.g. "/Info 3 0 R"
  std::string root = "1 0 R";

  PdfBuilder& Add(std::uint64_t number, std::string body) {
    objects[number] = std::move(body);
    return *this;
  }

  // The file; `offsets` receives each object's header position.
  std::string Build(std::map<std::uint64_t, std::size_t>* offsets = nullptr) const {
    std::string out = header;
    std::map<std::uint64_t, std::size_t> at;
    for (const auto& [number, body] : objects) {
      at[number] = out.size();
      out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    const std::uint64_t size = objects.empty() ? 1 : objects.rbegin()->first + 1;
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (std::uint64_t n = 1; n < size; ++n) {
      char line[32];
      if (at.count(n)) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at[n]);
      } else {
        std::snprintf(line, sizeof line, "0000000000 00001 f \n");
      }
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + root + " " + trailerExtra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    if (offsets) *offsets = at;
    return out;
  }

  // A minimal catalog, pages and one more object.
  static PdfBuilder Minimal() {
    PdfBuilder b;
    b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Add(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.Add(3, "<< /Producer (test) >>");
    return b;
  }
};

// A PDF 1.5 file of directly stored objects and object streams with one cross-reference
// stream: `members` maps an object stream's number to its members' numbers and bodies.
struct ObjectStreamFile {
  std::map<std::uint64_t, std::string> direct;
  std::map<std::uint64_t, std::map<std::uint64_t, std::string>> members;
  std::uint64_t xrefNumber = 0;
  // Leaves the cross-reference stream out of its own /Index.
  bool indexLeavesItselfOut = false;
  std::string trailer = "/Root 1 0 R";

  std::string Build() const {
    std::string out = "%PDF-1.5\n";
    // number -> (type, field 2, field 3)
    std::map<std::uint64_t, std::tuple<int, std::uint64_t, std::uint64_t>> rows;
    for (const auto& [n, body] : direct) {
      rows[n] = {1, out.size(), 0};
      out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    for (const auto& [stream, objects] : members) {
      std::string head, body;
      std::uint64_t i = 0;
      for (const auto& [n, text] : objects) {
        head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
        body += text + " ";
        rows[n] = {2, stream, i++};
      }
      rows[stream] = {1, out.size(), 0};
      out += std::to_string(stream) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(objects.size()) +
             " /First " + std::to_string(head.size()) + " /Length " + std::to_string(head.size() + body.size()) +
             " >>\nstream\n" + head + body + "\nendstream\nendobj\n";
    }
    const std::size_t at = out.size();
    if (!indexLeavesItselfOut) rows[xrefNumber] = {1, at, 0};
    std::string data, index;
    for (const auto& [n, row] : rows) {
      const auto [type, f2, f3] = row;
      index += std::to_string(n) + " 1 ";
      data += static_cast<char>(type);
      for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((f2 >> shift) & 0xFF);
      data += static_cast<char>((f3 >> 8) & 0xFF);
      data += static_cast<char>(f3 & 0xFF);
    }
    out += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /W [1 4 2] /Size " +
           std::to_string(rows.rbegin()->first + 1) + " /Index [" + index + "] " + trailer + " /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" +
           std::to_string(at) + "\n%%EOF\n";
    return out;
  }
};

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize().IsEmpty()); }
  void TearDown() override { UnInitialize(); }

  static std::unique_ptr<Document> Open(std::string_view bytes, bool strict = false) {
    return std::make_unique<Document>(DocumentOptions{}, Bytes(bytes), strict, nullptr, 10);
  }
  // The code of the error opening `bytes` raises, 0 when it opens.
  static std::int32_t OpenCode(std::string_view bytes, bool strict) {
    return ErrorOf([&] { Open(bytes, strict); }).GetCode();
  }
};

}  // namespace Velmora::Mosk::COS::Testing
