#include "pdf/cos/readerwriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdf/io/membuffer.h"
#include "pdf/limits.h"
#include "tests/pdf/cos/readerwriter_testutil.h"

namespace cos_readerwriter_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
using namespace Velmora::Mosk::COS::Testing;
using namespace std::string_view_literals;

namespace {

// One read of one value. `mode` letters: L lenient (else strict), 1 PDF 1.1 (else 1.7),
// R references allowed at the top level, S skip. `expected` is the value as Describe
// shows it, or "E" and the error code. `end` is the read position afterwards (-1: not
// checked).
struct ReadCase {
  std::string_view input;
  std::string expected;
  std::int64_t end = -1;
  std::string_view mode = "";
};

std::string ReadOne(const ReadCase& c, std::int64_t* end, ObjectResolver* document = nullptr) {
  auto has = [&](char m) { return c.mode.find(m) != std::string_view::npos; };
  Reader reader(c.input, has('1') ? 1 : 7, !has('L'), document);
  try {
    ObjectPtr o = reader.rw.ReadObject(has('S'), has('R'));
    *end = reader.rw.GetReadPos();
    return Describe(*o);
  } catch (const Error& e) {
    *end = reader.rw.GetReadPos();
    return "E" + std::to_string(e.GetCode());
  }
}

void RunTable(const std::vector<ReadCase>& cases, ObjectResolver* document = nullptr) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE("input: " + Escaped(c.input) + "  mode: " + std::string(c.mode));
    std::int64_t end = 0;
    EXPECT_EQ(ReadOne(c, &end, document), c.expected);
    if (c.end >= 0) {
      EXPECT_EQ(end, c.end);
    }
  }
}

}  // namespace

TEST(ReaderWriterRead, ScalarsTokensAndReferences) {
  RunTable({
      {"true", "bool:true"},
      {"false]", "bool:false", 5},
      {"null", "null"},
      {"endobj", "tok:endobj"},
      {"-1.5 ", "num:-1.5", 4},
      // Number is a character class: these keep their text as written.
      {"1.2.3", "num:1.2.3"},
      {"+-", "num:+-"},
      {"nullx", "tok:nullx"},
      {">>", "tok:>>"},
      {"]", "tok:]"},
      {">", "E20"},
      {"> >", "E20"},
      {"%x\n) { 5", "num:5"},
      {"%comment\r\n  \0\t\f/N"sv, "name:N"},
      {"", "E6"},
      {"  % only a comment", "E6"},
      {"\n\r } ) {", "E6"},
      // The look-ahead: one white-space byte before "R", a byte after it, no sign.
      {"1 0 R", "num:1", 1, "R"},
      {"1 0 R ", "ref:1/0", 5, "R"},
      {"1 0 R]", "ref:1/0", 5, "R"},
      {"1 0 R/", "ref:1/0", 5, "R"},
      {"1\n\n0\rR\n", "ref:1/0", 6, "R"},
      {"1 0  R ", "num:1", 1, "R"},
      {"1 -0 R ", "num:1", 1, "R"},
      {"1 0 RR ", "num:1", 1, "R"},
      {"1 0R ", "num:1", 1, "R"},
      {"1 0/R ", "num:1", 1, "R"},
      {"1.0 0 R ", "num:1.0", 3, "R"},
      {"1 0 R ", "num:1", 1},
      {"7 65537 R ", "ref:7/1", 9, "R"},
      // A comment is white space, inside a reference too.
      {"1 % note\n0 R ", "ref:1/0", 12, "R"},
      {"1%note\r0 R]", "ref:1/0", 10, "R"},
      {"1 0 % note\nR ", "ref:1/0", 12, "R"},
      {"1 0%a\n%b\n R/", "ref:1/0", 11, "R"},
      {"1 % note\n0  R ", "num:1", 1, "R"},
      {"1 0 % note", "num:1", 1, "R"},
      {"<< /A 1 % note\n0 R /B 2 >>", "{A=ref:1/0 B=num:2}"},
  });
}

