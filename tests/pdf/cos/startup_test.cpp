/*
 * Checks the library's start and stop and the document identifiers tied to them. Every start that
 * succeeds is counted and needs a stop of its own; the folder and buffer size of the first start
 * stay in force until the last stop. Identifiers still held make that last stop fail until they
 * are released. This state is shared by the whole process, so each test ends with the library
 * stopped, ready for the next one.
 */
#include "pdf/cos/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "pdf/cos/decodebuffer.h"
#include "pdf/io/filesystem.h"
#include "tests/pdf/io/scratchfolder.h"

namespace cos_startup_test {
using namespace Velmora::Mosk;

namespace {

// Returns the code of the Error thrown by GetDocumentID, or 0 if it returns normally. An
// identifier granted here would stay held and block the last stop, so the tests call this where
// the library is not started.
std::int32_t IdError() {
  try {
    COS::GetDocumentID();
  } catch (const Error& e) {
    return e.GetCode();
  }
  return 0;
}

TEST(StartUp, CountedStartAndStop) {
  QuarlinTest::ScratchFolder scratch, other;
  EXPECT_EQ(COS::UnInitialize().GetCode(), ERR_NOT_INITIALIZED);
  EXPECT_EQ(IdError(), ERR_NOT_INITIALIZED);

  ASSERT_TRUE(COS::Initialize(scratch.Slash(), 4096).IsEmpty());
  ASSERT_TRUE(COS::Initialize(other.Slash(), 8192).IsEmpty());  // only counted
  EXPECT_EQ(ToStdString(GetTempFolder()), scratch.Slash());
  EXPECT_EQ(COS::DecodeBuffer().Size(), 4096u);

  EXPECT_TRUE(COS::UnInitialize().IsEmpty());  // counts down, still started
  EXPECT_EQ(ToStdString(GetTempFolder()), scratch.Slash());
  const std::uint32_t id = COS::GetDocumentID();
  EXPECT_EQ(id, 1u);

  // The last stop waits for the documents to close.
  Error busy = COS::UnInitialize();
  EXPECT_EQ(busy.GetCode(), ERR_OBJECT_BUSY);
  EXPECT_STREQ(busy.GetFunction(), "Velmora::Mosk::COS::UnInitialize");
  // The refused stop left the start counted: once identifier 1 is released, the same call
  // succeeds.
  COS::ReleaseDocumentID(id);
  EXPECT_TRUE(COS::UnInitialize().IsEmpty());

  EXPECT_EQ(ToStdString(GetTempFolder()), "");
  EXPECT_EQ(IdError(), ERR_NOT_INITIALIZED);
  EXPECT_EQ(COS::UnInitialize().GetCode(), ERR_NOT_INITIALIZED);
}

TEST(StartUp, DefaultBufferSize) {
  QuarlinTest::ScratchFolder scratch;
  ASSERT_TRUE(COS::Initialize(scratch.Slash()).IsEmpty());
  EXPECT_EQ(COS::DecodeBuffer().Size(), 52'428'800u);
  EXPECT_TRUE(COS::UnInitialize().IsEmpty());
}

TEST(StartUp, DocumentIdentifiersAreSmallestFreeAndLimitedToOneHundred) {
  QuarlinTest::ScratchFolder scratch;
  ASSERT_TRUE(COS::Initialize(scratch.Slash(), 16).IsEmpty());
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(COS::GetDocumentID());
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
  COS::ReleaseDocumentID(2);
  COS::ReleaseDocumentID(2);   // not held any more: nothing happens
  COS::ReleaseDocumentID(77);  // never held
  // 1 and 3 are still held, so 2 is the smallest free number. The repeated release did not free it
  // twice: the next one handed out is 4.
  EXPECT_EQ(COS::GetDocumentID(), 2u);

  for (std::uint32_t expected = 4; expected <= 100; ++expected) ASSERT_EQ(COS::GetDocumentID(), expected);
  try {
    COS::GetDocumentID();
    ADD_FAILURE() << "a 101st identifier was handed out";
  } catch (const Error& e) {
    EXPECT_EQ(e.GetCode(), ERR_NOT_ENOUGH_RESOURCES);
    EXPECT_STREQ(e.GetFunction(), "Velmora::Mosk::COS::GetDocumentID");
  }
  COS::ReleaseDocumentID(57);
  EXPECT_EQ(COS::GetDocumentID(), 57u);

  // One start is counted and 100 identifiers are held, so the stop is refused; releasing 1 to 100
  // lets it through.
  EXPECT_EQ(COS::UnInitialize().GetCode(), ERR_OBJECT_BUSY);
  for (std::uint32_t id = 1; id <= 100; ++id) COS::ReleaseDocumentID(id);
  EXPECT_TRUE(COS::UnInitialize().IsEmpty());
}

TEST(StartUp, FailedStartIsReportedAndNotCounted) {
  QuarlinTest::ScratchFolder scratch;
  // The per-user folder name is taken by a link: no private default folder can be had.
  std::filesystem::create_directory_symlink(scratch.Path(),
                                            scratch.Path() / ("quarlin-" + std::to_string(::geteuid())));
  QuarlinTest::ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
  QuarlinTest::ScopedEnv tmp("TMPDIR", scratch.Path().string());
  Error e = COS::Initialize("", 16);
  ASSERT_FALSE(e.IsEmpty());
  // Index 0 is the outer error, set by Initialize; index 1 is the error that led to it.
  EXPECT_EQ(e.GetCode(0), ERR_UNKNOWN);
  EXPECT_STREQ(e.GetFunction(0), "Velmora::Mosk::COS::Initialize");
  EXPECT_EQ(e.GetCode(1), ERR_DIR_GET_DEFAULT);  // the cause, kept behind
  EXPECT_EQ(IdError(), ERR_NOT_INITIALIZED);
  // Had the failed start been counted, this stop would succeed.
  EXPECT_EQ(COS::UnInitialize().GetCode(), ERR_NOT_INITIALIZED);

  e = COS::Initialize(scratch.Slash(), 0xFFFFFFFFu);  // above the decoded-size limit
  EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
  EXPECT_NE(e.GetDescription().find("kMaxDecodedStreamSize"), std::string::npos);
  EXPECT_EQ(COS::UnInitialize().GetCode(), ERR_NOT_INITIALIZED);
}

}  // namespace
}  // namespace cos_startup_test
