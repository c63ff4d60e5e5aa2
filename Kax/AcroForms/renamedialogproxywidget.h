#pragma once
// The scene item that would carry the rename panel over the page; the form controller keeps it
// hidden.
#include <QGraphicsProxyWidget>

#include "Kax/AcroForms/renameformfielddialog.h"

namespace Velmora::Kax {

class RenameDialogProxyWidget : public QGraphicsProxyWidget {
 public:
  explicit RenameDialogProxyWidget(QGraphicsItem* parent = nullptr) : QGraphicsProxyWidget(parent) {
    setAcceptHoverEvents(true);
  }

  // The proxy takes the panel as its widget and owns it from then on.
  void SetDialog(RenameFormFieldDialog* dialog) {
    dialog_ = dialog;
    setWidget(dialog);
  }
  RenameFormFieldDialog* GetDialog() const { return dialog_; }

 private:
  RenameFormFieldDialog* dialog_ = nullptr;
};

}  // namespace Velmora::Kax
