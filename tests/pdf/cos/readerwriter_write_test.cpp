/*
 * Checks the bytes a ReaderWriter produces for scalars, containers and streams, and that they
 * parse back to the same values. Small helpers build the values in memory; they are written into a
 * buffer that a Reader owns and compared as raw text, so a change in spacing or escaping fails
 * here. Later tests cover output that stops halfway, writing over existing bytes, a value that
 * holds itself, and a round trip through one ReaderWriter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdf/cos/readerwriter.h"
#include "tests/pdf/cos/readerwriter_testutil.h"

namespace cos_readerwriter_write_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
using namespace Velmora::Mosk::COS::Testing;
using namespace std::literals;

namespace {

ObjectPtr Dict(std::initializer_list<std::pair<const char*, ObjectPtr>> entries) {
  ObjectPtr d = Object::NewDictionary();
  for (const auto& [key, value] : entries) d->GetDictionary().Set(key, value);
  return d;
}

ObjectPtr Arr(std::initializer_list<ObjectPtr> elements) {
  ObjectPtr a = Object::NewArray();
  for (const ObjectPtr& e : elements) a->GetArray().PushBack(e);
  return a;
}

// The bytes WriteObject appends to an empty stream, or "E" and the error code.
std::string Written(const Object& object, std::int32_t version = 7) {
  // The write position starts at the end of the given bytes, so it is 0 here and must equal the
  // buffer's size after a complete write.
  Reader writer("", version);
  try {
    writer.rw.WriteObject(object);
  } catch (const Error& e) {
    return "E" + std::to_string(e.GetCode());
  }
  EXPECT_EQ(writer.rw.GetWritePos(), static_cast<std::int64_t>(writer.text->size()));
  return writer.Bytes();
}

}  // namespace

TEST(ReaderWriterWrite, OutputMatchesByteForByte) {
  ObjectPtr stream = Object::NewStream(String("0123456789\r\n"));
  // The wrong 99 shows that the writer counts the data itself: ten digits, CR and LF make 12. The
  // entry keeps its place before /Filter, and the bare stream, built without one, gains a /Length
  // of 0.
  stream->GetDictionary().Set("Length", Object::NewInteger(99));
  stream->GetDictionary().Set("Filter", Object::NewName("FlateDecode"));
  ObjectPtr bare = Object::NewStream(String());

  struct Case {
    ObjectPtr object;
    std::string expected;
    std::int32_t version = 7;
  };
  // Each written value ends with one space, which also separates it from the next. A space inside
  // a name becomes "#20" at version 7, while version 1 has no escape for it and reports an error.
  // The null entry N is absent from the dictionary's output, but a null in an array is written,
  // since dropping it would shift later elements.
  const Case cases[] = {
      {Object::NewToken("obj"), "obj "},
      {Object::NewBoolean(true), "true "},
      {Object::NewNumber("1.50"), "1.50 "},
      {Object::NewInteger(-7), "-7 "},
      {Object::NewNull(), "null "},
      {Object::NewReference(12, 3), "12 3 R "},
      {Object::NewReference(2'147'483'647, 65535), "2147483647 65535 R "},
      {Object::NewReference(std::int64_t{1} << 40, 0), "1099511627776 0 R "},
      {Object::NewString("(\r"), "(\\(\\r) "},
      {Object::NewString("a\\b)\n\0\xff\t"sv), "(a\\\\b\\)\\n\0\xff\t) "s},
      {Object::NewString(""), "() "},
      {Object::NewName("A B"), "/A#20B "},
      {Object::NewName("A B"), "E20", 1},
      {Object::NewName("A#B"), "/A#23B "},
      {Object::NewName("A#B"), "/A#B ", 1},
      {Object::NewName("a\tb/[%"), "/a#09b#2f#5b#25 "},
      // From 1.2 every byte outside "!" to "~" is escaped; before, only what would end the name.
      {Object::NewName("\xe9\x01~\x0b\x7f!"), "/#e9#01~#0b#7f! "},
      {Object::NewName("\xe9\x01~\x0b\x7f!"), "/\xe9\x01~\x0b\x7f! ", 1},
      {Object::NewName(""), "/ "},
      {Arr({}), "[ ] "},
      {Arr({Object::NewName("A"), Arr({Object::NewInteger(1)}), Object::NewNull()}), "[ /A [ 1 ] null ] "},
      {Dict({}), "<< >> "},
      {Dict({{"A", Object::NewInteger(1)}, {"N", Object::NewNull()}, {"B", Object::NewString("x")}}),
       "<< /A 1 /B (x) >> "},
      {Dict({{"Sub Key", Dict({{"K", Arr({Object::NewReference(4, 0)})}})}}),
       "<< /Sub#20Key << /K [ 4 0 R ] >> >> "},
      {stream, "<< /Length 12 /Filter /FlateDecode >> stream\n0123456789\r\n\nendstream "},
      {bare, "<< /Length 0 >> stream\n\nendstream "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(*c.object) + " at version " + std::to_string(c.version));
    EXPECT_EQ(Written(*c.object, c.version), c.expected);
  }
}

TEST(ReaderWriterWrite, FailedWriteKeepsWhatWasWritten) {
  ObjectPtr d = Dict({{"A", Object::NewInteger(1)}, {"B", Object::NewInteger(2)}});
  // A null pointer is not a Null object: a Null entry is left out, a missing value is an error.
  d->GetDictionary()[1].SetValue(nullptr);
  Reader writer("head");
  const Error e = ErrorOf([&] { writer.rw.WriteObject(*d); });
  EXPECT_EQ(e.GetCode(), ERR_INCONSISTENCY);
  EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::COS::ReaderWriter::WriteObjectRecurse");
  // Nothing is rolled back, and "/B" is absent because its value is checked before the key goes
  // out. The 4 bytes of "head" and 8 of output give position 12.
  EXPECT_EQ(writer.Bytes(), "head<< /A 1 ");
  EXPECT_EQ(writer.rw.GetWritePos(), 12);
}

TEST(ReaderWriterWrite, WritesAtTheWritePosition) {
  Reader writer("0123456789");
  writer.rw.SetWritePos(2);
  writer.rw.WriteObject(*Object::NewInteger(7));
  writer.rw.WriteObject(*Object::NewName("N"));
  // Writing replaces bytes and does not insert: "7 " covers offsets 2 and 3, "/N " covers 4 to 6,
  // and the old 789 stays.
  EXPECT_EQ(writer.Bytes(), "017 /N 789");
  EXPECT_EQ(writer.rw.GetWritePos(), 7);

  // A large stream goes out in pieces and still lands in order.
  ObjectPtr big = Object::NewStream(String(200'000, 'x'));
  Reader appender("%");
  appender.rw.WriteObject(*big);
  appender.rw.WriteObject(*Object::NewToken("endobj"));
  const std::string bytes = appender.Bytes();
  EXPECT_EQ(bytes.substr(0, 31), "%<< /Length 200000 >> stream\nxx");
  EXPECT_EQ(bytes.substr(bytes.size() - 19), "x\nendstream endobj ");
  EXPECT_EQ(appender.rw.GetWritePos(), static_cast<std::int64_t>(bytes.size()));
}

TEST(ReaderWriterWrite, SelfContainingValueIsAnErrorNotACrash) {
  ObjectPtr looped = Object::NewArray();
  looped->GetArray().PushBack(looped);
  Reader writer("");
  const Error loop = ErrorOf([&] { writer.rw.WriteObject(*looped); });
  // The array holds a handle to itself; emptying it breaks that cycle, which could otherwise keep
  // it alive after the test.
  looped->GetArray().Clear();
  EXPECT_EQ(loop.GetCode(), ERR_INCONSISTENCY);
  EXPECT_NE(loop.GetDescription().find("kMaxNestingDepth"), std::string::npos);
}

TEST(ReaderWriterWrite, WrittenValuesReadBackEqual) {
  // Escapes of both kinds and every nesting form, written and read again.
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  // Every byte but NUL; the name does not end in an escape, as the reader wants four bytes
  // after the "#" of one and the written value ends with a single space.
  const std::string names = allBytes.substr(1) + "end";
  // The data has eight of the nine letters of the closing keyword and ends in a line feed. It
  // comes back whole because the reader goes by the written length, 15.
  ObjectPtr stream = Object::NewStream(String("line\r\nendstrea\n"));
  stream->GetDictionary().Set("F", Arr({Object::NewName("AHx"), Object::NewName("Fl")}));
  const ObjectPtr values[] = {
      Object::NewString(allBytes),
      Object::NewName(names),
      Object::NewName("#41"),
      Arr({Object::NewReference(1, 0), Object::NewNumber("-.5"), Object::NewBoolean(false),
           Dict({{"K#", Object::NewString("((")}}), Object::NewToken("ID")}),
      stream,
  };
  for (const ObjectPtr& value : values) {
    SCOPED_TRACE(Describe(*value));
    Reader io("");
    io.rw.WriteObject(*value);
    ObjectPtr back = io.rw.ReadObject(false, true);
    // The source stream was built without /Length and the copy has one, so it is left out.
    EXPECT_EQ(Describe(*back, true), Describe(*value, true));
    // The byte left over is the closing space: "#41" is written as "/#2341 ", 7 bytes, and reading
    // stops at 6.
    EXPECT_EQ(io.rw.GetReadPos() + 1, io.rw.GetWritePos());
  }
}
}  // namespace cos_readerwriter_write_test
