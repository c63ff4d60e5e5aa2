// Filespec dictionaries, their embedded-file and related-file dictionaries, embedded file
// streams and their parameters; and the short form (a string) as every holder reads it.
#include <gtest/gtest.h>

#include "pdf/typed/dictionaryembeddedfileparameter.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/navigation/dictionaryembeddedfilestreams.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionarymacosfileinformation.h"
#include "pdf/typed/navigation/dictionaryrelatedfiles.h"
#include "pdf/typed/navigation/dictionarywindowslaunchparameter.h"
#include "pdf/typed/streamfile.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace Testing {

// A holder of filespec dictionaries as the actions, annotations and media classes hold
// them: /F read plainly, /FS with the check flag.
class Dictionary_TestHolder : public DictionaryBase {
  SARN_TYPED_CLASS_AS(Dictionary_TestHolder, DictionaryBase, "Velmora::Mosk::Sarn::Testing::Dictionary_TestHolder")
 public:
  SwapablePtr<Dictionary_Filespec> F;
  SwapablePtr<Dictionary_Filespec> FS;
  std::int32_t N = 0;
};

// FS alone carries kCheck, so one holder exercises both ways of loading a filespec dictionary, and
// the tests can expect the same short form from each.
SARN_DEFINE_TYPED(Dictionary_TestHolder, Key<&Self::F>("F"), Key<&Self::FS>("FS", kCheck), Key<&Self::N>("N"))

}  // namespace Testing

