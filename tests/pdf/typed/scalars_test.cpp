// Scalar typed values: numbers, rectangles, text strings and text streams.
#include <gtest/gtest.h>

#include <string>

#include "pdf/typed/boolean.h"
#include "pdf/typed/integer.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/pdfdocencoding.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/textstream.h"
#include "pdf/typed/textstring.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using namespace std::string_literals;

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;

// Taking a string_view keeps the length, so zero bytes inside UTF-16 test data survive.
COS::ObjectPtr Bytes(std::string_view bytes) { return COS::Object::NewString(bytes); }

// `Integer` drops the fraction towards zero, so 3.7 gives 3 and -0.25 gives 0. `Number` remembers
// that its source was real even where the written text no longer shows it: "2.0" is written as "2"
// and still reports real.
TEST(ScalarsTest, NumbersKeepTheirForm) {
  struct Case {
    const char* text;
    std::int64_t integer;
    bool real;
    const char* written;
  };
  const Case cases[] = {
      {"3.7", 3, true, "3.7"}, {"2.0", 2, true, "2"}, {"5", 5, false, "5"}, {"-0.25", 0, true, "-0.25"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Integer(nullptr, Parse(c.text)).Value, c.integer) << c.text;
    Number number(nullptr, Parse(c.text));
    EXPECT_EQ(number.IsReal(), c.real) << c.text;
    EXPECT_EQ(Show(number.SaveSerialize()), c.written) << c.text;
  }
  EXPECT_EQ(Testing::FunctionOf([] { Number(nullptr, Parse("/n")); }), "Velmora::Mosk::Sarn::Number::Number");
  EXPECT_EQ(CodeOf([] { Boolean(nullptr, Parse("1")); }), ERR_PDF_SYNTAX);
  EXPECT_EQ(CodeOf([] { Name(nullptr, Parse("(s)")); }), ERR_PDF_SYNTAX);
  // With false as last argument a value of the wrong kind gives a null pointer, where the
  // constructors above throw.
  EXPECT_TRUE(GetObject<Integer>(nullptr, Parse("/n"), false).IsNull());
  EXPECT_EQ(GetObject<Boolean>(nullptr, Parse("true"), false)->Value, true);
}

// Reading puts the smaller coordinates first: [ 100 200 0 0 ] comes back as [ 0 0 100 200 ]. Whole
// and fractional numbers may stand side by side, and a rectangle of no size is accepted.
TEST(ScalarsTest, RectanglesAreNormalisedAndKeepTheirNumberForms) {
  struct Case {
    const char* input;
    const char* written;  // or the error code as text
  };
  const Case cases[] = {
      {"[ 100 200 0 0 ]", "[ 0 0 100 200 ]"},
      {"[ 0 0 10.5 20 ]", "[ 0 0 10.5 20 ]"},
      {"[ 5 5 5 5 ]", "[ 5 5 5 5 ]"},
      {"[ 1 2 3 ]", "20"},
      {"[ 1 2 3 4 0 R ]", "20"},
      {"<< >>", "8"},
  };
  for (const Case& c : cases) {
    std::string result;
    // A code of 0 means that nothing was thrown and the written text is compared. Otherwise
    // `result` was never set and the code takes its place, so "20" in the table is an error and
    // not a rectangle.
    const std::int32_t code =
        CodeOf([&] { result = Show(Rectangle(nullptr, Parse(c.input)).SaveSerialize()); });
    EXPECT_EQ(code ? std::to_string(code) : result, c.written) << c.input;
  }
  // The constructor from four numbers keeps them as given, with no reordering: 10 stays ahead of
  // 0.
  EXPECT_EQ(Show(Rectangle(10, 20, 0, 0.5).SaveSerialize()), "[ 10 20 0 0.5 ]");
  // The loader answers the same three-number array with a null pointer that the constructor
  // refuses with an error.
  EXPECT_TRUE(GetSwapablePtr<Rectangle>(nullptr, Parse("[ 1 2 3 ]")).IsNull());
}

