/*
 * Checks the names and texts under which errors are shown: the mapping of three libraries' codes
 * to application codes, the names of the codes, and the one-line and multi-line forms of whole
 * records. There are two routes to a text. A Kax::Error is named by the application table whatever
 * its source, while a library's own record goes through that library's function and table, so one
 * number can give different names.
 */
#include "Kax/errortexts.h"

#include <gtest/gtest.h>

#include "Kax/error.h"
#include "engine/base/error.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace {

namespace Kax = Velmora::Kax;

TEST(KaxErrorCodesTest, LibraryCodesMapToTheSameName) {
  // Pairs a library's own name table with its map to application codes; last is the highest code
  // that may have a name.
  struct Library {
    const char* name;
    int last;
    QString (*ownName)(std::int32_t);
    std::int32_t (*map)(std::int32_t);
  };
  const Library libraries[] = {
      {"Mosk", 51, &Kax::GetMoskErrorName, &Kax::MapMoskErrorCode},
      {"Tolk", 50, &Kax::GetTolkErrorName, &Kax::MapTolkErrorCode},
      {"Fenn", 22, &Kax::GetFennErrorName, &Kax::MapFennErrorCode},
  };
  for (const Library& library : libraries) {
    // Runs ten codes past the end, to 61 for Mosk, so that codes beyond the table are seen to be
    // nameless and to map to ERR_UNKNOWN. Gaps inside a table take the same branch.
    for (int code = 0; code <= library.last + 10; ++code) {
      SCOPED_TRACE(std::string(library.name) + " " + std::to_string(code));
      const QString own = library.ownName(code);
      if (own.isEmpty()) {
        EXPECT_EQ(library.map(code), Kax::ERR_UNKNOWN);
      } else {
        EXPECT_LE(code, library.last);
        // The same failure has different numbers on the two sides, so names are compared: Tolk's
        // 36 maps to the application's 34, and both are called ERR_FILE_CREATE.
        EXPECT_EQ(Kax::GetErrorName(library.map(code)), own);
      }
    }
    EXPECT_EQ(library.map(-1), Kax::ERR_UNKNOWN);
  }
  // The code spaces are apart: 36 is a different thing in each table.
  EXPECT_EQ(Kax::GetTolkErrorName(42), QString());
  EXPECT_EQ(Kax::MapTolkErrorCode(42), Kax::ERR_UNKNOWN);
  EXPECT_EQ(Kax::MapTolkErrorCode(60), Kax::ERR_UNKNOWN);
  EXPECT_EQ(Kax::GetErrorName(Kax::MapTolkErrorCode(36)), QStringLiteral("ERR_FILE_CREATE"));
  // This is the name an unmapped 36 from Tolk or Mosk would wrongly get, which is why a library
  // code has to be mapped before it is looked up here.
  EXPECT_EQ(Kax::GetErrorName(36), QStringLiteral("ERR_FILE_IO"));
  EXPECT_EQ(Kax::GetErrorName(Kax::MapMoskErrorCode(36)), QStringLiteral("ERR_PS_RANGE_CHECK"));
  EXPECT_EQ(Kax::MapMoskErrorCode(18), Kax::ERR_RESOURCE_DAMAGED);
}