TEST(ReaderWriterRead, Names) {
  RunTable({
      {"/Name/Next", "name:Name", 5},
      {"/", "name:"},
      {"/\xe9t\xe9 ", "name:\\xe9t\\xe9"},
      {"<< /A#20B 1 >>", "{A B=num:1}"},
      {"<< /A#20B 1 >>", "{A#20B=num:1}", -1, "1"},
      {"/a#2F#2f>>", "name:a//", 8},
      // "#" needs four bytes after it, then two hexadecimal digits that are not "00".
      {"/A#4", "E20"},
      {"/A#4", "name:A#4", 4, "L"},
      {"/A#20B", "E20"},
      {"/A#20B", "name:A#20B", 6, "L"},
      {"/A#20B ", "name:A B", 6},
      {"<< /A#00 1 >>", "E20"},
      {"<< /A#00 1 >>", "{A#00=num:1}", -1, "L"},
      {"/A#zz12 ", "E20"},
      {"/A#zz12 ", "name:A#zz12", -1, "L"},
      {"/A#4 12 ", "name:A#4", 4, "L"},
      {"/A#4", "name:A#4", 4, "1"},
  });
}

TEST(ReaderWriterRead, Strings) {
  RunTable({
      {"(a\\qb)", "str:aqb"},
      {"(a\\\nb)", "str:ab"},
      {"(a\\\r\nb)", "str:ab"},
      {"(a\\\rb)", "str:ab"},
      {"(\\101\\12x)", "str:A\\x0ax"},
      {"(\\0053)", "str:\\x053"},
      {"(\\777\\8)", "str:\\xff8"},
      {"(a(b)c) d", "str:a(b)c", 7},
      {"(\\n\\r\\t\\b\\f\\(\\)\\\\)", "str:\\x0a\\x0d\\x09\\x08\\x0c()\\x5c"},
      {"(a\r\nb\rc\nd)", "str:a\\x0ab\\x0ac\\x0ad"},
      {"(\0\xff)"sv, "str:\\x00\\xff"},
      {"(unterminated (", "E8"},
      {"(a(b)c)", "str:", 7, "S"},
      {"<41 4>", "str:A@"},
      {"<>", "str:"},
      {"< 4\n1 6\t2 >", "str:Ab"},
      {"<4G>", "E15"},
      {"<4G>", "str:", 4, "S"},
      {"<41", "E8"},
  });
}

TEST(ReaderWriterRead, ArraysAndDictionaries) {
  RunTable({
      {"<< /A 1 0 R /B [1 0 R] >>", "{A=ref:1/0 B=[ref:1/0]}"},
      {"[ /A obj >> null (s) ] x", "[name:A tok:obj tok:>> null str:s]", 22},
      {"[[][[]]]", "[[] [[]]]"},
      {"<< /A null /B 2 >>", "{B=num:2}"},
      // "R" is read as the value of the key "0" and dropped with it.
      {"<< /A 1 0  R >>", "{A=num:1}"},
      {"<< /A 1 /C 3 /A 2 >>", "{A=num:2 C=num:3}"},
      {"<< /A 1 def /B 2 >>", "{A=num:1 B=num:2}"},
      {"<< 3 /X (k) 4 /B 2 >>", "{B=num:2}"},
      {"<</A<</B[1]>>>>", "{A={B=[num:1]}}"},
      {"[1 2", "E20"},
      {"<< /A", "E20"},
      {"<< /A 1", "E20"},
      {"<< /A 1 def", "E20"},
      {"<< def", "E20"},
      {"<< /A 1 >>  stream ", "{A=num:1}", 10},
      {"<< /A 1 >>streams\nxx", "{A=num:1}", 10},
      // Lenient: a dictionary where a key belongs (the opening written twice) lends its
      // entries, never over ones already read; a stream written inside a dictionary is
      // dropped where no document takes it, and the other entries stay. Strict reading
      // refuses both.
      {"<< << /Type /Page /A 1 >> >>", "{Type=name:Page A=num:1}", -1, "L"},
      {"<< /A 2 << /A 1 /B 3 >> /C 4 >>", "{A=num:2 B=num:3 C=num:4}", -1, "L"},
      {"<< << /Type /Page /A 1 >> >>", "E20"},
      // Lenient: "endobj" ends a dictionary that was never closed, and is left to be read.
      {"<< << /Type /Page >>\nendobj", "{Type=name:Page}", 20, "L"},
      {"<< /A 1 endobj", "{A=num:1}", 7, "L"},
      {"<< /A 1 endobj", "E20"},
      // Lenient: a stray token where a key belongs is skipped alone, so the entries after it
      // stay; strict reading drops it with the value after it.
      {"<< /FontName /Arial,Unicode (MS) /ItalicAngle 0 /Flags 32 >>",
       "{FontName=name:Arial,Unicode ItalicAngle=num:0 Flags=num:32}", -1, "L"},
      {"<< 3 /X (k) 4 /B 2 >>", "{X=str:k B=num:2}", -1, "L"},
      {"<< /A 1 0  R >>", "{A=num:1}", -1, "L"},
      {"<< /A [1] [2] /B 2 true /C 3 >>", "{A=[num:1] B=num:2 C=num:3}", -1, "L"},
      {"<< /FontName /Arial,Unicode (MS) /ItalicAngle 0 /Flags 32 >>", "E20"},
      {"<< /Contents << /Length 1 >> stream\nx\nendstream /B 2 >>", "{B=num:2}", -1, "L"},
      {"<< /Contents << /Length 1 >> stream\nx\nendstream /B 2 >>", "E8"},
  });
}