TEST(ScalarsTest, TextStringsDecodeAndEncode) {
  // The strings carry their own length because many hold zero bytes; the s suffix on those
  // literals stops them from ending at the first one. "Gr\xFC\xDF" is split from "e" because a hex
  // escape would take the e as a further digit.
  struct Case {
    std::string bytes;
    std::u16string text;
    std::string written;
  };
  // Text that fits PDFDocEncoding is written in single bytes even if it was read as UTF-16, and
  // language marks between two ESC units are dropped. One character outside that encoding turns
  // the whole string to UTF-16, as with the bullet before U+4E2D. U+00FE U+00FF also stays UTF-16,
  // since its single bytes FE FF would read as a byte order mark.
  const Case cases[] = {
      {"\xFE\xFF\x00\x41\x00\x42"s, u"AB", "AB"},
      {"\xFE\xFF\x00\x1B\x65\x6E\x55\x53\x00\x1B\x00\x41"s, u"A", "A"},
      {"\x80", u"\u2022", "\x80"},
      {"A B \xA0", u"A B \u20AC", "A B \xA0"},
      // A language mark without a country code is six bytes long.
      {"\xFE\xFF\x00\x1B\x65\x6E\x00\x1B\x00\x53\x00\x75"s, u"Su", "Su"},
      {"\xFE\xFF\x00\x41\x00\x1B\x64\x65\x00\x1B\x00\x1B\x65\x6E\x55\x53\x00\x1B\x00\x42"s, u"AB", "AB"},
      // Codes PDFDocEncoding leaves undefined stand for themselves and write back alike.
      {"\x01\x7F\xAD", u"\u0001\u007F\u00AD", "\x01\x7F\xAD"},
      {"Part\x11one \x9F\x00"s, u"Part\u0011one \u009F"s + std::u16string(1, u'\0'), "Part\x11one \x9F\x00"s},
      {"Gr\xFC\xDF"
       "e",
       u"Gr\u00FC\u00DFe",
       "Gr\xFC\xDF"
       "e"},
      {"\xFE\xFF\x4E\x2D\x65\x87"s, u"\u4E2D\u6587", "\xFE\xFF\x4E\x2D\x65\x87"s},
      {"\xFE\xFF\x20\x22\x4E\x2D"s, u"\u2022\u4E2D", "\xFE\xFF\x20\x22\x4E\x2D"s},
      {"\xFE\xFF\x00\xFE\x00\xFF"s, u"\u00FE\u00FF", "\xFE\xFF\x00\xFE\x00\xFF"s},
      {"\xFE\xFF\x00\x00"s, std::u16string(1, u'\0'), "\x00"s},
      // A lone last byte is dropped, the whole code units before it kept.
      {"\xFE\xFF\x04\x1F\x04\x40\x04"s, u"\u041F\u0440", "\xFE\xFF\x04\x1F\x04\x40"s},
      {"\xFE\xFF\x00"s, u"", ""},
  };
  for (const Case& c : cases) {
    TextString text(nullptr, Bytes(c.bytes));
    EXPECT_EQ(ToU16String(text.Value), c.text) << c.bytes;
    // The expected value is built with its length, so the cases that end in a zero byte are
    // compared in full.
    EXPECT_EQ(text.SaveSerialize()->GetText(), Mosk::String(c.written.data(), c.written.size())) << c.bytes;
  }
}

TEST(ScalarsTest, TextStringFailures) {
  // A mark cut short, its closing ESC's second byte missing.
  EXPECT_EQ(CodeOf([] { TextString(nullptr, Bytes("\xFE\xFF\x00\x1B\x65\x6E\x00"s)); }), ERR_PDF_SYNTAX);
  // The target starts with text so that the check for emptiness shows that a failed `Fill` clears
  // it and does not leave the old value.
  TextString target(u"keep");
  EXPECT_FALSE(TextString::Fill(nullptr, Bytes("\xFE\xFF\x00\x1B\x65\x6E"s), target, false));
  EXPECT_TRUE(target.Value.empty());
  // A mark that never closes is cut short.
  EXPECT_FALSE(TextString::Fill(nullptr, Bytes("\xFE\xFF\x00\x1B\x65\x6E\x00\x41\x00\x42"s), target, false));

  FakeStore store;
  store.Put(4, Bytes("Title"));
  // `Fill` follows a reference through the store: object 4 exists and is read.
  EXPECT_TRUE(TextString::Fill(&store, store.Ref(4), target, false));
  EXPECT_EQ(ToU16String(target.Value), u"Title");
  // Nothing was put under number 8. The last argument decides how that is reported: false returns
  // false, true throws.
  EXPECT_FALSE(TextString::Fill(&store, store.Ref(8), target, false));
  EXPECT_EQ(CodeOf([&] { TextString::Fill(&store, store.Ref(8), target, true); }), ERR_OBJECT_NOT_FOUND);
  // A value of the wrong kind is refused in the base class constructor, so the error names that
  // and not `TextString`.
  EXPECT_EQ(Testing::FunctionOf([] { TextString(nullptr, Parse("/n")); }),
            "Velmora::Mosk::Sarn::StringBase::StringBase");
}

TEST(ScalarsTest, TextStreams) {
  // The text is read from the stream's data and written back as a stream, with an empty dictionary
  // and single-byte text.
  TextStream text(nullptr, COS::Object::NewStream(Mosk::String("ABC")));
  EXPECT_EQ(ToU16String(text.Text), u"ABC");
  EXPECT_EQ(Show(text.SaveSerialize()), "stream<< >>(ABC)");
  // UTF-16 of an odd length reads its whole code units; a cut language mark is refused.
  EXPECT_EQ(ToU16String(TextStream(nullptr, COS::Object::NewStream(Mosk::String("\xFE\xFF\x04\x1F\x04", 5))).Text),
            u"\u041F");
  // The length 5 is passed because the literal holds a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(CodeOf([] { TextStream(nullptr, COS::Object::NewStream(Mosk::String("\xFE\xFF\x00\x1B\x65", 5))); }),
            ERR_PDF_SYNTAX);
  // Its loader reads a reference to decide.
  FakeStore store;
  store.Put(2, Bytes("not a stream"));
  // Object 2 exists but is a string, so the loader gives null; object 3 below is a stream and
  // loads.
  EXPECT_TRUE(GetObject<TextStream>(&store, store.Ref(2)).IsNull());
  store.Put(3, COS::Object::NewStream(Mosk::String("x")));
  EXPECT_FALSE(GetObject<TextStream>(&store, store.Ref(3)).IsNull());
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
