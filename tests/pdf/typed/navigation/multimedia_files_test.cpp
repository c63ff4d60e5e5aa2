// The media dictionaries of a hand-written file (a screen annotation with a rendition
// action, a selector rendition in the name tree, a sound annotation), with qpdf as the
// oracle: each object is written in its class's normal form, a file saved with all of
// them rewritten passes qpdf's check and holds what is expected, and the sound's samples
// are what qpdf decodes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/navigation/dictionaryrendition.h"
#include "pdf/typed/navigation/streamsound.h"
#include "pdf/typed/startup.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/filters/minijson.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::OpenStore;
using Testing::PasswordOption;

namespace fs = std::filesystem;
using COS::Filter::Testing::Json;
using COS::Filter::Testing::JsonReader;
using Testing::Show;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// In qpdf's JSON names start with "/" and strings with "u:" or "b:", so a leading digit and a
// closing " R" single out references. The shortest one, "1 0 R", has five characters, which is why
// anything of four or fewer is turned away before the last two are compared.
bool IsReference(const std::string& text) {
  return text.size() > 4 && text.compare(text.size() - 2, 2, " R") == 0 && std::isdigit(text[0]);
}

// The objects of a file as qpdf reads them, by "N G R".
struct QpdfFile {
  // Keyed by the same text a referring value holds, such as "7 0 R", so a reference found in a
  // value can be looked up as it stands. The order is that of the text: "10 0 R" comes before "2 0
  // R".
  std::map<std::string, Json> objects;

  explicit QpdfFile(const fs::path& path, const std::string& password) {
    const Json json = JsonReader::Parse(
        RunCommand("qpdf --json=2 --json-key=qpdf" + PasswordOption(password) + " " + ShellQuote(path)));
    const Json* qpdf = json.Find("qpdf");
    // Version 2 of qpdf's JSON puts a header first and the objects second. With output of another
    // shape the map stays empty, and Find then reports each kind as absent.
    if (!qpdf || qpdf->items.size() != 2) return;
    for (const auto& [key, object] : qpdf->items[1].members) {
      // The trailer stands among the objects under a key without this prefix and is passed over.
      // Cutting four characters turns "obj:7 0 R" into "7 0 R".
      if (key.rfind("obj:", 0) != 0) continue;
      if (const Json* value = object.Find("value")) objects[key.substr(4)] = *value;
      // For a stream just the dictionary is kept, at the same level as a plain object's value, so
      // KindOf and Canonical treat both alike. The data is compared elsewhere, through the typed
      // object.
      if (const Json* stream = object.Find("stream")) objects[key.substr(4)] = *stream->Find("dict");
    }
  }

  // The reference of the one object that `kind` names (see KindOf); empty when there is none.
  std::string Find(const std::string& kind) const {
    // When several objects are of one kind, the first in the map's text order is returned; the
    // tests rely on the fixtures for which one that is.
    for (const auto& [reference, value] : objects) {
      if (KindOf(value) == kind) return reference;
    }
    return "";
  }

  // The S values are tried before Type, so a rendition or clip is recognised without its Type. The
  // sound is found by its CO entry, which the fixture's sound carries; an object that matches
  // nothing gives the empty string.
  static std::string KindOf(const Json& value) {
    const Json* s = value.Find("/S");
    const Json* type = value.Find("/Type");
    if (s && s->text == "/MR") return "media";
    if (s && s->text == "/SR") return "selector";
    if (s && s->text == "/MCD") return "clip";
    if (type && type->text == "/MediaPlayParams") return "play";
    if (type && type->text == "/MediaScreenParams") return "screen";
    if (type && type->text == "/Filespec") return "file";
    if (value.Find("/CO")) return "sound";
    return "";
  }

