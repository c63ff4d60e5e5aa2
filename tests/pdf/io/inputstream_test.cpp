// Behaviour every stream kind shares: searching and the bounds of reads.
#include "pdf/io/inputstream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pdf/cos/startup.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/io/membuffer.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/io/tempfile.h"
#include "tests/pdf/io/scratchfolder.h"

namespace io_inputstream_test {
using namespace Velmora::Mosk;

namespace {

// One stream kind over given bytes; owns whatever the stream needs to stay valid.
struct StreamHolder {
  // Declared first so that assigning a fresh holder releases the old stream before the string and
  // block it may point into are replaced.
  std::unique_ptr<IO::InputStream> stream;
  String string;
  std::vector<char> block;
};

// One row of the parameter table: make replaces the holder's stream with one over the given bytes,
// using the folder if the kind needs a named file.
struct Kind {
  const char* name;
  std::function<void(StreamHolder&, const std::string& bytes, const std::string& folder)> make;
};

const Kind kKinds[] = {
    {"File",
     [](StreamHolder& h, const std::string& bytes, const std::string& folder) {
       const std::string path = folder + "data.bin";
       // The previous stream may still have this file open, and the old file has to go because
       // creating refuses a path that exists.
       h.stream.reset();
       std::filesystem::remove(path);
       {
         // The writer lives in its own scope, so the file is closed before it is opened again for
         // reading.
         IO::File writer(path, true, false);
         if (!bytes.empty()) writer.PutChars(0, bytes);
       }
       h.stream = std::make_unique<IO::File>(path, false, true);
     }},
    {"TempFile",
     [](StreamHolder& h, const std::string& bytes, const std::string&) {
       h.stream = std::make_unique<IO::TempFile>("tst", "bin");
       if (!bytes.empty()) h.stream->PutChars(0, bytes);
     }},
    {"ConstMemBuffer",
     [](StreamHolder& h, const std::string& bytes, const std::string&) {
       h.block.assign(bytes.begin(), bytes.end());
       h.block.push_back('\0');  // never a null data pointer, even for no bytes
       // The length passed is that of the bytes alone, so the extra NUL lies outside the stream.
       h.stream = std::make_unique<IO::ConstMemBuffer>(h.block.data(), bytes.size());
     }},
    {"MemBuffer",
     [](StreamHolder& h, const std::string& bytes, const std::string&) {
       h.block.assign(bytes.begin(), bytes.end());
       h.stream = std::make_unique<IO::MemBuffer>(h.block.data(), h.block.size());
     }},
    {"ConstStringBuffer",
     [](StreamHolder& h, const std::string& bytes, const std::string&) {
       h.string = ToString(bytes);
       // The stream keeps working on the holder's own string, which must therefore stay in place
       // as long as the stream is used.
       h.stream = std::make_unique<IO::ConstStringBuffer>(&h.string);
     }},
    {"StringBuffer",
     [](StreamHolder& h, const std::string& bytes, const std::string&) {
       h.string = ToString(bytes);
       h.stream = std::make_unique<IO::StringBuffer>(&h.string);
     }},
};

// The search rules written out the slow, obvious way.
std::int64_t BruteFind(const std::string& data, const std::string& pattern, std::int64_t from,
                       std::int64_t to, int direction) {
  const auto size = static_cast<std::int64_t>(data.size());
  const auto length = static_cast<std::int64_t>(pattern.size());
  if (length > size) return -1;
  // The last position where the pattern still fits: 10 bytes and a pattern of 5 give 5. Both
  // bounds limit where a match starts, not where it ends.
  const std::int64_t last = size - length;
  if (from < 0) from = 0;
  if (from > last) return -1;
  // A negative upper bound stands for the end of the stream.
  if (to < 0 || to > last) to = last;
  // A range that runs backwards shrinks to the single position from; it is neither swapped nor
  // treated as empty.
  if (to < from) to = from;
  auto matches = [&](std::int64_t p) { return data.compare(p, length, pattern) == 0; };
  if (direction == 0) {
    for (std::int64_t p = from; p <= to; ++p)
      if (matches(p)) return p;
  } else {
    // Direction 1 visits the same range from its upper end, so from stays the lower bound in both
    // directions.
    for (std::int64_t p = to; p >= from; --p)
      if (matches(p)) return p;
  }
  return -1;
}

class StreamKinds : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { ASSERT_TRUE(COS::Initialize(scratch_.Slash(), 4096).IsEmpty()); }
  void TearDown() override {
    // The stream goes first, while the file layer it may depend on is still running.
    holder_.stream.reset();
    EXPECT_TRUE(COS::UnInitialize().IsEmpty());
  }
  // The reference holds until the next Make or a reset of the holder, since either destroys the
  // stream.
  IO::InputStream& Make(const std::string& bytes) {
    GetParam().make(holder_, bytes, scratch_.Slash());
    return *holder_.stream;
  }

