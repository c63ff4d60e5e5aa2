/*
 * Writes zip packages through the archive functions and reads them back, first with a small parser
 * of the zip structure kept here, then with unzip, zipinfo, python3 and an office suite where
 * these are installed. The work goes in a fixed order: open the archive, open an entry, write to
 * it, end the entry, close the archive. Opening the next entry or closing the archive also ends an
 * entry that is still open. The fixture's folder holds the packages, their source files and what
 * the tools write. The refusal test passes null handles, bad names and missing paths, then
 * finishes the same archive to show that a refused call leaves it usable.
 */
#include "engine/base/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/texthelpers.h"
#include "platform/folders.h"
#include "tests/engine/base/codeof.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Tolk {
namespace {

using Testing::ExpectCode;

namespace fs = std::filesystem;

using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;
using Velmora::Testing::StdErr;

// Zip fields are little-endian, so bytes 34 12 read as 0x1234. The casts to unsigned char matter:
// a plain char of 0x80 or more may be negative and would fill the high bits with ones. Expects at
// + 1 to lie inside `b`.
std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                            << 8);
}
// The low half comes first. The high half is widened to 32 bits before the shift, because a 16-bit
// value would be promoted to a signed int and could be shifted into its sign bit.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  return Le16(b, at) | std::uint32_t(Le16(b, at + 2)) << 16;
}

// One central-directory record, as a reader of the package sees it.
struct CentralEntry {
  std::string name;
  // Bit 0x800 says that the name is stored as UTF-8.
  std::uint16_t flags;
  // 0 for stored, 8 for deflated.
  std::uint16_t method;
  // Packed the way DosDate packs a date, so the two can be compared as numbers.
  std::uint16_t dosDate;
  // Where the entry's local header starts, counted from the start of the package.
  std::uint32_t localOffset;
  // Read from the local header, not from the central record, since each of the two has an extra
  // field of its own.
  std::uint16_t localExtraLength;
};

// Works from the end of the package: the end record gives the number of entries and where the
// directory starts, and the loop then walks the records in directory order. A text without an end
// record gives an empty list, which the callers notice by the size.
std::vector<CentralEntry> ReadCentralDirectory(const std::string& zip) {
  std::vector<CentralEntry> entries;
  // The last match is taken, since the same four bytes may also turn up earlier, within an entry's
  // data. The length of 4 is given along with the signature.
  const std::size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
  if (eocd == std::string::npos) return entries;
  const std::uint16_t count = Le16(zip, eocd + 10);
  std::size_t at = Le32(zip, eocd + 16);
  for (int i = 0; i < count; ++i) {
    CentralEntry e;
    e.flags = Le16(zip, at + 8);
    e.method = Le16(zip, at + 10);
    e.dosDate = Le16(zip, at + 14);
    const std::uint16_t nameLength = Le16(zip, at + 28);
    e.localOffset = Le32(zip, at + 42);
    e.name = zip.substr(at + 46, nameLength);
    // This follows the offset just read into the local header, where the length of the extra field
    // stands at byte 28.
    e.localExtraLength = Le16(zip, e.localOffset + 28);
    entries.push_back(e);
    // A record is 46 fixed bytes followed by name, extra field and comment, whose lengths stand at
    // 28, 30 and 32. For "mimetype" with neither extra field nor comment the step is 46 + 8 = 54.
    // The lengths are read at the old position, before `at` moves.
    at += 46 + nameLength + Le16(zip, at + 30) + Le16(zip, at + 32);
  }
  return entries;
}

