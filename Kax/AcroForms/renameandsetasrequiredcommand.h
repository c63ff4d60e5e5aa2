#pragma once
// Toggles the Required flag of one field, renames it (its partial name), or both; every run has
// the page controller show the field's flag and name as they now are.
#include <QString>

#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class RenameAndSetAsRequiredCommand : public FormFieldsCommand {
 public:
  RenameAndSetAsRequiredCommand(quint32 pageNo, quint32 index, bool toggleRequired, bool rename, int kind,
                                const QString& name, PdfDocument* document, MainFormFieldsControler* controller,
                                QUndoCommand* parent);

 protected:
  void OnFirstRedo() override;
  void OnUndone() override;
  void OnRedone() override;

 private:
  void Refresh();

  quint32 index_;
  bool toggleRequired_, rename_;
  int kind_;
  QString name_;
};

}  // namespace Velmora::Kax
