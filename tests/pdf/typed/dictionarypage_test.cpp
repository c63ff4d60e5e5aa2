// The page and document information dictionaries, each read from its PDF text and written
// back (or refused with its error).
#include "pdf/typed/dictionarypage.h"

#include <gtest/gtest.h>

#include "pdf/typed/dictionarydocumentinformation.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::MakeStream;

using Testing::FakeStore;
using Testing::Parse;
using Testing::RunTable;
using Testing::Show;
using Testing::TableCase;

constexpr const char* kNotAPage = "error 5 Velmora::Mosk::Sarn::Dictionary_Page::Dictionary_Page";

TEST(PageTest, PagesReadAndWriteBackOrAreRefused) {
  const TableCase cases[] = {
      // Keys in table order with /Type first, unknown keys after them; Rotate as read.
      {"<< /Zz 1 /Rotate 450 /MediaBox [ 0 0 612 792 ] /Parent 9 0 R /Type /Page >>",
       "<< /Type /Page /Parent 9 0 R /MediaBox [ 0 0 612 792 ] /Rotate 450 /Zz 1 >>"},
      {"<< /Type /Page /Rotate -90 /Hid true >>", "<< /Type /Page /Rotate -90 /Hid true >>"},
      // Which dictionaries are pages.
      {"<< /Type /Page /Kids [ ] >>", "<< /Type /Page /Kids [ ] >>"},
      {"<< /Type /Page /Kids [ 1 0 R ] >>", kNotAPage},
      {"<< /Type /Pages /Contents 5 0 R >>", "<< /Type /Page /Contents 5 0 R >>"},
      // Bound as a page-tree leaf, a dictionary without /Type, or with another one, builds
      // as a page unless it is a node (a Kids array) or has Kids.
      {"<< /MediaBox [ 0 0 1 1 ] >>", "<< /Type /Page /MediaBox [ 0 0 1 1 ] >>"},
      {"<< /Type /Template /Parent 9 0 R >>", "<< /Type /Page /Parent 9 0 R >>"},
      {"<< /Parent 9 0 R /Kids [ ] >>", kNotAPage},
      {"<< /Type /Template /Kids 3 >>", kNotAPage},
      {"<< /Type /Pages /Kids [ ] /Count 0 >>", kNotAPage},
      {"[ /Type /Page ]", "error 20 Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase"},
      // Contents: a stream, an array of streams, or (a reference to) anything else kept as read.
      {"<< /Type /Page /Contents 6 0 R >>", "<< /Type /Page /Contents 6 0 R >>"},
      {"<< /Type /Page /Contents 7 0 R >>", "<< /Type /Page /Contents 7 0 R >>"},
      {"<< /Type /Page /Contents [ 5 0 R 7 ] >>", "<< /Type /Page /Contents [ 5 0 R null ] >>"},
      // UserUnit: written only when it is not 1, as a real.
      {"<< /Type /Page /UserUnit 1 >>", "<< /Type /Page >>"},
      {"<< /Type /Page /UserUnit /Big >>", "<< /Type /Page >>"},
      {"<< /Type /Page /UserUnit 2 >>", "<< /Type /Page /UserUnit 2 >>"},
      // A box with a referenced corner cannot be built: it is carried, the page still reads.
      {"<< /Type /Page /CropBox [ 0 0 9 0 R 5 ] /Rotate 90 >>",
       "<< /Type /Page /CropBox [ 0 0 9 0 R 5 ] /Rotate 90 >>"},
      // Annots: two form fields, an annotation and an empty slot written back as null; a
      // direct element that neither class builds (a widget of an unknown field type, an
      // ink annotation without its strokes) is carried in its place.
      {"<< /Type /Page /Annots [ 10 0 R << /FT /Tx /T (a) >> << /Subtype /Link >> null ] >>",
       "<< /Type /Page /Annots [ 10 0 R << /FT /Tx /T (a) >> << /Subtype /Link >> null ] >>"},
      {"<< /Type /Page /Annots [ << /Subtype /Widget /FT /Xx >> << /Subtype /Ink /Rect [ 0 0 1 1 ] >> 8 ] >>",
       "<< /Type /Page /Annots [ << /Subtype /Widget /FT /Xx >> << /Subtype /Ink /Rect [ 0 0 1 1 ] >> null ] "
       ">>"},
      {"<< /Type /Page /Annots 11 0 R >>", "<< /Type /Page /Annots 11 0 R >>"},
  };
  RunTable<Dictionary_Page>(cases, {{5, "<< /Length 0 >>"},  // (a dictionary: the table has no streams)
                                    {7, "[ 5 0 R ]"},
                                    {10, "<< /Subtype /Widget /FT /Btn >>"},
                                    {11, "[ 10 0 R ]"}});
}

