// Files built to make the file structure do much work for few bytes: the work it does must
// stay in proportion to the file. Work is counted as bytes read from the stream, never timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "tests/pdf/cos/documenttestutil.h"

namespace Velmora::Mosk::COS::Testing {
namespace {

// A string stream that counts every byte handed out.
class CountingBuffer : public OwnedBuffer {
 public:
  using OwnedBuffer::GetChars;
  using OwnedBuffer::OwnedBuffer;

  char GetChar(std::int64_t position) override {
    ++bytesRead;
    return OwnedBuffer::GetChar(position);
  }
  std::uint64_t GetChars(std::int64_t position, std::uint64_t count, void* buffer) override {
    bytesRead += count;
    return OwnedBuffer::GetChars(position, count, buffer);
  }
  void GetChars(std::int64_t position, std::uint64_t count, String& destination) override {
    bytesRead += count;
    OwnedBuffer::GetChars(position, count, destination);
  }
  // A search counts the bytes it looked at: up to the match, or its whole range.
  std::int64_t FindString(std::string_view pattern, std::int64_t from = 0, std::int64_t to = -1,
                          int direction = kForward) override {
    const std::int64_t hit = OwnedBuffer::FindString(pattern, from, to, direction);
    const std::int64_t size = GetSize();
    const auto length = static_cast<std::int64_t>(pattern.size());
    const std::int64_t low = std::max<std::int64_t>(from, 0);
    const std::int64_t high = to < 0 || to > size - length ? size : to + length;
    if (hit < 0) {
      bytesRead += static_cast<std::uint64_t>(std::max<std::int64_t>(high - low, 0));
    } else if (direction == kForward) {
      bytesRead += static_cast<std::uint64_t>(hit + length - low);
    } else {
      bytesRead += static_cast<std::uint64_t>(high - hit);
    }
    return hit;
  }

  std::uint64_t bytesRead = 0;
};

class DocumentHostileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize({}, 4096).IsEmpty()); }
  void TearDown() override { UnInitialize(); }
};

TEST_F(DocumentHostileTest, ManyTrailersWithoutInfoAreEachReadOnce) {
  // No cross-reference data, so the file is rebuilt; no trailer names /Info, so every older
  // trailer is looked at in turn. Each look back must cost about the distance to the trailer
  // before, not a large block of the file. The comment lines space the trailers a little
  // more than the parser's own 4 KiB read-ahead apart.
  const std::string padding = "%" + std::string(4200, '.') + "\n";
  std::string file = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  for (int i = 0; i < 1000; ++i) file += "trailer\n<< /Size 2 /Root 1 0 R >>\n" + padding;
  auto stream = std::make_shared<CountingBuffer>(file);
  Document document(DocumentOptions{}, stream, false, std::make_shared<StandardSecurityHandler>(String()), 0);
  EXPECT_EQ(document.GetRootNumber(), 1u);
  EXPECT_LT(stream->bytesRead, 16 * file.size());
}

TEST_F(DocumentHostileTest, StreamsWithoutEndstreamEachCostTheirOwnBytes) {
  // Every stream's /Length is wrong and only the last one has an "endstream": each search
  // for it must stop at the next object rather than run on to the end of the file (and take
  // the rest of the file in as the stream's data). Each stream holds a little more than the
  // parser's own 4 KiB read-ahead.
  constexpr int kStreams = 256;
  const std::string data(4200, '.');
  PdfBuilder b;
  b.Add(1, "<< /Type /Catalog >>");
  for (int i = 0; i < kStreams; ++i) {
    b.Add(static_cast<std::uint64_t>(i + 2),
          "<< /Length 1 >>\nstream\n" + data + (i + 1 == kStreams ? "\nendstream" : ""));
  }
  const std::string file = b.Build();
  std::string rebuilt = file;
  rebuilt.replace(rebuilt.find("xref\n0 "), 4, "xxxx");
  for (const std::string& text : {file, rebuilt}) {
    auto stream = std::make_shared<CountingBuffer>(text);
    Document document(DocumentOptions{}, stream, false, std::make_shared<StandardSecurityHandler>(String()),
                      0);
    SCOPED_TRACE(document.WasRebuilt() ? "rebuilt table" : "table from the file");
    // Each stream's data ends at its "endobj".
    for (std::uint64_t number = 2; number <= kStreams + 1; ++number) {
      const ObjectPtr object = document.ReadIndirectObjectInternal(number, 0, false, false, true);
      ASSERT_EQ(object->GetStreamData().size(), data.size()) << number;
    }
    EXPECT_LT(stream->bytesRead, 16 * text.size());
  }
}

TEST_F(DocumentHostileTest, DamagedCrossReferenceStreamsShareOneSearchBudget) {
  // A /Prev chain of cross-reference streams whose /Length is wrong, the only "endstream" at
  // the end of the file: while the table loads there is no next object to stop at, so each
  // section would scan on to the end. The searches share a budget of a few times the file;
  // once it is spent the sections fail and the file is rebuilt.
  constexpr int kSections = 300;
  const std::string padding = "%" + std::string(4200, '.') + "\n";
  std::string file = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const std::string entry("\x00\x00\xFF\n", 4);  // object 0: the head of the free list
  std::size_t previous = 0;
  for (int i = 0; i < kSections; ++i) {
    const std::size_t at = file.size();
    file += std::to_string(i + 2) + " 0 obj\n<< /Type /XRef /Size 1 /W [1 1 1] /Root 1 0 R /Length 1" +
            (i > 0 ? " /Prev " + std::to_string(previous) : std::string()) + " >>\nstream\n" + entry +
            (i + 1 == kSections ? "endstream\nendobj\n" : padding);
    previous = at;
  }
  file += "startxref\n" + std::to_string(previous) + "\n%%EOF\n";
  auto stream = std::make_shared<CountingBuffer>(file);
  Document document(DocumentOptions{}, stream, false, std::make_shared<StandardSecurityHandler>(String()), 0);
  EXPECT_TRUE(document.WasRebuilt());
  EXPECT_EQ(document.GetRootNumber(), 1u);
  // The budget's searches, the data they take in and the rebuild: some tens of times the
  // file, where the unbounded searches read hundreds of times it.
  EXPECT_LT(stream->bytesRead, 32 * file.size());
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Testing
