#pragma once
// The options dialog of a free text annotation: callout ending, thickness, dash style, fill,
// line and text colours and opacity on the "Appearance" tab, title, subject and modification
// date on the "General" tab. It writes nothing: every change is signalled at once for the
// scene item's preview, and the item reads the values back after OK. A value the user did not
// touch reads as it was preset, so an unchanged OK proposes no change (a width of 2.7 shows as
// 2 and still reads 2.7).
#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QList>

#include "Kax/Annotations/annotation.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

class FreeTextOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FreeTextOptionsDialog(QWidget* parent = nullptr);
  ~FreeTextOptionsDialog() override;

  void SetOpacity(qreal opacity);
  // The spin box shows the width truncated to its range.
  void SetLineWidth(qreal width);
  void SetLineColor(const QColor& color);
  void SetFillColor(const QColor& color);
  void SetTextColor(const QColor& color);
  // Makes the first equal entry current, or appends the pattern as a new current entry.
  void SetDashPattern(const Velmora::Kax::DashPattern& pattern);
  void SetCalloutEnding(int style);
  void SetTitle(const QString& title);
  void SetSubject(const QString& subject);
  void SetModificationDate(const QDateTime& date);

  QString GetTitle() const;
  QString GetSubject() const;
  int GetCalloutEnding() const { return ending_; }
  qreal GetLineWidth() const { return lineWidth_; }
  qreal GetOpacity() const { return opacity_; }
  Velmora::Kax::DashPattern GetDashPattern() const { return dashPattern_; }
  QColor GetLineColor() const { return lineColor_; }
  QColor GetFillColor() const { return fillColor_; }
  QColor GetTextColor() const { return textColor_; }
  void AddDashPattern(const Velmora::Kax::DashPattern& pattern);

 signals:
  void OpacityChanged(qreal opacity);
  void LineWidthChanged(qreal width);
  void FillColorChanged(QColor color);
  void LineColorChanged(QColor color);
  void TextColorChanged(QColor color);
  void DashPatternChanged(Velmora::Kax::DashPattern pattern);
  void CalloutEndingChanged(Velmora::Kax::Annotations::LINE_ENDING_STYLE style);

 public slots:
  void UpdateOpacityLineEdit(int value);
  void UpdateOpacitySlider();
  void ShowLineColorPickDialog();
  void ShowFillColorPickDialog();
  void ShowTextColorPickDialog();
  void EmitPenThicknessChanged(int value);
  void EmitEndingChanged(int index);
  void EmitDashPatternChanged(int index);
  void EmitOpacityChanged(int value);

 private:
  // Runs the palette on `color`; true, with the colour stored and its button painted, when a
  // colour was chosen.
  bool PickColor(QColor* color, QPushButton* button);

  QColor lineColor_;
  QColor fillColor_;
  QColor textColor_;
  QList<Velmora::Kax::DashPattern> dashPatterns_;
  Velmora::Kax::DashPattern dashPattern_ = Velmora::Kax::DashPattern::Solid();
  qreal lineWidth_ = 1;
  qreal opacity_ = 1;
  int ending_ = Velmora::Kax::Annotations::LineEndingNone;
  // Set while the dialog itself changes a box to show a preset.
  bool presetting_ = false;
  QComboBox* endingBox_;
  QSpinBox* thicknessBox_;
  QComboBox* styleBox_;
  QPushButton* fillButton_;
  QPushButton* lineButton_;
  QPushButton* textButton_;
  QLineEdit* opacityEdit_;
  QSlider* opacitySlider_;
  QLineEdit* titleEdit_;
  QLineEdit* subjectEdit_;
  QLabel* dateValue_;
};
