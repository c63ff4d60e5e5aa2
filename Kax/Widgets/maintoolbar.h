#pragma once
// The strip of large image buttons under the menu bar: open a file, select all pages or an
// area, convert to Word or OpenOffice Writer, tell a friend and search. Each button mirrors an
// action of the registry, and the captions under them follow those actions' mode rules.
// HorizontalToolBar is the plain row of widgets the footer tool bar is built on.
#include <QPixmap>
#include <QWidget>

#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/Widgets/documentswap.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;

namespace Velmora::Kax {

class ActionPixmapButton;
class Label;

class HorizontalToolBar : public QWidget {
  Q_OBJECT

 public:
  explicit HorizontalToolBar(QWidget* parent = nullptr);

  void AddWidget(QWidget* widget, int stretch = 0, Qt::Alignment alignment = {});
  void AddSpacing(int size);
  void AddStretch(int stretch = 0);
  void SetSpacing(int spacing);

 protected:
  QHBoxLayout* layout_;
};

class MainToolBar : public QWidget, public ModeObjectItem, public DocumentSwap {
  Q_OBJECT

 public:
  // The buttons, left to right.
  enum Button {
    OpenButton,
    AllButton,
    AreaButton,
    WordButton,
    OpenOfficeButton,
    TellAFriendButton,
    SearchButton
  };

  MainToolBar(ModeManager* manager, QWidget* parent = nullptr);

  void OnModeChanged(DocumentInteractionMode, DocumentInteractionSubMode) override {}
  void SwapDocument(MainDocView*, MainDocView*) override {}

  // In tool bar coordinates, the point midway between the Word button's right edge and the
  // OpenOffice button's left edge.
  int GetConversionButtonsMiddleX() const;
  ActionPixmapButton* GetButton(Button button) const { return buttons_[button]; }
  Label* GetCaption(Button button) const { return captions_[button]; }

 public slots:
  void SetSaveActionsEnabled(bool enabled);
  void SetUndoActionEnabled(bool enabled);
  void SetRedoActionEnabled(bool enabled);
  void SetSaveActionsDisabled(bool disabled);
  void SetUndoActionDisabled(bool disabled);
  void SetRedoActionDisabled(bool disabled);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap leftImage_;
  QPixmap backgroundImage_;
  QHBoxLayout* outerLayout_;
  QGridLayout* grid_;
  QLabel* titles_[2];
  Label* captions_[7];
  ActionPixmapButton* buttons_[7];
};

}  // namespace Velmora::Kax
