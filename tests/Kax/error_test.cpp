/*
 * Checks how an application error gathers a chain of up to five entries, how the error records of
 * three libraries turn into such a chain, and how the handler passes errors on. The two helpers
 * translate between plain code lists and chains, so an expected chain can be written as its codes
 * with entry 0 first. The handler test clears the caller's error after each report, so what it
 * reads back must be a copy.
 */
#include "Kax/error.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <vector>

#include "Kax/errorhandler.h"
#include "Kax/errortexts.h"
#include "engine/base/error.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace {

namespace Kax = Velmora::Kax;

// An application error whose entries carry these codes, entry 0 first.
Kax::Error ErrorChainOf(const std::vector<int>& codes) {
  Kax::Error error;
  // Prepend puts the new entry in front, so the codes go in last to first: {1, 2, 3} adds 3, then
  // 2, then 1, and 1 ends as entry 0. Each code doubles as its line number.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) error.Prepend(Kax::Error(*it, "F", *it));
  return error;
}

std::vector<int> ErrorCodesOf(const Kax::Error& error) {
  std::vector<int> codes;
  for (std::uint8_t i = 0; i < error.GetCount(); ++i) codes.push_back(error.GetCode(i));
  return codes;
}

TEST(KaxErrorTest, PrependKeepsAtMostFiveEntries) {
  // The front chain stays whole and the back one loses its tail: {7, 8, 9} before {1, 2, 3, 4}
  // would make seven entries, so 3 and 4 are dropped and the chain is marked incomplete. Exactly
  // five entries, as with {7, 8} before {1, 2, 3}, lose nothing.
  const struct {
    std::vector<int> front, back, expected;
    bool complete;
  } cases[] = {
      {{9}, {1, 2, 3, 4, 5}, {9, 1, 2, 3, 4}, false}, {{7, 8, 9}, {1, 2, 3, 4}, {7, 8, 9, 1, 2}, false},
      {{7, 8}, {1, 2, 3}, {7, 8, 1, 2, 3}, true},     {{}, {1, 2}, {1, 2}, true},
      {{1, 2, 3, 4, 5}, {}, {1, 2, 3, 4, 5}, true},
  };
  for (const auto& c : cases) {
    Kax::Error error = ErrorChainOf(c.back);
    error.Prepend(ErrorChainOf(c.front));
    EXPECT_EQ(ErrorCodesOf(error), c.expected);
    EXPECT_EQ(error.IsComplete(), c.complete);
    // Entries past the count read as empty.
    EXPECT_EQ(error.GetCode(error.GetCount()), 0);
    EXPECT_EQ(error.GetDescription(error.GetCount()), "");
  }

  Kax::Error self = ErrorChainOf({1, 2, 3});
  // The argument is the target itself, so the result must be as if the old entries had been copied
  // first; of the six entries the last, 3, is dropped.
  self.Prepend(self);
  EXPECT_EQ(ErrorCodesOf(self), (std::vector<int>{1, 2, 3, 1, 2}));

  // Only Clear or a complete copy makes a truncated error complete again.
  Kax::Error truncated = ErrorChainOf({1, 2, 3, 4, 5});
  truncated.Prepend(Kax::Error(6, "F", 1));
  Kax::Error copy(truncated);
  EXPECT_FALSE(copy.IsComplete());
  copy = ErrorChainOf({1});
  EXPECT_TRUE(copy.IsComplete());
  EXPECT_EQ(copy.GetCount(), 1);
  // Before the assignment the copy held 6, 1, 2, 3, 4, so the old code 1 in entry 1 must not show
  // through behind the shorter chain.
  EXPECT_EQ(copy.GetCode(1), 0);
  truncated.Clear();
  EXPECT_TRUE(truncated.IsComplete());
  EXPECT_TRUE(truncated.IsEmpty());
}

