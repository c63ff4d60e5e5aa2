/*
 * Checks how files embedded in a PDF are added, listed, read, exported and removed, with qpdf and
 * pikepdf as outside judges of the saved result. The first test takes one file through the whole
 * cycle: scratch file, core, saved copy, exported file, then removal in a second core opened on a
 * copy of that save. The second puts hand-built filespec dictionaries straight into the name tree
 * to see which name and stream are picked. Handles from GetAttachments depend on the tree's
 * current state, so the order of adding, listing and removing matters.
 */
#include "pdf/dal/attachment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "pdf/dal/nametree.h"
#include "tests/pdf/dal/navigationkit.h"
#include "tests/pdf/errorof.h"

using QuarlinTest::CodeOf;

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using Testing::Fixture;
using Testing::OpenCore;
using Testing::S;
using Testing::Std;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;
using Velmora::Testing::WriteFile;

// Only the euro sign lies outside Latin-1. The tools' output is compared with these bytes as
// UTF-8.
const char* const kName = "Gr\u00fc\u00dfe \u20ac.txt";

// 286 bytes: a 26-byte marker line, each byte value once, and 4 closing bytes. The zero byte and
// the line-end bytes expose truncation or newline translation; the ASCII marker can be searched
// for in raw PDF files.
std::string Payload() {
  std::string bytes = "MARKER-7f3a-attached-file\n";
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes + "end\n";
}

unsigned ModeOf(const fs::path& path) {
  // Zeroed so that a path stat cannot read gives mode 0, which matches none of the expected modes.
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Drops the file type bits: 0100600 becomes 0600.
  return info.st_mode & 07777;
}

class DalAttachmentTest : public Testing::NavigationTest {};

