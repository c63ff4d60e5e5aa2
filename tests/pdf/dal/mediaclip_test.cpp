/*
 * Follows a screen annotation's action through its rendition to the media clip, and compares the
 * embedded file read from it with the expected bytes, both in memory and after an export. Each
 * object is built from a dictionary and the document core, and its type code is checked before the
 * downcast to the concrete class. The second test feeds hand-parsed dictionaries to the same
 * factories to pin down type codes, file names and the errors for absent data.
 */
#include "pdf/dal/mediaclip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pdf/core/pagetree.h"
#include "pdf/dal/action.h"
#include "pdf/dal/rendition.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/navigation/dictionaryembeddedfilestreams.h"
#include "pdf/typed/string.h"
#include "tests/pdf/dal/navigationkit.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/typed/testsupport.h"

using QuarlinTest::CodeOf;

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using Testing::Fixture;
using Testing::OpenCore;
using Testing::S;
using Testing::Std;
using Sarn::Testing::Parse;
using Velmora::Testing::ReadFile;
using Velmora::Testing::WriteFile;

// The literal is split because f is a hex digit and would be read as part of \x18. The length is
// given since the data contains zeros: 4 + 26 + 3 = 33 bytes.
const std::string kClip("\x00\x00\x00\x18" "ftypmp42 not a real movie \xff\xfe\x00", 33);

class DalMediaClipTest : public Testing::NavigationTest {};

// The Screen annotation's rendition action plays a media rendition whose clip embeds the
// media file.
TEST_F(DalMediaClipTest, ScreenRenditionEmbedsAClip) {
  const CorePtr core = OpenCore(Fixture("screen-clip.pdf"));
  const PagePtr page = FindPage(core->GetCatalog()->Pages, 1);
  ASSERT_TRUE(page->Annots.IsNotNull());
  ASSERT_EQ(page->Annots->size(), 1u);
  // Elements of Annots are pairs; the annotation dictionary is the second member.
  const auto annotation = (*page->Annots)[0].second;
  ASSERT_TRUE(annotation.IsNotNull());
  const ActionPtr action = Action::Create(annotation->ScreenPart().A, core);
  ASSERT_EQ(action->GetActionType(), Action::kRendition);
  const auto* play = static_cast<const RenditionAction*>(action.get());
  EXPECT_EQ(play->GetOperation(), 0);
  const RenditionPtr rendition = play->GetRendition();
  ASSERT_EQ(rendition->GetRenditionType(), 0);
  const auto* media = static_cast<const MediaRendition*>(rendition.get());
  const MediaClipPtr clip = media->GetMediaClip();
  EXPECT_NE(clip, media->GetMediaClip());  // a new object each time
  ASSERT_EQ(clip->GetMediaClipType(), 0);
  const auto* data = static_cast<const MediaClipData*>(clip.get());
  EXPECT_EQ(Std(data->GetContentType()), "video/mp4");
  EXPECT_EQ(data->GetFileName(), u"clip.mp4");
  EXPECT_EQ(Std(data->GetEmbededFileStream()), kClip);

  // Exported over a longer file: exactly the clip's bytes remain.
  const fs::path target = scratch_ / "clip.mp4";
  // The clip has 33 bytes, so an export that failed to truncate would leave 967 x's behind it.
  WriteFile(target, std::string(1000, 'x'));
  data->ExportEmbededFileStream(S(target.string()));
  EXPECT_EQ(ReadFile(target), kClip);
}

TEST_F(DalMediaClipTest, KindsNamesAndMissingData) {
  // The fixture only supplies a core and a document to hang the parsed dictionaries on; its own
  // clip isn't used here.
  const CorePtr core = OpenCore(Fixture("screen-clip.pdf"));
  Sarn::Document& document = core->GetDocument();
  RenditionDictionaryPtr selector(new Sarn::Dictionary_Rendition(&document, Parse("<< /S /SR /R [ ] >>")));
  EXPECT_EQ(Rendition::Create(selector, core)->GetRenditionType(), 1);
  EXPECT_EQ(CodeOf([&] { (void)Rendition::Create(RenditionDictionaryPtr(), core); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { (void)Rendition::Create(selector, nullptr); }), ERR_WRONG_PARAM);

  // S decides the kind: MCS gives type 1, while the MCD dictionary in its D would be type 0 by
  // itself.
  MediaClipDictionaryPtr section(new Sarn::Dictionary_MediaClip(&document, Parse("<< /S /MCS /D << /S /MCD >> >>")));
  EXPECT_EQ(MediaClip::Create(section, core)->GetMediaClipType(), 1);

  // Only Unix: an empty name. No EF: the name, but no stream, and a kept target.
  MediaClipDictionaryPtr unixOnly(
      new Sarn::Dictionary_MediaClip(&document, Parse("<< /S /MCD /D << /Type /Filespec /Unix (clip) >> >>")));
  const MediaClipPtr clip = MediaClip::Create(unixOnly, core);
  const auto* data = static_cast<const MediaClipData*>(clip.get());
  EXPECT_TRUE(data->GetFileName().empty());
  EXPECT_TRUE(data->GetContentType().empty());
  EXPECT_EQ(CodeOf([&] { (void)data->GetEmbededFileStream(); }), ERR_OBJECT_NOT_FOUND);
  const fs::path kept = scratch_ / "kept.bin";
  WriteFile(kept, "old");
  // The lookup fails before the target is touched, so its old content stays.
  EXPECT_EQ(CodeOf([&] { data->ExportEmbededFileStream(S(kept.string())); }), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(ReadFile(kept), "old");
  // Changes the dictionary in place and creates a new clip from it. With UF cleared the name must
  // come from F, whose single byte 0xE9 becomes the character U+00E9.
  unixOnly->D_Filespec->F = Sarn::SwapablePtr<Sarn::String>(new Sarn::String("f\xe9.mov"));
  unixOnly->D_Filespec->UF = nullptr;
  EXPECT_EQ(static_cast<const MediaClipData*>(MediaClip::Create(unixOnly, core).get())->GetFileName(),
            u"f\u00e9.mov");

  MediaClipDictionaryPtr empty(new Sarn::Dictionary_MediaClip(&document, Parse("<< /S /MCD >>")));
  // Creating a clip without D succeeds; the error comes only when the file name is asked for.
  const MediaClipPtr noData = MediaClip::Create(empty, core);
  EXPECT_EQ(CodeOf([&] { (void)static_cast<const MediaClipData*>(noData.get())->GetFileName(); }),
            ERR_OBJECT_NOT_FOUND);
  // A null clip dictionary has its own code, unlike the ERR_WRONG_PARAM that Rendition::Create
  // gives for a null one.
  EXPECT_EQ(CodeOf([&] { (void)MediaClip::Create(MediaClipDictionaryPtr(), core); }), ERR_MM_GENERAL_FAILURE);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
