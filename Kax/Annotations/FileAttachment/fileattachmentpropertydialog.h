#pragma once
// The options dialog of a file attachment: the icon options form with the four attachment
// icons.
#include "Kax/Annotations/FileAttachment/fileattachmentannotation.h"
#include "Kax/Annotations/iconoptionsform.h"

namespace Velmora::Kax {

class FileAttachmentPropertyDialog : public IconOptionsForm {
  Q_OBJECT

 public:
  explicit FileAttachmentPropertyDialog(QWidget* parent = nullptr);

  // Appends an entry for `type` unless the list has one.
  void AddIcon(Annotations::FILE_ATTACHMENT_ICON type) { AddIconType(type); }
  // Makes `type` current and selects its row.
  void SetIcon(Annotations::FILE_ATTACHMENT_ICON type) { SetIconType(type); }
  // The type of the list's current row.
  Annotations::FILE_ATTACHMENT_ICON GetIconType() const {
    return Annotations::FILE_ATTACHMENT_ICON(GetIconTypeCode());
  }

 signals:
  void IconChanged(Velmora::Kax::Annotations::FILE_ATTACHMENT_ICON type);

 protected:
  void IconPicked(int type) override { emit IconChanged(Annotations::FILE_ATTACHMENT_ICON(type)); }
};

}  // namespace Velmora::Kax