// A read-only file with a name outside Latin-1 is embedded, saved, listed and shown by
// qpdf with its bytes, read by pikepdf under its full name, exported, and removed so that
// a full save no longer carries it.
TEST_F(DalAttachmentTest, AddExportRemove) {
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path input = scratch_ / kName;
  WriteFile(input, Payload());
  ::chmod(input.c_str(), 0444);

  const CorePtr core = OpenCore(Fixture("outline-cases.pdf"));
  // Starts with one null entry, so that an untouched list (size 1) differs from a cleared one
  // (size 0).
  AttachmentList list(1);
  GetAttachments(core, list);
  EXPECT_EQ(list.size(), 1u);  // no tree yet: untouched
  AddAttachment(core, S(input.string()));
  // The same list again: size 1 rather than 2 shows that the null entry was replaced, not appended
  // to.
  GetAttachments(core, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(Std(list[0]->GetName()), kName);
  EXPECT_EQ(Std(list[0]->GetStream()->Data), Payload());
  EXPECT_EQ(list[0]->GetStream()->Params->Size->Value, static_cast<std::int64_t>(Payload().size()));
  EXPECT_EQ(CodeOf([&] { AddAttachment(core, S(input.string())); }), ERR_OBJECT_ALREADY_EXISTS);
  EXPECT_EQ(CodeOf([&] { AddAttachment(core, S((scratch_ / "missing.txt").string())); }), ERR_FILE_OPEN);

  const fs::path saved = scratch_ / "with-attachment.pdf";
  Testing::SaveCopy(core, saved);
  EXPECT_TRUE(Velmora::Testing::ExitsWith("qpdf --check " + ShellQuote(saved) + " >/dev/null"));
  EXPECT_NE(RunCommand("qpdf --list-attachments " + ShellQuote(saved)).find(kName), std::string::npos);
  EXPECT_EQ(RunCommand("qpdf --show-attachment=" + ShellQuote(kName) + " " + ShellQuote(saved)), Payload());
  if (Testing::HavePikepdf()) {
    // The Names array alternates keys and values, so index 1 is the first filespec. Writing
    // encoded bytes avoids the locale's encoding and a trailing newline.
    EXPECT_EQ(Testing::Pikepdf(saved, "sys.stdout.buffer.write(str(pdf.Root.Names.EmbeddedFiles.Names[1].UF)"
                                      ".encode('utf-8'))"),
              kName);
  }

  const fs::path exported = scratch_ / "exported.bin";
  list[0]->Export(S(exported.string()));
  EXPECT_EQ(ReadFile(exported), Payload());
  // The source was 0444, so the export does not take over its mode.
  EXPECT_EQ(ModeOf(exported), 0600u);

  // A failed look-up leaves an existing target as it was.
  const fs::path kept = scratch_ / "kept.txt";
  WriteFile(kept, "keep these bytes");
  ::chmod(kept.c_str(), 0640);
  // The target's 0640 differs from the 0600 of a fresh export, so a recreated file would show even
  // with equal bytes.
  EXPECT_EQ(CodeOf([&] { Attachment(S("no such key"), core).Export(S(kept.string())); }), ERR_INCONSISTENCY);
  EXPECT_EQ(ReadFile(kept), "keep these bytes");
  EXPECT_EQ(ModeOf(kept), 0640u);

  // Remove from a writable copy of the saved file, then save it in full.
  const fs::path copy = scratch_ / "copy.pdf";
  // Save below writes to the opened file, while `saved` must stay intact for the last check.
  fs::copy_file(saved, copy);
  {
    const CorePtr second =
        std::make_shared<Core>(std::make_shared<IO::File>(copy.string(), false, false), nullptr, DocumentOptions{});
    EXPECT_FALSE(RemoveAttachment(second, S("other.txt")));
    EXPECT_TRUE(RemoveAttachment(second, S(kName)));
    AttachmentList after;
    GetAttachments(second, after);
    EXPECT_TRUE(after.empty());
    second->GetDocument().Save();
    const fs::path full = scratch_ / "full.pdf";
    second->GetDocument().RewriteTo(std::make_shared<IO::File>(full.string(), true, false));
    EXPECT_TRUE(Velmora::Testing::ExitsWith("qpdf --check " + ShellQuote(full) + " >/dev/null"));
    EXPECT_EQ(ReadFile(full).find("MARKER-7f3a"), std::string::npos);
    EXPECT_EQ(RunCommand("qpdf --list-attachments " + ShellQuote(full)).find(kName), std::string::npos);
  }
  // The marker is readable in the raw bytes here, so its absence from the full save means removal,
  // not compression.
  EXPECT_NE(ReadFile(saved).find("MARKER-7f3a"), std::string::npos);
}

// A filespec dictionary with several names and streams: UF first for the name, EF's F first
// for the stream; without EF, or without any of F, UF, DOS in it, the calls fail.
TEST_F(DalAttachmentTest, NamesAndStreamsByPreference) {
  const CorePtr core = OpenCore(Fixture("screen-clip.pdf"));
  const fs::path input = scratch_ / "seed.txt";
  WriteFile(input, "seed");
  AddAttachment(core, S(input.string()));  // makes the name dictionary and the tree
  Sarn::Document& document = core->GetDocument();

  NameTreeValue onlyDos(new Sarn::Dictionary_Filespec());
  onlyDos->DOS = Sarn::SwapablePtr<Sarn::ByteString>(new Sarn::ByteString("DOSNAME.TXT"));
  onlyDos->EF = Sarn::SwapablePtr<Sarn::Dictionary_EmbeddedFileStreams>(new Sarn::Dictionary_EmbeddedFileStreams());
  // Unix is the only stream, and GetStream does not fall back to it.
  onlyDos->EF->Unix = Sarn::SwapablePtr<Sarn::Stream_File>(new Sarn::Stream_File());
  TreeAddEmbeddedFile(S("k-dos"), document, onlyDos);
  NameTreeValue noEF(new Sarn::Dictionary_Filespec());
  TreeAddEmbeddedFile(S("k-none"), document, noEF);
  NameTreeValue emptyF(new Sarn::Dictionary_Filespec());
  emptyF->F = Sarn::SwapablePtr<Sarn::String>(new Sarn::String("f.txt"));
  emptyF->UF = Sarn::SwapablePtr<Sarn::TextString>(new Sarn::TextString(u"uf.txt"));
  emptyF->EF = Sarn::SwapablePtr<Sarn::Dictionary_EmbeddedFileStreams>(new Sarn::Dictionary_EmbeddedFileStreams());
  // F is present but gets no data; only UF has bytes.
  emptyF->EF->F = Sarn::SwapablePtr<Sarn::Stream_File>(new Sarn::Stream_File());
  emptyF->EF->UF = Sarn::SwapablePtr<Sarn::Stream_File>(new Sarn::Stream_File());
  emptyF->EF->UF->Data = S("from UF");
  TreeAddEmbeddedFile(S("k-uf"), document, emptyF);

  AttachmentList list;
  GetAttachments(core, list);
  // seed.txt was added first but comes last, after the three "k-" keys.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(Std(list[0]->GetKey()), "k-dos");  // byte order of the keys
  EXPECT_EQ(Std(list[0]->GetName()), "DOSNAME.TXT");
  EXPECT_EQ(CodeOf([&] { (void)list[0]->GetStream(); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_TRUE(list[1]->GetName().empty());
  EXPECT_EQ(CodeOf([&] { (void)list[1]->GetStream(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(Std(list[2]->GetName()), "uf.txt");
  // Compares object identity: GetStream returns F even though it is empty.
  EXPECT_EQ(list[2]->GetStream().GetRep(), emptyF->EF->F.GetRep());
  const fs::path exported = scratch_ / "uf.bin";
  // Unlike GetStream, Export ends up with UF's bytes here.
  list[2]->Export(S(exported.string()));
  EXPECT_EQ(ReadFile(exported), "from UF");
  EXPECT_EQ(Std(list[3]->GetName()), "seed.txt");

  // Removal goes by the shown name, "uf.txt", not by the key "k-uf".
  EXPECT_TRUE(RemoveAttachment(core, S("uf.txt")));
  // The old handle outlives its entry, and its next look-up fails.
  EXPECT_EQ(CodeOf([&] { (void)list[2]->GetName(); }), ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { Attachment(S("x"), nullptr); }), ERR_WRONG_PARAM);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