// Years since 1980 go above bit 9, the month into bits 5 to 8 and the day into the low five bits.
// The fifth of March in the first year gives 0 | 96 | 5 = 101. A later day always gives a larger
// number, so plain comparisons put dates in order.
std::uint16_t DosDate(const std::tm& t) {
  return static_cast<std::uint16_t>(((t.tm_year + 1900 - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

// Gives each test an empty folder of its own and removes it with all its content afterwards.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter tells apart tests of one process, and the process id tells apart test programs
    // that run at the same time.
    static int counter = 0;
    dir_ = Platform::PrivateTempRoot() /
           ("tolk-archive-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code remove_all reports trouble instead of throwing, so a folder that cannot
    // be removed does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The archive functions take UTF-16 paths; the path's bytes are read as UTF-8 here.
  static std::u16string Wide(const fs::path& p) { return U8ToU16(p.string()); }

  fs::path dir_;
};

// What one entry is written from and what every reader must find again.
struct Entry {
  std::u16string name;  // as the writer passes it
  // UTF-8 with forward slashes: a name passed as word\sub\a.xml must be stored as word/sub/a.xml.
  std::string storedName;
  std::string content;
};

// Each entry takes another way into the archive: whole text, counted bytes, a long stream, a short
// stream, nothing at all, and a file on disk. All readers are then held against the one table
// `expected`.
TEST_F(ArchiveTest, PackageReadsBackInOtherTools) {
  std::string big(100000, '\0');
  // Gives varied bytes that can be computed again: index 0 gives 0, index 1 gives 7919 >> 3 = 989,
  // cut to 0xDD. The NUL at the very start would expose a copy that treats the data as a C string.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919u) >> 3);
  const std::string copied(3000, 'c');
  { std::ofstream(dir_ / "source.bin", std::ios::binary) << copied; }
  // The order here is the order of writing. The checks below use the same index for the table, the
  // directory and the numbered files.
  const std::vector<Entry> expected = {
      {u"mimetype", "mimetype", "application/vnd.oasis.opendocument.text"},
      {u"word\\sub\\a.xml", "word/sub/a.xml", "<a/>"},
      {u"donn\u00E9es/\u00FC\u20AC.txt",
       "donn\xC3\xA9"
       "es/\xC3\xBC\xE2\x82\xAC.txt",
       "gr\xC3\xBC\xC3\x9F"
       "e"},
      {u"big.bin", "big.bin", big.substr(0, 70000)},
      {u"short.bin", "short.bin", "0123456789"},
      {u"empty.txt", "empty.txt", ""},
      {u"copied.bin", "copied.bin", copied},
  };

  // The day is taken before and after writing, so the date check also holds when midnight falls in
  // between.
  const std::tm before = TimeLocal();
  const fs::path zipPath = dir_ / "package.zip";
  ArchiveHandle zip = ArchiveOpen(Wide(zipPath));
  ASSERT_NE(zip, nullptr);
  // The only entry that asks for Store; the others rely on the default, which the method check
  // below expects to be deflate.
  ArchiveCurrentFileOpen(zip, expected[0].name, ArchiveCompression::Store);
  ArchiveWrite(expected[0].content, zip);
  ArchiveCurrentFileClose(zip);
  ArchiveCurrentFileOpen(zip, expected[1].name);
  ArchiveWriteN(expected[1].content.data(), zip, expected[1].content.size());
  ArchiveCurrentFileOpen(zip, expected[2].name);  // ends the open entry first
  ArchiveWrite(expected[2].content, zip);
  ArchiveCurrentFileClose(zip);

  std::istringstream bigStream(big);
  bigStream.seekg(500);  // copying starts at the beginning whatever the position
  ArchiveCurrentFileOpen(zip, expected[3].name);
  // Asks for 70000 of the 100000 bytes, so the copy has to stop at the count and not at the end of
  // the stream.
  ArchiveWriteN(bigStream, zip, 70000);
  ArchiveCurrentFileClose(zip);
  char probe = 0;
  EXPECT_TRUE(bigStream.read(&probe, 1)) << "the stream is readable again";

  std::istringstream shortStream(expected[4].content);
  ArchiveCurrentFileOpen(zip, expected[4].name);
  // The stream has 10 bytes, not 1000. The entry must hold just those ten, and the stream must not
  // be left in its end-of-file state.
  ArchiveWriteN(shortStream, zip, 1000);
  EXPECT_TRUE(shortStream.good());
  ArchiveCurrentFileClose(zip);

  ArchiveCurrentFileOpen(zip, expected[5].name);
  // An entry of no bytes must still get its record in the directory.
  ArchiveWrite("", zip);
  ArchiveCurrentFileClose(zip);

  ArchiveCurrentFileOpen(zip, expected[6].name);
  ArchiveWriteContentsOfFile(Wide(dir_ / "source.bin"), zip);
  ArchiveClose(zip);  // ends the last entry
  const std::tm after = TimeLocal();

  // The structure as written: order, names, methods, the UTF-8 flag, time stamps.
  const std::string bytes = ReadFile(zipPath);
  const auto central = ReadCentralDirectory(bytes);
  // Must hold before going on, because the loop below indexes `central` by the size of `expected`.
  ASSERT_EQ(central.size(), expected.size());
  // A local header has 30 fixed bytes before the name. With the entry at offset 0 and no extra
  // field, the name fills bytes 30 to 37 and the stored content follows at byte 38, where a
  // program can find the type without unpacking.
  EXPECT_EQ(central[0].localOffset, 0u);
  EXPECT_EQ(central[0].localExtraLength, 0u);
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].storedName);
    EXPECT_EQ(central[i].name, expected[i].storedName);
    // The method is 8 for the empty entry as well, not just for those with content.
    EXPECT_EQ(central[i].method, i == 0 ? 0 : 8);
    // The flag is expected on plain ASCII names too.
    EXPECT_TRUE(central[i].flags & 0x800);
    EXPECT_GE(central[i].dosDate, DosDate(before));
    EXPECT_LE(central[i].dosDate, DosDate(after));
  }

  // Each tool is optional: where it is missing, its block is passed over and the checks above
  // still count.
  if (HaveTool("unzip")) {
    int status = 0;
    const std::string out = RunCommand("unzip -t " + ShellQuote(zipPath), &status, StdErr::Merge);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
  }
  if (HaveTool("zipinfo")) {
    int status = 0;
    const std::string out = RunCommand("zipinfo -v " + ShellQuote(zipPath), &status, StdErr::Merge);
    EXPECT_EQ(status, 0) << out;
    // "mimetype" comes first and is stored; every other entry is deflated at the highest level.
    const std::size_t first = out.find("Central directory entry #1:");
    const std::size_t second = out.find("Central directory entry #2:");
    // Without a second heading the slice below would not end at the first entry, and text about a
    // later one could satisfy the check.
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_NE(out.substr(first, second - first).find("none (stored)"), std::string::npos);
    // The third entry is the one with the non-ASCII name, which lets one slice show both its
    // compression and that the tool copes with it.
    const std::size_t third = out.find("Central directory entry #3:");
    const std::size_t fourth = out.find("Central directory entry #4:");
    const std::string nonAscii = out.substr(third, fourth - third);
    EXPECT_NE(nonAscii.find("deflated"), std::string::npos) << nonAscii;
    EXPECT_NE(nonAscii.find("maximum"), std::string::npos) << nonAscii;
  }
  if (HaveTool("python3")) {
    // Python writes each entry's name and content to numbered files for an exact comparison.
    const fs::path script = dir_ / "read.py";
    // The stream is a temporary that ends with this statement, so the script is flushed and closed
    // before python3 reads it.
    std::ofstream(script)
        << "import sys, zipfile\n"
           "z = zipfile.ZipFile(sys.argv[1])\n"
           "for i, info in enumerate(z.infolist()):\n"
           "    open(sys.argv[2] + '/name%d' % i, 'wb').write(info.filename.encode('utf-8'))\n"
           "    open(sys.argv[2] + '/data%d' % i, 'wb').write(z.read(info))\n"
           "print(len(z.infolist()))\n";
    int status = 0;
    const std::string out =
        RunCommand("python3 " + ShellQuote(script) + " " + ShellQuote(zipPath) + " " + ShellQuote(dir_),
                   &status, StdErr::Merge);
    // The numbered files are there to compare only when the script ran to its end.
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, std::to_string(expected.size()) + "\n");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].storedName);
      EXPECT_EQ(ReadFile(dir_ / ("name" + std::to_string(i))), expected[i].storedName);
      EXPECT_EQ(ReadFile(dir_ / ("data" + std::to_string(i))), expected[i].content);
    }
  }
}

