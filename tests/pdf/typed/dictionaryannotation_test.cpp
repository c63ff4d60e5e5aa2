// Annotation dictionaries: the kind chosen by /Subtype, the common and markup entries, each
// kind's own keys, and the normalisations and refusals of reading, as written back.
#include "pdf/typed/dictionaryannotation.h"

#include <gtest/gtest.h>

#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::Parse;
using Testing::Show;

constexpr const char* kSyntax = "error 20 Velmora::Mosk::Sarn::Dictionary_Annotation::Dictionary_Annotation";

TEST(AnnotationTest, KindAndCommonEntries) {
  const Testing::TableCase cases[] = {
      // A widget and a dictionary without /Subtype are form fields; unknown subtypes and
      // subtypes that are no name name no kind.
      {"<< /Subtype /Widget /Rect [ 0 0 1 1 ] >>", kSyntax},
      {"<< /Rect [ 0 0 1 1 ] >>", kSyntax},
      {"<< /Subtype /Foo /Rect [ 0 0 1 1 ] >>", kSyntax},
      {"<< /Subtype /text /Rect [ 0 0 1 1 ] >>", kSyntax},
      {"<< /Subtype (Text) /Rect [ 0 0 1 1 ] >>", "error 20 Velmora::Mosk::Sarn::GetName"},
      {"<< /Type /Annotation /Subtype /Link /Rect [ 0 0 1 1 ] >>",
       "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /Subtype /Link >>", "error 21 Velmora::Mosk::Sarn::Dictionary_Annotation::Dictionary_Annotation"},
      {"<< /Subtype /Popup /Parent 3 0 R >>",
       "<< /Type /Annot /Subtype /Popup /Rect [ 0 0 0 0 ] /Parent 3 0 R >>"},
      // Rect: swapped corners are put in order; an unreadable one is all 0.
      {"<< /Subtype /Link /Rect [ 100 200 50 10 ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 50 10 100 200 ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 10 ] >>", "<< /Type /Annot /Subtype /Link /Rect [ 0 0 0 0 ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 10 (x) ] >>", "<< /Type /Annot /Subtype /Link /Rect [ 0 0 0 0 ] >>"},
      // Border: the default forms are left out; a reference is followed one level.
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 0 0 1 ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 0 0 1 [ ] ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 0 0 2 ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 0 0 2 ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 1 1 1 [ 3 2 ] ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 1 1 1 [ 3 2 ] ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Border 7 0 R >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 0 0 3 ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 0 0 ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 2 /X 5 ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Border [ 2 0 1 ] >>"},
      // F 0 is left out, an empty C (transparent) kept; a dated M is written once.
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /F 0 /C [ ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /C [ ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /F 4 /C [ 0.5 ] /M (D:20260102030405Z) >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /M (D:20260102030405Z) /F 4 /C [ 0.5 ] >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /M (Yesterday) /OC 12 0 R >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /M (Yesterday) /OC 12 0 R >>"},
      // Keys of no table are carried behind the modelled ones.
      {"<< /Zz 1 /Subtype /Link /Parent 3 0 R /Rect [ 0 0 1 1 ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Zz 1 /Parent 3 0 R >>"},
  };
  Testing::RunTable<Dictionary_Annotation>(cases, {{7, "[ 0 0 3 ]"}, {12, "<< /Type /OCG /Name (x) >>"}});
}

TEST(AnnotationTest, MarkupEntries) {
  const Testing::TableCase cases[] = {
      {"<< /Subtype /Text /Rect [ 0 0 1 1 ] >>", "<< /Type /Annot /Subtype /Text /Rect [ 0 0 1 1 ] /CA 1 >>"},
      {"<< /Subtype /Text /Rect [ 0 0 1 1 ] /RT /R /Popup 4 0 R /IRT 5 0 R >>",
       "<< /Type /Annot /Subtype /Text /Rect [ 0 0 1 1 ] /Popup 4 0 R /CA 1 /IRT 5 0 R >>"},
      {"<< /Subtype /Text /Rect [ 0 0 1 1 ] /RT /Group /CA 0.5 /T (me) >>",
       "<< /Type /Annot /Subtype /Text /Rect [ 0 0 1 1 ] /T (me) /CA 0.5 /RT /Group >>"},
      {"<< /Subtype /Text /Rect [ 0 0 1 1 ] /RT /Other >>",
       "<< /Type /Annot /Subtype /Text /Rect [ 0 0 1 1 ] /CA 1 >>"},
      // Text: the icon Note and Open false are defaults.
      {"<< /Subtype /Text /Rect [ 0 0 1 1 ] /Name /Note /Open false >>",
       "<< /Type /Annot /Subtype /Text /Rect [ 0 0 1 1 ] /CA 1 >>"},
      {"<< /Subtype /Text /Rect [ 0 0 1 1 ] /Name /Comment /Open true >>",
       "<< /Type /Annot /Subtype /Text /Rect [ 0 0 1 1 ] /CA 1 /Open true /Name /Comment >>"},
      // A link has no markup entries.
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /CA 0.5 >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /CA 0.5 >>"},
  };
  Testing::RunTable<Dictionary_Annotation>(cases);
}

TEST(AnnotationTest, KindEntries) {
  const char* const syntax = kSyntax;
  const Testing::TableCase cases[] = {
      // Link: H, and the three forms of Dest; a destination dictionary is carried.
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /H /P /Dest [ 3 0 R /Fit ] >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Dest [ 3 0 R /Fit ] /H /P >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /H /I /Dest /Chapter1 >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Dest /Chapter1 >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /H /X /Dest (Chapter1) >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Dest (Chapter1) >>"},
      {"<< /Subtype /Link /Rect [ 0 0 1 1 ] /Dest << /D [ 3 0 R /Fit ] >> >>",
       "<< /Type /Annot /Subtype /Link /Rect [ 0 0 1 1 ] /Dest << /D [ 3 0 R /Fit ] >> >>"},
      // Stamp: Draft is the default icon.
      {"<< /Subtype /Stamp /Rect [ 0 0 1 1 ] /Name /Draft >>",
       "<< /Type /Annot /Subtype /Stamp /Rect [ 0 0 1 1 ] /CA 1 >>"},
      {"<< /Subtype /Stamp /Rect [ 0 0 1 1 ] /Name /Approved >>",
       "<< /Type /Annot /Subtype /Stamp /Rect [ 0 0 1 1 ] /CA 1 /Name /Approved >>"},
      // FreeText: Q 0 to 2, one LE name; its own RC is written once.
      {"<< /Subtype /FreeText /Rect [ 0 0 1 1 ] /Q 2 /LE /OpenArrow /RC (<p/>) >>",
       "<< /Type /Annot /Subtype /FreeText /Rect [ 0 0 1 1 ] /CA 1 /RC (<p/>) /Q 2 /LE /OpenArrow >>"},
      {"<< /Subtype /FreeText /Rect [ 0 0 1 1 ] /Q 3 /LE /None >>",
       "<< /Type /Annot /Subtype /FreeText /Rect [ 0 0 1 1 ] /CA 1 >>"},
      {"<< /Subtype /FreeText /Rect [ 0 0 1 1 ] /LE /Arrow >>",
       "<< /Type /Annot /Subtype /FreeText /Rect [ 0 0 1 1 ] /CA 1 >>"},
      // Line: L always, the LE pair, CP; a short L is refused.
      {"<< /Subtype /Line /Rect [ 0 0 1 1 ] /LE [ /OpenArrow /None ] /CP /Top >>",
       "<< /Type /Annot /Subtype /Line /Rect [ 0 0 1 1 ] /CA 1 /L [ 0 0 0 0 ] /LE [ /OpenArrow /None ] /CP "
       "/Top >>"},
      {"<< /Subtype /Line /Rect [ 0 0 1 1 ] /L [ 1 2 3 4 ] /LE [ /None /None ] /CP /Inline >>",
       "<< /Type /Annot /Subtype /Line /Rect [ 0 0 1 1 ] /CA 1 /L [ 1 2 3 4 ] >>"},
      {"<< /Subtype /Line /Rect [ 0 0 1 1 ] /LE [ /OpenArrow ] >>",
       "<< /Type /Annot /Subtype /Line /Rect [ 0 0 1 1 ] /CA 1 /L [ 0 0 0 0 ] >>"},
      {"<< /Subtype /Line /Rect [ 0 0 1 1 ] /LE /OpenArrow >>",
       "<< /Type /Annot /Subtype /Line /Rect [ 0 0 1 1 ] /CA 1 /L [ 0 0 0 0 ] >>"},
      {"<< /Subtype /Line /Rect [ 0 0 1 1 ] /LE [ /Foo /Slash ] >>",
       "<< /Type /Annot /Subtype /Line /Rect [ 0 0 1 1 ] /CA 1 /L [ 0 0 0 0 ] /LE [ /None /Slash ] >>"},
      {"<< /Subtype /Line /Rect [ 0 0 1 1 ] /L [ 0 0 100 ] >>",
       "error 20 Velmora::Mosk::Sarn::GetArrayOfDoubleT2"},
      // Polygon and polyline: LE pair, Vertices strict.
      {"<< /Subtype /Polygon /Rect [ 0 0 1 1 ] /LE [ /Circle /Circle ] /Vertices [ ] >>",
       "<< /Type /Annot /Subtype /Polygon /Rect [ 0 0 1 1 ] /CA 1 /LE [ /Circle /Circle ] >>"},
      {"<< /Subtype /PolyLine /Rect [ 0 0 1 1 ] /Vertices [ 1 (a) ] >>",
       "error 20 Velmora::Mosk::Sarn::GetDouble"},
      // Ink: InkList required, a reference followed, an empty stroke written as [ ].
      {"<< /Subtype /Ink /Rect [ 0 0 1 1 ] >>",
       "error 19 Velmora::Mosk::Sarn::Dictionary_Annotation::Dictionary_Annotation"},
      {"<< /Subtype /Ink /Rect [ 0 0 1 1 ] /InkList 9 0 R >>",
       "<< /Type /Annot /Subtype /Ink /Rect [ 0 0 1 1 ] /CA 1 /InkList [ [ 1 2 ] [ 3 4 ] ] >>"},
      {"<< /Subtype /Ink /Rect [ 0 0 1 1 ] /InkList [ ] >>",
       "<< /Type /Annot /Subtype /Ink /Rect [ 0 0 1 1 ] /CA 1 /InkList [ ] >>"},
      {"<< /Subtype /Ink /Rect [ 0 0 1 1 ] /InkList [ [ 1 2 ] [ ] ] >>",
       "<< /Type /Annot /Subtype /Ink /Rect [ 0 0 1 1 ] /CA 1 /InkList [ [ 1 2 ] [ ] ] >>"},
      {"<< /Subtype /Ink /Rect [ 0 0 1 1 ] /InkList (x) >>", syntax},
      {"<< /Subtype /Ink /Rect [ 0 0 1 1 ] /InkList [ 5 ] >>",
       "error 20 Velmora::Mosk::Sarn::GetArrayOfDoubleT1"},
      // Square: an empty IC is kept as read.
      {"<< /Subtype /Square /Rect [ 0 0 1 1 ] /IC [ ] >>",
       "<< /Type /Annot /Subtype /Square /Rect [ 0 0 1 1 ] /CA 1 /IC [ ] >>"},
      // 3D: an index or a name for 3DV; a text string is carried as read.
      {"<< /Subtype /3D /Rect [ 0 0 1 1 ] /3DV 0 >>",
       "<< /Type /Annot /Subtype /3D /Rect [ 0 0 1 1 ] /3DV 0 >>"},
      {"<< /Subtype /3D /Rect [ 0 0 1 1 ] /3DV /F >>",
       "<< /Type /Annot /Subtype /3D /Rect [ 0 0 1 1 ] /3DV /F >>"},
      {"<< /Subtype /3D /Rect [ 0 0 1 1 ] /3DV (Default) >>",
       "<< /Type /Annot /Subtype /3D /Rect [ 0 0 1 1 ] /3DV (Default) >>"},
      // File attachment: a string FS is kept, as is a dictionary.
      {"<< /Subtype /FileAttachment /Rect [ 0 0 1 1 ] /FS (readme.txt) >>",
       "<< /Type /Annot /Subtype /FileAttachment /Rect [ 0 0 1 1 ] /CA 1 /FS (readme.txt) >>"},
      // Keys of another kind are carried, not read.
      {"<< /Subtype /Square /Rect [ 0 0 1 1 ] /L [ 1 ] >>",
       "<< /Type /Annot /Subtype /Square /Rect [ 0 0 1 1 ] /CA 1 /L [ 1 ] >>"},
  };
  Testing::RunTable<Dictionary_Annotation>(cases, {{3, "<< /Type /Page >>"}, {9, "[ [ 1 2 ] [ 3 4 ] ]"}});
}

TEST(AnnotationTest, NewAnnotationsAndKindsWrittenByTheirParts) {
  Dictionary_Annotation annotation;
  EXPECT_EQ(Show(annotation.SaveSerialize()), "<< /Type /Annot /Subtype /Text /Rect [ 0 0 0 0 ] /CA 1 >>");
  // The caller picks the kind and fills its part; the other parts are not written.
  annotation.Subtype = Dictionary_Annotation::Kind::Line;
  annotation.LinePart().L = {1, 2, 3, 4};
  annotation.LinePart().LE = {Dictionary_Annotation::LineEnding::Square,
                            Dictionary_Annotation::LineEnding::None};
  annotation.TextPart().Open = true;
  annotation.Border.Width = 0;
  EXPECT_EQ(Show(annotation.SaveSerialize()),
            "<< /Type /Annot /Subtype /Line /Rect [ 0 0 0 0 ] /Border [ 0 0 0 ] /CA 1 /L [ 1 2 3 4 ] "
            "/LE [ /Square /None ] >>");
  annotation.Subtype = Dictionary_Annotation::Kind::Ink;
  annotation.InkPart().InkList = {{}, {1, 2}};
  EXPECT_EQ(
      Show(annotation.SaveSerialize()),
      "<< /Type /Annot /Subtype /Ink /Rect [ 0 0 0 0 ] /Border [ 0 0 0 ] /CA 1 /InkList [ [ ] [ 1 2 ] ] >>");
  // A kind outside the table writes the common entries alone.
  annotation.Subtype = static_cast<Dictionary_Annotation::Kind>(24);
  EXPECT_EQ(Show(annotation.SaveSerialize()), "<< /Type /Annot /Rect [ 0 0 0 0 ] /Border [ 0 0 0 ] >>");
  // The kind codes are shared with the document model.
  EXPECT_STREQ(Dictionary_Annotation::SubtypeName(Dictionary_Annotation::Kind::ThreeD), "3D");
  EXPECT_STREQ(Dictionary_Annotation::SubtypeName(static_cast<Dictionary_Annotation::Kind>(17)), "Sound");
  EXPECT_TRUE(Dictionary_Annotation::IsMarkup(Dictionary_Annotation::Kind::Sound));
  EXPECT_FALSE(Dictionary_Annotation::IsMarkup(Dictionary_Annotation::Kind::Popup));
}

TEST(AnnotationTest, LoaderTellsAnnotationsFromFields) {
  Testing::FakeStore store;
  store.Put(4, Parse("<< /Subtype /Widget /Rect [ 0 0 1 1 ] >>"));
  store.Put(5, Parse("<< /Subtype /Popup /Rect [ 0 0 1 1 ] >>"));
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Annotation>(&store, Parse("4 0 R"), true).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Annotation>(&store, Parse("5 0 R"), true).IsNotNull());
  // Unchecked, a reference binds without being read.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Annotation>(&store, Parse("4 0 R")).IsNotNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Annotation>(&store, Parse("<< /FT /Tx >>")).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Annotation>(&store, Parse("<< /Subtype /Square /Rect [ 0 0 1 1 ] >>"))
                  .IsNotNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