TEST(ReaderWriterRead, Streams) {
  RunTable({
      {"<< /Length 5 >> stream\r\nhello\r\nendstream", "stream{Length=num:5}:hello", 40},
      {"<< /Length 5 >> stream\nhello\nendstream x", "stream{Length=num:5}:hello", 38},
      {"<< /Length 5 >>\nstream\nhelloendstream", "stream{Length=num:5}:hello", 37},
      {"<< /Length 50 >> stream\r\nhello\r\nendstream", "E21"},
      {"<< /Length 50 >> stream\r\nhello\r\nendstream", "stream{Length=num:50}:hello", 41, "L"},
      // Three line ends: the length is wrong, the search keeps one of them.
      {"<< /Length 5 >> stream\nhello\n\n\nendstream", "E21"},
      {"<< /Length 5 >> stream\nhello\n\n\nendstream", "stream{Length=num:5}:hello\\x0a", -1, "L"},
      // Data starts: LF and CR LF always, the rest only when lenient.
      {"<< /Length 5 >> stream \r\nhello\nendstream", "E20"},
      {"<< /Length 5 >> stream \r\nhello\nendstream", "stream{Length=num:5}:hello", -1, "L"},
      {"<< /Length 5 >> stream \nhello\nendstream", "stream{Length=num:5}:hello", -1, "L"},
      {"<< /Length 5 >> stream\rhello\rendstream", "E20"},
      {"<< /Length 5 >> stream\rhello\rendstream", "stream{Length=num:5}:hello", -1, "L"},
      {"<< /Length 5 >> stream hello endstream", "stream{Length=num:5}: hello ", -1, "L"},
      // A missing or unusable length: an error, or the search when lenient.
      {"<< >> stream\nhello\nendstream", "E19"},
      {"<< >> stream\nhello\nendstream", "stream{}:hello", -1, "L"},
      {"<< /Length /X >> stream\nhello\nendstream", "E20"},
      {"<< /Length /X >> stream\nhello\nendstream", "stream{Length=name:X}:hello", -1, "L"},
      {"<< /Length -1 >> stream\nhello\nendstream", "E20"},
      {"<< /Length 1-2 >> stream\nhello\nendstream", "E20"},
      {"<< /Length 3000000000 >> stream\nhello\nendstream", "E20"},
      {"<< /Length 3000000000 >> stream\nhello\nendstream", "stream{Length=num:3000000000}:hello", -1, "L"},
      {"<< /Length 9 0 R >> stream\nhello\nendstream", "E5"},
      {"<< /Length 9 0 R >> stream\nhello\nendstream", "stream{Length=ref:9/0}:hello", -1, "L"},
      {"<< /Length 0 >> stream\nhello\nendstream", "stream{Length=num:0}:hello"},
      {"<< /Length 0 >> stream\n\nendstream", "stream{Length=num:0}:"},
      {"<< /Length 0 >> stream\nhello", "E19"},
      {"<< /Length 0 >> stream\nhello", "E19", -1, "L"},
      {"<< /Length 1 >> stream\nx", "E21"},
      {"<< /Length 1 >> stream\nx", "E19", -1, "L"},
      // Comments before the keyword are white space; without a keyword after them the
      // dictionary stands alone and nothing is consumed.
      {"<< /Length 5 >> % note\nstream\nhello\nendstream", "stream{Length=num:5}:hello", 45},
      {"<< /Length 5 >>%a\r%b stream\r\n stream\r\nhello\r\nendstream", "stream{Length=num:5}:hello"},
      {"<< /Length 5 >> % stream\nhello", "{Length=num:5}", 15},
      {"<< /Length 5 >> % stream", "{Length=num:5}", 15},
      // Skipped data: nothing read, the position stays after the keyword.
      {"<< /Length 5 >> stream\r\nhello\r\nendstream", "stream{Length=num:5}:", 22, "S"},
      // Streams are always indirect, never array elements.
      {"[<< /Length 1 >> stream\nx\nendstream]", "E8"},
  });
}

