#pragma once
// Gives the listed fields of a page the width, the height or both of a reference field, in page
// units, each keeping its left and top edges; a dimension of -1 is left as it is. Every run has
// the page controller put the items at the fields' rectangles.
#include <QList>

#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class SetToSameSizeCommand : public FormFieldsCommand {
 public:
  SetToSameSizeCommand(quint32 pageNo, double width, double height, QList<quint32> indices, PdfDocument* document,
                       MainFormFieldsControler* controller, QUndoCommand* parent);

 protected:
  void OnFirstRedo() override;
  void OnUndone() override;
  void OnRedone() override;

 private:
  void Refresh();

  double width_, height_;
  QList<quint32> indices_;
};

class SetToSameWidthCommand : public SetToSameSizeCommand {
 public:
  SetToSameWidthCommand(quint32 pageNo, double width, QList<quint32> indices, PdfDocument* document,
                        MainFormFieldsControler* controller, QUndoCommand* parent)
      : SetToSameSizeCommand(pageNo, width, -1.0, std::move(indices), document, controller, parent) {}
};

class SetToSameHeightCommand : public SetToSameSizeCommand {
 public:
  SetToSameHeightCommand(quint32 pageNo, double height, QList<quint32> indices, PdfDocument* document,
                         MainFormFieldsControler* controller, QUndoCommand* parent)
      : SetToSameSizeCommand(pageNo, -1.0, height, std::move(indices), document, controller, parent) {}
};

}  // namespace Velmora::Kax
