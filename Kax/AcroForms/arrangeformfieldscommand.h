#pragma once
// The base of the commands that move fields of a page without resizing them (alignment,
// centring, distribution): the first run moves each listed field in list order, every run then
// puts the listed fields' items, frames and hover borders at the fields' rectangles.
#include <QList>
#include <QRectF>

#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class AcroFormField;

class ArrangeFormFieldsCommand : public FormFieldsCommand {
 public:
  QList<quint32> GetIndices() const { return indices_; }

 protected:
  ArrangeFormFieldsCommand(quint32 pageNo, QList<quint32> indices, PdfDocument* document,
                           MainFormFieldsControler* controller, QUndoCommand* parent);

  // Moves one field whose page-space rectangle (y downwards) is `rect`; `position` counts the
  // listed fields from 1.
  virtual void MoveField(AcroFormField& field, const QRectF& rect, int position) = 0;

  void OnFirstRedo() override;
  void OnUndone() override;
  void OnRedone() override;

 private:
  void Refresh();

  QList<quint32> indices_;
};

}  // namespace Velmora::Kax
