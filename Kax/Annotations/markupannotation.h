#pragma once
// The models of markup annotations (those with an author, a text, replies and a pop-up note)
// and, below them, of the text-markup kinds. The markup accessors follow the base model's
// pattern: the document lock around each library call, failures logged and answered with a
// default, no signal from a setter that failed.
#include <QPointF>
#include <QVector>

#include "Kax/Annotations/annotation.h"
#include "pdf/string.h"

namespace Velmora::Mosk::DAL {
class MarkupAnnotation;
class TextMarkup;
}  // namespace Velmora::Mosk::DAL

namespace Velmora::Kax {

class MarkupAnnotation : public Annotation {
  Q_OBJECT

 public:
  MarkupAnnotation(std::shared_ptr<Mosk::DAL::MarkupAnnotation> annotation, IPage* page);
  ~MarkupAnnotation() override;

  int GetType() const override { return AnnotationMarkupBase; }

  // The author (T).
  virtual QString GetTitle();
  // CA from 0 to 1; a stored value above 1 reads as 1, and a failure as 1.
  virtual qreal GetOpacity();
  // The rich text (RC) as stored.
  virtual QString GetText();
  // Contents, else the words of the rich text (RC) without its markup: some producers write
  // a note's text only there.
  QString GetTooltipText() override;
  // A null date on failure.
  virtual QDateTime GetCreationDate();
  virtual QString GetSubject();
  virtual void SetTitle(const QString& title, bool force = false);
  // A value outside 0..1 is never written; with `force` it is still announced.
  virtual void SetOpacity(qreal opacity, bool force = false);
  virtual void SetText(const QString& text, bool force = false);
  virtual void SetSubject(const QString& subject, bool force = false);

  const std::shared_ptr<Mosk::DAL::MarkupAnnotation>& GetLibraryMarkup() const { return markup_; }

 signals:
  void TitleChanged(QString title);
  void OpacityChanged(qreal opacity);
  void TextChanged(QString text);
  void SubjectChanged(QString subject);

 private:
  // The text setters' common steps: compare through `get`, write through `set`.
  void SetMarkupText(const QString& text, bool force, const char* function, QString (MarkupAnnotation::*get)(),
                     void (Mosk::DAL::MarkupAnnotation::*set)(const Mosk::WString&),
                     void (MarkupAnnotation::*changed)(QString));
  QString GetMarkupText(const char* function, Mosk::WString (Mosk::DAL::MarkupAnnotation::*get)());

  std::shared_ptr<Mosk::DAL::MarkupAnnotation> markup_;
};

class TextMarkupAnnotation : public MarkupAnnotation {
  Q_OBJECT

 public:
  TextMarkupAnnotation(std::shared_ptr<Mosk::DAL::TextMarkup> annotation, IPage* page);
  ~TextMarkupAnnotation() override;

  int GetType() const override { return AnnotationTextMarkupBase; }

  // The quadrilaterals of QuadPoints, four points each in the library's order (upper edge
  // first, then the lower one), in scene space (the library's points with y negated); empty
  // on failure.
  QVector<QPointF> GetQuadPoints();

 signals:
  void QuadPointsChanged(QVector<QPointF> points);

 private:
  std::shared_ptr<Mosk::DAL::TextMarkup> textMarkup_;
};

}  // namespace Velmora::Kax