  QuarlinTest::ScratchFolder scratch_;
  StreamHolder holder_;
};

// GoogleTest finds this by argument-dependent lookup and prints the kind's name in place of its
// raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

// The name becomes part of the test's own name, so the table's names must be unique and made of
// letters and digits.
std::string PrintKind(const ::testing::TestParamInfo<Kind>& info) { return info.param.name; }

constexpr std::int64_t kWindow = 262'144;  // the file cache and the largest search window
// Windows of 4096, 16,384 and 65,536 bytes end at 1, 5 and 21 times the first size, which is where
// the factors in the planted positions come from.
constexpr std::int64_t kFirstWindow = 4096;  // the first search window; each next is four times as large

TEST_P(StreamKinds, FindStringAgreesWithBruteForce) {
  std::mt19937 random(1234);
  // The pattern repeats its own start: in "abcabcabd" a mismatch at the sixth byte must resume at
  // the fourth, or the match there is lost.
  const std::string pattern = "abcabd";
  const auto length = static_cast<std::int64_t>(pattern.size());
  // Random bytes without 'a', so that only what is planted below can match or half-match.
  std::string data(2 * kWindow + 777, '\0');
  for (char& c : data) {
    c = static_cast<char>(random() % 256);
    if (c == 'a') c = 'z';
  }
  const auto size = static_cast<std::int64_t>(data.size());
  const std::int64_t last = size - length;
  // Matches and near-misses across the window edges, seen from the front (forward windows
  // start at `from`) and from the back (backward windows end at `to`).
  std::vector<std::int64_t> planted = {0,
                                       kWindow - 1,
                                       kWindow - 3,
                                       kWindow - length + 1,
                                       2 * kWindow - 2,
                                       last - kWindow + 1,
                                       last - kWindow - 2,
                                       last,
                                       // the edges of the first, growing windows
                                       kFirstWindow - 3,
                                       5 * kFirstWindow - 2,
                                       21 * kFirstWindow - 1,
                                       last - kFirstWindow + 1,
                                       last - 5 * kFirstWindow - 2};
  // Some positions lie closer together than six bytes, so a later copy overwrites part of an
  // earlier one. Expected results therefore come from BruteFind and not from this list.
  for (std::int64_t p : planted) data.replace(p, length, pattern);
  // Five of the six pattern bytes are laid across window edges, to catch a search that accepts a
  // match before it has seen the next window.
  for (std::int64_t p : {kWindow - 4, 2 * kWindow - 9, last - kWindow - 5, kFirstWindow - 4, last - kFirstWindow - 5})
    data.replace(p, 5, "abcab");

  IO::InputStream& stream = Make(data);
  ASSERT_EQ(stream.GetSize(), size);

  // These cover a negative start, an upper bound below the start, the last position that fits, and
  // starts from which the pattern no longer fits.
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {
      {0, -1}, {-5, -1}, {1, -1}, {0, kWindow}, {kWindow, 10}, {last, -1}, {last + 1, -1}, {size, -1}};
  for (std::int64_t p : planted) {
    // The ranges pin the position itself, exclude it from either side and surround it. For p = 0
    // the bound p - 1 is -1, which means the whole stream.
    ranges.insert(ranges.end(),
                  {{p, p}, {p + 1, -1}, {0, p - 1}, {p - kWindow, p + kWindow}, {p - 1, p + 1}});
  }
  for (int i = 0; i < 40; ++i) {
    ranges.emplace_back(static_cast<std::int64_t>(random() % size),
                        static_cast<std::int64_t>(random() % size));
  }
  for (const auto& [from, to] : ranges) {
    for (int direction : {0, 1}) {
      EXPECT_EQ(stream.FindString(pattern, from, to, direction),
                BruteFind(data, pattern, from, to, direction))
          << "from " << from << " to " << to << " direction " << direction;
    }
  }
  // One-byte and whole-stream patterns.
  EXPECT_EQ(stream.FindString("a", 0, -1, 1), BruteFind(data, "a", 0, -1, 1));
  // The first three bytes are "abc" from the copy planted at 0; starting at 5 rules that one out
  // and asks for a later occurrence.
  EXPECT_EQ(stream.FindString(data.substr(0, 3), 5, -1, 0), BruteFind(data, data.substr(0, 3), 5, -1, 0));
  // A pattern as long as the stream fits only at 0, and one byte more fits nowhere.
  EXPECT_EQ(stream.FindString(data, 0, -1, 1), 0);
  EXPECT_EQ(stream.FindString(data + "x", 0, -1, 0), -1);
}

TEST_P(StreamKinds, FindStringOnShortRandomBuffers) {
  std::mt19937 random(99);
  for (int round = 0; round < 30; ++round) {
    std::string data(1 + random() % 64, '\0');
    for (char& c : data) c = static_cast<char>('a' + random() % 3);  // a small alphabet: many matches
    // Drops the previous round's stream and its backing bytes before a new one is built.
    holder_ = StreamHolder();
    IO::InputStream& stream = Make(data);
    for (int q = 0; q < 20; ++q) {
      std::string pattern(1 + random() % 4, '\0');
      for (char& c : pattern) c = static_cast<char>('a' + random() % 3);
      // Bounds run from -8 to 71 while the data has at most 64 bytes, so they fall outside at both
      // ends.
      const std::int64_t from = static_cast<std::int64_t>(random() % 80) - 8;
      const std::int64_t to = static_cast<std::int64_t>(random() % 80) - 8;
      const int direction = static_cast<int>(random() % 2);
      ASSERT_EQ(stream.FindString(pattern, from, to, direction),
                BruteFind(data, pattern, from, to, direction))
          << data << " / " << pattern << " from " << from << " to " << to << " direction " << direction;
    }
  }
}

TEST_P(StreamKinds, FindStringRefusesEmptyPatternAndBadDirection) {
  IO::InputStream& stream = Make("0123456789");
  for (auto call : std::initializer_list<std::function<void()>>{[&] { stream.FindString("", 0, -1, 0); },
                                                                [&] { stream.FindString("1", 0, -1, 2); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
      // The class part of the function name differs between stream kinds, so just the method's
      // name is looked for.
      EXPECT_NE(std::string(e.GetFunction()).find("::FindString"), std::string::npos);
    }
  }
  // The stream still works after the refusals, and finds a match at the last position that fits,
  // 10 - 5.
  EXPECT_EQ(stream.FindString("56789", 0, -1, 0), 5);
}

TEST_P(StreamKinds, ReadsOutsideTheStreamAreWrongParam) {
  IO::InputStream& stream = Make("0123456789");
  char buffer[16];
  // Starts with text in it, so that the later check shows the refused reads emptied it.
  String text = "keep";
  // The bad reads cover positions past either end, a count running past the end, a count of zero,
  // a null destination, and a count with all 64 bits set, which would become -1 if taken as
  // signed.
  const std::vector<std::function<void()>> calls = {
      [&] { stream.GetChar(10); },
      [&] { stream.GetChar(-1); },
      [&] { stream.GetChars(9, 2, buffer); },
      [&] { stream.GetChars(-1, 2, buffer); },
      [&] { stream.GetChars(0, 0, buffer); },
      [&] { stream.GetChars(0, 2, static_cast<void*>(nullptr)); },
      [&] { stream.GetChars(10, 1, text); },
      [&] { stream.GetChars(0, ~std::uint64_t{0}, text); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    try {
      calls[i]();
      ADD_FAILURE() << "call " << i << " did not fail";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM) << "call " << i;
      // Searching backwards from position 0 can match only there, so this tests for a prefix; the
      // class name after it varies by kind.
      EXPECT_EQ(std::string(e.GetFunction()).rfind("Velmora::Mosk::IO::", 0), 0u) << e.GetFunction();
    }
  }
  EXPECT_TRUE(text.empty());
  // Reads that end exactly at the last byte are still allowed, singly, as a pair and over the
  // whole stream.
  EXPECT_EQ(stream.GetChar(9), '9');
  stream.GetChars(8, 2, text);
  EXPECT_EQ(text, "89");
  EXPECT_EQ(stream.GetChars(0, 10, buffer), 10u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

// Runs each StreamKinds test once per table row, with the stream kind as the last part of the
// test's name.
INSTANTIATE_TEST_SUITE_P(AllKinds, StreamKinds, ::testing::ValuesIn(kKinds), PrintKind);

}  // namespace
}  // namespace io_inputstream_test
