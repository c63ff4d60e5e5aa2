#pragma once
// Helpers of the editable-content tests: the library started with a scratch folder, cores
// over hand-made bytes or files, the pages of a core's page tree, typed operators from
// content text, and what a content prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/content/content.h"
#include "pdf/core/core.h"
#include "pdf/fonts/fontcollector.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/library/startup.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/content/contenttestutil.h"
#include "tests/pdf/cos/documenttestutil.h"

namespace Velmora::Mosk::DAL::Testing {

namespace fs = std::filesystem;

// The document model's library started for each test.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Error e = Initialize({QUARLIN_DATA_DIR}, scratch_.Slash(), nullptr, 1, 3, 6, false);
    ASSERT_TRUE(e.IsEmpty()) << e.ToString();
  }
  void TearDown() override {
    // The process-wide font collection that a core's font cache builds on first use is
    // dropped, so that the program ends with the counted total it began with.
    Helpers::Fonts::FontCollector::SetSystemFontsForTesting(nullptr);
    EXPECT_TRUE(UnInitialize().IsEmpty());
  }

  // A copy of `source` in the test's own folder, to be changed and saved.
  fs::path Copy(const fs::path& source) {
    const fs::path to = files_.Path() / source.filename();
    fs::copy_file(source, to, fs::copy_options::overwrite_existing);
    return to;
  }

  Velmora::Testing::ScratchFolder scratch_;
  Velmora::Testing::ScratchFolder files_;
};

inline CorePtr OpenBytes(std::string_view pdf, std::int32_t undoDepth = 10) {
  return std::make_shared<Core>(COS::Testing::Bytes(pdf), nullptr, DocumentOptions{undoDepth, false});
}

inline CorePtr OpenFile(const fs::path& path, bool readOnly, std::int32_t undoDepth = 10) {
  return std::make_shared<Core>(std::make_shared<IO::File>(path.string(), false, readOnly), nullptr,
                                DocumentOptions{undoDepth, false});
}

// A stream object's text: `data` with its Length and any `entries`.
inline std::string StreamObject(std::string_view data, std::string_view entries = "") {
  return "<< /Length " + std::to_string(data.size()) + " " + std::string(entries) + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

// The handle of indirect object `number` as class T.
template <class T>
Sarn::SwapablePtr<T> Handle(Core& core, std::int64_t number) {
  return Sarn::SwapablePtr<T>(core.GetDocument().GetObjectPtr(number, 0));
}

// The page leaves in document order (a small walk with a visited set, for test files).
inline std::vector<PagePtr> PagesOf(Core& core) {
  std::vector<PagePtr> pages;
  std::set<const void*> visited;
  std::function<void(const Sarn::SwapablePtr<Sarn::Dictionary_PageTreeNode>&, int)> walk =
      [&](const Sarn::SwapablePtr<Sarn::Dictionary_PageTreeNode>& node, int depth) {
        if (node.IsNull() || depth > 64 || !visited.insert(node.GetRep()).second) return;
        for (const auto& [kid, page] : node->Kids) {
          if (page.IsNotNull()) pages.push_back(page);
          if (kid.IsNotNull()) walk(kid, depth + 1);
        }
      };
  walk(core.GetCatalog()->Pages, 0);
  return pages;
}

// What the content's operator list prints.
inline std::string Printed(Content& content) {
  String text;
  content.GetOperators().Save(std::make_shared<IO::StringBuffer>(&text));
  return std::string(text.data(), text.size());
}

// What content text prints once parsed.
inline std::string PrintedText(std::string_view text) {
  return Sarn::Content::Testing::SaveText(*Sarn::Content::Testing::LoadList(text));
}

// A new typed operator for one operator of content text (the caller owns it).
inline Sarn::Content::Operator* MakeOperator(std::string_view text) {
  return Sarn::Content::Operator::Create(Sarn::Content::Testing::ParseOne(text), false, 7);
}

// The position of the `index`-th operator.
inline Content::Position At(Content& content, std::size_t index) {
  auto it = content.GetOperators().operators.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(index));
  return it;
}

// The in-use objects of a file as qpdf counts them.
inline int QpdfObjectCount(const fs::path& path) {
  const std::string xref =
      Velmora::Testing::RunCommand("qpdf --show-xref " + Velmora::Testing::ShellQuote(path));
  int count = 0;
  for (std::size_t at = xref.find("compressed"); at != std::string::npos; at = xref.find("compressed", at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace Velmora::Mosk::DAL::Testing
