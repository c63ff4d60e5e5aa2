// Image XObjects and what only images use (alternates, OPI dictionaries): what is read,
// what is refused and what is written back; the loader's tests; and the image validator,
// which answers hostile figures at once.
#include "pdf/typed/resources/streamxobjectimage.h"

#include <gtest/gtest.h>

#include "pdf/limits.h"
#include "pdf/memory.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/resources/dictionaryalternateimage.h"
#include "pdf/typed/resources/validators.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"
#include "tests/pdf/typed/roundtripkit.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Outcome;
using Testing::Parse;
using Testing::Show;
using Testing::StreamOf;

constexpr const char* kImageConstructor = "Velmora::Mosk::Sarn::Stream_XObject_Image::Stream_XObject_Image";

// A store with an image (5), a form (6), an OC group (7) and a metadata stream (8).
void Fill(FakeStore& store) {
  store.Put(5, StreamOf("<< /Subtype /Image /Width 1 /Height 1 /ImageMask true >>", "\x80"));
  store.Put(6, StreamOf("<< /Subtype /Form /BBox [ 0 0 1 1 ] >>", ""));
  store.Put(7, Parse("<< /Type /OCG /Name (Layer) >>"));
  store.Put(8, StreamOf("<< /Type /Metadata /Subtype /XML >>", "<x/>"));
}

