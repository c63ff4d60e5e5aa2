/*
 * Scans page or form content for text-showing operators and drawn images, by one of two routes. An
 * operator list already held by the library is walked by AnalyzeOperators; otherwise the decoded
 * bytes go through ParseText, whose parser calls back OnOperatorCreated. Both routes hand a Do to
 * FollowXObject, which looks the name up in the current resources and runs a nested analyser on a
 * form. The resources are therefore set before either route starts, and nested analysers share one
 * list of open forms.
 */
#include "engine/input/basiccontentanalyzer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/base/error.h"
#include "pdf/content/content.h"
#include "pdf/content/operator_image.h"
#include "pdf/dal/document.h"
#include "pdf/io/membuffer.h"
#include "pdf/limits.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/stream.h"

namespace Velmora::Tolk::PDF {

namespace {

namespace Ops = Mosk::Sarn::Content;

constexpr const char* kOnOperatorCreated = "Velmora::Tolk::PDF::BasicContentAnalyzer::OnOperatorCreated";

// A range test: it relies on the library numbering the text-showing operators from Tj to TJ with
// no other operator between them.
bool IsTextShowing(std::int32_t id) { return id >= Ops::kOperator_Tj && id <= Ops::kOperator_TJ; }


// Hands the operators of `owner`'s parsed content to `analyse` when the library holds one, and
// trims the library's content cache afterwards, whatever happens; answers whether it did.
template <class Owner, class Analyse>
bool AnalyzerWithParsedContent(const Mosk::DAL::CorePtr& core, const Owner& owner, Analyse&& analyse) {
  // False means nothing was analysed and the caller has to parse the data itself; a held list that
  // is empty still answers true.
  if (!core->ContentExists(owner)) return false;
  try {
    analyse(core->GetContent(owner)->GetOperators().operators);
  } catch (...) {
    core->TrimContentCache();
    throw;
  }
  core->TrimContentCache();
  return true;
}

}  // namespace

BasicContentAnalyzer::BasicContentAnalyzer(std::shared_ptr<Mosk::DAL::Document> document_)
    : document(std::move(document_)) {
  if (!document)
    throw Error("Velmora::Tolk::PDF::BasicContentAnalyzer::BasicContentAnalyzer", ERR_WRONG_PARAM, __LINE__);
}

BasicContentAnalyzer::~BasicContentAnalyzer() = default;

void BasicContentAnalyzer::Analyze(const Mosk::DAL::PagePtr& page) {
  hasText = hasImages = false;
  resources = {};
  if (page.IsNull()) return;
  const Mosk::DAL::CorePtr& core = document->GetCore();
  Mosk::Sarn::SwapablePtr<Mosk::Sarn::Stream> single;
  Mosk::Sarn::SwapablePtr<Mosk::Sarn::Array<Mosk::Sarn::SwapablePtr<Mosk::Sarn::Stream>>> several;
  {
    Mosk::Sarn::Memory::AutoLockPtr pin(page);
    resources = page->Resources;
    single = page->Contents_Stream;
    several = page->Contents_Array;
  }
  if (AnalyzerWithParsedContent(core, page, [this](const auto& operators) { AnalyzeOperators(operators); })) {
    return;
  }
  if (single.IsNotNull()) {
    Mosk::Sarn::Memory::AutoLockPtr pin(single);
    ParseText(single->Data);
  } else if (several.IsNotNull()) {
    // The streams of an array are one content, split anywhere: joined with a space before each.
    Mosk::String joined;
    for (const auto& stream : *several) {
      if (stream.IsNull()) continue;
      Mosk::Sarn::Memory::AutoLockPtr pin(stream);
      // Keeps the tokens of neighbouring streams apart: one ending in Q and the next starting with
      // BT would otherwise read as QBT.
      joined += ' ';
      joined += stream->Data;
    }
    ParseText(joined);
  }
}

void BasicContentAnalyzer::AnalyzeForm(const Mosk::DAL::FormPtr& form) {
  hasText = hasImages = false;
  resources = {};
  if (form.IsNull()) return;
  const void* identity = form.GetRep();
  // If form A draws B and B draws A, the list holds A and B when A comes round again, and that
  // inner call returns with both answers still false.
  if (formsInProgress->size() >= static_cast<std::size_t>(Mosk::Limits::kMaxResourceDepth) ||
      std::find(formsInProgress->begin(), formsInProgress->end(), identity) != formsInProgress->end()) {
    return;
  }
  formsInProgress->push_back(identity);
  // Takes the form off the list on every way out, exceptions included, so that a later Do can
  // analyse the same form again.
  struct Leave {
    std::vector<const void*>* forms;
    ~Leave() { forms->pop_back(); }
  } leave{formsInProgress};
  const Mosk::DAL::CorePtr& core = document->GetCore();
  {
    Mosk::Sarn::Memory::AutoLockPtr pin(form);
    resources = form->Resources;
  }
  if (AnalyzerWithParsedContent(core, form, [this](const auto& operators) { AnalyzeOperators(operators); })) {
    return;
  }
  Mosk::Sarn::Memory::AutoLockPtr pin(form);
  ParseText(form->Data);
}

void BasicContentAnalyzer::ParseText(const Mosk::String& text) {
  if (text.empty()) return;
  pending = nullptr;
  Load(std::make_shared<Mosk::IO::ConstMemBuffer>(text.data(), text.size()));
  // The parser would report an error of ours as one of its own: it comes out as it was.
  if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
}

void BasicContentAnalyzer::AnalyzeOperators(const Mosk::Sarn::Content::Operators::OperatorList& operators) {
  for (const Ops::Operator* op : operators) {
    if (!op) continue;
    const std::int32_t id = op->GetId();
    if (IsTextShowing(id)) {
      hasText = true;
    } else if (id == Ops::kOperator_BI_ID_EI) {
      hasImages = true;
    } else if (id == Ops::kOperator_Do && resources.IsNotNull()) {
      const Mosk::String& name = static_cast<const Ops::Operator_Do*>(op)->name;
      FollowXObject(std::string_view(name.data(), name.size()));
    }
    if (Done()) return;
  }
}

void BasicContentAnalyzer::FollowXObject(std::string_view name) {
  Mosk::DAL::FormPtr form;
  {
    Mosk::Sarn::Memory::AutoLockPtr pin(resources);
    const Mosk::Sarn::Dictionary_Resource& dictionary = *resources;
    // With an image already found this lookup is skipped and the name is tried only as a form,
    // which may still bring the missing text.
    if (!hasImages && dictionary.XObject.First.find(name) != dictionary.XObject.First.end()) {
      hasImages = true;
      return;
    }
    const auto found = dictionary.XObject.Third.find(name);
    if (found == dictionary.XObject.Third.end()) return;
    form = found->second;
  }
  // A separate analyser, so that this one's resources stay in force for the operators after the
  // Do.
  BasicContentAnalyzer nested(document);
  // Must come before AnalyzeForm: with its own empty list the nested analyser would not see the
  // forms open further out, and a cycle would not be noticed.
  nested.formsInProgress = formsInProgress;
  nested.AnalyzeForm(form);
  hasImages = hasImages || nested.hasImages;
  hasText = hasText || nested.hasText;
}

bool BasicContentAnalyzer::OnOperatorCreated(Mosk::COS::Content::Operator& op) {
  try {
    return Examine(op);
  } catch (...) {
    // An error raised while a form is parsed is rethrown by the nested ParseText and caught here
    // by the outer analyser, so it travels outwards one level at a time.
    pending = std::current_exception();
    return false;
  }
}

bool BasicContentAnalyzer::Examine(Mosk::COS::Content::Operator& op) {
  const Mosk::String& name = op.GetName();
  if (name == Mosk::COS::Content::Operators::kInlineImage) {
    hasImages = true;
  } else if (name == "Do") {
    if (resources.IsNotNull()) {
      if (op.GetOperandCount() != 1 || !op.GetOperand(0) || !op.GetOperand(0)->IsName())
        throw Error(kOnOperatorCreated, ERR_PDF_SYNTAX, __LINE__);
      const Mosk::String& xobject = op.GetOperand(0)->GetName();
      FollowXObject(std::string_view(xobject.data(), xobject.size()));
    }
  } else if (name == "Tj" || name == "TJ" || name == "'" || name == "\"") {
    hasText = true;
  }
  // Further operators could not change the answers once both are yes.
  return !Done();
}

}  // namespace Velmora::Tolk::PDF