  // `v` written canonically: members sorted, references followed `depth` deep, the
  // encoding keys of streams left out.
  std::string Canonical(const Json& v, int depth) const {
    switch (v.kind) {
      case Json::Kind::Null:
        return "null";
      case Json::Kind::Boolean:
        return v.boolean ? "true" : "false";
      case Json::Kind::Number:
        // The digits stay as qpdf printed them, so 12.5 is compared as text and no rounding can
        // hide a difference.
        return v.text;
      case Json::Kind::String:
        // Names, strings and references all arrive as JSON strings. A followed reference costs one
        // level of depth while direct nesting costs none, so the depth bounds the work even when
        // objects refer to each other in a circle.
        if (depth > 0 && IsReference(v.text)) {
          if (auto it = objects.find(v.text); it != objects.end()) return Canonical(it->second, depth - 1);
        }
        // A reference met at depth 0, or one to an object not in the map, also ends here and is
        // written as its own quoted text.
        return "\"" + v.text + "\"";
      case Json::Kind::Array: {
        std::string out = "[";
        // The comma after the last item is left in, so [ 0 0 0 ] becomes "[0,0,0,]"; the expected
        // strings below follow this.
        for (const Json& item : v.items) out += Canonical(item, depth) + ",";
        return out + "]";
      }
      case Json::Kind::Object: {
        // Sorting here makes the result independent of the order in which the keys were written to
        // the file.
        std::map<std::string, std::string> sorted;
        for (const auto& [key, value] : v.members) {
          // A save may compress or encrypt a stream in another way, which changes these three keys
          // without changing the object. They are dropped from every dictionary, not just from
          // those of streams.
          if (key != "/Length" && key != "/Filter" && key != "/DecodeParms")
            sorted[key] = Canonical(value, depth);
        }
        std::string out = "{";
        for (const auto& [key, value] : sorted) out += key + ":" + value + ",";
        return out + "}";
      }
    }
    return "";
  }

  // An absent kind gives the empty string, which differs from both expected texts, so a lost
  // object fails the comparison instead of throwing from at().
  std::string CanonicalOf(const std::string& kind, int depth) const {
    const std::string reference = Find(kind);
    return reference.empty() ? "" : Canonical(objects.at(reference), depth);
  }
};

// std::stoll stops at the first space, so "12 0 R" gives object 12; the generation is taken as 0.
// An empty reference would make it throw, so the tests first assert that the kind was found.
template <class T>
SwapablePtr<T> Indirect(Document& doc, const std::string& reference) {
  return GetSwapablePtr<T>(&doc, COS::Object::NewReference(std::stoll(reference), 0), false);
}

// `text` with each "{kind}" replaced by the reference of that object of `file`.
std::string WithReferences(std::string text, const QpdfFile& file) {
  // Each round replaces the first brace still left and searches again from the start; it ends
  // because a reference holds no brace. In "/C {clip}" open is 3 and close is 8, so the kind is
  // the four characters from 4 and six characters are replaced.
  for (std::size_t open; (open = text.find('{')) != std::string::npos;) {
    const std::size_t close = text.find('}', open);
    text.replace(open, close - open + 1, file.Find(text.substr(open + 1, close - open - 1)));
  }
  return text;
}

// The comparison is by text, so the keys stand in the order in which SaveSerialize writes them.
// References are left as "{kind}" and filled in from the file under test, which lets one table
// serve all variants. VelmNote checks that an extra entry outlives typed reading and writing.
const std::map<std::string, const char*> kWritten = {
    {"media",
     "<< /Type /Rendition /S /MR /C {clip} /P {play} /SP {screen} /N (Intro clip)"
     " /BE << /C << /Type /MediaCriteria /A false /D << /Type /MinBitDepth /V 8 >>"
     " /V [ << /U (vnd.example.player) /H [ 2 ] /L [ 1 0 ] /OS [ (linux) ] >> ] >> >> /VelmNote (kept as "
     "read) >>"},
    {"selector", "<< /Type /Rendition /S /SR /R [ {media} null null ] /N (choice) >>"},
    {"clip",
     "<< /Type /MediaClip /S /MCD /D {file} /CT (video/mp4) /P << /Type /MediaPermissions /TF (TEMPACCESS) >>"
     " /Alt [ (en) (Introduction) (de) (Einleitung) ] /N (Intro) >>"},
    {"play",
     "<< /Type /MediaPlayParams /PL << /Type /MediaPlayers /MU [ << /Type /MediaPlayerInfo"
     " /PID << /Type /SoftwareIdentifier /U (vnd.example.player) /L [ 1 ] /OS [ (linux) ] >> >> ] >>"
     " /MH << /V 80 /D << /Type /MediaDuration /S /T /T << /Type /Timespan /S /S /V 12.5 >> >> /RC 1 >>"
     " /BE << /C true /F 2 /A true >> >>"},
    {"screen",
     "<< /Type /MediaScreenParams /MH << /W 0 /B [ 0 0 0 ] /O 1 /F << /Type /FWParams /D [ 320 240 ] /RT 1 "
     "/P 4"
     " /T true /UC true /TT [ (en) (Intro) (de) (Einleitung) ] >> >> /BE << /W 3 >> >>"},
};

