// Stamp, file attachment, link, screen, movie and sound annotations: what they read, their
// errors, and the exports against pdfdetach and qpdf.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/filters/filter.h"
#include "pdf/dal/fileattachment.h"
#include "pdf/dal/link.h"
#include "pdf/dal/movie.h"
#include "pdf/dal/screen.h"
#include "pdf/dal/sound.h"
#include "pdf/dal/stamp.h"
#include "tests/pdf/dal/annotationkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace {

using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Testing::AnnotationHandleTest;
using Testing::AnnotationsPdf;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;
using Velmora::Testing::WriteFile;

// Deflates at level 9 into a zlib stream, the form FlateDecode reads. The buffer starts at
// compressBound's worst case; compress2 then overwrites size with the real length, and the resize
// trims the tail, which would otherwise pad the stream with zero bytes.
std::string MediaDeflate(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size()), 9);
  out.resize(size);
  return out;
}

// Builds the text of a stream object. Length is taken from data itself, so binary bytes, even ones
// that look like a keyword, can stand in it; the newline before endstream is not counted. A caller
// passing encoded data must name the filter in entries.
std::string MediaStream(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The payload of the FlateDecode attachment and sound: every byte value, several times.
std::string MediaPayload() {
  std::string bytes;
  // Since 7 is odd, b * 7 takes each value from 0 to 255 once per round, and round shifts the
  // sequence by one. The result is 40 * 256 = 10240 bytes with zeros among them, so a copy that
  // stops at a NUL shows up.
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>((b * 7 + round) & 0xFF));
  return bytes;
}

// Entries of MediaPdf.
enum MediaEntry : std::size_t {
  // Each value is an index into the annotation list of MediaPdf, so both must change together. The
  // six attachments must also stay adjacent (3 to 8) for the search test, and the pikepdf commands
  // below hold 14 and 17 as plain numbers.
  kMediaStamp = 0,
  kMediaStampBare,
  kMediaStampStates,
  kMediaAttachPlain,
  kMediaAttachFlate,
  kMediaAttachDos,
  kMediaAttachUfOnly,
  kMediaAttachString,
  kMediaAttachNoEf,
  kMediaLinkDest,
  kMediaLinkUri,
  kMediaScreen,
  kMediaScreenBare,
  kMediaScreenFill,
  kMediaMovieUf,
  kMediaMovieUnix,
  kMediaMovieName,
  kMediaSound,
  kMediaSoundBare,
  kMediaScreenGrey,
};

