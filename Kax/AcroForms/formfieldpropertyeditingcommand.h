#pragma once
// The base of the property-editing commands: the first run writes the edited properties into
// the field's model, every run then brings the field's items in line (Refresh, per kind).
#include <QMap>
#include <QString>
#include <QVariant>

#include "Kax/AcroForms/formfieldscommand.h"

namespace Velmora::Kax {

class FormFieldPropertyEditingCommand : public FormFieldsCommand {
 public:
  quint32 GetIndex() const { return index_; }
  const QMap<QString, QVariant>& GetProperties() const { return properties_; }

 protected:
  FormFieldPropertyEditingCommand(quint32 pageNo, quint32 index, QMap<QString, QVariant> properties,
                                  PdfDocument* document, MainFormFieldsControler* controller,
                                  QUndoCommand* parent);

  // The page controller's item takes the map; kinds whose other widgets follow too override it.
  virtual void Refresh() { UpdateItemAfterPropertiesEditing(index_, properties_); }

  void OnFirstRedo() override;
  void OnUndone() override { Refresh(); }
  void OnRedone() override { Refresh(); }

  quint32 index_;
  QMap<QString, QVariant> properties_;
};

}  // namespace Velmora::Kax
