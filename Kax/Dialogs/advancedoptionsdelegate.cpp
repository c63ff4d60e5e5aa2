/*
 * Lets the user edit option values in a table and checks each value by loading it into the edited
 * options before the cell changes. On commit, setModelData takes the option's name from the table
 * row, stores the text and then refreshes the look of the rows. Failures reach the user through
 * the delegate's own ErrorHandler, whose signal ends in a message box.
 */
#include "Kax/Dialogs/advancedoptionsdelegate.h"

#include <QLineEdit>
#include <QTableWidget>

#include "Kax/Dialogs/advancedoptionsdialog.h"
#include "Kax/Options/tolkoptions.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/errorhandler.h"

namespace Velmora::Kax {

// Each commit dereferences both option sets, so they must stay alive as long as a cell can be
// edited.
AdvancedOptionsDelegate::AdvancedOptionsDelegate(Tolk::Options* standard, Tolk::Options* edited,
                                                 QObject* parent)
    : QItemDelegate(parent), standard_(standard), edited_(edited), errorHandler_(new ErrorHandler(this)) {
  connect(errorHandler_, &ErrorHandler::ErrorThrown, this, &AdvancedOptionsDelegate::ErrorThrown);
}

AdvancedOptionsDelegate::~AdvancedOptionsDelegate() = default;

QWidget* AdvancedOptionsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex&) const {
  auto* editor = new QLineEdit(parent);
  editor->setEnabled(true);
  return editor;
}

void AdvancedOptionsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(index.data(Qt::DisplayRole).toString());
}

void AdvancedOptionsDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex&) const {
  editor->setGeometry(option.rect);
}

void AdvancedOptionsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                           const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line) return;
  const QString text = line->text();
  const int row = index.row();

  QStringList names;
  QStringList standardValues;
  QList<bool> editable;
  QList<bool> isDefault;
  // Saving the standard options yields both the name for this row and the value to compare with.
  // The table must therefore list its rows in the order Save returns them.
  if (!TolkOptions::Save(*standard_, names, standardValues, editable, isDefault, *errorHandler_)) return;
  if (row < 0 || row >= names.size()) return;
  // Refused: the message is shown, and the option and the cell keep their values.
  if (!TolkOptions::Load(names.at(row), text, *edited_, *errorHandler_)) return;
  // Kept as typed: the engine takes "TRUE" for "true".
  model->setData(index, text, Qt::EditRole);

  // The delegate's parent has to be the table for the row styling to work. With another parent the
  // value is still stored, and the method ends here.
  auto* table = qobject_cast<QTableWidget*>(parent());
  if (!table) return;
  AdvancedOptionsDialog::SetRowBold(table, row, text != standardValues.at(row));
  // A switch can make other options apply or not; their rows follow at once.
  QStringList values;
  // Run on the edited options this time, so `editable` reflects the value just loaded.
  if (!TolkOptions::Save(*edited_, names, values, editable, isDefault, *errorHandler_)) return;
  for (int other = 0; other < editable.size() && other < table->rowCount(); ++other)
    AdvancedOptionsDialog::SetRowEditable(table, other, editable.at(other));
}

void AdvancedOptionsDelegate::ErrorThrown(const Kax::Error& error) {
  KaxErrorMessageDialog::ShowError(error, nullptr);
}

}  // namespace Velmora::Kax
