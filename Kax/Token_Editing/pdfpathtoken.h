#pragma once
// The common base of painted paths (and of nothing else in this program): it keeps the
// library token as a path token too.
#include "Kax/Token_Editing/pdftoken.h"

namespace Velmora::Mosk::DAL {
class PathToken;
}

namespace Velmora::Kax {

class PdfPathToken : public PdfToken {
  Q_OBJECT

 public:
  PdfPathToken(std::shared_ptr<Mosk::DAL::PathToken> token, int kind, int index, PdfPage* page);

  void ResetPropertiesToDefaults() override;

 protected:
  const char* ClassName() const override { return "Velmora::Kax::PdfPathToken"; }
  const char* UnknownText(const char*) const override { return "Some unknown exception is caught"; }

  std::shared_ptr<Mosk::DAL::PathToken> path_;
};

}  // namespace Velmora::Kax
