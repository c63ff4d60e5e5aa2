#pragma once
// Tells whether a PDF page's content shows text and whether it draws a picture, from its
// content operators alone: no rendering, no fonts, no colours. Form XObjects are followed with
// their own resources. Parsing stops as soon as both answers are yes. The PDF document asks it
// about its first pages to decide whether the document looks scanned.
#include <exception>
#include <memory>
#include <vector>

#include "pdf/content/operators.h"
#include "pdf/core/core.h"
#include "pdf/core/pagetree.h"
#include "pdf/cos/operators.h"

namespace Velmora::Mosk::DAL {
class Document;
}

namespace Velmora::Tolk::PDF {

class BasicContentAnalyzer : public Mosk::COS::Content::Operators {
 public:
  // A null document: ERR_WRONG_PARAM.
  explicit BasicContentAnalyzer(std::shared_ptr<Mosk::DAL::Document> document);
  ~BasicContentAnalyzer() override;
  BasicContentAnalyzer(const BasicContentAnalyzer&) = delete;
  BasicContentAnalyzer& operator=(const BasicContentAnalyzer&) = delete;

  // Sets hasText and hasImages for the page: from the library's cached operator list when it
  // holds one, else by parsing the decoded Contents (an array joined with a space before each
  // stream). A Do without exactly one name operand: ERR_PDF_SYNTAX. Errors of the library pass
  // through.
  virtual void Analyze(const Mosk::DAL::PagePtr& page);
  // The same for a form, with the form's own resources only. A form already being analysed
  // further out, or one nested beyond Mosk::Limits::kMaxResourceDepth, is skipped.
  void AnalyzeForm(const Mosk::DAL::FormPtr& form);
  // Walks a parsed operator list.
  void AnalyzeOperators(const Mosk::Sarn::Content::Operators::OperatorList& operators);

  // The parser's call for every operator it reads; false stops parsing.
  bool OnOperatorCreated(Mosk::COS::Content::Operator& op) override;

  // A text-showing operator was seen.
  bool hasText = false;
  // An image XObject was drawn or an inline image found.
  bool hasImages = false;

 protected:
  std::shared_ptr<Mosk::DAL::Document> document;
  Mosk::DAL::ResourcePtr resources;

 private:
  // Looks the XObject name up: an image sets hasImages, a form is analysed and its answers
  // are added.
  void FollowXObject(std::string_view name);
  void ParseText(const Mosk::String& text);
  bool Done() const { return hasText && hasImages; }
  // The work of OnOperatorCreated; what it throws is kept in `pending` for ParseText.
  bool Examine(Mosk::COS::Content::Operator& op);

  std::exception_ptr pending;

  // The forms being analysed, outermost first, shared with the nested analysers.
  std::vector<const void*> ownForms;
  std::vector<const void*>* formsInProgress = &ownForms;
};

}  // namespace Velmora::Tolk::PDF
