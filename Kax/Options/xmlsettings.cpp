/*
 * Stores settings as an XML tree through Qt's custom format hook. XmlSettingsFormat registers a
 * read and a write function; QSettings then calls them with its flat key map, which one side
 * unfolds into nested elements and the other folds back by walking the tree. XmlSettings sits on
 * top and splits a setting into a type number and a value, because text read from the file has
 * lost its type. The digit prefix and the element layout must stay the same on both sides, or
 * files already written no longer give their keys.
 */
#include "Kax/Options/xmlsettings.h"

#include <QMetaType>

namespace Velmora::Kax {

namespace {

// Deeper elements give no keys: no setting is nested anywhere near this.
constexpr int kXmlSettingsMaxDepth = 64;

// An XML name cannot begin with a digit, so "7" becomes "_number_7". The limit of 128 keeps this
// to ASCII digits, since isDigit also accepts digits of other scripts. The empty test comes first
// because at(0) needs a character.
QString XmlSettingsElementName(const QString& part) {
  if (!part.isEmpty() && part.at(0).isDigit() && part.at(0).unicode() < 128)
    return QLatin1String(kXmlSettingsNumberPrefix) + part;
  return part;
}

}  // namespace

QSettings::Format XmlSettingsFormat() {
  // The static makes registration happen once; each further registerFormat call would take another
  // of Qt's few custom format slots and return a different id.
  static const QSettings::Format format = QSettings::registerFormat(
      QString::fromLatin1(kXmlSettingsFormatName),
      [](QIODevice& device, QSettings::SettingsMap& map) { return ReadSettingsXmlFile(device, map); },
      [](QIODevice& device, const QSettings::SettingsMap& map) { return WriteSettingsXmlFile(device, map); },
      Qt::CaseSensitive);
  return format;
}

QString SettingsValueToString(const QVariant& value) {
  if (value.typeId() == QMetaType::QString) return value.toString();
  if (!value.isValid() || !value.canConvert<QString>()) return QString();
  return value.toString();
}

QDomDocument BuildSettingsXmlDocument(const QSettings::SettingsMap& map) {
  QDomDocument document;
  QDomElement root = document.createElement(QStringLiteral("KaxSettings"));
  document.appendChild(root);
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    QDomElement current = root;
    for (const QString& part : it.key().split(QLatin1Char('/'))) {
      const QString name = XmlSettingsElementName(part);
      // Keys with a common beginning share its elements: "view/zoom/_type_" and
      // "view/zoom/_value_" give one "view" and one "zoom" with two children.
      QDomElement child = current.firstChildElement(name);
      if (child.isNull()) {
        child = document.createElement(name);
        current.appendChild(child);
      }
      current = child;
    }
    const QString text = SettingsValueToString(it.value());
    if (!current.hasChildNodes())
      current.appendChild(document.createTextNode(text));
    else if (current.firstChild().isText())
      current.firstChild().toText().setData(text);
  }
  return document;
}

void ParseSettingsXmlNode(const QDomNode& node, const QString& path, QSettings::SettingsMap& map, int depth) {
  // The root has depth 0, so a key of 64 parts is still read and one of 65 is not. The limit also
  // bounds the recursion.
  if (depth > kXmlSettingsMaxDepth) return;
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (child.isText()) {  // CDATA sections are text nodes too
      map.insert(path, child.toText().data());
    } else if (child.isElement()) {
      QString name = child.toElement().tagName();
      if (name.startsWith(QLatin1String(kXmlSettingsNumberPrefix)))
        name.remove(0, int(qstrlen(kXmlSettingsNumberPrefix)));
      ParseSettingsXmlNode(child, path.isEmpty() ? name : path + QLatin1Char('/') + name, map, depth + 1);
    }
  }
}

bool WriteSettingsXmlFile(QIODevice& device, const QSettings::SettingsMap& map) {
  const QByteArray bytes = BuildSettingsXmlDocument(map).toByteArray(4);
  return device.write(bytes) == bytes.size();
}

bool ReadSettingsXmlFile(QIODevice& device, QSettings::SettingsMap& map) {
  QDomDocument document;
  document.setContent(device.readAll());
  const QDomElement root = document.documentElement();
  // The root's name is not checked and, as the path starts empty, does not become part of any key.
  if (!root.isNull()) ParseSettingsXmlNode(root, QString(), map);
  return true;
}

XmlSettings::XmlSettings(const QString& path, QObject* parent)
    : QObject(parent), settings_(new QSettings(path, XmlSettingsFormat(), this)) {}

void XmlSettings::SetValue(const QString& key, const QVariant& value) {
  settings_->setValue(key + QStringLiteral("/_type_"), value.typeId());
  settings_->setValue(key + QStringLiteral("/_value_"), value);
}

QVariant XmlSettings::GetValue(const QString& key, const QVariant& defaultValue) const {
  // After a reload both entries are strings: an int of 150 comes back as type "2" and value "150",
  // and is converted to an int below. A missing type entry gives 0, which is no type.
  const int type = settings_->value(key + QStringLiteral("/_type_")).toInt();
  QVariant value = settings_->value(key + QStringLiteral("/_value_"));
  if (!value.isValid()) return defaultValue;
  if (type == 0 || !QMetaType(type).isValid()) return QVariant();
  if (!value.convert(QMetaType(type))) return QVariant(QMetaType(type));
  return value;
}

}  // namespace Velmora::Kax
