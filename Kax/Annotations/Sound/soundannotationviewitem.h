#pragma once
// The scene item of a sound annotation: the file's own appearance of the sound where it has
// one, else the sound's icon tinted with the annotation's colour; kept upright when the page
// is shown turned and dragged by a blue outline preview that stays on the page. A double
// click plays the sound: its samples are exported on a worker behind a progress dialog with
// Cancel, wrapped in a WAV file in the private temporary folder and handed to the desktop's
// player. A finished drag is reported with ItemMoved.
#include <QPointer>

#include "Kax/Annotations/Sound/soundannotation.h"
#include "Kax/Annotations/iconannotationprediction.h"
#include "Kax/Annotations/tintediconviewitem.h"

namespace Velmora::Kax {

class ProgressDialog;

// The values the sound's options dialog edits.
struct InDialogSoundAnnotationProperties {
  QColor color;
  double opacity = 1;
  Annotations::SOUND_ANNOTATION_ICON iconType = Annotations::SoundIconSpeaker;
  // The author.
  QString title;
  QString subject;

  bool operator==(const InDialogSoundAnnotationProperties& other) const {
    return color == other.color && opacity == other.opacity && iconType == other.iconType &&
           title == other.title && subject == other.subject;
  }
};

// The outline that follows the mouse while a sound icon is dragged.
class SoundAnnotationPrediciton : public IconAnnotationPrediction {
  Q_OBJECT

 public:
  SoundAnnotationPrediciton(SoundAnnotation* annotation, QGraphicsItem* parent)
      : IconAnnotationPrediction(parent), annotation_(annotation) {}

 private:
  SoundAnnotation* annotation_;
};

class SoundAnnotationViewItem : public TintedIconViewItem {
  Q_OBJECT

 public:
  SoundAnnotationViewItem(SoundAnnotation* annotation, MainDocViewPageItem* pageItem, QGraphicsItem* parent);

  Annotations::SOUND_ANNOTATION_ICON GetIconType() const { return iconType_; }
  // The export's progress dialog while it shows, else null.
  ProgressDialog* GetProgressDialog() const { return progress_; }
  // Plays the sound as a double click does.
  void PlaySound();

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 public slots:
  void ShowPropertiesDialog() override;
  void SetIcon(Velmora::Kax::Annotations::SOUND_ANNOTATION_ICON type);

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::SoundAnnotationViewItem* item,
                                 Velmora::Kax::InDialogSoundAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogSoundAnnotationProperties newProperties);

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
  QString IconImagePath() const override;

 private:
  SoundAnnotation* soundAnnotation_;
  Annotations::SOUND_ANNOTATION_ICON iconType_ = Annotations::SoundIconNone;
  QPointer<ProgressDialog> progress_;
  // While the options dialog previews its choices on the item, the file's appearance does
  // not stand for what it shows.
  bool previewing_ = false;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogSoundAnnotationProperties)
