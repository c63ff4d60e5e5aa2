#pragma once
// A launch action: a file to open. It never runs a program: the file opens in the program the
// desktop associates with it, after the user said Yes to its path.
#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Mosk::DAL {
class LaunchAction;
}

namespace Velmora::Kax {

// The action's Windows launch parameters, kept as read.
struct WindowsLaunchParameters {
  QString defaultDirectory;
  // 0 "open", 1 "print".
  int operation = 0;
  QString parameters;
};

class PDFLaunchAction : public PDFAction {
 public:
  PDFLaunchAction(std::shared_ptr<Mosk::DAL::LaunchAction> action, QObject* document, QObject* parent);
  PDFLaunchAction(const QString& file, const WindowsLaunchParameters& params, bool newWindow,
                  QObject* parent);

  QString GetFileName() const { return fileName_; }
  const WindowsLaunchParameters& GetParameters() const { return params_; }
  bool IsNewWindow() const { return newWindow_; }
  // Asks with the absolute path (resolved against the document's folder); on Yes opens it as
  // OpenAgreedFile does. True when the file was opened.
  bool Execute(BasicDocView* view) override;

 private:
  QString fileName_;
  WindowsLaunchParameters params_;
  bool newWindow_ = false;
  std::shared_ptr<Mosk::DAL::LaunchAction> launch_;
};

}  // namespace Velmora::Kax
