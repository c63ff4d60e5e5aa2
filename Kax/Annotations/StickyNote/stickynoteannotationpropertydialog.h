#pragma once
// The options dialog of a sticky note: the markup options form with the list of icons, each
// drawn in the dialog's colour, on its "Appearance" tab. Picking a colour retints the list and
// keeps its selected row.
#include <QVector>

#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/markupannotationoptionsdialog.h"

class QListWidget;
class QListWidgetItem;

namespace Velmora::Kax {

class StickyNoteAnnotationPropertyDialog : public MarkupOptionsForm {
  Q_OBJECT

 public:
  explicit StickyNoteAnnotationPropertyDialog(QWidget* parent = nullptr);

  // Appends an entry for `type` unless the list has one.
  void AddIcon(Annotations::STICKY_NOTE_ICON_TYPE type);
  // Makes `type` current and selects its row.
  void SetIcon(Annotations::STICKY_NOTE_ICON_TYPE type);
  // The type of the list's current row.
  Annotations::STICKY_NOTE_ICON_TYPE GetIconType() const;
  QListWidget* GetIconList() const { return iconList_; }

 signals:
  void IconChanged(Velmora::Kax::Annotations::STICKY_NOTE_ICON_TYPE type);

 public slots:
  void EmitIconChanged(QListWidgetItem* item);
  // Builds the list anew in the current colour, keeping the current type.
  void UpdateIcons();

 protected:
  void ColorPicked() override { UpdateIcons(); }

 private:
  QListWidget* iconList_;
  QVector<int> types_;
  Annotations::STICKY_NOTE_ICON_TYPE iconType_ = Annotations::StickyNoteIconComment;
};

}  // namespace Velmora::Kax
