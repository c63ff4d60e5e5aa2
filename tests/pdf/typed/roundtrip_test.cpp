// Real PDFs: every indirect dictionary read as a generic typed object and written back is
// deep-equal to the original; text strings of document titles decode as pdfinfo prints
// them and encode back in the expected form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdf/cos/readerwriter.h"
#include "pdf/io/membuffer.h"
#include "pdf/typed/dictionarygeneric.h"
#include "pdf/typed/textstring.h"
#include "pdf/util.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

namespace fs = std::filesystem;
using Testing::FakeStore;

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// The indirect objects of an uncompressed qpdf copy of `pdf`, by number.
std::map<std::int64_t, COS::ObjectPtr> ReadObjects(const fs::path& pdf) {
  // The process id keeps test programs that run at the same time off each other's copy. Within one
  // process the name is reused, which works because each call removes the copy before it returns.
  const fs::path copy = fs::temp_directory_path() / ("quarlin-typed-" + std::to_string(::getpid()) + ".pdf");
  // Switching object streams off matters for the scan below: an object packed in such a stream has
  // no "N G obj" header of its own and would not be found.
  RunCommand("qpdf --qdf --object-streams=disable " + ShellQuote(pdf) + " " + ShellQuote(copy));
  const std::string text = ReadFile(copy);
  fs::remove(copy);

  auto stream = std::make_shared<IO::ConstMemBuffer>(text.data(), text.size());
  COS::ReaderWriter reader(stream, nullptr, COS::ReaderWriter::kDefaultVersion, false);
  std::map<std::int64_t, COS::ObjectPtr> objects;
  // Object headers stand at line starts: "N G obj".
  for (std::size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
    std::size_t pos = line;
    // Moves the shared `pos` past a run of digits and tells whether there was at least one, so the
    // header test below can chain its steps and stop at the first that fails.
    auto digits = [&] {
      const std::size_t start = pos;
      while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
      return pos > start;
    };
    const std::size_t numberStart = pos;
    // For "12 0 obj" at offset 0, `pos` goes to 2 after the number, 3 after the blank and 4 after
    // the generation, where " obj" must follow. A line of digits that ends the text reads the
    // string's closing null here and fails the test.
    if (!digits() || text[pos++] != ' ' || !digits() || text.compare(pos, 4, " obj") != 0) {
      // Without this exit a last line with no newline would start the scan over: `find` gives
      // npos, and npos + 1 wraps to 0.
      if (text.find('\n', line) == std::string::npos) break;
      continue;
    }
    reader.SetReadPos(static_cast<std::int64_t>(pos + 4));
    // The substring is "12 0" in the example above, and `stoll` stops at the blank, giving 12. If
    // a number occurs twice, the later object replaces the earlier one.
    objects[std::stoll(text.substr(numberStart, pos - numberStart))] = reader.ReadObject(false, true);
    if (text.find('\n', line) == std::string::npos) break;
  }
  return objects;
}

// Kind, text and numbers, elements and entries in order.
bool DeepEqual(const COS::ObjectPtr& a, const COS::ObjectPtr& b) {
  // A null on either side counts as different, even when both are null. References are compared by
  // number and generation and not followed, so objects that refer to each other do not send the
  // recursion round in circles.
  if (!a || !b || a->GetKind() != b->GetKind() || a->GetText() != b->GetText() ||
      a->GetObjectNumber() != b->GetObjectNumber() || a->GetGeneration() != b->GetGeneration()) {
    return false;
  }
  if (a->IsArray()) {
    if (a->GetArray().GetCount() != b->GetArray().GetCount()) return false;
    for (std::uint32_t i = 0; i < a->GetArray().GetCount(); ++i) {
      if (!DeepEqual(a->GetArray().Get(i), b->GetArray().Get(i))) return false;
    }
  }
  if (a->IsDictionary() || a->IsStream()) {
    const COS::Dictionary& da = a->GetDictionary();
    const COS::Dictionary& db = b->GetDictionary();
    // Equal counts are needed before the loop, which uses one index for both dictionaries. Entries
    // are matched by position, so << /A 1 /B 2 >> and << /B 2 /A 1 >> differ.
    if (da.GetCount() != db.GetCount()) return false;
    for (std::uint32_t i = 0; i < da.GetCount(); ++i) {
      if (da[i].GetKey() != db[i].GetKey() || !DeepEqual(da[i].GetValue(), db[i].GetValue())) return false;
    }
  }
  return true;
}

