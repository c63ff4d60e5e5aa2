#pragma once
// The options form of the icon annotations: colour, opacity and icon on the "Appearance" tab,
// title, subject and date on the "General" tab. A value the user did not touch is reported as
// it was preset, so an unchanged OK proposes no change.
#include "Kax/Annotations/markupannotationoptionsdialog.h"

class QListWidget;

namespace Velmora::Kax {

class AttachedAnnotationsOptionsDialog : public MarkupOptionsForm {
  Q_OBJECT

 public:
  explicit AttachedAnnotationsOptionsDialog(QWidget* parent = nullptr);

  QListWidget* GetIconList() const { return iconList_; }

 signals:
  void IconChanged(int row);

 private:
  QListWidget* iconList_;
};

}  // namespace Velmora::Kax
