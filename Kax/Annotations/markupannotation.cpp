/*
 * Reads and writes the texts, opacity, date and quadrilaterals of a markup annotation through the
 * document library, with the library calls wrapped in CallLibrary. When that returns false, a
 * getter gives a default and a setter sends no signal. Setters first compare with the current
 * value and write only a real change; `force` asks for the signal even when nothing changed. The
 * string properties share GetMarkupText and SetMarkupText, which take the library's accessors as
 * member pointers.
 */
#include "Kax/Annotations/markupannotation.h"

#include <QTextDocumentFragment>
#include <QXmlStreamReader>

#include "Kax/conversions.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/textmarkup.h"
#include "pdf/util.h"

namespace Velmora::Kax {

namespace {

// The words of a rich text string (XHTML) without its markup, a line break after each
// paragraph or break; text that is not well-formed XML is read as HTML, as the readers that
// write it do.
QString RichTextWords(const QString& rich) {
  if (rich.isEmpty()) return rich;
  QXmlStreamReader reader(rich);
  QString words;
  // atEnd is also true after an error, so broken XML ends the loop and the partial words are
  // dropped below.
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isCharacters()) {
      words += reader.text();
    } else if (reader.isEndElement() || (reader.isStartElement() && reader.name() == QLatin1String("br"))) {
      const QStringView name = reader.name();
      if ((name == QLatin1String("p") || name == QLatin1String("div") || name == QLatin1String("br")) &&
          !words.endsWith(QLatin1Char('\n')))
        words += QLatin1Char('\n');
    }
  }
  if (reader.hasError()) return QTextDocumentFragment::fromHtml(rich).toPlainText().trimmed();
  return words.trimmed();
}

}  // namespace

// The base class is built before markup_, so it gets its copy of the pointer before the move
// empties the parameter.
MarkupAnnotation::MarkupAnnotation(std::shared_ptr<Mosk::DAL::MarkupAnnotation> annotation, IPage* page)
    : Annotation(annotation, page), markup_(std::move(annotation)) {}

MarkupAnnotation::~MarkupAnnotation() = default;

QString MarkupAnnotation::GetMarkupText(const char* function, Mosk::WString (Mosk::DAL::MarkupAnnotation::*get)()) {
  Mosk::String text;
  if (!CallLibrary(__FILE__, __LINE__, function, [&] { text = Mosk::Util::U16ToU8((markup_.get()->*get)()); }))
    return QString();
  return QStringFromUtf8(text);
}

void MarkupAnnotation::SetMarkupText(const QString& text, bool force, const char* function,
                                     QString (MarkupAnnotation::*get)(),
                                     void (Mosk::DAL::MarkupAnnotation::*set)(const Mosk::WString&),
                                     void (MarkupAnnotation::*changed)(QString)) {
  // An equal value is not written to the library; with `force` it is still announced, so listeners
  // can refresh.
  if ((this->*get)() == text) {
    if (force) emit(this->*changed)(text);
    return;
  }
  const Mosk::String utf8 = QStringToUtf8(text);
  if (CallLibrary(__FILE__, __LINE__, function, [&] { (markup_.get()->*set)(Mosk::Util::U8ToU16(utf8)); }))
    emit(this->*changed)(text);
}

QString MarkupAnnotation::GetTitle() {
  return GetMarkupText("Velmora::Kax::MarkupAnnotation::GetTitle", &Mosk::DAL::MarkupAnnotation::GetTitle);
}

QString MarkupAnnotation::GetText() {
  return GetMarkupText("Velmora::Kax::MarkupAnnotation::GetText", &Mosk::DAL::MarkupAnnotation::GetText);
}

QString MarkupAnnotation::GetTooltipText() {
  // Plain contents win; the rich text is read only when they are empty.
  const QString contents = GetAnnotationContent();
  if (!contents.isEmpty()) return contents;
  return RichTextWords(GetText());
}

QString MarkupAnnotation::GetSubject() {
  return GetMarkupText("Velmora::Kax::MarkupAnnotation::GetSubject", &Mosk::DAL::MarkupAnnotation::GetSubject);
}

qreal MarkupAnnotation::GetOpacity() {
  double opacity = 1.0;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::MarkupAnnotation::GetOpacity",
                   [&] { opacity = markup_->GetOpacity(); }))
    return 1.0;
  return opacity > 1.0 ? 1.0 : opacity;
}

QDateTime MarkupAnnotation::GetCreationDate() {
  Mosk::DAL::DateFields fields;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::MarkupAnnotation::GetCreationDate",
                   [&] { fields = markup_->GetCreationDate(); }))
    return QDateTime();
  // The fields are taken as local time. Fields that form no date, such as month 0, give an invalid
  // QDateTime.
  return QDateTime(QDate(fields.year, fields.month, fields.day), QTime(fields.hour, fields.minute, fields.second, 0));
}

void MarkupAnnotation::SetTitle(const QString& title, bool force) {
  SetMarkupText(title, force, "Velmora::Kax::MarkupAnnotation::SetTitle", &MarkupAnnotation::GetTitle,
                &Mosk::DAL::MarkupAnnotation::SetTitle, &MarkupAnnotation::TitleChanged);
}

void MarkupAnnotation::SetText(const QString& text, bool force) {
  SetMarkupText(text, force, "Velmora::Kax::MarkupAnnotation::SetText", &MarkupAnnotation::GetText,
                &Mosk::DAL::MarkupAnnotation::SetText, &MarkupAnnotation::TextChanged);
}

void MarkupAnnotation::SetSubject(const QString& subject, bool force) {
  SetMarkupText(subject, force, "Velmora::Kax::MarkupAnnotation::SetSubject", &MarkupAnnotation::GetSubject,
                &Mosk::DAL::MarkupAnnotation::SetSubject, &MarkupAnnotation::SubjectChanged);
}

void MarkupAnnotation::SetOpacity(qreal opacity, bool force) {
  const qreal current = GetOpacity();
  // Only a differing value from 0 to 1 is written: going from 0.5 to 0.8 writes and announces 0.8,
  // while setting 0.5 again writes nothing and is announced only with `force`. NaN fails the range
  // test.
  if (current != opacity && opacity >= 0 && opacity <= 1) {
    if (CallLibrary(__FILE__, __LINE__, "Velmora::Kax::MarkupAnnotation::SetOpacity",
                    [&] { markup_->SetOpacity(opacity); }))
      emit OpacityChanged(opacity);
    return;
  }
  if (force) emit OpacityChanged(opacity);
}

TextMarkupAnnotation::TextMarkupAnnotation(std::shared_ptr<Mosk::DAL::TextMarkup> annotation, IPage* page)
    : MarkupAnnotation(annotation, page), textMarkup_(std::move(annotation)) {}

TextMarkupAnnotation::~TextMarkupAnnotation() = default;

QVector<QPointF> TextMarkupAnnotation::GetQuadPoints() {
  std::vector<double> numbers;
  if (!CallLibrary(__FILE__, __LINE__, "Velmora::Kax::TextMarkupAnnotation::GetQuadPoints",
                   [&] { numbers = textMarkup_->GetQuadPoints(); }))
    return {};
  QVector<QPointF> points;
  points.reserve(qsizetype(numbers.size() / 2));
  // Two numbers make a point, and y changes sign because PDF y grows upwards and scene y
  // downwards: 10, 700 becomes (10, -700). The i + 1 test drops an unpaired last number.
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.append(QPointF(numbers[i], -numbers[i + 1]));
  return points;
}

}  // namespace Velmora::Kax