// The normalised objects as qpdf's JSON gives them (see QpdfFile::Canonical).
const std::string kSavedSelector =
    "{/N:\"u:choice\",/R:[{"
    "/BE:{/C:{/A:false,/D:{/Type:\"/MinBitDepth\",/V:8,},/Type:\"/MediaCriteria\","
    "/V:[{/H:[2,],/L:[1,0,],/OS:[\"u:linux\",],/U:\"u:vnd.example.player\",},],},},"
    "/C:{/Alt:[\"u:en\",\"u:Introduction\",\"u:de\",\"u:Einleitung\",],/CT:\"u:video/mp4\","
    "/D:{/EF:{/F:{/Params:{/Size:24,},/Subtype:\"/video/mp4\",/Type:\"/EmbeddedFile\",},},/F:\"u:intro.mp4\","
    "/Type:\"/Filespec\",/UF:\"u:intro.mp4\",/V:false,},"
    "/N:\"u:Intro\",/P:{/TF:\"u:TEMPACCESS\",/Type:\"/MediaPermissions\",},/S:\"/MCD\",/Type:\"/"
    "MediaClip\",},"
    "/N:\"u:Intro clip\","
    "/P:{/BE:{/A:true,/C:true,/F:2,},"
    "/MH:{/D:{/S:\"/T\",/T:{/S:\"/S\",/Type:\"/Timespan\",/V:12.5,},/Type:\"/MediaDuration\",},/RC:1,/V:80,},"
    "/PL:{/MU:[{/PID:{/L:[1,],/OS:[\"u:linux\",],/Type:\"/SoftwareIdentifier\",/U:\"u:vnd.example.player\",},"
    "/Type:\"/MediaPlayerInfo\",},],/Type:\"/MediaPlayers\",},/Type:\"/MediaPlayParams\",},"
    "/S:\"/MR\","
    "/SP:{/BE:{/W:3,},/MH:{/B:[0,0,0,],/F:{/D:[320,240,],/P:4,/RT:1,/T:true,"
    "/TT:[\"u:en\",\"u:Intro\",\"u:de\",\"u:Einleitung\",],/Type:\"/FWParams\",/UC:true,},/O:1,/W:0,},"
    "/Type:\"/MediaScreenParams\",},"
    "/Type:\"/Rendition\",/VelmNote:\"u:kept as read\",},"
    "null,null,],/S:\"/SR\",/Type:\"/Rendition\",}";
// Compared at depth 0. Length and Filter are missing because Canonical leaves them out, so one
// text fits a compressed and an uncompressed sound.
const std::string kSavedSound = "{/B:8,/C:1,/CO:\"/None\",/CP:0,/E:\"/Unsigned\",/R:8000,/Type:\"/Sound\",}";

// The same entries as in the saved sound above, but in the writer's order, since this text is
// compared with Show's output and not with the sorted form.
const char* const kSoundDictionary = "<< /Type /Sound /R 8000 /C 1 /B 8 /E /Unsigned /CO /None /CP 0 >>";

class MultimediaFilesTest : public ::testing::Test {
 protected:
  // The library needs its scratch folder before a document is opened. A failed assertion here
  // keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  // The test bodies hold their documents in local variables, so these are gone before the library
  // is shut down. The two folders are members and outlive this call.
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  QuarlinTest::ScratchFolder scratch_;
  QuarlinTest::ScratchFolder files_;
};