TEST(PageTest, ContentsAndAnnotsAreToldApartByKind) {
  FakeStore store;
  store.Put(5, MakeStream("<< >>", "0 0 m"));
  store.Put(6, Parse("[ 5 0 R ]"));
  store.Put(7, Parse("<< /Foo 1 >>"));
  store.Put(10, Parse("<< /Subtype /Widget /FT /Btn >>"));
  store.Put(11, Parse("<< /Subtype /Text >>"));

  Dictionary_Page single(&store, Parse("<< /Type /Page /Contents 5 0 R >>"));
  EXPECT_TRUE(single.Contents_Stream.IsNotNull());
  EXPECT_TRUE(single.Contents_Array.IsNull());
  Dictionary_Page several(&store, Parse("<< /Type /Page /Contents 6 0 R >>"));
  EXPECT_TRUE(several.Contents_Stream.IsNull());
  ASSERT_TRUE(several.Contents_Array.IsNotNull());
  ASSERT_EQ(several.Contents_Array->size(), 1u);
  EXPECT_FALSE((*several.Contents_Array)[0].IsLoaded());
  Dictionary_Page neither(&store, Parse("<< /Type /Page /Contents 7 0 R >>"));
  EXPECT_TRUE(neither.Contents_Stream.IsNull() && neither.Contents_Array.IsNull());

  // A caller that sets both writes the array.
  single.Contents_Array = several.Contents_Array;
  EXPECT_EQ(Show(single.SaveSerialize()), "<< /Type /Page /Contents 6 0 R >>");

  Dictionary_Page page(
      &store, Parse("<< /Type /Page /Parent 3 0 R /Annots [ 10 0 R << /FT /Tx >> 11 0 R 12 0 R (x) ] >>"));
  EXPECT_FALSE(page.Parent.IsLoaded());
  ASSERT_TRUE(page.Annots.IsNotNull());
  const Dictionary_Page::AnnotationArray& annots = *page.Annots;
  ASSERT_EQ(annots.size(), 5u);
  EXPECT_TRUE(annots[0].first.IsNotNull() && annots[0].second.IsNull());
  EXPECT_TRUE(annots[1].first.IsNotNull() && annots[1].second.IsNull());
  EXPECT_TRUE(annots[2].first.IsNull() && annots[2].second.IsNotNull());
  EXPECT_TRUE(annots[3].first.IsNull() && annots[3].second.IsNull());  // 12 is missing
  EXPECT_TRUE(annots[4].first.IsNull() && annots[4].second.IsNull());
}

TEST(PageTest, AThumbnailAndASingleContentStreamKeepTheirEntries) {
  FakeStore store;
  store.Put(
      5, MakeStream("<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 2 >>", "ab"));
  store.Put(6, MakeStream("<< /Zz 1 /Length 3 >>", "q Q"));
  Dictionary_Page page(&store, Parse("<< /Type /Page /Thumb 5 0 R /Contents 6 0 R >>"));
  ASSERT_TRUE(page.Thumb.IsNotNull() && page.Contents_Stream.IsNotNull());
  EXPECT_EQ(Show(page.SaveSerialize()), "<< /Type /Page /Contents 6 0 R /Thumb 5 0 R >>");
  // A rewritten thumbnail keeps its size and colour space.
  page.Thumb.MakeWritable();
  page.Thumb->Data = "cd";
  EXPECT_EQ(Show(page.Thumb->SaveSerialize()),
            "stream<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>(cd)");
  EXPECT_EQ(Show(page.Contents_Stream->SaveSerialize()), "stream<< /Zz 1 >>(q Q)");
}

TEST(DocumentInformationTest, EntriesReadLenientlyAndWriteBackWhenSet) {
  const TableCase cases[] = {
      {"<< >>", "<< >>"},
      {"<< /Title () /Author (Ann) /Zz 1 /Title2 (t) >>", "<< /Author (Ann) /Zz 1 /Title2 (t) >>"},
      // Keys in order; a text of the wrong kind is left out.
      {"<< /Producer (p) /Title /Report /Subject 7 /Keywords (k) /Creator (c) /Title (Report) >>",
       "<< /Title (Report) /Keywords (k) /Creator (c) /Producer (p) >>"},
      {"<< /Title 3 0 R >>", "<< /Title (Referenced) >>"},
      {"<< /Trapped /True >>", "<< /Trapped /True >>"},
      {"<< /Trapped /False >>", "<< /Trapped /False >>"},
      {"<< /Trapped /Unknown >>", "<< >>"},
      {"<< /Trapped /true >>", "<< >>"},
      {"<< /Trapped (True) >>", "<< >>"},
      // Dates: a PDF date is rewritten in full; a string without the prefix is kept as read.
      {"<< /CreationDate (D:2024) /ModDate (D:20240131120000+01'00') >>",
       "<< /CreationDate (D:20240101000000) /ModDate (D:20240131120000+01'00') >>"},
      {"<< /CreationDate (2024-01-31) >>", "<< /CreationDate (2024-01-31) >>"},
      {"<< /CreationDate (D:xx) >>", "<< /CreationDate (D:xx) >>"},
      {"<< /ModDate 4 0 R >>", "<< /ModDate 4 0 R >>"},
      {"[ ]", "error 20 Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase"},
  };
  RunTable<Dictionary_DocumentInformation>(cases, {{3, "(Referenced)"}, {4, "(D:2020)"}});
}

TEST(DocumentInformationTest, TextsAreDecodedAndTrappedIsKept) {
  FakeStore store;
  // UTF-16BE with its mark, and PDFDocEncoding.
  Dictionary_DocumentInformation info(&store, Parse("<< /Title <FEFF00E9> /Author <80> /Trapped /True >>"));
  EXPECT_EQ(ToU16String(info.Title.Value), u"\u00e9");
  EXPECT_EQ(ToU16String(info.Author.Value), u"\u2022");
  EXPECT_EQ(info.Trapped, Dictionary_DocumentInformation::kTrapped);
  EXPECT_TRUE(info.CreationDate.IsNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
