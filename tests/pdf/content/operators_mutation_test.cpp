// Damaged real content: bytes of real content streams flipped, inserted and deleted, in
// seeded rounds. Every round ends in a loaded list (that saves and loads again) or in a
// library error; the sanitizers see to the rest.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "tests/pdf/content/contentfiles.h"
#include "tests/pdf/content/contenttestutil.h"

namespace content_operators_mutation_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::Sarn::Content;
using namespace Velmora::Mosk::Sarn::Content::Testing;

namespace {

// Feeds damaged content streams to the typed operator list and accepts two outcomes: a list that
// loads, saves and loads again, or a library Error with a code. Seeds collects the starting
// contents from the fixture PDFs, and each round copies one, applies a few random edits and runs
// the load and save cycle. Any other exception escapes the handler and fails the test.
class OperatorsMutationTest : public StartedTest {};

// Seeds: the contents of the committed fixtures, each cut to its first few kilobytes.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (const char* folder : {"typedcontent", "contentops"}) {
    for (const fs::path& path : PdfsUnder(fs::path(QUARLIN_TEST_DATA_DIR) / folder)) {
      auto stream = std::make_shared<IO::File>(path.string(), false, true);
      // Errors are not caught here, so a fixture that cannot be opened fails the test instead of
      // quietly shrinking the seeds.
      COS::Document document(COS::DocumentOptions{}, stream, false,
                             std::make_shared<COS::StandardSecurityHandler>(String()), 0);
      for (const ContentStreams& content : CollectContents(document)) {
        // Copies the bytes, since the document ends with this loop pass. The cut at 3000 may fall
        // inside a token, which is just more damage.
        seeds.emplace_back(content.data.data(), std::min<std::size_t>(content.data.size(), 3000));
      }
    }
  }
  return seeds;
}

TEST_F(OperatorsMutationTest, DamagedContentLoadsOrFailsCleanly) {
  const std::vector<std::string> seeds = Seeds();
  // Also guards the modulo by seeds.size() below, which is undefined for zero.
  ASSERT_GE(seeds.size(), 5u);
  // Bytes that steer the lexer into its harder paths.
  static const std::string kInteresting[] = {"(",
                                             ")",
                                             "<",
                                             ">",
                                             "<<",
                                             ">>",
                                             "[",
                                             "]",
                                             "/",
                                             "%",
                                             "\\",
                                             " BI ",
                                             " ID ",
                                             " EI ",
                                             "BX ",
                                             "EX ",
                                             "q ",
                                             "Q ",
                                             " cm ",
                                             "1e308",
                                             "-",
                                             ".",
                                             "99999999999999999999999999",
                                             "\n",
                                             "\0"};
  // The fixed seed makes the edits repeatable while the seeds and their order stay the same. One
  // more or one fewer draw from this generator changes every later round.
  std::mt19937 random(31);
  int loaded = 0, failed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string content = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 6);
    // One to six edits, stopping early once deletions have emptied the content, because the
    // position below is taken modulo its size.
    for (int e = 0; e < edits && !content.empty(); ++e) {
      const std::size_t at = random() % content.size();
      switch (random() % 4) {
        case 0:
          // Flips a single bit: bit 5 turns q (0x71) into Q (0x51), for example.
          content[at] = static_cast<char>(content[at] ^ (1 << (random() % 8)));
          break;
        case 1:
          content.insert(at, 1, static_cast<char>(random() % 256));
          break;
        case 2:
          // Removes up to 16 bytes; erase stops at the end of the string when fewer are left.
          content.erase(at, 1 + random() % 16);
          break;
        default:
          content.insert(at, kInteresting[random() % std::size(kInteresting)]);
          break;
      }
    }
    Operators list(DefaultEncoding(), 7);
    try {
      list.Load(COS::Testing::Stream(content));
      String saved;
      list.Save(std::make_shared<IO::StringBuffer>(&saved));
      Operators again(DefaultEncoding(), 7);
      again.Load(std::make_shared<IO::ConstStringBuffer>(&saved));
      // Reached only after the second load, so an error while saving or reloading counts as failed
      // too.
      ++loaded;
    } catch (const Error& e) {
      EXPECT_NE(e.GetCode(), ERR_SUCCESS);
      ++failed;
    }
  }
  // Both bounds guard the test itself: if the edits broke every content, or none, one of the two
  // paths would go untested.
  EXPECT_GT(loaded, 100);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace content_operators_mutation_test