// Leaves out the encrypted fixtures, because `ReadObjects` runs qpdf without a password. A missing
// folder is passed over, so the caller has to check that the list is not empty.
std::vector<fs::path> Fixtures() {
  std::vector<fs::path> files;
  for (const char* folder : {"parser", "typed"}) {
    const fs::path dir = fs::path(QUARLIN_TEST_DATA_DIR) / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string stem = entry.path().stem().string();
      // The size test keeps `size() - 4` from wrapping below zero on short names.
      const bool aes = stem.size() > 4 && stem.compare(stem.size() - 4, 4, "-aes") == 0;
      if (entry.path().extension() == ".pdf" && entry.path().filename() != "encrypted.pdf" && !aes) {
        files.push_back(entry.path());
      }
    }
  }
  return files;
}

TEST(TypedRoundTripTest, EveryIndirectDictionaryOfRealFilesWritesBackUnchanged) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::vector<fs::path> files = Fixtures();
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    const auto objects = ReadObjects(file);
    EXPECT_GT(objects.size(), 3u) << file;
    FakeStore store;
    // The store is filled completely before the first typed read, since a dictionary may refer to
    // an object with a higher number than its own.
    for (const auto& [number, value] : objects) store.Put(number, value);
    int dictionaries = 0;
    for (const auto& [number, value] : objects) {
      if (!value->IsDictionary()) continue;
      ++dictionaries;
      SwapablePtr<Dictionary_Generic> typed = store.Get<Dictionary_Generic>(number);
      EXPECT_TRUE(DeepEqual(typed->SaveSerialize(), value))
          << file.filename() << " object " << number << ": " << Testing::Show(typed->SaveSerialize());
    }
    // Guards against a test that passes because it found next to nothing to compare.
    EXPECT_GT(dictionaries, 2) << file;
  }
}

TEST(TypedRoundTripTest, TitlesDecodeAsPdfinfoPrintsThemAndEncodeBackInTheirForm) {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf or pdfinfo is not installed";
  struct Case {
    const char* file;
    bool utf16;
  };
  const Case cases[] = {{"title-latin.pdf", false}, {"title-cjk.pdf", true}, {"title-euro.pdf", false}};
  for (const Case& c : cases) {
    const fs::path file = fs::path(QUARLIN_TEST_DATA_DIR) / "typed" / c.file;
    std::string title = RunCommand("pdfinfo -enc UTF-8 " + ShellQuote(file) + " | sed -n 's/^Title: *//p'");
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
    ASSERT_FALSE(title.empty()) << c.file;

    COS::ObjectPtr titleValue;
    // Goes through the objects in number order without stopping, so the last dictionary with a
    // /Title supplies the value.
    for (const auto& [number, value] : ReadObjects(file)) {
      if (value->IsDictionary() && value->GetDictionary().Contains("Title"))
        titleValue = value->GetDictionary().Get("Title");
    }
    ASSERT_TRUE(titleValue) << c.file;
    TextString text(nullptr, titleValue);
    EXPECT_EQ(ToU16String(text.Value), ToU16String(Util::U8ToU16(title))) << c.file;

    const Mosk::String encoded = text.SaveSerialize()->GetText();
    // FE FF is the byte order mark that opens a UTF-16BE text string; without it the bytes are
    // PDFDocEncoding.
    const bool hasMark = encoded.size() >= 2 && encoded[0] == '\xFE' && encoded[1] == '\xFF';
    EXPECT_EQ(hasMark, c.utf16) << c.file;
    if (!c.utf16) {
      // The single-byte form spends one byte on each code unit, so both lengths must agree.
      EXPECT_EQ(encoded.size(), text.Value.size()) << c.file;
    }
    if (title.find(' ') != std::string::npos) {
      // This holds for both forms: a blank is the byte 20 in PDFDocEncoding and the bytes 00 20 in
      // UTF-16BE.
      EXPECT_NE(encoded.find(' '), Mosk::String::npos) << c.file;
    }
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