TEST(KaxErrorTest, LibraryRecordsAreReversedAndMapped) {
  // Engine record A (newest), B, C.
  Velmora::Tolk::Error tolk("C", 36, 30, 0, "c");
  tolk.Prepend(Velmora::Tolk::Error("B", 39, 20, -2));
  tolk.Prepend(Velmora::Tolk::Error("A", 22, 10));
  // Conversion turns the order round: the record has A in front, the application error has C as
  // entry 0. The engine's 36, 39 and 22 become ERR_FILE_CREATE, ERR_FILE_IO and ERR_ODA_TEIGHA,
  // while line, secondary code and description carry over.
  const Kax::Error fromTolk(tolk);
  ASSERT_EQ(fromTolk.GetCount(), 3);
  EXPECT_TRUE(fromTolk.IsComplete());
  const struct {
    const char* function;
    int code, line;
    std::int64_t secondary;
    const char* description;
  } expected[] = {{"C", Kax::ERR_FILE_CREATE, 30, 0, "c"},
                  {"B", Kax::ERR_FILE_IO, 20, -2, ""},
                  {"A", Kax::ERR_ODA_TEIGHA, 10, 0, ""}};
  for (std::uint8_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(fromTolk.GetFunction(i), expected[i].function);
    EXPECT_EQ(fromTolk.GetSource(i), Kax::ErrorSource::Engine);
    EXPECT_EQ(fromTolk.GetCode(i), expected[i].code);
    EXPECT_EQ(fromTolk.GetLine(i), expected[i].line);
    EXPECT_EQ(fromTolk.GetSecondaryCode(i), expected[i].secondary);
    EXPECT_EQ(fromTolk.GetDescription(i), expected[i].description);
  }

  const Kax::Error fromMosk{Velmora::Mosk::Error(18, "M", 1)};
  EXPECT_EQ(fromMosk.GetSource(), Kax::ErrorSource::PdfLibrary);
  EXPECT_EQ(Kax::GetErrorName(fromMosk.GetCode()), QStringLiteral("ERR_RESOURCE_DAMAGED"));
  const Kax::Error fromFenn{Velmora::Fenn::Error(17, "N", 1)};
  EXPECT_EQ(fromFenn.GetSource(), Kax::ErrorSource::TextLibrary);
  EXPECT_EQ(fromFenn.GetCode(), Kax::ERR_TEXT_UNSUPPORTED_ENCODING);
  EXPECT_TRUE(Kax::Error(Velmora::Mosk::Error()).IsEmpty());

  // A full record whose older entries were dropped converts to a complete error.
  Velmora::Mosk::Error full(1, "M", 1);
  // One entry and five more make six, so the entry with code 1 falls out of the record.
  for (int i = 0; i < 5; ++i) full.Prepend(Velmora::Mosk::Error(8, "M", 2));
  ASSERT_FALSE(full.IsComplete());
  const Kax::Error fromFull(full);
  EXPECT_EQ(fromFull.GetCount(), 5);
  EXPECT_TRUE(fromFull.IsComplete());
}

TEST(KaxErrorTest, MissingFunctionTextGivesLineZero) {
  const Kax::Error error(Kax::ERR_UNKNOWN, nullptr, 55, 3, "d");
  EXPECT_STREQ(error.GetFunction(), "");
  EXPECT_EQ(error.GetLine(), 0);
  EXPECT_EQ(error.GetSecondaryCode(), 3);
  EXPECT_EQ(error.GetSource(), Kax::ErrorSource::Application);
  const Kax::Error fromRecord{Velmora::Tolk::Error(nullptr, 9, 77)};
  EXPECT_STREQ(fromRecord.GetFunction(), "");
  EXPECT_EQ(fromRecord.GetLine(), 0);
}

TEST(KaxErrorHandlerTest, ReportKeepsACopyAndEmitsOnce) {
  Kax::ErrorHandler handler;
  EXPECT_TRUE(handler.GetLastError().IsEmpty());
  // moc records the parameter type as the declaration spells it, less const and reference, so this
  // lookup fails if the signal stops spelling out Kax::Error. Connections made by signature text
  // depend on the same string.
  const int index = handler.metaObject()->indexOfSignal("ErrorThrown(Kax::Error)");
  ASSERT_GE(index, 0);

  QSignalSpy spy(&handler, &Kax::ErrorHandler::ErrorThrown);
  Kax::Error error(Kax::ERR_FILE_IO, "Velmora::Kax::F", 12, 0, "gone");
  handler.ReportError(error);
  error.Clear();
  ASSERT_EQ(spy.count(), 1);
  const auto reported = spy.at(0).at(0).value<Kax::Error>();
  EXPECT_EQ(reported.GetCode(), Kax::ERR_FILE_IO);
  EXPECT_EQ(reported.GetDescription(), "gone");
  EXPECT_EQ(handler.GetLastError().GetCode(), Kax::ERR_FILE_IO);
  EXPECT_EQ(handler.GetLastError().GetDescription(), "gone");

  // Queued to a receiver, the error travels as a copy of its own.
  QObject receiver;
  Kax::Error received;
  // A queued connection stores the argument in an event, so Kax::Error must be a type that Qt's
  // meta-object system can copy. The lambda runs only in processEvents, after the caller's error
  // has been cleared.
  QObject::connect(
      &handler, &Kax::ErrorHandler::ErrorThrown, &receiver,
      [&received](const Kax::Error& error) { received = error; }, Qt::QueuedConnection);
  Kax::Error queued(Kax::ERR_ABORTED, "Velmora::Kax::G", 3, 0, "queued");
  handler.ReportError(queued);
  queued.Clear();
  EXPECT_TRUE(received.IsEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(received.GetCode(), Kax::ERR_ABORTED);
  EXPECT_EQ(received.GetDescription(), "queued");
  EXPECT_EQ(spy.count(), 2);
}

}  // namespace