// The first list holds the annotations in MediaEntry order, the second the objects that {X0}, {X1}
// and so on refer to by position. Inserting an object shifts the later numbers. X2 holds "abc", X4
// is empty and X5 holds "xyz"; with these three the tests tell which EF key was read.
std::string MediaPdf() {
  const std::string flate = MediaDeflate(MediaPayload());
  return AnnotationsPdf(
      {
          "<< /Type /Annot /Subtype /Stamp /Rect [0 0 200 60] /P {P} /Name /Approved /AP << /N {X0} >> >>",
          "<< /Type /Annot /Subtype /Stamp /Rect [0 0 200 60] /P {P} >>",
          "<< /Type /Annot /Subtype /Stamp /Rect [0 0 200 60] /P {P} /AP << /N << /On {X1} >> >> >>",
          "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /P {P} /Name /Paperclip#20#09 /FS << "
          "/Type /Filespec /F (abc.txt) /EF << /F {X2} >> >> >>",
          "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /P {P} /Name /Graph /FS << /Type "
          "/Filespec /F (payload.bin) /UF (payload.bin) /EF << /F {X3} >> >> >>",
          "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /P {P} /FS << /Type /Filespec /F (x) "
          "/EF << /F {X4} /DOS {X5} >> >> >>",
          "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /P {P} /FS << /Type /Filespec /F (x) "
          "/EF << /UF {X5} >> >> >>",
          "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /P {P} /FS (plain.txt) >>",
          "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /P {P} /FS << /Type /Filespec /F "
          "(x) >> >>",
          "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /Dest [{P} /Fit] /BS << /W 3 >> /Border [0 0 5] "
          "/AP << /N {X0} >> >>",
          "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /H /P /A << /S /URI /URI (https://example.org/) "
          ">> /Border [0 0 2] >>",
          "<< /Type /Annot /Subtype /Screen /Rect [0 0 20 20] /P {P} /AP << /N {X6} >> /MK << /BG [1 1 1] >> "
          ">>",
          "<< /Type /Annot /Subtype /Screen /Rect [0 0 20 20] /Border [0 0 1] /C [1 0 0] >>",
          "<< /Type /Annot /Subtype /Screen /Rect [0 0 20 20] /P {P} /AP << /N {X7} >> /BS << /W 4 /D [2 1] "
          ">> "
          ">>",
          "<< /Type /Annot /Subtype /Movie /Rect [0 0 20 20] /P {P} /Movie << /F << /Type /Filespec /F (m) "
          "/EF << /F {X4} /UF {X2} >> >> >> >>",
          "<< /Type /Annot /Subtype /Movie /Rect [0 0 20 20] /P {P} /Movie << /F << /Type /Filespec /F (m) "
          "/EF << /Unix {X2} >> >> >> >>",
          "<< /Type /Annot /Subtype /Movie /Rect [0 0 20 20] /P {P} /Movie << /F (movie.mpg) >> >>",
          "<< /Type /Annot /Subtype /Sound /Rect [0 0 20 20] /P {P} /Name /Speaker#20 /Sound {X8} >>",
          "<< /Type /Annot /Subtype /Sound /Rect [0 0 20 20] /P {P} /Sound {X9} >>",
          "<< /Type /Annot /Subtype /Screen /Rect [0 0 20 20] /P {P} /C [0.5 0.5 0.5] >>",
      },
      {
          MediaStream("/Type /XObject /Subtype /Form /BBox [200 60 0 0] /Matrix [0 1 -1 0 60 0]",
                      "q 1 0 0 rg 0 0 200 60 re f Q"),
          Testing::FormXObject("0 g"),
          MediaStream("/Type /EmbeddedFile", "abc"),
          MediaStream("/Type /EmbeddedFile /Filter /FlateDecode", flate),
          MediaStream("/Type /EmbeddedFile", ""),
          MediaStream("/Type /EmbeddedFile", "xyz"),
          Testing::FormXObject("0 0 1 rg 0.5 G 1 0 0 RG 0 0 20 20 re B"),
          Testing::FormXObject("0 0 1 rg 0 0 20 20 re f"),
          MediaStream("/Type /Sound /R 8000 /E /Signed /Filter /FlateDecode", flate),
          MediaStream("/Type /Sound /R 8000", "pcm"),
      });
}

// A handle whose dictionary reference is emptied, as after its annotation went away.
template <class T>
class MediaDetached : public T {
 public:
  // Builds a second handle from the same three parts and then clears only its own annotation_, so
  // the handle it was made from stays usable. The this-> is needed because the member belongs to a
  // base that depends on T.
  explicit MediaDetached(const std::shared_ptr<T>& from)
      : T(from->GetDictionary(), from->GetPageDictionary(), from->GetCore()) {
    this->annotation_ = {};
  }
};

class MediaAnnotationTest : public AnnotationHandleTest {
 protected:
  // The base goes first, since it prepares what OpenBytes works with. Every test gets a freshly
  // opened document, so a width changed in one is not seen by the next.
  void SetUp() override {
    AnnotationHandleTest::SetUp();
    document_ = OpenBytes("media.pdf", MediaPdf());
    page_ = FirstPage(*document_);
  }
  // Reverse order of SetUp: the page was taken from the document, so its handle is dropped before
  // the document, and the base's teardown comes last.
  void TearDown() override {
    page_.reset();
    document_.reset();
    AnnotationHandleTest::TearDown();
  }
  // Only forms the path inside the scratch folder; nothing is created, so an export to it starts
  // without a file unless the test writes one first.
  String Target(const std::string& name) { return String((scratch_ / name).string().c_str()); }

