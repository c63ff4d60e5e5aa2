// The web-capture classes, each read from its PDF text and written back: alternatives
// filled by the kind of their value, references kept unloaded, and the entries the classes
// do not model kept.
#include <gtest/gtest.h>

#include "pdf/typed/structure/dictionarysourceinformation.h"
#include "pdf/typed/structure/dictionaryurlalias.h"
#include "pdf/typed/structure/dictionarywebcapturecommand.h"
#include "pdf/typed/structure/dictionarywebcapturecommandsettings.h"
#include "pdf/typed/structure/dictionarywebcapturecontentset.h"
#include "pdf/typed/structure/dictionarywebcaptureinformation.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::FakeStore;
using Testing::Parse;
using Testing::RunTable;
using Testing::Show;
using Testing::TableCase;

TEST(WebCaptureTest, InformationAndCommandsAreWrittenBackAsRead) {
  // A version of 1.0 is written as 1, since a real without a fraction loses its decimal point,
  // while 1.5 stays. /Type ends up after /C, behind the class's own keys.
  const TableCase information[] = {
      {"<< /C [ 4 0 R 5 0 R ] /V 1.0 >>", "<< /V 1 /C [ 4 0 R 5 0 R ] >>"},
      {"<< /V 1.5 /C 9 0 R /Type /SpiderInfo >>", "<< /V 1.5 /C 9 0 R /Type /SpiderInfo >>"},
  };
  RunTable<Dictionary_WebCapture_Information>(information);
  // /P may be a string or a stream, here a reference to string object 7. The number 8 fits neither
  // form and is still written back in place, not dropped.
  const TableCase commands[] = {
      {"<< /S << /G << /A 1 >> /C << /B 2 >> >> /H (Accept: */*) /CT (text/html) /P (q=1) /F 6 /L 2 "
       "/URL (http://example.com/) >>",
       "<< /URL (http://example.com/) /L 2 /F 6 /P (q=1) /CT (text/html) /H (Accept: */*) "
       "/S << /G << /A 1 >> /C << /B 2 >> >> >>"},
      {"<< /P 7 0 R >>", "<< /P 7 0 R >>"},
      {"<< /P 8 >>", "<< /P 8 >>"},
  };
  RunTable<Dictionary_WebCapture_Command>(commands, {{7, "(posted)"}});
}

TEST(WebCaptureTest, ContentSetsAndSourcesKeepTheFormTheyWereReadIn) {
  // The /Type value is not checked: /Other is read and written like /SpiderContentSet. The 7 in /O
  // becomes null so that the array keeps its length. /SI and /R each appear as a single value, as
  // an array and as a reference.
  const TableCase sets[] = {
      {"<< /R 2 /TID (tid) /T (Title) /CT (text/html) /SI << /AU (http://a/) /S 1 >> /O [ 4 0 R 7 ] "
       "/ID (id) /S /SPS /Type /SpiderContentSet >>",
       "<< /Type /SpiderContentSet /S /SPS /ID (id) /O [ 4 0 R null ] /SI << /AU (http://a/) /S 1 >> "
       "/CT (text/html) /T (Title) /TID (tid) /R 2 >>"},
      {"<< /Type /Other /S /Any /O 9 0 R /SI [ << /AU << /U (http://b/) /C [ (http://c/) ] >> >> 5 0 R ] "
       "/R [ 1 2 ] >>",
       "<< /Type /Other /S /Any /O 9 0 R /SI [ << /AU << /U (http://b/) /C [ (http://c/) ] >> >> 5 0 R ] "
       "/R [ 1 2 ] >>"},
      {"<< /SI 5 0 R /R 6 0 R >>", "<< /SI 5 0 R /R 6 0 R >>"},
  };
  RunTable<Dictionary_WebCapture_ContentSet>(
      sets, {{4, "<< /Type /Page >>"}, {5, "<< /AU (http://d/) >>"}, {6, "[ 3 ]"}});

  // The table shows what is written; the checks from here on look at which member holds each
  // value.
  FakeStore store;
  store.Put(4, Parse("<< /Type /Page >>"));
  store.Put(5, Parse("<< /AU (http://d/) >>"));
  store.Put(6, Parse("[ 3 ]"));
  // /SI 5 0 R leads to a dictionary, so the kind of the referenced object picks the member, not
  // the fact that it is a reference.
  Dictionary_WebCapture_ContentSet single(&store, Parse("<< /SI 5 0 R /R 2 /O [ 4 0 R 3 ] >>"));
  EXPECT_TRUE(single.SI_Dictionary.IsNotNull() && single.SI_Array.IsNull());
  EXPECT_TRUE(single.R_Integer.IsNotNull() && single.R_Array.IsNull());
  // The 3 keeps its slot as a pair with both handles empty, which is what the writer turns into
  // null.
  ASSERT_EQ(single.O->size(), 2u);
  EXPECT_TRUE((*single.O)[0].first.IsNotNull());
  EXPECT_TRUE((*single.O)[1].first.IsNull() && (*single.O)[1].second.IsNull());
  // The opposite choice: a direct array for /SI, and for /R a reference to object 6, which is an
  // array.
  Dictionary_WebCapture_ContentSet arrays(&store, Parse("<< /SI [ 5 0 R ] /R 6 0 R >>"));
  EXPECT_TRUE(arrays.SI_Dictionary.IsNull() && arrays.SI_Array.IsNotNull());
  EXPECT_TRUE(arrays.R_Integer.IsNull() && arrays.R_Array.IsNotNull());

  // Object 5 is a dictionary and so can serve as an alias. Object 9 is not in the table, and its
  // reference must still come back.
  const TableCase sources[] = {
      {"<< /C 8 0 R /S 2 /E (D:20300101000000) /TS (D:20200101000000) /AU (http://a/) >>",
       "<< /AU (http://a/) /TS (D:20200101000000) /E (D:20300101000000) /S 2 /C 8 0 R >>"},
      // An alias is bound only to a dictionary; anything else is kept as read.
      {"<< /AU 5 0 R >>", "<< /AU 5 0 R >>"},
      {"<< /AU 9 0 R >>", "<< /AU 9 0 R >>"},
  };
  RunTable<Dictionary_SourceInformation>(sources, {{5, "<< /U (http://e/) >>"}});
  store.Put(10, Parse("<< /U (http://e/) >>"));
  store.Put(11, Parse("(http://f/)"));
  // Objects 10 and 11 differ in kind alone: the dictionary fills the alias member and the string
  // fills the text member, with the other handle left empty in both cases.
  Dictionary_SourceInformation alias(&store, Parse("<< /AU 10 0 R >>"));
  EXPECT_TRUE(alias.AU_Alias.IsNotNull() && alias.AU_String.IsNull());
  Dictionary_SourceInformation text(&store, Parse("<< /AU 11 0 R >>"));
  EXPECT_TRUE(text.AU_Alias.IsNull() && text.AU_String.IsNotNull());
}

TEST(WebCaptureTest, APostedStreamIsHeldAsAStream) {
  FakeStore store;
  // Object 7 is a stream here, where the command table above has a string under the same number.
  store.Put(7, COS::Object::NewStream(Mosk::String("a=1")));
  Dictionary_WebCapture_Command command(&store, Parse("<< /P 7 0 R >>"));
  EXPECT_TRUE(command.P_String.IsNull());
  EXPECT_TRUE(command.P_Stream.IsNotNull());
  // The command writes the reference, not the stream's contents.
  EXPECT_EQ(Show(command.SaveSerialize()), "<< /P 7 0 R >>");
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