TEST(StreamXObjectImageTest, ReadAndWrittenBack) {
  struct Case {
    const char* dictionary;
    const char* expected;  // the written dictionary (the data is "ab"), or the error
  };
  const Case cases[] = {
      // Type XObject, Xobject or none: written as XObject; BitsPerComponent always.
      {"<< /Type /Xobject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>"},
      {"<< /Subtype /Image /Width 2 /Height 1 /ImageMask true /Decode [ 1 0 ] /Interpolate true >>",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 1 /ImageMask true /Decode [ 1 "
       "0 ] "
       "/Interpolate true >>"},
      // Defaults are not written; figures are kept as the file gives them, however wrong.
      {"<< /Subtype /Image /Width -1 /Height 0 /BitsPerComponent 264 /ImageMask false /Interpolate false "
       "/Decode [ ] >>",
       "<< /Type /XObject /Subtype /Image /Width -1 /Height 0 /BitsPerComponent 264 >>"},
      {"<< /Subtype /Image /Width 8589934592 /Height 1 /BitsPerComponent /Eight /Decode [ 0 /x ] >>",
       "<< /Type /XObject /Subtype /Image /Width 8589934592 /Height 1 /BitsPerComponent 1 >>"},
      // A colour-key Mask is kept beside the stream form; a Mask that names no image is
      // carried as read, as is an SMask, which is bound unread.
      {"<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /Mask [ 0 10 20 30 40 50 ] >>",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 1 "
       "/Mask [ 0 10 20 30 40 50 ] >>"},
      {"<< /Subtype /Image /Width 2 /Height 1 /Mask 5 0 R /SMask 6 0 R >>",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 1 /Mask 5 0 R /SMask 6 0 R "
       ">>"},
      {"<< /Subtype /Image /Width 2 /Height 1 /Mask 6 0 R >>",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 1 /Mask 6 0 R >>"},
      // Every other key, in the class's order, unknown keys last.
      {"<< /Zz 1 /Matte [ 0 0.5 1 ] /OC 7 0 R /Metadata 8 0 R /ID (ab) /StructParent 3 /Name /Im1 "
       "/SMaskInData 1 /Intent /Perceptual /Alternates [ << /Image 5 0 R /DefaultForPrinting true >> 5 ] "
       "/Subtype /Image /Width 2 /Height 1 >>",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 1 /Intent /Perceptual "
       "/Alternates [ << /Image 5 0 R /DefaultForPrinting true >> null ] /SMaskInData 1 /Name /Im1 "
       "/StructParent 3 /ID (ab) /Metadata 8 0 R /OC 7 0 R /Matte [ 0 0.5 1 ] /Zz 1 >>"},
      // OPI: "1.3" before "2.0"; keys the versions do not model kept; a file given as a
      // string and an ink list kept as read.
      {"<< /Subtype /Image /Width 2 /Height 1 /OPI << /2.0 << /Version 2 /Inks [ /full_color ] /Tags [ 1 ] "
       ">> "
       "/1.3 << /Type /OPI /Version 1.3 /F (a.tif) /Size [ 10 20 ] /CropRect [ 0 0 10 20 ] /Tint 0.5 >> >> "
       ">>",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 1 /OPI << /1.3 << /Type /OPI "
       "/Version 1.3 /F (a.tif) /CropRect [ 0 0 10 20 ] /Tint 0.5 /Size [ 10 20 ] >> /2.0 << /Version 2 "
       "/Inks [ /full_color ] /Tags [ 1 ] >> >> >>"},
      // Refusals.
      {"<< /Type /Image /Subtype /Image /Width 2 /Height 1 >>",
       "error 20 Velmora::Mosk::Sarn::Stream_XObject_Image::Stream_XObject_Image"},
      {"<< /Width 2 /Height 1 >>", "error 21 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /Subtype /Form /Width 2 /Height 1 >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {"<< /Subtype /Image /Height 1 >>",
       "error 22 Velmora::Mosk::Sarn::Stream_XObject_Image::Stream_XObject_Image"},
      {"<< /Subtype /Image /Width 1 >>",
       "error 22 Velmora::Mosk::Sarn::Stream_XObject_Image::Stream_XObject_Image"},
      {"<< /Subtype /Image /Width (2) /Height 1 >>", "error 20 Velmora::Mosk::Sarn::GetInteger"},
      {"<< /Subtype /Image /Width 2 /Height 1 /ImageMask 1 >>", "error 20 Velmora::Mosk::Sarn::GetBoolean"},
      {"<< /Subtype /Image /Width 2 /Height 1 /Alternates 9 >>",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 1 /Alternates 9 >>"},
  };
  for (const Case& c : cases) {
    FakeStore store;
    Fill(store);
    std::string got = Outcome<Stream_XObject_Image>(store, StreamOf(c.dictionary, "ab"));
    if (got.rfind("stream", 0) == 0) {
      ASSERT_EQ(got.substr(got.size() - 4), "(ab)") << c.dictionary;
      got = got.substr(6, got.size() - 10);
    }
    EXPECT_EQ(got, c.expected) << c.dictionary;
  }
}

TEST(StreamXObjectImageTest, MembersHoldWhatTheLoadersTook) {
  FakeStore store;
  Fill(store);
  const Stream_XObject_Image image(
      &store, StreamOf("<< /Subtype /Image /Width 2 /Height 1 /Mask 6 0 R /SMask 6 0 R /OC 7 0 R "
                       "/Alternates [ << /Image 5 0 R /OC 7 0 R >> 5 ] >>",
                       ""));
  // A Mask that refers to a form is refused by the checking loader; SMask is bound unread.
  EXPECT_TRUE(image.Mask.IsNull());
  EXPECT_TRUE(image.MaskColorKey.empty());
  ASSERT_TRUE(image.SMask.IsNotNull());
  EXPECT_FALSE(image.SMask.IsLoaded());
  EXPECT_EQ(CodeOf([&] { (void)image.SMask->Width; }), ERR_PDF_SYNTAX);
  // OC fills both members with the same object.
  EXPECT_EQ(image.OCGroup.GetObjNum(), 7);
  EXPECT_EQ(image.OCMembership.GetObjNum(), 7);
  ASSERT_TRUE(image.Alternates.IsNotNull());
  ASSERT_EQ(image.Alternates->size(), 2u);
  EXPECT_TRUE((*image.Alternates)[1].IsNull());
  EXPECT_EQ((*image.Alternates)[0]->Image->ImageMask, true);
}

TEST(StreamXObjectImageTest, TheLoaderTakesOnlyImageStreams) {
  FakeStore store;
  Fill(store);
  // Checked: the target's Subtype must be Image; unchecked: bound unread.
  EXPECT_FALSE(GetSwapablePtr<Stream_XObject_Image>(&store, store.Ref(5), true).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Stream_XObject_Image>(&store, store.Ref(6), true).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Stream_XObject_Image>(&store, store.Ref(9), true).IsNull());
  EXPECT_FALSE(GetSwapablePtr<Stream_XObject_Image>(&store, store.Ref(6), false).IsNull());
  // Direct values are tested whatever the flag: a stream without Subtype is no image.
  EXPECT_TRUE(
      GetSwapablePtr<Stream_XObject_Image>(&store, StreamOf("<< /Width 1 /Height 1 >>", ""), false).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Stream_XObject_Image>(&store, Parse("<< /Subtype /Image >>"), false).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Stream_XObject_Image>(&store, Parse("[ 1 ]"), false).IsNull());
}

TEST(StreamXObjectImageTest, ANewColourKeyReplacesTheStencilAndTheDataIsKept) {
  FakeStore store;
  Fill(store);
  Stream_XObject_Image image(&store, StreamOf("<< /Subtype /Image /Width 2 /Height 1 /Mask 5 0 R >>", "xy"));
  EXPECT_EQ(image.Mask.GetObjNum(), 5);
  image.Mask = SwapablePtr<Stream_XObject_Image>();
  image.MaskColorKey = {1, 2};
  image.Width = 0;
  const COS::ObjectPtr written = image.SaveSerialize();
  EXPECT_EQ(
      Show(written),
      "stream<< /Type /XObject /Subtype /Image /Width 0 /Height 1 /BitsPerComponent 1 /Mask [ 1 2 ] >>(xy)");
}

// ---- The validator ----

using Testing::Why;

TEST(ImageValidatorTest, SizesDecodeAndRefusalsAnsweredAtOnce) {
  struct Case {
    const char* dictionary;
    std::uint64_t dataBytes;
    const char* outcome;  // "rowBytes expected shortfall components decode" or a part of the reason
  };
  const Case cases[] = {
      {"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", 12, "6 12 0 3 [0 1 0 1 0 1]"},
      // Rows are padded to whole bytes.
      {"/Width 3 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1", 2, "1 2 0 1 [0 1]"},
      {"/Width 3 /Height 2 /ColorSpace /DeviceCMYK /BitsPerComponent 16", 48, "24 48 0 4 [0 1 0 1 0 1 0 1]"},
      // Short data is usable: the shortfall is told.
      {"/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8", 10, "4 16 6 1 [0 1]"},
      {"/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8", 0, "4 16 16 1 [0 1]"},
      // A Decode of the wrong length is ignored for the default; one of the right length used.
      {"/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [ 1 0 ]", 3,
       "3 3 0 3 [0 1 0 1 0 1] ignored"},
      {"/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [ 1 0 ]", 1, "1 1 0 1 [1 0]"},
      // Defaults by family; an image mask needs no colour space.
      {"/Width 2 /Height 1 /ColorSpace [ /Indexed /DeviceRGB 1 (abcdef) ] /BitsPerComponent 4", 1,
       "1 1 0 1 [0 15]"},
      {"/Width 1 /Height 1 /ColorSpace [ /Lab << /WhitePoint [ 1 1 1 ] /Range [ -50 50 -60 60 ] >> ] "
       "/BitsPerComponent 8",
       3, "3 3 0 3 [0 100 -50 50 -60 60]"},
      {"/Width 9 /Height 1 /ImageMask true", 2, "2 2 0 1 [0 1]"},
      // Refusals, each from the figures alone.
      {"/Width -1 /Height 1 /ColorSpace /DeviceGray", 1, "Width -1 below 1"},
      {"/Width 0 /Height 1 /ColorSpace /DeviceGray", 1, "Width 0 below 1"},
      {"/Width 1 /Height 0 /ColorSpace /DeviceGray", 1, "Height 0 below 1"},
      {"/Width 1048576 /Height 1048576 /ColorSpace /DeviceGray /BitsPerComponent 8", 1, "Limits::kMaxPixels"},
      {"/Width 4294967296 /Height 4294967296 /ColorSpace /DeviceGray", 1, "Limits::kMaxPixels"},
      {"/Width 9223372036854775807 /Height 2 /ColorSpace /DeviceGray", 1, "Limits::kMaxPixels"},
      {"/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 0", 1, "BitsPerComponent 0"},
      {"/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 3", 1, "BitsPerComponent 3"},
      {"/Width 1 /Height 1 /ImageMask true /BitsPerComponent 8", 1, "image mask of BitsPerComponent 8"},
      {"/Width 1 /Height 1 /BitsPerComponent 8", 1, "no colour space"},
      {"/Width 1 /Height 1 /ColorSpace /Pattern /BitsPerComponent 8", 1, "Pattern colour space"},
      {"/Width 1 /Height 1 /ColorSpace [ /Separation /Spot /DeviceGray 4 0 R ] /BitsPerComponent 8", 1,
       "ERR_PDF_STRUCTURE"},  // the tint transform does not load
  };
  for (const Case& c : cases) {
    FakeStore store;
    const std::string dictionary = std::string("<< /Subtype /Image ") + c.dictionary + " >>";
    const Stream_XObject_Image image(&store, StreamOf(dictionary, std::string(c.dataBytes, '\0')));
    const std::uint64_t before = Mosk::Memory::GetAllocatedSize();
    const ImageCheck check = ValidateImage(image);
    EXPECT_LT(Mosk::Memory::GetAllocatedSize(), before + (std::uint64_t{1} << 20)) << dictionary;
    EXPECT_EQ(check.usable, check.reason.IsEmpty()) << dictionary;
    std::string got;
    if (check.usable) {
      got = std::to_string(check.rowBytes) + " " + std::to_string(check.expectedBytes) + " " +
            std::to_string(check.shortfall) + " " + std::to_string(check.components) + " [";
      for (std::size_t i = 0; i < check.decode.size(); ++i)
        got += (i ? " " : "") + Show(MakeDouble(check.decode[i]));
      got += check.decodeIgnored ? "] ignored" : "]";
      EXPECT_EQ(check.givenBytes + check.shortfall, check.expectedBytes) << dictionary;
      EXPECT_EQ(got, c.outcome) << dictionary;
    } else {
      EXPECT_NE(Why(check.reason).find(c.outcome), std::string::npos)
          << dictionary << ": " << Why(check.reason);
    }
  }
}

TEST(ImageValidatorTest, APointerIsLoadedAndAFailedLoadIsTheReason) {
  FakeStore store;
  store.Put(1,
            StreamOf("<< /Subtype /Image /Width 2 /Height 1 /ColorSpace 2 0 R /BitsPerComponent 8 >>", "ab"));
  store.Put(2, Parse("[ /ICCBased 3 0 R ]"));
  store.Put(3, StreamOf("<< /N 1 /Range [ 0 0.5 ] >>", "profile"));
  store.Put(4, StreamOf("<< /Subtype /Image /Height 1 >>", ""));
  const ImageCheck icc = ValidateImage(store.Get<Stream_XObject_Image>(1));
  ASSERT_TRUE(icc.usable) << Why(icc.reason);
  EXPECT_EQ(icc.colorSpace.family, ColorSpace::kICCBased);
  EXPECT_EQ(icc.decode, (List<double>{0, 0.5}));
  const ImageCheck broken = ValidateImage(store.Get<Stream_XObject_Image>(4));
  EXPECT_FALSE(broken.usable);
  EXPECT_EQ(broken.reason.GetCode(), ERR_PDF_RESOURCE_DAMAGED);
  EXPECT_NE(Why(broken.reason).find(kImageConstructor), std::string::npos);
  EXPECT_FALSE(ValidateImage(SwapablePtr<Stream_XObject_Image>()).usable);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