TEST(KaxErrorCodesTest, EveryApplicationCodeHasItsName) {
// Builds the expected text from the enumerator itself, so value and name cannot differ by a typing
// slip: KAX_CODE_ROW(ERR_ABORTED) gives {Kax::ERR_ABORTED, "ERR_ABORTED"}.
#define KAX_CODE_ROW(code) \
  { Kax::code, #code }
  // Each row is checked by itself, so their order does not matter. A new application code needs a
  // row of its own, since the loop looks only at what is listed.
  const std::pair<std::int32_t, const char*> rows[] = {
      KAX_CODE_ROW(ERR_SUCCESS),
      KAX_CODE_ROW(ERR_UNKNOWN),
      KAX_CODE_ROW(ERR_SKIPPED),
      KAX_CODE_ROW(ERR_NOT_IMPLEMENTED),
      KAX_CODE_ROW(ERR_NOT_ENOUGH_MEMORY),
      KAX_CODE_ROW(ERR_OUT_OF_RANGE),
      KAX_CODE_ROW(ERR_INCONSISTENCY),
      KAX_CODE_ROW(ERR_OBJECT_NOT_FOUND),
      KAX_CODE_ROW(ERR_OBJECT_ALREADY_EXISTS),
      KAX_CODE_ROW(ERR_WRONG_PARAM),
      KAX_CODE_ROW(ERR_SMALL_BUFFER),
      KAX_CODE_ROW(ERR_OBJ_NOT_SUPPORTED_OPERATION),
      KAX_CODE_ROW(ERR_CANNOT_MAP_CHARACTER),
      KAX_CODE_ROW(ERR_ALREADY_INITIALIZED),
      KAX_CODE_ROW(ERR_NOT_INITIALIZED),
      KAX_CODE_ROW(ERR_NOT_ENOUGH_RESOURCES),
      KAX_CODE_ROW(ERR_OBJECT_BUSY),
      KAX_CODE_ROW(ERR_WRONG_FORMAT),
      KAX_CODE_ROW(ERR_MISSING_RESOURCE),
      KAX_CODE_ROW(ERR_CORRUPTED_RESOURCE),
      KAX_CODE_ROW(ERR_NO_SELECTION),
      KAX_CODE_ROW(ERR_ABORTED),
      KAX_CODE_ROW(ERR_RESOURCE_DAMAGED),
      KAX_CODE_ROW(ERR_ODA_TEIGHA),
      KAX_CODE_ROW(ERR_OUT_DOC_CANNOT_FIT_DATA),
      KAX_CODE_ROW(ERR_NOTHING_TO_CONVERT),
      KAX_CODE_ROW(ERR_FEATURE_NOT_AVAILABLE),
      KAX_CODE_ROW(ERR_FILE_OPEN),
      KAX_CODE_ROW(ERR_FILE_SAVE),
      KAX_CODE_ROW(ERR_FILE_CREATE),
      KAX_CODE_ROW(ERR_FILE_PATH_NOT_SPECIFIED),
      KAX_CODE_ROW(ERR_FILE_IO),
      KAX_CODE_ROW(ERR_FILE_READ_ONLY),
      KAX_CODE_ROW(ERR_FILE_NOT_OPEN),
      KAX_CODE_ROW(ERR_DIR_CREATE),
      KAX_CODE_ROW(ERR_DIR_DELETE),
      KAX_CODE_ROW(ERR_DIR_GET_DEFAULT),
      KAX_CODE_ROW(ERR_FILE_ACCESS_DENIED),
      KAX_CODE_ROW(ERR_PDF_STRUCTURE),
      KAX_CODE_ROW(ERR_PDF_SYNTAX),
      KAX_CODE_ROW(ERR_PDF_OBJECT_DAMAGED),
      KAX_CODE_ROW(ERR_PDF_RESOURCE_DAMAGED),
      KAX_CODE_ROW(ERR_PDF_STREAM_CORRUPTED),
      KAX_CODE_ROW(ERR_PDF_UNSUPPORTED_FEATURE),
      KAX_CODE_ROW(ERR_PDF_XREF_TABLE_FULL),
      KAX_CODE_ROW(ERR_PDF_INCOMPATIBLE_VERSION),
      KAX_CODE_ROW(ERR_PDF_UNSUPPORTED_VERSION),
      KAX_CODE_ROW(ERR_PDF_WRONG_PASSWORD),
      KAX_CODE_ROW(ERR_PDF_NO_SEC_HANDLER),
      KAX_CODE_ROW(ERR_PDF_INCOMPATIBLE_SEC_HANDLER),
      KAX_CODE_ROW(ERR_PS_STRUCTURE),
      KAX_CODE_ROW(ERR_PS_SYNTAX),
      KAX_CODE_ROW(ERR_PS_STACK_UNDERFLOW),
      KAX_CODE_ROW(ERR_PS_STACK_OVERFLOW),
      KAX_CODE_ROW(ERR_PS_TYPE_CHECK),
      KAX_CODE_ROW(ERR_PS_RANGE_CHECK),
      KAX_CODE_ROW(ERR_PS_UNDEFINED_RESULT),
      KAX_CODE_ROW(ERR_XPS_STRUCTURE),
      KAX_CODE_ROW(ERR_XPS_SYNTAX),
      KAX_CODE_ROW(ERR_XPS_OBJECT_DAMAGED),
      KAX_CODE_ROW(ERR_TEXT_UNSUPPORTED_ENCODING),
      KAX_CODE_ROW(ERR_IMG_UNRECOGNIZED_FORMAT),
      KAX_CODE_ROW(ERR_OCR_GENERAL),
      KAX_CODE_ROW(ERR_OCR_ENGINE_LOAD),
      KAX_CODE_ROW(ERR_OCR_ENGINE_MODULES),
      KAX_CODE_ROW(ERR_OCR_IMAGE_LOAD),
      KAX_CODE_ROW(ERR_OCR_IMAGE_PREPROCESSING),
      KAX_CODE_ROW(ERR_OCR_PAGE_RECOGNITION),
      KAX_CODE_ROW(ERR_OCR_PAGE_SYNTHESIS),
      KAX_CODE_ROW(ERR_MS_OFFICE_MISSING),
      KAX_CODE_ROW(ERR_MS_OFFICE_OLD),
      KAX_CODE_ROW(ERR_MM_GENERAL_FAILURE),
      KAX_CODE_ROW(ERR_MM_INCONSISTENCY),
      KAX_CODE_ROW(ERR_MM_OUT_OF_RESOURCES),
  };
#undef KAX_CODE_ROW
  // The code is added to the failure message because the compared names alone do not tell which
  // number was looked up.
  for (const auto& [code, name] : rows) EXPECT_EQ(Kax::GetErrorName(code), QString::fromLatin1(name)) << code;
  // Codes without a row are written in digits.
  for (int code : {27, 31, 68, 80, -3}) EXPECT_EQ(Kax::GetErrorName(code), QString::number(code));
}

TEST(KaxErrorTextsTest, OneLineForms) {
  Kax::Error two(Kax::ERR_FILE_IO, "F2", 7);
  two.Prepend(Kax::Error(Kax::ERR_WRONG_PARAM, "F1", 3));
  const struct {
    Kax::Error error;
    const char* text;
  } cases[] = {
      {Kax::Error(), "[Kax error: ]"},
      {Kax::Error(9, "Velmora::Kax::CreateDir", 102),
       "[Kax error:  Code: ERR_WRONG_PARAM Function: Velmora::Kax::CreateDir Line: 102]"},
      {two,
       "[Kax error: #1: Code: ERR_WRONG_PARAM Function: F1 Line: 3; #2: Code: ERR_FILE_IO Function: F2 Line: "
       "7]"},
      {Kax::Error(1, "F", 1, -5, "bad \"x\""),
       "[Kax error:  Code: ERR_UNKNOWN Function: F Line: 1 SEC: -5 Description: \"bad \"x\"\"]"},
      {Kax::Error(1, "F", -1), "[Kax error:  Code: ERR_UNKNOWN Function: F Line: 4294967295]"},
      {Kax::Error(Kax::ErrorSource::Engine, 34, "T", 2),
       "[Tolk error:  Code: ERR_FILE_CREATE Function: T Line: 2]"},
      {Kax::Error(Kax::ErrorSource::PdfLibrary, 80, nullptr, 2),
       "[Mosk error:  Code: 80 Function:  Line: 0]"},
      {Kax::Error(Kax::ErrorSource::TextLibrary, 65, "N", 4, 0, "caf\xC3\xA9"),
       "[Fenn error:  Code: ERR_TEXT_UNSUPPORTED_ENCODING Function: N Line: 4 Description: \"caf\xC3\xA9\"]"},
  };
  // The flag true asks for the one-line form. toStdString encodes as UTF-8, so the accented letter
  // must come back as the two bytes C3 A9 it was given as.
  for (const auto& c : cases) EXPECT_EQ(Kax::ErrorToText(c.error, true).toStdString(), c.text);
}

TEST(KaxErrorTextsTest, MultiLineForms) {
  // An empty error gives the title alone. Otherwise each field has a line of its own with a tab
  // after the label, and the description stands without the quotes of the one-line form.
  EXPECT_EQ(Kax::ErrorToText(Kax::Error(), false).toStdString(), "Kax error\n");
  EXPECT_EQ(Kax::ErrorToText(Kax::Error(9, "Velmora::Kax::CreateDir", 102, -5, "d"), false).toStdString(),
            "Kax error\nCode:\tERR_WRONG_PARAM\nFunction:\tVelmora::Kax::CreateDir\nLine:\t102\nSEC:\t-5\n"
            "Description:\td\n");
  // With source Engine the 36 is still an application number and reads ERR_FILE_IO; the engine's
  // own record with 36, in the next test, reads ERR_FILE_CREATE.
  Kax::Error two(Kax::ErrorSource::Engine, 36, "F2", 7);
  two.Prepend(Kax::Error(Kax::ErrorSource::Engine, 9, "F1", 3));
  EXPECT_EQ(Kax::ErrorToText(two, false).toStdString(),
            "Tolk error\n#1\nCode:\tERR_WRONG_PARAM\nFunction:\tF1\nLine:\t3\n"
            "#2\nCode:\tERR_FILE_IO\nFunction:\tF2\nLine:\t7\n");
}

TEST(KaxErrorTextsTest, LibraryRecordsKeepTheirOwnNamesAndOrder) {
  Velmora::Tolk::Error tolk("Velmora::Tolk::B", 36, 5);
  tolk.Prepend(Velmora::Tolk::Error("Velmora::Tolk::A", 9, 4, 2));
  // Unlike the conversion to Kax::Error, this keeps the record's order: A was prepended last and
  // is #1. The title has a capital "Error" in the one-line form of a library record and a small
  // one in the multi-line form, so the two titles cannot be shared.
  EXPECT_EQ(Kax::TolkErrorToText(tolk, true).toStdString(),
            "[Tolk Error: #1: Code: ERR_WRONG_PARAM Function: Velmora::Tolk::A Line: 4 SEC: 2; "
            "#2: Code: ERR_FILE_CREATE Function: Velmora::Tolk::B Line: 5]");
  EXPECT_EQ(Kax::TolkErrorToText(tolk, false).toStdString(),
            "Tolk error\n#1\nCode:\tERR_WRONG_PARAM\nFunction:\tVelmora::Tolk::A\nLine:\t4\nSEC:\t2\n"
            "#2\nCode:\tERR_FILE_CREATE\nFunction:\tVelmora::Tolk::B\nLine:\t5\n");

  // Mosk and Fenn records take the code before the function, Tolk records the function before the
  // code.
  const Velmora::Mosk::Error mosk(36, "Velmora::Mosk::F", 8, 0, "d");
  EXPECT_EQ(Kax::MoskErrorToText(mosk, true).toStdString(),
            "[Mosk Error:  Code: ERR_PS_RANGE_CHECK Function: Velmora::Mosk::F Line: 8 Description: \"d\"]");
  EXPECT_EQ(
      Kax::MoskErrorToText(mosk, false).toStdString(),
      "Mosk error\nCode:\tERR_PS_RANGE_CHECK\nFunction:\tVelmora::Mosk::F\nLine:\t8\nDescription:\td\n");

  // Fenn's 21 is ERR_FILE_IO, the name that the application table gives to 36.
  const Velmora::Fenn::Error fenn(21, "Velmora::Fenn::F", 3);
  EXPECT_EQ(Kax::FennErrorToText(fenn, true).toStdString(),
            "[Fenn Error:  Code: ERR_FILE_IO Function: Velmora::Fenn::F Line: 3]");
  EXPECT_EQ(Kax::FennErrorToText(fenn, false).toStdString(),
            "Fenn error\nCode:\tERR_FILE_IO\nFunction:\tVelmora::Fenn::F\nLine:\t3\n");
  EXPECT_EQ(Kax::MoskErrorToText(Velmora::Mosk::Error(), true).toStdString(), "[Mosk Error: ]");
}

TEST(KaxErrorTextsTest, EightBitTextIsUtf8WhenValidElseLatin1) {
  EXPECT_EQ(Kax::EightBitToText("caf\xC3\xA9"), QStringLiteral("caf\u00E9"));
  // A lone E9 opens a three-byte UTF-8 sequence that never follows, so the text is not valid UTF-8
  // and is read as Latin-1, where E9 is the same letter as C3 A9 above.
  EXPECT_EQ(Kax::EightBitToText("caf\xE9"), QStringLiteral("caf\u00E9"));
  // QString compares null and empty as equal, so this asks only that a null pointer gives no
  // characters.
  EXPECT_EQ(Kax::EightBitToText(static_cast<const char*>(nullptr)), QString());
}

}  // namespace
