#pragma once
// A URI action: an address. The text is the library's 8-bit text, one character per byte.
#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Mosk::DAL {
class URIAction;
}

namespace Velmora::Kax {

class PDFURIAction : public PDFAction {
 public:
  PDFURIAction(std::shared_ptr<Mosk::DAL::URIAction> action, QObject* document, QObject* parent);
  PDFURIAction(const QString& uri, bool isMap, QObject* parent);

  QString GetURI() const { return uri_; }
  bool IsMap() const { return isMap_; }
  // http, https and mailto addresses go to the desktop at once; any other is asked about first,
  // showing it, and a file: address then opens through OpenFileExternally. True when handed
  // over.
  bool Execute(BasicDocView* view) override;

 private:
  QString uri_;
  bool isMap_ = false;
  std::shared_ptr<Mosk::DAL::URIAction> uriAction_;
};

}  // namespace Velmora::Kax
