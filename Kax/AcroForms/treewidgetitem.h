#pragma once
// An entry of the push button's action tree, with the kind of what it holds.
#include <QTreeWidgetItem>

namespace Velmora::Kax {

class TreeWidgetItem : public QTreeWidgetItem {
 public:
  // An "Open a file" action whose file was chosen.
  static constexpr quint32 kOpenFileWithPath = 1;

  using QTreeWidgetItem::QTreeWidgetItem;

  quint32 GetKind() const { return kind_; }
  void SetKind(quint32 kind) { kind_ = kind; }

 private:
  quint32 kind_ = 0;
};

}  // namespace Velmora::Kax
