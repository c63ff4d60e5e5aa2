/*
 * Checks how filter parameters are read when they are direct values, missing, or references to
 * other objects. A DocPtr given to a filter forwards a reference to the document behind it, here
 * FakeDocument, and an empty DocPtr suffices as long as no reference turns up.
 */
#include "pdf/cos/filters/docptr.h"

#include <map>

#include "pdf/cos/filters/lzw.h"
#include "pdf/cos/filters/predictor.h"
#include "tests/pdf/cos/filters/filtertestsupport.h"

namespace Velmora::Mosk::COS::Filter {
namespace {

using Testing::Bytes;
using Testing::Std;

// Stands in for the file structure: indirect objects by number.
struct FakeDocument {
  std::map<std::int64_t, ObjectPtr> objects;
  int reads = 0;
  // Counts each lookup, and throws from at() for a number the test has not stored.
  ObjectPtr ReadIndirectObject(const Object& reference) {
    ++reads;
    return objects.at(reference.GetObjectNumber());
  }
};

class DocPtrTest : public Testing::FilterTest {};

TEST_F(DocPtrTest, ReferencedParametersAreReadThroughTheDocument) {
  FakeDocument document;
  document.objects[7] = Object::NewInteger(2);
  ObjectPtr params = Object::NewDictionary();
  params->GetDictionary().Set("Predictor", Object::NewReference(7, 0));
  params->GetDictionary().Set("Columns", Object::NewInteger(3));

  String data = Bytes("\x01\x01\x01");
  // Predictor 2 adds the left neighbour to each byte: 1, then 1 + 1 = 2, then 1 + 2 = 3. Unless
  // the reference is resolved to 2, the bytes do not come out this way.
  PredictorDecode(data, DocPtr(&document), params);
  EXPECT_EQ(Std(data), "\x01\x02\x03");
  EXPECT_EQ(document.reads, 1);
}

TEST_F(DocPtrTest, ReferenceWithoutDocumentIsASyntaxError) {
  ObjectPtr params = Object::NewDictionary();
  params->GetDictionary().Set("EarlyChange", Object::NewReference(4, 0));
  String data = Bytes("\x80\x40\x40");
  try {
    LZWDecode(data, DocPtr(), params);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_PDF_SYNTAX);
    // The error must come from the dereference of the empty DocPtr, not from LZW decoding.
    EXPECT_STREQ(e.GetFunction(0), "Velmora::Mosk::COS::Filter::DocPtr::operator ->");
  }
}

TEST_F(DocPtrTest, ParameterKinds) {
  ObjectPtr params = Object::NewDictionary();
  Dictionary& d = params->GetDictionary();
  // A real number is cut, not rounded: 12.7 reads as 12.
  d.Set("Int", Object::NewNumber("12.7"));
  d.Set("Name", Object::NewName("Twelve"));
  d.Set("Flag", Object::NewBoolean(true));
  const DocPtr none;
  EXPECT_EQ(ReadIntParameter(none, params, "Int", 5), 12);
  EXPECT_EQ(ReadIntParameter(none, params, "Missing", 5), 5);
  EXPECT_EQ(ReadIntParameter(none, nullptr, "Int", 5), 5);
  // This variant falls back to the default for a value of the wrong type, where ReadIntParameter
  // below throws.
  EXPECT_EQ(ReadIntParameterIfNumber(none, params, "Name", 5), 5);
  EXPECT_TRUE(ReadBoolParameter(none, params, "Flag", false));
  try {
    ReadIntParameter(none, params, "Name", 5);
    ADD_FAILURE() << "a name read as an integer";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(0), ERR_WRONG_FORMAT);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Filter
