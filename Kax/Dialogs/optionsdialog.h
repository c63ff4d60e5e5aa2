#pragma once
// The options dialog: the conversion options that matter most on a "General" and a Word tab,
// three application settings, the unit the lengths are shown in, and the buttons the options
// controller handles (OK, Cancel, Restore Standard, Set as Default, Save To File...). Ctrl+A
// opens the table of every engine option.
//
// The dialog edits a working copy of the engine options that its owner keeps. Lengths live in
// the options in points and are shown in the common unit of the settings store. A length box
// is written back only when its shown value differs from what it showed when loaded, so that
// margins the box cannot show (four different ones) survive an OK that did not touch it.
#include <QDialog>
#include <array>

#include "engine/base/options.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSignalMapper;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace Velmora::Kax {

class Error;
class ErrorHandler;

class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  // The formatting modes of the Word tab.
  enum FormattingMode { KeepLayout = 0, MoreEditable = 1, Custom = 2 };

  OptionsDialog(Tolk::Options* options, QWidget* parent);
  ~OptionsDialog() override;

  // The unit, the open-after-conversion box, the Word format and the length limits from the
  // settings store.
  void LoadKax();
  // Every engine-option control from the working options.
  void LoadTolk();
  // The open-after-conversion box and the Word format into the settings store (the run's
  // values). False when that failed; the message is shown.
  bool SaveKax();
  // The engine-option controls into the working options, all or nothing: a value the engine
  // refuses is shown as a message and leaves the working options as they were.
  bool SaveTolk();

  // OK only closes the dialog through whoever handles its clicked() (the options controller),
  // since the controls must be taken first and may be refused.
  QPushButton* GetOkButton() const { return okButton_; }
  QPushButton* GetCancelButton() const { return cancelButton_; }
  QPushButton* GetRestoreButton() const { return restoreButton_; }
  QPushButton* GetSetAsDefaultButton() const { return setButton_; }
  QPushButton* GetSaveButton() const { return saveButton_; }
  QTabWidget* GetTabWidget() const { return tabWidget_; }

 public slots:
  void accept() override;
  void reject() override;
  void OnAdvancedOptionsDialog();
  void AutoSpacingCheckBoxStateChanged();
  void UseCustomMarginsRadioButtonToggled(bool checked);
  void KeepLayoutRadioButtonToggled(bool checked);
  void MoreEditableRadioButtonToggled(bool checked);
  void CustomRadioButtonToggled(bool checked);
  void UsePlaceAllImagesCheckBoxStateChanged(int state);
  void GraphicsAndImagesRadioButtons(int id);
  void InsertHeaderCheckBoxStateChanged();
  void AutoCalculateHeadersCheckBoxStateChanged();
  void AutoCalculateFootersCheckBoxStateChanged();
  void InsertFootersCheckBoxStateChanged();
  void UseTablesCheckBoxStateChanged();
  void OptionsDialogTabCurrentChanged(int index);
  // `index` of the unit box: 0 Inches, 1 Points, 2 CMs, 3 MMs.
  void OnCommonUnitChange(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Closing from the title bar only hides the dialog.
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void ShowError(const Kax::Error& error);

 private:
  // One length box: its limit in inches and the value in points it showed when loaded.
  struct LengthBox {
    QDoubleSpinBox* box = nullptr;
    double inchLimit = 0;
    double loadedPoints = 0;
  };
  enum LengthIndex { MarginLength = 0, ColumnLength = 1, HeaderLength = 2, FooterLength = 3 };

  QWidget* BuildGeneralTab();
  QWidget* BuildWordTab();
  // The insert box of the header or the footer, its auto-calculate box and its value.
  void SetBandState(QCheckBox* insert, QCheckBox* autoCalculate, QLabel* valueLabel, int length, bool checked,
                    bool enabled);
  void SetBandValueEnabled(QCheckBox* autoCalculate, QLabel* valueLabel, int length);
  void SetHeadersState(bool checked, bool enabled);
  void SetFootersState(bool checked, bool enabled);
  void SetMaxFontSizeEnabled();
  void SetAnchorGraphicsState(int value, bool enabled);
  void SetLineBreaksEnabled(bool enabled);
  void SetFormattingMode(int mode);
  void SetLengthLimits(int unit);
  // Shows `points` in box `which` in `unit` and remembers it as the loaded value.
  void LoadLength(int which, double points, int unit);
  // Whether the user changed box `which`, shown in `unit`, since it was loaded.
  bool IsLengthChanged(int which, int unit) const;
  void SaveTolkTo(Tolk::Options& o) const;

  Tolk::Options* options_;
  ErrorHandler* errorHandler_;
  QTabWidget* tabWidget_;
  QSignalMapper* graphicsMapper_;

  // "General"
  QCheckBox* autoSpacing_;
  QCheckBox* autoSpacingNumbers_;
  QRadioButton* standardGap_;
  QRadioButton* smallerGap_;
  QCheckBox* showUnrecognized_;
  QCheckBox* showUnrecognizedFromOCR_;
  QRadioButton* eliminateForAll_;
  QRadioButton* keepAllCharacters_;
  QCheckBox* retainFontNames_;
  QComboBox* resolution_;
  QCheckBox* openAfterConversion_;
  QCheckBox* autoSpacingOCR_;
  QCheckBox* extractImages_;
  QComboBox* ocrMode_;
  QCheckBox* convertImagePages_;

  // Word
  QRadioButton* calculateMargins_;
  QRadioButton* defaultMargins_;
  QRadioButton* customMargins_;
  QRadioButton* autoGraphics_;
  QRadioButton* manualGraphics_;
  QCheckBox* placeAllImages_;
  QCheckBox* vectorGraphics_;
  QRadioButton* formatDefault_;
  QRadioButton* formatRTF_;
  QRadioButton* formatWord2007_;
  QCheckBox* keepHyphens_;
  QCheckBox* useTables_;
  QCheckBox* exactRowHeight_;
  QRadioButton* keepLayout_;
  QRadioButton* moreEditable_;
  QRadioButton* custom_;
  QLabel* lineBreaksLabel_;
  QRadioButton* lineBreaksBest_;
  QRadioButton* lineBreaksFewer_;
  QRadioButton* lineBreaksMinimum_;
  QCheckBox* insertHeaders_;
  QCheckBox* insertFooters_;
  QCheckBox* autoHeaders_;
  QCheckBox* autoFooters_;
  QLabel* headerValueLabel_;
  QLabel* footerValueLabel_;
  QLabel* maxFontSizeLabel_;
  QSpinBox* maxFontSize_;
  QLabel* pointsLabel_;
  QLabel* anchorLabel_;
  QRadioButton* toPage_;
  QRadioButton* toParagraph_;
  std::array<LengthBox, 4> lengths_;

  // Below the tabs
  QComboBox* commonUnit_;
  QPushButton* restoreButton_;
  QPushButton* setButton_;
  QPushButton* saveButton_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
};

}  // namespace Velmora::Kax
