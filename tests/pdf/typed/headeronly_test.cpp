// Deciding what a referenced stream is reads its dictionary only: a resource-style holder
// classifies an image whose data inflates to 1 GiB at once, without decoding it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pdf/io/file.h"
#include "pdf/memory.h"
#include "pdf/typed/dictionary2.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/resources/dictionarypatterntype2.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streampatterntype1.h"
#include "pdf/typed/resources/streamxobjectimage.h"
#include "pdf/typed/resources/streamxobjectpostscript.h"
#include "pdf/typed/startup.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

namespace fs = std::filesystem;

// `size` zero bytes, deflated.
std::string DeflatedZeros(std::uint64_t size) {
  // Value-initialising the struct leaves zalloc, zfree and opaque null, which deflateInit reads as
  // a request for zlib's default allocators.
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  // One 1 MiB block of zeros is handed to zlib again and again, so the full input never exists in
  // memory. For 1 << 30 bytes that makes 1024 refills of 1 << 20 bytes each.
  const std::vector<unsigned char> zeros(1 << 20, 0);
  std::vector<unsigned char> chunk(1 << 16);
  std::string out;
  std::uint64_t left = size;
  int flush = Z_NO_FLUSH;
  do {
    // Input is refilled when deflate has used up the last block, and no more once Z_FINISH is set,
    // since zlib allows no new input after that. The refill that brings `left` to 0 also switches
    // the flush mode, so a size of 0 goes straight to Z_FINISH and gives a valid empty stream.
    if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
      const std::uint64_t n = std::min<std::uint64_t>(left, zeros.size());
      z.next_in = const_cast<unsigned char*>(zeros.data());
      z.avail_in = static_cast<uInt>(n);
      left -= n;
      if (left == 0) flush = Z_FINISH;
    }
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    // With Z_FINISH set, deflate returns Z_OK for as long as the output chunk is too small for the
    // rest. The loop therefore ends on Z_STREAM_END and not on running out of input, or the tail
    // of the stream would be lost.
    const int status = deflate(&z, flush);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
    if (status == Z_STREAM_END) break;
  } while (true);
  deflateEnd(&z);
  return out;
}

// A file whose page names an image (4) of 32768 x 32768 grey pixels, all zero, and a form (5).
std::string BombFile() {
  // 32768 x 32768 pixels at 8 bits and one component are 1073741824 bytes, exactly 1 << 30, so the
  // data agrees with the image's Width and Height.
  const std::string data = DeflatedZeros(std::uint64_t{1} << 30);
  // An object's number is its index plus one, so the references in these strings depend on the
  // order: the image must stay fourth, the form fifth and the XObject dictionary sixth.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ] /Resources << /XObject 6 0 R >> >>",
      "<< /Type /XObject /Subtype /Image /Width 32768 /Height 32768 /BitsPerComponent 8 /ColorSpace "
      "/DeviceGray /Filter /FlateDecode /Length " +
          std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
      "<< /Subtype /Form /BBox [ 0 0 1 1 ] /Length 0 >>\nstream\n\nendstream",
      "<< /Im0 4 0 R /Fm0 5 0 R >>",
  };
  std::string file = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so the offset points at the first digit of its "N 0
    // obj" line, as the cross-reference table needs.
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = file.size();
  // The count includes the free entry 0 that heads the table: six objects give "0 7" here and
  // /Size 7 in the trailer.
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    // An entry is exactly 20 bytes, 10 digits, a space, 5 digits, a space, the letter, a space and
    // a newline; the 21st byte holds snprintf's terminator.
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

// Counts full fetches (which decode streams) of each object.
class CountingDocument : public Document {
 public:
  using Document::Document;
  // Counts before delegating, so a fetch that ends in an error is counted too. The reference must
  // not be null.
  Error GetCOSObject(const COS::ObjectPtr& reference, COS::ObjectPtr& value) override {
    ++fullFetches[reference->GetObjectNumber()];
    return Document::GetCOSObject(reference, value);
  }
  std::map<std::int64_t, int> fullFetches;
};

TEST(HeaderOnlyTypeTest, AResourceHolderClassifiesADeflateBombAtOnceInBoundedMemory) {
  QuarlinTest::ScratchFolder scratch;
  ASSERT_TRUE(Initialize(scratch.Slash()).IsEmpty());
  {
    const fs::path path = scratch.Path() / "bomb.pdf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the store opens it. The enclosing block likewise ends the store's life before
    // UnInitialize runs.
    std::ofstream(path, std::ios::binary) << BombFile();
    CountingDocument store(std::make_shared<IO::File>(path.string(), false, true), nullptr, nullptr, 10);

    const std::uint64_t before = Mosk::Memory::GetAllocatedSize();
    COS::ObjectPtr xobjects;
    ASSERT_TRUE(store.GetCOSObject(COS::Object::NewReference(6, 0), xobjects).IsEmpty());
    Dictionary2<SwapablePtr<Stream_XObject_Image>, SwapablePtr<Stream_XObject_Form>> map(&store, xobjects);
    EXPECT_EQ(map.First.count("Im0"), 1u);
    EXPECT_EQ(map.Second.count("Fm0"), 1u);
    // A missing key reads as 0 through operator[], so this holds when object 4 was never fetched
    // in full. The fetch of object 6 above is counted under its own number.
    EXPECT_EQ(store.fullFetches[4], 0);
    // The limit is 64 MiB above the level taken after opening, far under the 1 GiB of decoded
    // pixels. It sees just what is still allocated now; a decode through GetCOSObject that was
    // freed again would show in the count above.
    EXPECT_LT(Mosk::Memory::GetAllocatedSize(), before + (std::uint64_t{64} << 20));
    EXPECT_FALSE(map.First.at("Im0").IsLoaded());
  }
  EXPECT_TRUE(UnInitialize().IsEmpty());
}

// A resource dictionary decides the class of its XObjects and patterns the same way: the
// image bomb lands in the image map, and offered as a pattern it is no tiling pattern (its
// Type is XObject) and stays an unread shading-pattern entry; its data is never decoded.
TEST(HeaderOnlyTypeTest, AResourceDictionaryClassifiesXObjectsAndPatternsFromHeaders) {
  QuarlinTest::ScratchFolder scratch;
  ASSERT_TRUE(Initialize(scratch.Slash()).IsEmpty());
  {
    const fs::path path = scratch.Path() / "bomb.pdf";
    std::ofstream(path, std::ios::binary) << BombFile();
    CountingDocument store(std::make_shared<IO::File>(path.string(), false, true), nullptr, nullptr, 10);

    const std::uint64_t before = Mosk::Memory::GetAllocatedSize();
    // The dictionary itself is direct, so the store is needed just for the references 4 and 5
    // inside it.
    const Dictionary_Resource resources(
        &store, Testing::Parse("<< /XObject << /Im0 4 0 R /Fm0 5 0 R >> /Pattern << /P0 4 0 R >> >>"));
    EXPECT_EQ(resources.XObject.First.count("Im0"), 1u);
    // The form is in Third here and in Second in the test above, because this map is divided among
    // more classes.
    EXPECT_EQ(resources.XObject.Third.count("Fm0"), 1u);
    EXPECT_EQ(resources.Pattern.First.count("P0"), 0u);
    EXPECT_EQ(resources.Pattern.Second.count("P0"), 1u);
    EXPECT_EQ(store.fullFetches[4], 0);
    EXPECT_LT(Mosk::Memory::GetAllocatedSize(), before + (std::uint64_t{64} << 20));
  }
  EXPECT_TRUE(UnInitialize().IsEmpty());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
