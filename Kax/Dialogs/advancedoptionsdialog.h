#pragma once
// The table of every conversion-engine option: one row per option, named as the engine names
// it, its value as editable text. A value that differs from the standard set shipped with the
// program is bold; an option that does not apply while another is off is grey and read-only.
// Edits go into a copy of the caller's options, which OK hands back.
#include <QDialog>
#include <QList>
#include <QStringList>

#include "engine/base/options.h"

class QDialogButtonBox;
class QTableWidget;

namespace Velmora::Kax {

class AdvancedOptionsDelegate;
class ErrorHandler;

class AdvancedOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  AdvancedOptionsDialog(Tolk::Options* options, QWidget* parent);
  ~AdvancedOptionsDialog() override;

  QSize sizeHint() const override;
  QTableWidget* GetTable() const { return table_; }

  // The cell of `row` editable on white, or read-only on grey.
  static void SetRowEditable(QTableWidget* table, int row, bool editable);
  // The cell of `row` bold (a value apart from the standard set's) or normal.
  static void SetRowBold(QTableWidget* table, int row, bool bold);

 public slots:
  // The edited set becomes the caller's options.
  void Accept();
  // The caller's options stay as they were.
  void Reject();
  // Every row back to the standard set; the caller's options change only if OK follows.
  void Reset();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Closing from the title bar only hides the dialog.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Fills the rows from a listing of the edited set; with `standardValues` a value that differs
  // from its standard text is bold.
  void FillRows(const QStringList& names, const QStringList& values, const QList<bool>& editable,
                const QStringList* standardValues);

  Tolk::Options* target_;
  Tolk::Options edited_;
  Tolk::Options standard_;
  ErrorHandler* errorHandler_;
  QTableWidget* table_;
  QDialogButtonBox* buttons_;
  AdvancedOptionsDelegate* delegate_ = nullptr;
};

}  // namespace Velmora::Kax
