#pragma once
// A remote go-to action: another PDF file.
#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Mosk::DAL {
class RemoteGoToAction;
}

namespace Velmora::Kax {

class PDFRemoteGoToAction : public PDFAction {
 public:
  PDFRemoteGoToAction(std::shared_ptr<Mosk::DAL::RemoteGoToAction> action, QObject* document,
                      QObject* parent);
  // A new action to page `pageNo` (from 1) of `file`.
  PDFRemoteGoToAction(const QString& file, int pageNo, bool newWindow, QObject* parent);

  QString GetFileName() const { return fileName_; }
  int GetPageNo() const { return pageNo_; }
  bool IsNewWindow() const { return newWindow_; }
  // The target, resolved against the document's folder, opens in its program at once when it
  // is an existing PDF file, and after the user said Yes to its path otherwise. True when it
  // was opened.
  bool Execute(BasicDocView* view) override;

 private:
  int pageNo_ = 0;
  QString fileName_;
  bool newWindow_ = false;
  std::shared_ptr<Mosk::DAL::RemoteGoToAction> remote_;
};

}  // namespace Velmora::Kax