namespace {

using Testing::MakeStream;

using Testing::Dictionary_TestHolder;

using Testing::FakeStore;
using Testing::Parse;
using Testing::RunTable;
using Testing::Show;
using Testing::TableCase;

using FileSpecPtr = SwapablePtr<Dictionary_Filespec>;

TEST(FilespecTest, FileDictionariesReadAndWriteBackInKeyOrder) {
  const TableCase cases[] = {
      {"<< /Desc (d) /CI 5 0 R /EF << /F 9 0 R >> /V true /ID [ (i1) (i2) ] /Unix (u) /Mac (m) /DOS (d) "
       "/UF (u) /F (f) /FS /URL /Type /Filespec >>",
       "<< /Type /Filespec /FS /URL /F (f) /UF (u) /DOS (d) /Mac (m) /Unix (u) /ID [ (i1) (i2) ] /V true "
       "/EF << /F 9 0 R >> /Desc (d) /CI 5 0 R >>"},
      // No /Type: accepted, and written with it; V is always written.
      {"<< /F (a.txt) >>", "<< /Type /Filespec /F (a.txt) /V false >>"},
      {"<< /F (a.txt) /V 1 >>", "<< /Type /Filespec /F (a.txt) /V false >>"},
      {"<< /Type /Foo /F (a.txt) >>", "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      // ID keeps every element in its place.
      {"<< /ID [ (a) (b) (c) ] >>", "<< /Type /Filespec /ID [ (a) (b) (c) ] /V false >>"},
      {"<< /ID [ (a) 5 ] >>", "<< /Type /Filespec /ID [ (a) null ] /V false >>"},
      // Related files: names and streams in any order; another element becomes null.
      {"<< /RF << /F [ (a.txt) 12 0 R 7 (b.txt) ] >> >>",
       "<< /Type /Filespec /V false /RF << /F [ (a.txt) 12 0 R null (b.txt) ] >> >>"},
      // A string is the short form, written back alone.
      {"(a.txt)", "(a.txt)"},
      {"5", "error 20 Velmora::Mosk::Sarn::DictionaryBase::DictionaryBase"},
  };
  FakeStore store;
  // Object 12 has to be a stream in the store for 12 0 R to count as the file half of a
  // related-files entry.
  COS::ObjectPtr embedded = MakeStream("<< /Type /EmbeddedFile >>", "x");
  store.Put(12, embedded);
  // A thrown Error is turned into its text, so refused inputs can sit in the same table as
  // accepted ones and are compared in the same way.
  Testing::ExpectCases(cases, [&](const char* input) {
    try {
      return Show(Dictionary_Filespec(&store, Parse(input)).SaveSerialize());
    } catch (const Error& e) {
      return Testing::DescribeError(e);
    }
  });
  Dictionary_Filespec related(&store, Parse("<< /RF << /F [ (a.txt) 12 0 R 7 (b.txt) ] >> >>"));
  // Each array element gets its own pair with at most one half filled, so four elements give four
  // pairs, not two. Here (a.txt) fills first, 12 0 R fills second, 7 fills neither and (b.txt)
  // fills first again. Code that walks the list must test each half for null.
  const auto& files = *related.RF->F;
  ASSERT_EQ(files.size(), 4u);
  EXPECT_TRUE(files[0].first.IsNotNull() && files[0].second.IsNull());
  EXPECT_TRUE(files[1].first.IsNull() && files[1].second.IsNotNull());
  EXPECT_TRUE(files[2].first.IsNull() && files[2].second.IsNull());
  EXPECT_EQ(files[3].first->Value, "b.txt");
}

TEST(FilespecTest, TheLoaderTestsTheTypeAndTakesTheShortForm) {
  FakeStore store;
  store.Put(4, Parse("<< /Type /Foo /F (a.txt) >>"));
  store.Put(5, Parse("(b.txt)"));
  store.Put(6, Parse("<< /F (c.txt) >>"));
  // A direct dictionary is at hand, so its wrong /Type is noticed even with the check flag off.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Filespec>(&store, Parse("<< /Type /Foo >>"), false).IsNull());
  // With the flag on, the loader looks through the reference and gives null for object 4, whose
  // /Type is /Foo.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_Filespec>(&store, store.Ref(4), true).IsNull());
  FileSpecPtr unchecked = GetSwapablePtr<Dictionary_Filespec>(&store, store.Ref(4), false);
  ASSERT_FALSE(unchecked.IsNull());
  // With the flag off the same reference is bound without a look at its type. The error comes
  // later, at the first access through the pointer, so a non-null result does not yet mean a
  // usable filespec.
  EXPECT_EQ(Testing::FunctionOf([&] { (void)unchecked->V; }), "Velmora::Mosk::Sarn::CheckDictionaryNameValue");
  EXPECT_FALSE(GetSwapablePtr<Dictionary_Filespec>(&store, store.Ref(6), true).IsNull());
  // The flag makes no difference to a string, whether direct or behind a reference: both settings
  // have to give a dictionary whose F holds the name.
  for (const bool check : {false, true}) {
    FileSpecPtr direct = GetSwapablePtr<Dictionary_Filespec>(&store, Parse("(a.txt)"), check);
    ASSERT_FALSE(direct.IsNull());
    EXPECT_TRUE(direct->ShortForm);
    EXPECT_EQ(direct->F->Value, "a.txt");
    FileSpecPtr byReference = GetSwapablePtr<Dictionary_Filespec>(&store, store.Ref(5), check);
    ASSERT_FALSE(byReference.IsNull());
    EXPECT_TRUE(byReference->IsWrittenShort());
    EXPECT_EQ(byReference->F->Value, "b.txt");
  }
  // The short form is a string and nothing else. A name, a number and even an array that contains
  // a string all give null.
  for (const char* other : {"/a.txt", "5", "[ (a.txt) ]"})
    EXPECT_TRUE(GetSwapablePtr<Dictionary_Filespec>(&store, Parse(other), true).IsNull()) << other;
}

TEST(FilespecTest, HoldersWriteTheShortFormBackUntilAnotherMemberIsSet) {
  FakeStore store;
  store.Put(5, Parse("(remote.pdf)"));
  // F holds its string directly and FS reaches one through object 5, so the two ways of writing
  // the short form back are tested side by side.
  Dictionary_TestHolder holder(&store, Parse("<< /F (other.pdf) /FS 5 0 R /N 1 >>"));
  ASSERT_TRUE(holder.F.IsNotNull() && holder.FS.IsNotNull());
  EXPECT_EQ(holder.F->F->Value, "other.pdf");
  EXPECT_EQ(holder.FS->F->Value, "remote.pdf");
  // The holder changes; its filespec dictionaries stay strings.
  holder.N = 2;
  // The holder writes FS as the reference 5 0 R, while saving FS itself, on the next line, gives
  // the string it stands for.
  EXPECT_EQ(Show(holder.SaveSerialize()), "<< /F (other.pdf) /FS 5 0 R /N 2 >>");
  EXPECT_EQ(Show(holder.FS->SaveSerialize()), "(remote.pdf)");
  // A new name alone keeps the short form; any other member makes it a dictionary.
  holder.F->F = SwapablePtr<String>(new String("renamed.pdf"));
  EXPECT_EQ(Show(holder.SaveSerialize()), "<< /F (renamed.pdf) /FS 5 0 R /N 2 >>");
  holder.F->UF = SwapablePtr<TextString>(new TextString(u"renamed.pdf"));
  // A lone string has no room for UF, so F grows into a full dictionary and gains /Type and /V
  // false on the way. FS was not touched and stays a reference.
  EXPECT_EQ(Show(holder.SaveSerialize()),
            "<< /F << /Type /Filespec /F (renamed.pdf) /UF (renamed.pdf) /V false >> /FS 5 0 R /N 2 >>");
  // Clearing the flag is enough to force the dictionary form, even though F is still the one
  // member that was set.
  holder.FS->ShortForm = false;
  EXPECT_EQ(Show(holder.FS->SaveSerialize()), "<< /Type /Filespec /F (remote.pdf) /V false >>");
}

TEST(FilespecTest, ANewFileDictionaryWithAnEmbeddedFile) {
  FakeStore store;
  FileSpecPtr spec(new Dictionary_Filespec());
  // A fresh filespec has no short form to fall back on: with nothing set it is written as a
  // dictionary with its type and V.
  EXPECT_EQ(Show(spec->SaveSerialize()), "<< /Type /Filespec /V false >>");
  SwapablePtr<Stream_File> file(new Stream_File());
  file->Data = "hello";
  file->Params = SwapablePtr<Dictionary_EmbeddedFileParameter>(new Dictionary_EmbeddedFileParameter());
  // Size is filled in by hand to match the five bytes of "hello"; Data and Params are set
  // separately here.
  file->Params->Size = SwapablePtr<Integer>(new Integer(5));
  // The store hands out the object number, so the expected text below is built from fileNum and
  // not from a fixed number. Once the stream is registered, the filespec writes it as a reference
  // and not inline.
  const std::int64_t fileNum = store.AddNewObject(file);
  spec->EF = SwapablePtr<Dictionary_EmbeddedFileStreams>(new Dictionary_EmbeddedFileStreams());
  spec->EF->F = file;
  spec->F = SwapablePtr<String>(new String("hello.txt"));
  EXPECT_EQ(Show(spec->SaveSerialize()),
            "<< /Type /Filespec /F (hello.txt) /V false /EF << /F " + std::to_string(fileNum) + " 0 R >> >>");
  EXPECT_EQ(Show(file->SaveSerialize()), "stream<< /Type /EmbeddedFile /Params << /Size 5 >> >>(hello)");
}

TEST(EmbeddedFileTest, StreamsAndTheirDictionariesReadAndWriteBack) {
  FakeStore store;
  store.Put(3, MakeStream("<< /Type /XObject >>", ""));
  // The inputs are objects and not text, because a stream needs data beside its dictionary; the
  // last case is a plain dictionary and has to be refused by StreamBase.
  const struct {
    COS::ObjectPtr input;
    const char* expected;
  } streams[] = {
      {MakeStream("<< /Length 5 /Filter /FlateDecode /Zz 1 /Params << /ModDate (D:20240102030405Z) /Size 5 "
                  "/CheckSum (sum) /Mac << /Creator 1 /Subtype 2 /ResFork 3 0 R >> /CreationDate (D:20230102030405) >> "
                  "/Subtype /text >>",
                  "hello"),
       "stream<< /Type /EmbeddedFile /Subtype /text /Params << /Size 5 /CreationDate (D:20230102030405) "
       "/ModDate (D:20240102030405Z) /Mac << /Subtype 2 /Creator 1 /ResFork 3 0 R >> /CheckSum (sum) >> /Zz 1 "
       ">>(hello)"},
      {MakeStream("<< /Type /EmbeddedFile >>", ""), "stream<< /Type /EmbeddedFile >>()"},
      {MakeStream("<< /Type /XObject >>", ""), "error 20 Velmora::Mosk::Sarn::CheckDictionaryNameValue"},
      {Parse("<< /Type /EmbeddedFile >>"), "error 20 Velmora::Mosk::Sarn::StreamBase::StreamBase"},
  };
  for (const auto& c : streams) {
    std::string got;
    try {
      // In the first case /Length and /Filter are gone from the written dictionary and /Type is
      // added, while the unknown key /Zz is carried to the end. The nested /Params and /Mac
      // dictionaries are put in key order as well.
      got = Show(Stream_File(&store, c.input).SaveSerialize());
    } catch (const Error& e) {
      got = Testing::DescribeError(e);
    }
    EXPECT_EQ(got, c.expected) << Show(c.input);
  }
  // The loader: a stream of another type is refused, direct or checked; /Type absent is taken.
  EXPECT_TRUE(GetSwapablePtr<Stream_File>(&store, MakeStream("<< /Type /XObject >>", ""), false).IsNull());
  // The same call with no /Type at all succeeds, so a missing type and a wrong one must be kept
  // apart.
  EXPECT_FALSE(GetSwapablePtr<Stream_File>(&store, MakeStream("<< >>", ""), false).IsNull());
  EXPECT_TRUE(GetSwapablePtr<Stream_File>(&store, store.Ref(3), true).IsNull());

  // A date that does not parse is kept as read; the stream still reads.
  const COS::ObjectPtr badDate = MakeStream("<< /Params << /Size 1 /ModDate (D:20xx) >> >>", "a");
  Stream_File withBadDate(&store, badDate);
  // The member is null although the key is present, so null alone does not tell a missing date
  // from an unreadable one. The text as read survives for writing.
  EXPECT_TRUE(withBadDate.Params->ModDate.IsNull());
  EXPECT_EQ(Show(withBadDate.SaveSerialize()), "stream<< /Type /EmbeddedFile /Params << /Size 1 /ModDate (D:20xx) >> >>(a)");

  const TableCase dictionaries[] = {
      {"<< /Unix 4 0 R /Mac 5 0 R /DOS 6 0 R /UF 7 0 R /F 8 0 R /Zz 0 >>",
       "<< /F 8 0 R /UF 7 0 R /DOS 6 0 R /Mac 5 0 R /Unix 4 0 R /Zz 0 >>"},
      {"<< /F (not a stream) >>", "<< /F (not a stream) >>"},
  };
  // No objects are passed along, so the references have to be written back without their targets.
  // The string under /F fits no stream member and is still carried.
  RunTable<Dictionary_EmbeddedFileStreams>(dictionaries);
  const TableCase related[] = {
      {"<< /Unix [ ] /F [ (a) ] >>", "<< /F [ (a) ] /Unix [ ] >>"},
      {"<< /F 5 >>", "<< /F 5 >>"},
  };
  // An empty array stays an empty array and is not dropped, and a number in place of the array is
  // written back as it was.
  RunTable<Dictionary_RelatedFiles>(related);
  const TableCase mac[] = {
      {"<< /ResFork 3 0 R /Creator 1 /Subtype 2 >>", "<< /Subtype 2 /Creator 1 /ResFork 3 0 R >>"},
  };
  RunTable<Dictionary_MacOS_FileInformation>(mac);
  // Launch parameters in key order; an operation given as a name takes no member and is
  // carried where it stood.
  const TableCase launch[] = {
      {"<< /P (-p) /O (print) /D (/tmp) /F (app.exe) /Zz 1 >>",
       "<< /F (app.exe) /D (/tmp) /O (print) /P (-p) /Zz 1 >>"},
      {"<< /F (a.txt) /O /open >>", "<< /F (a.txt) /O /open >>"},
  };
  RunTable<Dictionary_WindowsLaunchParameter>(launch);
  Dictionary_WindowsLaunchParameter fresh;
  // Unlike a new filespec, a new launch dictionary writes no type and no defaults, so it comes out
  // empty.
  EXPECT_EQ(Show(fresh.SaveSerialize()), "<< >>");
  fresh.F = SwapablePtr<ByteString>(new ByteString(std::string_view("run.bat")));
  EXPECT_EQ(Show(fresh.SaveSerialize()), "<< /F (run.bat) >>");
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