// File name and the password that opens it, empty for none. The expected texts are shared, so each
// file has to hold the same objects with the same values.
const std::vector<std::pair<std::string, std::string>> kVariants = {
    {"multimedia.pdf", ""}, {"multimedia-objstm.pdf", ""}, {"multimedia-aes.pdf", "u"}};

TEST_F(MultimediaFilesTest, EveryObjectIsWrittenNormalisedAndAFullSaveKeepsThem) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  for (const auto& [name, password] : kVariants) {
    SCOPED_TRACE(name);
    const fs::path source = fs::path(QUARLIN_TEST_DATA_DIR) / "typed" / name;
    const fs::path target = files_.Path() / name;
    const QpdfFile before(source, password);
    // A missing kind would put an empty text where a reference belongs and leave Indirect without
    // a number to read, so it stops the test here.
    for (const char* kind : {"media", "selector", "clip", "play", "screen", "file", "sound"})
      ASSERT_FALSE(before.Find(kind).empty()) << kind;
    {
      std::unique_ptr<Document> doc = OpenStore(source, password);
      std::vector<SwapablePtr<Dictionary_Rendition>> renditions;
      for (const char* kind : {"media", "selector"}) {
        renditions.push_back(Indirect<Dictionary_Rendition>(*doc, before.Find(kind)));
        EXPECT_EQ(Show(renditions.back()->SaveSerialize()), WithReferences(kWritten.at(kind), before))
            << kind;
        // Made writable after the comparison, so that the text checked is that of the object as
        // read. The save further down then has to write it anew.
        renditions.back().MakeWritable();
      }
      // Through the members that consumers read: the clip, its file and the parameters.
      SwapablePtr<Dictionary_Rendition> media = renditions[0];
      // The members have to be objects of their own: the expected text shows them as references,
      // and each is made writable separately below.
      ASSERT_TRUE(media->C.IsIndirect() && media->P.IsIndirect() && media->SP.IsIndirect());
      EXPECT_EQ(Show(media->C->SaveSerialize()), WithReferences(kWritten.at("clip"), before));
      EXPECT_EQ(Show(media->P->SaveSerialize()), WithReferences(kWritten.at("play"), before));
      EXPECT_EQ(Show(media->SP->SaveSerialize()), WithReferences(kWritten.at("screen"), before));
      // A W of 0 has to come through as a value that is present, not be taken for an absent entry.
      EXPECT_EQ(media->SP->MH->W->Value, 0);
      ASSERT_TRUE(media->C->D_Filespec.IsIndirect());
      EXPECT_EQ(media->C->D_Filespec->UF->Value, u"intro.mp4");
      EXPECT_EQ(media->C->P->TF, Dictionary_Media_Permissions::kTempAccess);
      // Each of these is a separate object in the file, so making the rendition writable is not
      // relied on to cover them.
      media->C.MakeWritable();
      media->P.MakeWritable();
      media->SP.MakeWritable();
      media->C->D_Filespec.MakeWritable();
      SwapablePtr<Stream_Sound> sound = Indirect<Stream_Sound>(*doc, before.Find("sound"));
      const COS::ObjectPtr written = sound->SaveSerialize();
      // Built with an explicit size because samples may contain zero bytes, which would end a C
      // string early. The written stream is expected to hold the samples as Data gives them, with
      // no Filter entry.
      EXPECT_EQ(Show(written), std::string("stream") + kSoundDictionary + "(" +
                                   std::string(sound->Data.data(), sound->Data.size()) + ")");
      sound.MakeWritable();
      // Saved under another name, so the source stays as it was. The block then ends and closes
      // the document before qpdf opens the new file.
      doc->SaveTo(std::make_shared<IO::File>(target.string(), true, false));
    }
    // Starts at a failing value, so a command that never sets it cannot pass for a good check.
    int status = -1;
    RunCommand("qpdf --check" + PasswordOption(password) + " " + ShellQuote(target), &status);
    EXPECT_EQ(status, 0);
    // What qpdf reads of the saved file: the selector with all it reaches, and the sound.
    const QpdfFile after(target, password);
    // The longest path runs from the selector to the rendition, the clip, the file specification
    // and the embedded file, which is at least four references; five levels expand it whole. A
    // reference left unexpanded would show as "N G R" and fail.
    EXPECT_EQ(after.CanonicalOf("selector", 5), kSavedSelector);
    EXPECT_EQ(after.CanonicalOf("sound", 0), kSavedSound);
  }
}