  std::unique_ptr<Document> document_;
  PageHandle page_;
};

TEST_F(MediaAnnotationTest, StampRows) {
  Page& page = *page_;
  const auto stamp = AtAs<Stamp>(page, kMediaStamp);
  EXPECT_EQ(stamp->GetStampName(), "Approved");
  // The form's BBox is written backwards, [200 60 0 0], and comes back with the lower corner
  // first.
  EXPECT_EQ(stamp->GetAPBoundingBox(), (std::array<double, 4>{0, 0, 200, 60}));
  EXPECT_EQ(stamp->GetTransformationMatrix(), Matrix(0, 1, -1, 0, 60, 0));
  const auto bare = AtAs<Stamp>(page, kMediaStampBare);
  // Without a Name the stamp answers Draft, the PDF default, whereas an attachment or sound
  // without one raises an error.
  EXPECT_EQ(bare->GetStampName(), "Draft");
  EXPECT_EQ(CodeOf([&] { bare->GetAPBoundingBox(); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([&] { bare->GetTransformationMatrix(); }), ERR_NOT_INITIALIZED);
  // Here N is a dictionary of states and the annotation has no AS to pick one, so there is no
  // single form to read a box or matrix from.
  const auto states = AtAs<Stamp>(page, kMediaStampStates);
  EXPECT_EQ(CodeOf([&] { states->GetAPBoundingBox(); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([&] { states->GetTransformationMatrix(); }), ERR_NOT_INITIALIZED);
}

TEST_F(MediaAnnotationTest, FileAttachmentRows) {
  Page& page = *page_;
  const auto plain = AtAs<FileAttachment>(page, kMediaAttachPlain);
  EXPECT_EQ(plain->GetIcon(), "Paperclip");  // the trailing space and tab go
  EXPECT_EQ(plain->GetFileStreamContent(), "abc");
  // The length is passed explicitly because the payload contains zero bytes; the one-argument
  // constructor would stop at the first.
  EXPECT_EQ(AtAs<FileAttachment>(page, kMediaAttachFlate)->GetFileStreamContent(),
            String(MediaPayload().c_str(), MediaPayload().size()));
  // F points to an empty stream, so the content comes from the next filled key, DOS, and is "xyz".
  EXPECT_EQ(AtAs<FileAttachment>(page, kMediaAttachDos)->GetFileStreamContent(), "xyz");
  EXPECT_EQ(CodeOf([&] { AtAs<FileAttachment>(page, kMediaAttachDos)->GetIcon(); }), ERR_NOT_INITIALIZED);
  // UF is not consulted for an attachment's content: its stream holds "xyz", yet the answer is
  // empty and no error is raised. A movie does fall back to UF, as MovieAndSoundRows shows.
  EXPECT_EQ(AtAs<FileAttachment>(page, kMediaAttachUfOnly)->GetFileStreamContent(), "");
  // Two different failures: an FS that is a plain string gives ERR_NOT_INITIALIZED, while a file
  // specification dictionary without EF gives ERR_INCONSISTENCY.
  EXPECT_EQ(CodeOf([&] { AtAs<FileAttachment>(page, kMediaAttachString)->GetFileStreamContent(); }),
            ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([&] { AtAs<FileAttachment>(page, kMediaAttachNoEf)->GetFileStreamContent(); }),
            ERR_INCONSISTENCY);
  EXPECT_EQ(CodeOf([&] { MediaDetached<FileAttachment>(plain).GetIcon(); }), ERR_OBJECT_NOT_FOUND);

  // An empty content gives an empty file; an export over a longer file leaves exactly the content.
  const String empty = Target("uf-only.bin");
  AtAs<FileAttachment>(page, kMediaAttachUfOnly)->Export(empty);
  EXPECT_EQ(ReadFile(empty.c_str()), "");
  const String over = Target("over.txt");
  // 100 bytes against the 3 of the export: writing without truncation would leave "abc" followed
  // by 97 z's.
  WriteFile(over.c_str(), std::string(100, 'z'));
  plain->Export(over);
  EXPECT_EQ(ReadFile(over.c_str()), "abc");
}

// The page's file attachments, found before and after the page is built, with their files'
// names (UF, F, the string of a short form) and streams.
TEST_F(MediaAnnotationTest, FindFileAttachmentsAndTheirFiles) {
  // The order matters: SetUp gives a page whose annotations were not enumerated yet, so the false
  // round has to run before EnumerateAnnotations is called for the true one.
  for (const bool built : {false, true}) {
    SCOPED_TRACE(built);
    if (built) (void)page_->EnumerateAnnotations();
    const Page::AnnotationHandles found = page_->FindFileAttachments();
    ASSERT_EQ(found.size(), 6u);
    // The indices must be 3, 4, 5, 6, 7, 8, which proves both that the other subtypes are left out
    // and that page order is kept.
    for (std::size_t i = 0; i < found.size(); ++i)
      EXPECT_EQ(page_->GetAnnotationIndex(found[i]), kMediaAttachPlain + i);
    std::vector<std::string> names;
    for (const auto& handle : found) {
      const String name = static_cast<FileAttachment&>(*handle).GetFileName();
      names.emplace_back(name.data(), name.size());
    }
    // The fifth name comes from the string FS, so a name can be read where asking for the stream
    // raises an error.
    EXPECT_EQ(names, (std::vector<std::string>{"abc.txt", "payload.bin", "x", "x", "plain.txt", "x"}));
  }
  const auto plain = AtAs<FileAttachment>(*page_, kMediaAttachPlain);
  EXPECT_TRUE(plain->GetFileDescription().empty());
  EXPECT_EQ(plain->GetFileStream()->Data, "abc");
  // The same annotation gives "" from GetFileStreamContent; a caller of GetFileStream has to test
  // for null instead.
  EXPECT_TRUE(AtAs<FileAttachment>(*page_, kMediaAttachUfOnly)->GetFileStream().IsNull());
  EXPECT_EQ(CodeOf([&] { (void)AtAs<FileAttachment>(*page_, kMediaAttachString)->GetFileStream(); }),
            ERR_NOT_INITIALIZED);
}

// Failed exports: the error, the target's bytes and mode kept, no temporary file beside it.
TEST_F(MediaAnnotationTest, FailedExportsLeaveTheTarget) {
  Page& page = *page_;
  const auto plain = AtAs<FileAttachment>(page, kMediaAttachPlain);
  // The folder is used for this one target, so that counting its entries reveals a leftover
  // temporary file.
  const auto folder = scratch_ / "exports";
  std::filesystem::create_directory(folder);
  const auto target = folder / "kept.txt";
  WriteFile(target, "old bytes");
  ::chmod(target.c_str(), 0640);
  const String path(target.string().c_str());
  // Run after each failure: the old bytes, the mode and the entry count must be unchanged. The
  // mode is set to 0640 beforehand so that the check doesn't depend on the umask, and a count of 2
  // would mean a temporary file stayed behind.
  const auto kept = [&](const char* what) {
    EXPECT_EQ(ReadFile(target), "old bytes") << what;
    struct stat info {};
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << what;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1u) << what;
  };
  EXPECT_EQ(CodeOf([&] { MediaDetached<FileAttachment>(plain).Export(path); }), ERR_OBJECT_NOT_FOUND);
  kept("detached");
  EXPECT_EQ(CodeOf([&] { AtAs<FileAttachment>(page, kMediaAttachNoEf)->Export(path); }), ERR_INCONSISTENCY);
  kept("no EF");
  EXPECT_EQ(CodeOf([&] { AtAs<FileAttachment>(page, kMediaAttachString)->Export(path); }),
            ERR_NOT_INITIALIZED);
  kept("string FS");
  EXPECT_EQ(CodeOf([&] { AtAs<Movie>(page, kMediaMovieName)->ExportMovie(path); }), ERR_INCONSISTENCY);
  kept("movie without EF");
  EXPECT_EQ(CodeOf([&] { MediaDetached<Sound>(AtAs<Sound>(page, kMediaSound)).ExportSound(path); }),
            ERR_OBJECT_NOT_FOUND);
  kept("detached sound");

  // A parent folder that does not exist gives ERR_FILE_CREATE; a target that is itself a directory
  // gives ERR_FILE_OPEN, and the directory survives.
  const Error missing = ErrorOf([&] { plain->Export(Target("no-such-folder/x.txt")); });
  EXPECT_EQ(missing.GetCode(), ERR_FILE_CREATE);
  EXPECT_EQ(CodeOf([&] { plain->Export(String(folder.string().c_str())); }), ERR_FILE_OPEN);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  if (::geteuid() != 0) {  // root writes through any mode
    ::chmod(target.c_str(), 0440);
    // The folder is still writable, so a bare rename over the target would succeed; the export has
    // to respect the read-only mode of the file itself.
    EXPECT_EQ(CodeOf([&] { plain->Export(path); }), ERR_FILE_OPEN);
    EXPECT_EQ(ReadFile(target), "old bytes");
  }
}

TEST_F(MediaAnnotationTest, LinkRows) {
  // Fixes the time at 1700000000 seconds, which falls in November 2023, so the modification date
  // that SetBorderLineWidth writes can be checked by its year.
  const Testing::ClockAndZone clock("UTC", 1700000000);
  Page& page = *page_;
  const auto dest = AtAs<Link>(page, kMediaLinkDest);
  EXPECT_FALSE(dest->GetAction());
  // The Dest a click follows; none on a link with an action only.
  const DestinationPtr target = dest->GetDestination();
  ASSERT_TRUE(target);
  EXPECT_FALSE(target->IsNamed());
  ASSERT_TRUE(target->GetPage());
  EXPECT_EQ(target->GetPage()->GetPageNo(), 1);
  EXPECT_EQ(dest->GetHighlightMode(), 1);
  EXPECT_EQ(dest->GetBorderStyle(), 0);
  // The link has both BS with W 3 and Border with width 5; BS wins.
  EXPECT_EQ(dest->GetBorderLineWidth(), 3.0);
  // With a BS present the setter changes W alone and leaves the Border at 5. It also drops the AP,
  // whose drawing no longer fits the new width, and stamps the modification date.
  dest->SetBorderLineWidth(2);
  EXPECT_EQ(dest->GetDictionary()->LinkPart().BS->W, 2.0);
  EXPECT_EQ(dest->GetDictionary()->Border.Width, 5.0);
  EXPECT_TRUE(dest->GetDictionary()->AP.IsNull());
  DateFields fields;
  WString text;
  dest->GetModificationDate(fields, text);
  EXPECT_EQ(fields.year, 2023);
  // A negative width is refused before anything is stored: W is still 2 from the call above.
  EXPECT_EQ(CodeOf([&] { dest->SetBorderLineWidth(-1); }), ERR_WRONG_PARAM);
  EXPECT_EQ(dest->GetDictionary()->LinkPart().BS->W, 2.0);

  const auto uri = AtAs<Link>(page, kMediaLinkUri);
  EXPECT_FALSE(uri->GetDestination());
  const auto action = uri->GetAction();
  ASSERT_TRUE(action);
  EXPECT_EQ(action->GetActionType(), Action::kURI);
  // H is P here and reads as 3; the first link has no H and reads as 1.
  EXPECT_EQ(uri->GetHighlightMode(), 3);
  // This link has no BS, which is an error for the border style, although the width can still be
  // read from Border.
  EXPECT_EQ(CodeOf([&] { uri->GetBorderStyle(); }), ERR_NOT_INITIALIZED);
  AnnotationPtr asBase = uri;
  EXPECT_EQ(asBase->GetBorderLineWidth(), 2.0);
  asBase->SetBorderLineWidth(4);  // without BS: the Border width
  EXPECT_EQ(uri->GetDictionary()->Border.Width, 4.0);
  EXPECT_TRUE(uri->GetDictionary()->LinkPart().BS.IsNull());
}

TEST_F(MediaAnnotationTest, ScreenRows) {
  Page& page = *page_;
  // Listed even without P.
  std::size_t screens = 0;
  // Four of the twenty entries are screens: indices 11, 12, 13 and 19. Index 12 is the one without
  // P.
  for (const auto& annotation : page.EnumerateAnnotations())
    screens += std::dynamic_pointer_cast<Screen>(annotation) ? 1 : 0;
  EXPECT_EQ(screens, 4u);

  const auto screen = AtAs<Screen>(page, kMediaScreen);
  EXPECT_FALSE(screen->GetAction());
  // The appearance sets a blue fill with rg, then the stroke G 0.5, then a red stroke. Nearly
  // equal components rule out both blue and red, and the range 0.3 to 0.8 leaves room for the
  // colour conversion of mid grey.
  const auto grey = screen->GetLineColor(30, 3);
  ASSERT_EQ(grey.size(), 3u);
  EXPECT_NEAR(grey[0], grey[1], 0.01);
  EXPECT_NEAR(grey[1], grey[2], 0.01);
  EXPECT_GT(grey[0], 0.3);
  EXPECT_LT(grey[0], 0.8);
  // The first stroke colour, G 0.5, converted as the RGB colour 0.5 0.5 0.5 is.
  const auto greyC = AtAs<Screen>(page, kMediaScreenGrey);
  for (const auto& [format, profile] : {std::pair{30, 3}, std::pair{20, 1}, std::pair{40, 6}})
    EXPECT_EQ(screen->GetLineColor(format, profile), greyC->GetColor(format, profile)) << format;
  EXPECT_EQ(CodeOf([&] { screen->SetBorderLineWidth(-1); }), ERR_WRONG_PARAM);
  // The refused width must not have created a BS as a side effect.
  EXPECT_TRUE(screen->GetDictionary()->ScreenPart().BS.IsNull());
  // Unlike the link, a screen without BS gets one, Border is set to the same width, the AP stays
  // and no modification date is written.
  screen->SetBorderLineWidth(2);
  EXPECT_TRUE(screen->GetDictionary()->AP.IsNotNull());
  EXPECT_EQ(screen->GetDictionary()->ScreenPart().BS->W, 2.0);
  EXPECT_EQ(screen->GetDictionary()->Border.Width, 2.0);
  EXPECT_TRUE(screen->GetDictionary()->M_Date.IsNull() && screen->GetDictionary()->M_TextString.IsNull());
  // Zero is a separate case: now the appearance is removed.
  screen->SetBorderLineWidth(0);
  EXPECT_TRUE(screen->GetDictionary()->AP.IsNull());

  const auto bare = AtAs<Screen>(page, kMediaScreenBare);
  // Without a BS the getters answer with defaults instead of an error: dashes {1, 0} at phase 0,
  // and style 0.
  EXPECT_EQ(bare->GetLineDashPattern().dashes, (std::vector<double>{1, 0}));
  EXPECT_EQ(bare->GetLineDashPattern().phase, 0.0);
  EXPECT_EQ(bare->GetBorderStyle(), 0);
  // With no appearance to search, the line colour falls back to the annotation's C, here red.
  EXPECT_EQ(bare->GetLineColor(30, 3), bare->GetColor(30, 3));
  EXPECT_EQ(bare->GetLineColor(30, 3).size(), 3u);

  const auto fill = AtAs<Screen>(page, kMediaScreenFill);
  // The appearance exists but only fills, so there is no stroke colour to find, and this entry has
  // no C either.
  EXPECT_EQ(CodeOf([&] { fill->GetLineColor(30, 3); }), ERR_WRONG_PARAM);
  EXPECT_EQ(fill->GetBorderLineWidth(), 4.0);
  AnnotationPtr asBase = fill;
  // The same object answers 4 through Screen and 1 through the base: the static type of the
  // pointer decides which method runs. Code that holds an AnnotationPtr doesn't see the width in
  // BS.
  EXPECT_EQ(asBase->GetBorderLineWidth(), 1.0);  // the base's Border width
  EXPECT_EQ(fill->GetLineDashPattern().dashes, (std::vector<double>{2, 1}));
}

TEST_F(MediaAnnotationTest, MovieAndSoundRows) {
  Page& page = *page_;
  const auto movie = AtAs<Movie>(page, kMediaMovieUf);
  EXPECT_EQ(movie->GetMovieStreamContent(), "abc");  // F empty: UF
  // EF holds only a Unix key, which is not read; the result is empty, without an error.
  EXPECT_EQ(AtAs<Movie>(page, kMediaMovieUnix)->GetMovieStreamContent(), "");
  // A string F gives a movie ERR_INCONSISTENCY, where a string FS gives an attachment
  // ERR_NOT_INITIALIZED.
  EXPECT_EQ(CodeOf([&] { AtAs<Movie>(page, kMediaMovieName)->GetMovieStreamContent(); }), ERR_INCONSISTENCY);
  const String path = Target("movie.bin");
  WriteFile(path.c_str(), "a longer first content");
  movie->ExportMovie(path);
  EXPECT_EQ(ReadFile(path.c_str()), "abc");
  // Writes over the "abc" left by the previous export, so an empty movie must truncate the file to
  // nothing.
  AtAs<Movie>(page, kMediaMovieUnix)->ExportMovie(path);
  EXPECT_EQ(ReadFile(path.c_str()), "");

  const auto sound = AtAs<Sound>(page, kMediaSound);
  EXPECT_EQ(sound->GetIcon(), "Speaker");
  // The value comes from the sound's E entry; the second sound has no E and raises an error.
  EXPECT_EQ(sound->GetSoundCompressionFormat(), "Signed");
  EXPECT_EQ(sound->GetSoundStreamContent().size(), MediaPayload().size());
  const auto bare = AtAs<Sound>(page, kMediaSoundBare);
  EXPECT_EQ(CodeOf([&] { bare->GetSoundCompressionFormat(); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(CodeOf([&] { bare->GetIcon(); }), ERR_NOT_INITIALIZED);
  EXPECT_EQ(bare->GetSoundStreamContent(), "pcm");
}

// The exports give the bytes pdfdetach saves and qpdf decodes.
TEST_F(MediaAnnotationTest, ExportsAgreeWithPdfdetachAndQpdf) {
  if (!HaveOracles() || !Velmora::Testing::HaveTool("pdfdetach"))
    GTEST_SKIP() << "qpdf, pikepdf or pdfdetach missing";
  Page& page = *page_;
  const auto source = scratch_ / "media.pdf";
  // Saves embedded file `number`, counted from 1, under its own output name, so that one call
  // can't pass on the bytes of another.
  const auto detached = [&](int number) {
    const auto out = scratch_ / ("pdfdetach-" + std::to_string(number));
    RunCommand("pdfdetach -save " + std::to_string(number) + " -o " + ShellQuote(out) + " " +
               ShellQuote(source));
    return ReadFile(out);
  };
  // pdfdetach lists the annotations' files in page order: abc.txt first, payload.bin second.
  AtAs<FileAttachment>(page, kMediaAttachPlain)->Export(Target("plain.out"));
  EXPECT_EQ(ReadFile((scratch_ / "plain.out")), detached(1));
  AtAs<FileAttachment>(page, kMediaAttachFlate)->Export(Target("flate.out"));
  EXPECT_EQ(ReadFile((scratch_ / "flate.out")), detached(2));

  AtAs<Sound>(page, kMediaSound)->ExportSound(Target("sound.out"));
  // Index 17 is kMediaSound. pikepdf supplies the object number, because the position of a stream
  // in the written file is not known here; stoi then drops the newline that print adds.
  const std::string soundObject = RunCommand(
      "/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
      "print(p.pages[0].Annots[17].Sound.objgen[0])\" " +
      ShellQuote(source));
  const std::string decoded = RunCommand("qpdf --show-object=" + std::to_string(std::stoi(soundObject)) +
                                         " --filtered-stream-data " + ShellQuote(source));
  EXPECT_EQ(ReadFile(scratch_ / "sound.out"), decoded);

  AtAs<Movie>(page, kMediaMovieUf)->ExportMovie(Target("movie.out"));
  // Index 14 is kMediaMovieUf. UF is followed rather than F, since its F stream is empty and the
  // export takes the bytes from UF.
  const std::string movieObject = RunCommand(
      "/usr/bin/python3 -c \"import pikepdf,sys; p=pikepdf.open(sys.argv[1]); "
      "print(p.pages[0].Annots[14].Movie.F.EF.UF.objgen[0])\" " +
      ShellQuote(source));
  EXPECT_EQ(ReadFile(scratch_ / "movie.out"),
            RunCommand("qpdf --show-object=" + std::to_string(std::stoi(movieObject)) +
                       " --filtered-stream-data " + ShellQuote(source)));

  const std::filesystem::path corpus =
      std::filesystem::path(QUARLIN_CORPUS_DIR) / "pdfium" / "annotation_fileattachment.pdf";
  // The corpus file is optional: without it the comparisons above still count.
  if (std::filesystem::exists(corpus)) {
    const auto copy = OpenCopy(corpus, "corpus-attachment.pdf");
    const PageHandle corpusPage = FirstPage(*copy);
    std::shared_ptr<FileAttachment> attachment;
    // Keeps the first attachment on the page, to match the -save 1 given to pdfdetach below.
    for (const auto& annotation : corpusPage->EnumerateAnnotations())
      if (!attachment) attachment = std::dynamic_pointer_cast<FileAttachment>(annotation);
    ASSERT_TRUE(attachment);
    attachment->Export(Target("corpus.out"));
    const auto out = scratch_ / "corpus-detached";
    RunCommand("pdfdetach -save 1 -o " + ShellQuote(out) + " " + ShellQuote(corpus));
    EXPECT_EQ(ReadFile(scratch_ / "corpus.out"), ReadFile(out));
  }
}

// An attachment that decodes past the decoding cap fails with the store's error and leaves
// no file (the cap is lowered to 1 MiB here, as the filter tests do).
TEST_F(AnnotationHandleTest, AttachmentPastTheDecodingCapLeavesNoFile) {
  // The cap is global to the process, so it is reset in a destructor, which also runs when an
  // assertion leaves the test early.
  struct CapGuard {
    CapGuard() { COS::Filter::SetMaxOutputSizeForTesting(1 << 20); }
    ~CapGuard() { COS::Filter::SetMaxOutputSizeForTesting(0); }
  } cap;
  // 8 << 20 is 8388608 zero bytes, eight times the cap of 1048576, yet deflated they take only a
  // few kilobytes.
  const std::string bomb = MediaDeflate(std::string(8 << 20, '\0'));
  const auto document = OpenBytes(
      "bomb.pdf",
      AnnotationsPdf({"<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /P {P} /FS << /Type "
                      "/Filespec /F (bomb.bin) /EF << /F {X0} >> >> >>"},
                     {MediaStream("/Type /EmbeddedFile /Filter /FlateDecode", bomb)}));
  const PageHandle page = FirstPage(*document);
  const auto attachment = AtAs<FileAttachment>(*page, 0);
  const auto folder = scratch_ / "bomb-out";
  // A folder of its own, so that being empty at the end excludes a partial target as well as a
  // temporary file.
  std::filesystem::create_directory(folder);
  const Error error = ErrorOf([&] { attachment->Export(String((folder / "bomb.bin").string().c_str())); });
  EXPECT_EQ(error.GetCode(), ERR_NOT_ENOUGH_RESOURCES) << error.ToString();
  EXPECT_EQ(CodeOf([&] { attachment->GetFileStreamContent(); }), ERR_NOT_ENOUGH_RESOURCES);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
