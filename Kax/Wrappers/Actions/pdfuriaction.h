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
  // Asks first, showing the address; after Yes a file: address opens as OpenAgreedFile opens
  // it, any other goes to the desktop. True when handed over.
  bool Execute(BasicDocView* view) override;

 private:
  QString uri_;
  bool isMap_ = false;
  std::shared_ptr<Mosk::DAL::URIAction> uriAction_;
};

}  // namespace Velmora::Kax
