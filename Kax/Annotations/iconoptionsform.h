#pragma once
// The options form of the icon annotations (sticky notes, file attachments): the markup options
// form with a list of icons, each drawn in the form's colour, on its "Appearance" tab. Picking
// a colour retints the list and keeps its selected row. The subtypes give the table of their
// icons and the typed IconChanged signal.
#include <QVector>

#include "Kax/Annotations/markupannotationoptionsdialog.h"

class QListWidget;
class QListWidgetItem;

namespace Velmora::Kax {

class IconOptionsForm : public MarkupOptionsForm {
  Q_OBJECT

 public:
  QListWidget* GetIconList() const { return iconList_; }

 public slots:
  void EmitIconChanged(QListWidgetItem* item);
  // Builds the list anew in the current colour, keeping the current type.
  void UpdateIcons();

 protected:
  struct IconTable {
    int count = 0;
    QString (*text)(int type) = nullptr;
    QString (*imagePath)(int type) = nullptr;
  };
  // `opacityPattern` checks the opacity field as it is typed; an empty one takes any text.
  IconOptionsForm(const IconTable& table, QWidget* parent,
                  const QString& opacityPattern = QStringLiteral("100|\\d{0,2}"));

  // Appends an entry for `type` unless the list has one.
  void AddIconType(int type);
  // Makes `type` current and selects its row.
  void SetIconType(int type);
  // The type of the list's current row, else the current type.
  int GetIconTypeCode() const;
  // Announces a type the user picked.
  virtual void IconPicked(int type) = 0;
  void ColorPicked() override { UpdateIcons(); }

 private:
  IconTable table_;
  QListWidget* iconList_;
  QVector<int> types_;
  int iconType_ = 0;
};

}  // namespace Velmora::Kax
