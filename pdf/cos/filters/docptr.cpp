/*
 * Reads filter parameters, following indirect references through a document that may be absent.
 * GetParameter does the lookup and DocPtr::Resolve follows the reference; the typed readers build
 * on both and differ in how they treat a missing or unsuitable value.
 */
#include "pdf/cos/filters/docptr.h"

#include "pdf/error.h"

namespace Velmora::Mosk::COS::Filter {

const DocPtr::Reader* DocPtr::operator->() const {
  if (reader_.document_ == nullptr) {
    throw Error(ERR_PDF_SYNTAX, "Velmora::Mosk::COS::Filter::DocPtr::operator ->", __LINE__);
  }
  return &reader_;
}

ObjectPtr DocPtr::Resolve(const ObjectPtr& value) const {
  // Direct and empty values return before operator-> is reached, so parameters without references
  // can be read with no document; a reference then throws ERR_PDF_SYNTAX.
  if (!value || !value->IsReference()) return value;
  return (*this)->ReadIndirectObject(value);
}

ObjectPtr GetParameter(const DocPtr& document, const ObjectPtr& params, std::string_view key) {
  if (!params || !params->IsDictionary()) return {};
  return document.Resolve(params->GetDictionary().Get(key));
}

std::int64_t ReadIntParameter(const DocPtr& document, const ObjectPtr& params, std::string_view key,
                              std::int64_t fallback) {
  const ObjectPtr value = GetParameter(document, params, key);
  return value ? value->ToInt() : fallback;
}

std::int64_t ReadIntParameterIfNumber(const DocPtr& document, const ObjectPtr& params, std::string_view key,
                                      std::int64_t fallback) {
  const ObjectPtr value = GetParameter(document, params, key);
  return value && value->IsNumber() ? value->ToInt() : fallback;
}

bool ReadBoolParameter(const DocPtr& document, const ObjectPtr& params, std::string_view key, bool fallback) {
  const ObjectPtr value = GetParameter(document, params, key);
  return value ? value->ToBoolean() : fallback;
}

}  // namespace Velmora::Mosk::COS::Filter