TEST(ReaderWriterRead, EndstreamSearchEndsAtTheLimit) {
  // The length is wrong, so lenient mode searches for the keyword, up to the limit (where the
  // next object starts). Without it there, the data runs up to the limit, less the white
  // space and the "endobj" that close the object.
  const std::string_view damaged = "<< /Length 99 >> stream\nhello\nendstream 7 0 obj";
  const std::string_view unclosed = "<< /Length 99 >> stream\nhello\nendobj\n7 0 obj";
  const std::string_view bare = "<< /Length 99 >> stream\nhello\r\n7 0 obj";
  const auto next = [](std::string_view s) { return static_cast<std::int64_t>(s.find("7 0 obj")); };
  struct Case {
    std::string_view input;
    bool strict;
    std::int64_t limit;
    std::string expected;
  };
  for (const Case& c : {
           Case{damaged, false, -1, "stream{Length=num:99}:hello"},
           Case{damaged, false, next(damaged), "stream{Length=num:99}:hello"},
           Case{damaged, false, 10'000, "stream{Length=num:99}:hello"},
           Case{unclosed, false, next(unclosed), "stream{Length=num:99}:hello"},
           Case{bare, false, next(bare), "stream{Length=num:99}:hello"},
           // No next object, or one before the data: nothing to end the data at.
           Case{unclosed, false, -1, "E19"},
           Case{damaged, false, 0, "E19"},
           // A length that is right never searches, so no limit applies to it.
           Case{"<< /Length 5 >> stream\nhello\nendstream", true, 0, "stream{Length=num:5}:hello"},
           Case{"<< /Length 5 >> stream\nhello\nendstream", false, 0, "stream{Length=num:5}:hello"},
       }) {
    SCOPED_TRACE(std::string(c.input) + " limit " + std::to_string(c.limit));
    Reader reader(c.input, 7, c.strict);
    reader.rw.SetStreamSearchLimit(c.limit);
    std::string got;
    try {
      got = Describe(*reader.rw.ReadObject(false, false));
    } catch (const Error& e) {
      got = "E" + std::to_string(e.GetCode());
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ReaderWriterRead, NestingIsBounded) {
  const int limit = Limits::kMaxNestingDepth;
  const std::string deepest = std::string(limit, '[') + std::string(limit, ']');
  Reader ok(deepest);
  EXPECT_TRUE(ok.rw.ReadObject(false, false)->IsArray());

  const std::string mixed = std::string(limit - 1, '[') + "<< /A 1 >>" + std::string(limit - 1, ']');
  Reader okMixed(mixed);
  EXPECT_TRUE(okMixed.rw.ReadObject(false, false)->IsArray());

  for (const std::string& input : {std::string(limit + 1, '[') + std::string(limit + 1, ']'),
                                   std::string(limit, '[') + "<<>>" + std::string(limit, ']'),
                                   std::string(1'000'000, '['), std::string(600'000, '<')}) {
    Reader deep(input);
    const Error e = ErrorOf([&] { deep.rw.ReadObject(false, false); });
    EXPECT_EQ(e.GetCode(), ERR_PDF_SYNTAX);
    EXPECT_NE(e.GetDescription().find("kMaxNestingDepth"), std::string::npos);
  }
}

TEST(ReaderWriterRead, ReadsValuesOneAfterAnother) {
  Reader reader("0 0 1 rg /F1 12 Tf [(a) 2] TJ % end\n");
  std::string all;
  while (ObjectPtr o = reader.rw.ReadObjectTry()) all += Describe(*o) + " ";
  EXPECT_EQ(all, "num:0 num:0 num:1 tok:rg name:F1 num:12 tok:Tf [str:a num:2] tok:TJ ");
  EXPECT_EQ(ErrorOf([&] { reader.rw.ReadObject(false, false); }).GetCode(), ERR_OBJECT_NOT_FOUND);

  reader.rw.SetReadPos(6);
  EXPECT_EQ(Describe(*reader.rw.ReadObject(false, false)), "tok:rg");
}

TEST(ReaderWriterRead, ErrorsNameTheReportingFunction) {
  struct Case {
    std::string_view input;
    std::string_view mode;
    const char* function;
  };
  for (const Case& c : {
           Case{">", "", "Velmora::Mosk::COS::ReaderWriter::ReadObjectRecurse"},
           Case{"/A#4", "", "Velmora::Mosk::COS::ReaderWriter::NameContext"},
           Case{"[", "", "Velmora::Mosk::COS::ReaderWriter::ArrayContext"},
           Case{"<< /A", "", "Velmora::Mosk::COS::ReaderWriter::DictonaryOrStreamContext"},
           Case{"<< >> stream\nx\nendstream", "", "Velmora::Mosk::COS::ReaderWriter::StreamContext"},
           Case{" ", "", "Velmora::Mosk::COS::ReaderWriter::ReadObject"},
           Case{"<4G>", "", "Velmora::Mosk::Str2Int"},
       }) {
    Reader reader(c.input);
    const Error e = ErrorOf([&] { reader.rw.ReadObject(false, false); });
    EXPECT_STREQ(e.GetFunction(), c.function) << c.input;
  }
}

TEST(ReaderWriterRead, PositionsAndConstruction) {
  EXPECT_EQ(ErrorOf([] { ReaderWriter rw(nullptr, nullptr, 7, true); }).GetCode(), ERR_WRONG_PARAM);

  Reader reader("abc");
  EXPECT_EQ(reader.rw.GetReadPos(), 0);
  EXPECT_EQ(reader.rw.GetWritePos(), 3);
  EXPECT_EQ(ErrorOf([&] { reader.rw.SetReadPos(3); }).GetCode(), ERR_OUT_OF_RANGE);
  EXPECT_EQ(ErrorOf([&] { reader.rw.SetReadPos(-1); }).GetCode(), ERR_OUT_OF_RANGE);
  EXPECT_EQ(ErrorOf([&] { reader.rw.SetWritePos(-1); }).GetCode(), ERR_OUT_OF_RANGE);
  reader.rw.SetReadPos(2);
  reader.rw.SetWritePos(100);
  EXPECT_EQ(reader.rw.GetReadPos(), 2);
  EXPECT_EQ(reader.rw.GetWritePos(), 100);
}

TEST(ReaderWriterRead, ReadsFromAReadOnlyMemoryBlock) {
  static const char kData[] = "<< /Type /Page /Kids [3 0 R] >>";
  auto stream = std::make_shared<IO::ConstMemBuffer>(kData, sizeof kData - 1);
  ReaderWriter rw(stream, nullptr, 7, true);
  EXPECT_EQ(Describe(*rw.ReadObject(false, false)), "{Type=name:Page Kids=[ref:3/0]}");
}

namespace {

// A file structure in miniature: object texts by number. An entry "in N" means the object
// sits in object stream N, which is read first, as a file structure does.
class FakeDocument : public ObjectResolver {
 public:
  std::map<std::int64_t, std::string> objects;
  bool strict = true;
  int reads = 0;

 protected:
  ObjectPtr DoReadIndirectObject(std::int64_t number, std::uint16_t) override {
    ++reads;
    auto found = objects.find(number);
    if (found == objects.end()) return nullptr;
    std::string text = found->second;
    if (text.rfind("in ", 0) == 0) {
      ReadIndirectObjectOrDefault(std::stoll(text.substr(3)), 0);
      text = "42";
    }
    Reader reader(text, 7, strict, this);
    return reader.rw.ReadObject(false, true);
  }
};

}  // namespace

TEST(ReaderWriterRead, LengthByReference) {
  FakeDocument document;
  document.objects = {{7, "5"}, {8, "/Five"}, {9, "-5"}};
  RunTable(
      {
          {"<< /Length 7 0 R >> stream\nhello\nendstream", "stream{Length=ref:7/0}:hello"},
          {"<< /Length 8 0 R >> stream\nhello\nendstream", "E20"},
          {"<< /Length 8 0 R >> stream\nhello\nendstream", "stream{Length=ref:8/0}:hello", -1, "L"},
          {"<< /Length 9 0 R >> stream\nhello\nendstream", "E20"},
          // A missing object reads as null, which is no length.
          {"<< /Length 10 0 R >> stream\nhello\nendstream", "E20"},
          {"<< /Length 10 0 R >> stream\nhello\nendstream", "stream{Length=ref:10/0}:hello", -1, "L"},
      },
      &document);
}

TEST(ReaderWriterRead, LengthThatNeedsItsOwnStreamIsAStructureError) {
  for (const bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    FakeDocument document;
    document.strict = strict;
    document.objects = {
        // A stream whose /Length is itself.
        {3, "<< /Length 3 0 R >> stream\nhello\nendstream"},
        // Object 5 lives in object stream 4, whose /Length is object 5.
        {4, "<< /Length 5 0 R >> stream\nmembers\nendstream"},
        {5, "in 4"},
    };
    if (strict) {
      const Error direct = ErrorOf([&] { document.ReadIndirectObjectOrDefault(3, 0); });
      EXPECT_EQ(direct.GetCode(), ERR_PDF_STRUCTURE);
      EXPECT_STREQ(direct.GetFunction(), "Velmora::Mosk::COS::ObjectResolver::ReadIndirectObjectOrDefault");
      EXPECT_EQ(ErrorOf([&] { document.ReadIndirectObjectOrDefault(5, 0); }).GetCode(), ERR_PDF_STRUCTURE);
    } else {
      EXPECT_EQ(Describe(*document.ReadIndirectObjectOrDefault(3, 0)), "stream{Length=ref:3/0}:hello");
      EXPECT_EQ(Describe(*document.ReadIndirectObjectOrDefault(5, 0)), "num:42");
    }
    EXPECT_FALSE(document.IsBeingRead(3));
    EXPECT_FALSE(document.IsBeingRead(4));
  }
}

TEST(ReaderWriterRead, ChainsOfLengthsAreBounded) {
  // Each stream's /Length is the next stream: a file can nest reads as deep as it has
  // objects, so the depth is capped.
  FakeDocument document;
  for (int i = 1; i <= 100; ++i) {
    document.objects[i] = "<< /Length " + std::to_string(i + 1) + " 0 R >> stream\nx\nendstream";
  }
  const Error e = ErrorOf([&] { document.ReadIndirectObjectOrDefault(1, 0); });
  EXPECT_EQ(e.GetCode(), ERR_PDF_STRUCTURE);
  EXPECT_NE(e.GetDescription().find("kMaxIndirectReadDepth"), std::string::npos);
  EXPECT_EQ(document.reads, Limits::kMaxIndirectReadDepth);
}
}  // namespace cos_readerwriter_test
