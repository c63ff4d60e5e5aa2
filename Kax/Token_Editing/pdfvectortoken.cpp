/*
 * Ties a vector token to the path token base and words its messages for unknown exceptions.
 */
#include "Kax/Token_Editing/pdfvectortoken.h"

#include <cstring>

#include "pdf/edit/vectortoken.h"

namespace Velmora::Kax {

// The base is initialised first, so it still sees the token before the move into vector_ empties
// the parameter.
PdfVectorToken::PdfVectorToken(std::shared_ptr<Mosk::DAL::VectorToken> token, int index, PdfPage* page)
    : PdfPathToken(token, 2, index, page), vector_(std::move(token)) {}

const char* PdfVectorToken::UnknownText(const char* operation) const {
  if (std::strcmp(operation, "IsInside") == 0) return "Unknown Exception is caught";
  if (std::strcmp(operation, "GetBoundingRectangle") == 0 || std::strcmp(operation, "GetBoundingArea") == 0)
    return "Unknown exception is caught";
  return PdfPathToken::UnknownText(operation);
}

}  // namespace Velmora::Kax
