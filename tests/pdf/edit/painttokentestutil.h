#pragma once
// Helpers of the painting-token tests (path colours, vector tokens, the content editor): a
// core over a one-page file made from content text and resource entries, the content of
// that page, and tokens by kind and index through a content editor.
#include <memory>
#include <string>
#include <string_view>

#include "pdf/edit/contenteditor.h"
#include "pdf/edit/vectortoken.h"
#include "tests/pdf/content/contentcoretestutil.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL::Testing {

// A one-page file (media box `box`) whose page shows `content` with the resource entries
// `resources` (the inside of its Resources dictionary); `more` adds objects from number 10.
inline std::string OnePage(std::string_view content, std::string_view resources = "",
                           const std::map<std::uint64_t, std::string>& more = {},
                           std::string_view box = "0 0 300 300") {
  COS::Testing::PdfBuilder b;
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(box) + "] /Contents 4 0 R";
  if (!resources.empty()) page += " /Resources << " + std::string(resources) + " >>";
  b.Add(3, page + " >>");
  b.Add(4, StreamObject(content));
  for (const auto& [number, body] : more) b.Add(number, body);
  return b.Build();
}

// The library started, and a core with the editor of its first page.
class PaintTokenTest : public CoreTest {
 protected:
  void TearDown() override {
    editor_.reset();
    core_.reset();
    CoreTest::TearDown();
  }

  void OpenPage(std::string_view content, std::string_view resources = "",
                const std::map<std::uint64_t, std::string>& more = {}, std::string_view box = "0 0 300 300") {
    editor_.reset();
    core_ = OpenBytes(OnePage(content, resources, more, box));
    editor_ = std::make_shared<ContentEditor>(core_, core_->GetContent(PagesOf(*core_).at(0)));
  }
  Content& TheContent() { return *editor_->GetContent(); }
  std::string Text() { return Printed(TheContent()); }
  std::shared_ptr<VectorToken> Vector(std::int32_t index) { return editor_->GetVectorToken(index); }

  CorePtr core_;
  std::shared_ptr<ContentEditor> editor_;
};

}  // namespace Velmora::Mosk::DAL::Testing
