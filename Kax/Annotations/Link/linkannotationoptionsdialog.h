#pragma once
// The options dialog of links: border colour, style and width, highlighting mode, and the
// link's action with its target (a page of the document, another PDF file, a web address or a
// program). It never writes to the document: the link item reads its choices when it is
// accepted. A value the user did not touch is reported as it was preset, so an unchanged OK
// proposes no change, also where the boxes cannot show the value (a width of 0.5, a beveled
// border, an action the tab cannot show).
#include <QColor>
#include <QDialog>
#include <QMetaType>
#include <QVector>
#include <memory>

#include "Kax/Annotations/Link/linkannotation.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace Velmora::Mosk::DAL {
class Action;
}

namespace Velmora::Kax {

class PDFAction;

// The values the link dialog edits. The action is not owned by the record.
struct InDialogLinkAnnotationProperties {
  InDialogLinkAnnotationProperties() = default;
  // The dash pattern's phase is set to 0.
  InDialogLinkAnnotationProperties(const QColor& color, int highlightMode, qreal borderWidth,
                                   const DashPattern& dashPattern, int borderStyle, PDFAction* action)
      : color(color),
        highlightMode(highlightMode),
        borderWidth(borderWidth),
        dashPattern{dashPattern.dashes, 0},
        borderStyle(borderStyle),
        action(action) {}

  QColor color;
  int highlightMode = LinkHighlightNone;
  // 0 means no border.
  qreal borderWidth = 0;
  DashPattern dashPattern;
  int borderStyle = BorderStyleSolid;
  PDFAction* action = nullptr;
};

class LinkAnnotationOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  LinkAnnotationOptionsDialog(int pageCount, QWidget* parent = nullptr);

  void SetColor(const QColor& color);
  // Solid, dashed and underline select their entries; beveled and inset keep the box as it is.
  void SetBorderStyle(int style);
  // The dash pattern reported while the style box is untouched.
  void SetDashPattern(const DashPattern& pattern);
  // A width that is not 0 selects the entry of its whole part and checks "Border Visible:";
  // 0 only unchecks it.
  void SetBorderWidth(qreal width);
  void SetHighlightMode(int mode);
  // Fills the action tab; no action, or one the tab cannot show, gives "Go To" page "1". The
  // dialog does not keep the action.
  void SetAction(PDFAction* action);

  QColor GetColor() const { return color_; }
  int GetHighlightMode() const;
  qreal GetBorderWidth() const;
  int GetBorderStyle() const;
  DashPattern GetDashPattern() const;
  // A new action object without a Qt parent, which the caller owns; null for an untouched
  // link without action.
  PDFAction* CreateAction() const;

  QTabWidget* GetTabWidget() const { return tabWidget_; }

 signals:
  void BorderWidthChanged(qreal width);
  void BorderDashPatternChanged(Velmora::Kax::DashPattern pattern);
  void BorderColorChanged(QColor color);
  void BorderStyleChanged(Velmora::Kax::BORDER_LINE_STYLE style);
  void HighlightModeChanged(Velmora::Kax::LINK_HIGHLIGHT_MODE mode);

 public slots:
  void EmitBorderDashPatternChanged(int index);
  void EmitBorderWidthChanged(int index);
  void EmitHighlightModeChanged(int index);
  void BorderVisibilityChanged(bool visible);
  void ShowColorPickDialog();
  void ShowFilePickDialog();
  void ShowProgramPickDialog();
  void OkButtonPressed();

 private:
  void BuildForm();
  // The chosen existing file of an open-file dialog with `caption`, else empty.
  QString PickExistingFile(const QString& caption);

  QColor color_;
  QVector<DashPattern> dashPatterns_;
  int pageCount_;

  // The preset values and whether the user changed what shows them.
  qreal presetWidth_ = 0;
  int presetStyle_ = BorderStyleSolid;
  DashPattern presetDash_ = DashPattern::Solid();
  int presetMode_ = LinkHighlightNone;
  std::shared_ptr<Mosk::DAL::Action> presetAction_;
  QObject* presetDocument_ = nullptr;
  bool presetHasAction_ = false;
  bool widthTouched_ = false;
  bool styleTouched_ = false;
  bool modeTouched_ = false;
  bool actionTouched_ = false;
  // Set while the dialog itself shows a preset.
  bool presetting_ = false;

  QTabWidget* tabWidget_ = nullptr;
  QCheckBox* borderVisibleCheckBox_ = nullptr;
  QComboBox* borderStyleComboBox_ = nullptr;
  QComboBox* highlightTypeComboBox_ = nullptr;
  QComboBox* borderWidthComboBox_ = nullptr;
  QPushButton* colorButton_ = nullptr;
  QComboBox* actionTypeComboBox_ = nullptr;
  QStackedWidget* actionStackWidget_ = nullptr;
  QLineEdit* goToPageLineEdit_ = nullptr;
  QLineEdit* fileLineEdit_ = nullptr;
  QLineEdit* webURLLineEdit_ = nullptr;
  QLineEdit* appLocationLineEdit_ = nullptr;
  QDialogButtonBox* buttonBox_ = nullptr;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogLinkAnnotationProperties)