// Null handles come first, then an archive that is really open, so that the later refusals are
// about the name, the data or the file and not the handle.
TEST_F(ArchiveTest, RefusesMissingHandlesFilesAndNames) {
  std::istringstream stream("x");
  ExpectCode([] { ArchiveClose(nullptr); }, ERR_WRONG_PARAM, "close");
  ExpectCode([] { ArchiveCurrentFileOpen(nullptr, u"a"); }, ERR_WRONG_PARAM, "entry open");
  ExpectCode([] { ArchiveCurrentFileClose(nullptr); }, ERR_WRONG_PARAM, "entry close");
  ExpectCode([] { ArchiveWrite("x", nullptr); }, ERR_WRONG_PARAM, "write");
  ExpectCode([] { ArchiveWriteN("x", nullptr, 1); }, ERR_WRONG_PARAM, "write bytes");
  ExpectCode([&] { ArchiveWriteN(stream, nullptr, 1); }, ERR_WRONG_PARAM, "write stream");
  ExpectCode([] { ArchiveWriteContentsOfFile(u"/x", nullptr); }, ERR_WRONG_PARAM, "write file");
  // The missing folder is not created on the way; opening fails.
  ExpectCode([&] { ArchiveOpen(Wide(dir_ / "missing" / "a.zip")); }, ERR_FILE_CREATE,
             "open in a missing folder");

  ArchiveHandle zip = ArchiveOpen(Wide(dir_ / "a.zip"));
  ExpectCode([&] { ArchiveCurrentFileOpen(zip, u""); }, ERR_WRONG_PARAM, "empty name");
  // The length 3 is needed: without it the string would end at the NUL and be the valid name "a".
  ExpectCode([&] { ArchiveCurrentFileOpen(zip, std::u16string(u"a\0b", 3)); }, ERR_WRONG_PARAM,
             "NUL in name");
  ArchiveCurrentFileOpen(zip, u"a");
  // A null pointer is refused even though no bytes are asked for.
  ExpectCode([&] { ArchiveWriteN(nullptr, zip, 0); }, ERR_WRONG_PARAM, "null bytes");
  const std::u16string missing = Wide(dir_ / "missing.bin");
  // Caught by hand because ExpectCode compares the code only, and the description must also be the
  // path, turned back from UTF-16.
  try {
    ArchiveWriteContentsOfFile(missing, zip);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_FILE_OPEN);
    EXPECT_EQ(e.GetDescription(), (dir_ / "missing.bin").string());
  }
  // After a failure the archive is still whole and closes normally.
  ArchiveWrite("fine", zip);
  ArchiveClose(zip);
  // One entry shows that the refused names left nothing in the directory.
  EXPECT_EQ(ReadCentralDirectory(ReadFile(dir_ / "a.zip")).size(), 1u);
}

