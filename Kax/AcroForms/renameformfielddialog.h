#pragma once
// The small panel that renames a field over the page. Only declared for now: the form
// controller keeps one per view, hidden inside its RenameDialogProxyWidget.
#include <QWidget>

namespace Velmora::Kax {

class RenameFormFieldDialog : public QWidget {
 public:
  explicit RenameFormFieldDialog(QWidget* parent = nullptr) : QWidget(parent) {}
};

}  // namespace Velmora::Kax
