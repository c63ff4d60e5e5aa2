#pragma once
// One reply of a markup annotation's thread in its pop-up note: the reply's author, date and
// text, with the replies to it nested below. The widget only shows and collects text: its
// context menu turns "Add replay" and "Remove this replay" into signals that travel up the
// tree of widgets to the content editor, whose owner adds or removes the reply annotations.
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QSplitter;
class QTextEdit;
class QVBoxLayout;
class QHBoxLayout;

namespace Velmora::Kax {

class Annotation;
class AnnotationThreadWalk;
class MarkupAnnotation;

// The model's modification date as the notes show it ("dd/MM/yyyy hh:mm:ss"); empty when it
// cannot be read (logged under `function`).
QString AnnotationReplayDateText(Annotation* model, const char* function);

class AnnotationReplayWidget : public QWidget {
  Q_OBJECT

 public:
  // Shows `model` and below it the thread of its replies.
  AnnotationReplayWidget(MarkupAnnotation* model, QWidget* parent);
  ~AnnotationReplayWidget() override;

  QString GetContentText() const;
  QList<AnnotationReplayWidget*> GetReplayWidgets() const;
  MarkupAnnotation* GetAnnotation() const { return model_; }
  QMenu* GetContextMenu() const { return menu_; }
  QLabel* GetTitleLabel() const { return titleLabel_; }
  QLabel* GetDateLabel() const { return dateLabel_; }

  // Adds a reply widget for each reply of `model` (state replies left out) through `attach`,
  // and below each the replies to it, in one walk bounded as AnnotationThreadWalk says. The
  // reply models built on the way go to `built`, which their holder deletes with itself;
  // `depth` is the level of `model` below the annotation of the note.
  static void AddThread(Annotation* model, int depth,
                        const std::function<void(AnnotationReplayWidget*)>& attach,
                        QVector<QPointer<MarkupAnnotation>>* built, AnnotationThreadWalk& walk);
  // Adds the thread below this widget's own reply, in a walk of its own named `function`; the
  // reply models built go with this widget.
  void AddOwnThread(const char* function);

 public slots:
  void SetContentText(QString text);
  void EmitAddNewReplay();
  void EmitDeleteReplay();
  void ReEmitDeleteReplaySignal(Velmora::Kax::AnnotationReplayWidget* child);
  void AddReplayWidget(Velmora::Kax::MarkupAnnotation* reply);

 signals:
  void DeleteReplay(Velmora::Kax::AnnotationReplayWidget* parent,
                    Velmora::Kax::AnnotationReplayWidget* child);
  void ReadyToBeDeleted(Velmora::Kax::AnnotationReplayWidget* widget);
  void RequestAddReplay(Velmora::Kax::Annotation* model);
  void UpdateRequest();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Puts `child` into the splitter with the connections of a nested reply.
  void AttachReplayWidget(AnnotationReplayWidget* child);

  MarkupAnnotation* model_;
  QSplitter* splitter_ = nullptr;
  QVBoxLayout* mainLayout_ = nullptr;
  QHBoxLayout* headerLayout_ = nullptr;
  QTextEdit* textEdit_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* dateLabel_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* addAction_ = nullptr;
  QAction* removeAction_ = nullptr;
  // Reply models this widget's own walks built.
  QVector<QPointer<MarkupAnnotation>> built_;
};

}  // namespace Velmora::Kax
