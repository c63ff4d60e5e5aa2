#pragma once
// Edits one value of the advanced options table: the typed text goes through the engine's
// name-and-value form into the edited set, and the cell takes it only when the engine did.
// A refused value is shown as a message. Made with the table as its parent.
#include <QItemDelegate>

#include "engine/base/options.h"

namespace Velmora::Kax {

class Error;
class ErrorHandler;

class AdvancedOptionsDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  AdvancedOptionsDelegate(Tolk::Options* standard, Tolk::Options* edited, QObject* parent);
  ~AdvancedOptionsDelegate() override;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 public slots:
  void ErrorThrown(const Kax::Error& error);

 private:
  Tolk::Options* standard_;
  Tolk::Options* edited_;
  ErrorHandler* errorHandler_;
};

}  // namespace Velmora::Kax
