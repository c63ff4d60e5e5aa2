// Files built to make the file structure do much work for few bytes: the work it does must
// stay in proportion to the file. Work is counted as bytes read from the stream, never timed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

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

}  // namespace
}  // namespace Velmora::Mosk::COS::Testing