TEST_F(MultimediaFilesTest, TheSamplesOfACompressedSoundAreWhatQpdfDecodes) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  for (const auto& [name, password] : kVariants) {
    if (name == "multimedia.pdf") continue;  // its streams are not compressed
    SCOPED_TRACE(name);
    const fs::path source = fs::path(QUARLIN_TEST_DATA_DIR) / "typed" / name;
    const QpdfFile file(source, password);
    const std::string reference = file.Find("sound");
    ASSERT_FALSE(reference.empty());
    // Without a filter the comparison would say nothing about decoding. QpdfFile keeps the
    // dictionary as it is, so the key is still visible here, unlike in the canonical text.
    ASSERT_NE(file.objects.at(reference).Find("/Filter"), nullptr);
    const std::string samples =
        RunCommand("qpdf --show-object=" + std::to_string(std::stoll(reference)) + " --filtered-stream-data" +
                   PasswordOption(password) + " " + ShellQuote(source));
    // One channel at 8 bits takes one byte a sample, so the fixture's 77 samples are 77 bytes. The
    // check also keeps an empty or failed qpdf output from being used as the reference.
    ASSERT_EQ(samples.size(), 77u);
    std::unique_ptr<Document> doc = OpenStore(source, password);
    SwapablePtr<Stream_Sound> sound = Indirect<Stream_Sound>(*doc, reference);
    EXPECT_EQ(std::string(sound->Data.data(), sound->Data.size()), samples);
    EXPECT_EQ(sound->R->ToDouble(), 8000);
    EXPECT_EQ(sound->CO->Value, "None");
  }
}

// The round-trip kit on every rendition, media clip and sound of the fixtures (the corpus
// holds none).
TEST(MultimediaRoundTripTest, RenditionsClipsAndSoundsOfTheFixtures) {
  Testing::CorpusOptions options;
  options.folders = {};
  // True for a dictionary whose S is either of two names. Both callbacks below use it, so
  // selection and construction agree on what a rendition is.
  const auto sIs = [](ObjectStore* document, const COS::ObjectPtr& value, const char* a, const char* b) {
    return value->IsDictionary() && (CheckDictionaryNameValue(document, value, "S", a, false, false) ||
                                     CheckDictionaryNameValue(document, value, "S", b, false, false));
  };
  int renditions = 0, clips = 0, sounds = 0;
  Testing::RunCorpusWith(
      options,
      [&](ObjectStore* document, const COS::ObjectPtr& value) {
        // A stream is taken as a sound when it has an R entry besides passing the type check.
        return sIs(document, value, "MR", "SR") || sIs(document, value, "MCD", "MCS") ||
               (value->IsStream() && CheckDictionaryType(document, value, "Sound", false, true) &&
                value->GetDictionary().Contains("R"));
      },
      [&](ObjectStore* document, const COS::ObjectPtr& value) {
        if (value->IsStream()) {
          ++sounds;
          return Stream_Sound(document, value).SaveSerialize();
        }
        if (sIs(document, value, "MR", "SR")) {
          ++renditions;
          return Dictionary_Rendition(document, value).SaveSerialize();
        }
        // What is neither a stream nor a rendition must be a clip, as the selection above lets
        // nothing else through. A kind added there needs a branch of its own before this point.
        ++clips;
        return Dictionary_MediaClip(document, value).SaveSerialize();
      });
  // Three variants of the fixture, each object built twice (other fixtures may hold sounds).
  EXPECT_EQ(renditions, 3 * 2 * 2);
  // One clip in each variant gives 3 * 2 = 6. Renditions come to 12 because each variant holds
  // two, the media and the selector one.
  EXPECT_EQ(clips, 3 * 2);
  EXPECT_GE(sounds, 3 * 2);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
