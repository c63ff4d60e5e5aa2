/*
 * Keeps the library token under its path type as well, so that a reset goes through that type
 * while the base still locks and logs.
 */
#include "Kax/Token_Editing/pdfpathtoken.h"

#include "pdf/edit/pathtoken.h"

namespace Velmora::Kax {

PdfPathToken::PdfPathToken(std::shared_ptr<Mosk::DAL::PathToken> token, int kind, int index, PdfPage* page)
    : PdfToken(token, kind, index, page), path_(std::move(token)) {}

void PdfPathToken::ResetPropertiesToDefaults() {
  Guarded("ResetPropertiesToDefaults", [&] { path_->ResetPropertiesToDefaults(); });
}

}  // namespace Velmora::Kax
