#pragma once
// The small yellow panel that renames a field over the page: a name editor, a "Required field"
// switch and an "All Properties" link. The form controller keeps one per view, hidden inside
// its RenameDialogProxyWidget; nothing shows it yet, and the link reacts to no click.
#include <QLabel>
#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace Velmora::Kax {

// A label that shows the pointing hand while the pointer is over it.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent = nullptr);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

class RenameFormFieldDialog : public QWidget {
  Q_OBJECT

 public:
  explicit RenameFormFieldDialog(QWidget* parent = nullptr);

  QLineEdit* GetNameEdit() const { return nameEdit_; }
  QCheckBox* GetRequiredBox() const { return required_; }
  LinkLabel* GetLinkLabel() const { return link_; }

 public slots:
  // Drops the editor's selection after each edit.
  void DeselectLabelText();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* nameLabel_;
  LinkLabel* link_;
  QLineEdit* nameEdit_;
  QCheckBox* required_;
};

}  // namespace Velmora::Kax
