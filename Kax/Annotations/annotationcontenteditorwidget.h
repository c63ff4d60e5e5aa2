#pragma once
// The body of a pop-up note: the annotation's author and date, accept and cancel buttons, its
// text to edit and below it the thread of replies. The editor keeps no copy of any text: its
// owner reads the edited texts and saves them. Its size is fixed at construction.
#include <QPointer>
#include <QVector>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTextEdit;
class QVBoxLayout;

namespace Velmora::Kax {

class Annotation;
class AnnotationReplayWidget;
class MarkupAnnotation;
class PixmapButton;

class AnnotationContentEditorWidget : public QWidget {
  Q_OBJECT

 public:
  AnnotationContentEditorWidget(int width, int height, Annotation* model, QWidget* parent);
  ~AnnotationContentEditorWidget() override;

  QString GetContentText() const;
  void SetContentText(const QString& text);
  QVector<AnnotationReplayWidget*> GetReplayWidgets() const;
  Annotation* GetAnnotation() const { return model_; }
  // None for a model that is not a markup annotation.
  QLabel* GetTitleLabel() const { return titleLabel_; }
  QLabel* GetDateLabel() const { return dateLabel_; }
  QMenu* GetContextMenu() const { return menu_; }
  PixmapButton* GetAcceptButton() const { return acceptButton_; }
  PixmapButton* GetCancelButton() const { return cancelButton_; }

 public slots:
  void AddReplayWidget(Velmora::Kax::MarkupAnnotation* reply);
  void RequestAddReplay();
  void EmitDeleteReplay(Velmora::Kax::AnnotationReplayWidget* widget);

 signals:
  void Accepted();
  void Rejected();
  void RequestAddReplay(Velmora::Kax::Annotation* model);
  void DeleteReplay(Velmora::Kax::AnnotationReplayWidget* parent,
                    Velmora::Kax::AnnotationReplayWidget* child);
  void DeleteReplay(Velmora::Kax::AnnotationReplayWidget* widget);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Puts a top-level reply widget into the reply splitter with its connections.
  void AttachReplayWidget(AnnotationReplayWidget* widget);

  QLabel* titleLabel_ = nullptr;
  QLabel* dateLabel_ = nullptr;
  PixmapButton* acceptButton_ = nullptr;
  PixmapButton* cancelButton_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QTextEdit* textEdit_ = nullptr;
  QSplitter* outerSplitter_ = nullptr;
  QSplitter* replaySplitter_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* replayAction_ = nullptr;
  Annotation* model_;
  // The reply models that the editor's walk built: they go with the editor.
  QVector<QPointer<MarkupAnnotation>> built_;
};

}  // namespace Velmora::Kax