// Writes a package of fixed parts, each named the way the writers name them.
void WritePackage(const std::u16string& path,
                  const std::vector<std::pair<std::u16string, std::string>>& parts, bool firstStored) {
  // Every part is opened, written and closed before the next, and the archive is closed last,
  // which completes the file for the office suite.
  ArchiveHandle zip = ArchiveOpen(path);
  // True for the first part only, so Store can apply to no other. With `firstStored` false every
  // part is deflated.
  bool first = true;
  for (const auto& [name, text] : parts) {
    ArchiveCurrentFileOpen(zip, name,
                           first && firstStored ? ArchiveCompression::Store : ArchiveCompression::Deflate);
    ArchiveWrite(text, zip);
    ArchiveCurrentFileClose(zip);
    first = false;
  }
  ArchiveClose(zip);
}

// Takes off what a text export may put around the paragraph, so the rest can be compared exactly.
// Line ends inside the text stay.
std::string TextWithoutBomAndLineEnds(std::string text) {
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the mark.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Builds the smallest package of each kind by hand and has both converted to text in one run. Both
// texts hold non-ASCII letters, so a wrong encoding on the way would show.
TEST_F(ArchiveTest, MinimalDocxAndOdtOpenInAnOfficeSuite) {
  if (!HaveTool("soffice")) GTEST_SKIP() << "soffice is not installed";
  const std::string docxText =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus dem Paket";
  const std::string odtText = "Zweite Zeile \xE2\x82\xAC";
  // Three parts lead to the text: the content types, the relationship that points to
  // word/document.xml, and that document. Two names use backslashes, so the suite finds these
  // parts only if they are stored with slashes.
  WritePackage(
      Wide(dir_ / "word.docx"),
      {{u"[Content_Types].xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
       {u"_rels\\.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
       {u"word\\document.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>" +
            docxText + "</w:t></w:r></w:p></w:body></w:document>"}},
      false);
  // Here the first part is stored, as an OpenDocument package wants its mimetype.
  WritePackage(Wide(dir_ / "writer.odt"),
               {{u"mimetype", "application/vnd.oasis.opendocument.text"},
                {u"META-INF\\manifest.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                 "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                 "manifest:version=\"1.2\">"
                 "<manifest:file-entry manifest:full-path=\"/\" "
                 "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                 "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                 "</manifest:manifest>"},
                {u"content.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                 "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
                 "<office:body><office:text><text:p>" +
                     odtText + "</text:p></office:text></office:body></office:document-content>"}},
               true);

  // A profile of its own, so that the run neither meets nor disturbs another one.
  int status = 0;
  // Runs inside the folder so that the two packages can be named without a path; the results go to
  // the folder `out`.
  const std::string out = RunCommand("cd " + ShellQuote(dir_) + " && soffice -env:UserInstallation=file://" +
                                         (dir_ / "profile").string() +
                                         " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " +
                                         ShellQuote(dir_ / "out") + " word.docx writer.odt",
                                     &status, StdErr::Merge);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(TextWithoutBomAndLineEnds(ReadFile(dir_ / "out" / "word.txt")), docxText) << out;
  EXPECT_EQ(TextWithoutBomAndLineEnds(ReadFile(dir_ / "out" / "writer.txt")), odtText) << out;
}

}  // namespace
}  // namespace Velmora::Tolk
