#pragma once
// Helpers of the typed content tests: parsing content text into untyped operators,
// typed lists over text, and the text a list prints.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/cos/operators.h"
#include "pdf/cos/startup.h"
#include "pdf/io/stringbuffer.h"
#include "tests/pdf/cos/operatorstestutil.h"

namespace Velmora::Mosk::Sarn::Content::Testing {

// The library started for the test's duration (decode buffers, filters).
class StartedTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(COS::Initialize().GetCode(), 0); }
  void TearDown() override { COS::UnInitialize(); }
};

inline COS::EncodingSettings DefaultEncoding() { return COS::EncodingSettings{1, 100, 0, 0, 0}; }

// The untyped operators of content text, as the file layer parses them.
inline std::vector<UntypedOperator> ParseUntyped(std::string_view text) {
  COS::Content::Operators codec;
  codec.Load(COS::Testing::Stream(text));
  return std::vector<UntypedOperator>(codec.GetOperators().begin(), codec.GetOperators().end());
}

// The one untyped operator of `text`.
inline UntypedOperator ParseOne(std::string_view text) {
  std::vector<UntypedOperator> ops = ParseUntyped(text);
  EXPECT_EQ(ops.size(), 1u) << text;
  return ops.empty() ? UntypedOperator() : ops.front();
}

// A typed list loaded from `text`.
inline std::unique_ptr<Operators> LoadList(std::string_view text, std::int32_t version = 7) {
  auto list = std::make_unique<Operators>(DefaultEncoding(), version);
  list->Load(COS::Testing::Stream(text));
  return list;
}

inline std::string SaveText(Operators& list) {
  Mosk::String saved;
  list.Save(std::make_shared<IO::StringBuffer>(&saved));
  return std::string(saved.data(), saved.size());
}

// What `op` prints, alone in a list.
inline std::string Written(const Operator& op) {
  Operators list(DefaultEncoding(), 7);
  list.AddOperator(op.Clone());
  return SaveText(list);
}

}  // namespace Velmora::Mosk::Sarn::Content::Testing
