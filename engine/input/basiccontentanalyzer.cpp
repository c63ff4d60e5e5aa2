#include "engine/input/basiccontentanalyzer.h"

#include "engine/base/error.h"
#include "pdf/dal/document.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Tolk::PDF {

BasicContentAnalyzer::BasicContentAnalyzer(std::shared_ptr<Mosk::DAL::Document> document_)
    : document(std::move(document_)) {
  if (!document)
    throw Error("Velmora::Tolk::PDF::BasicContentAnalyzer::BasicContentAnalyzer", ERR_WRONG_PARAM, __LINE__);
}

BasicContentAnalyzer::~BasicContentAnalyzer() = default;

void BasicContentAnalyzer::Analyze(const Mosk::DAL::PagePtr&) {
  throw Error("Velmora::Tolk::PDF::BasicContentAnalyzer::Analyze", ERR_NOT_IMPLEMENTED, __LINE__);
}

}  // namespace Velmora::Tolk::PDF
