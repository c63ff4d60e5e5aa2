#pragma once
// The application's settings file format: Qt's flat map of "/"-separated keys written as nested
// XML elements below the root "KaxSettings", one element per key part, the value as the text
// of the innermost element. A key part that begins with a digit gets the prefix "_number_",
// which reading takes off again. XmlSettings stores each setting with its variant type, as the
// two keys "_type_" and "_value_" below the setting's key, so that it reads back as written.
#include <QDomDocument>
#include <QIODevice>
#include <QObject>
#include <QSettings>
#include <QVariant>

namespace Velmora::Kax {

// The format's name with Qt's settings class, and the prefix of a key part starting with a digit.
inline constexpr const char* kXmlSettingsFormatName = "xml";
inline constexpr const char* kXmlSettingsNumberPrefix = "_number_";

// The format id, registered with Qt ("xml", case-sensitive keys) on the first call.
QSettings::Format XmlSettingsFormat();

// The value's text: a string unchanged, anything else through the variant's own conversion,
// empty when it has none.
QString SettingsValueToString(const QVariant& value);
QDomDocument BuildSettingsXmlDocument(const QSettings::SettingsMap& map);
// Adds one entry per text node below `node` to `map`; `path` is the key of `node` itself.
void ParseSettingsXmlNode(const QDomNode& node, const QString& path, QSettings::SettingsMap& map,
                          int depth = 0);
// The two functions handed to Qt's settings class. Writing fails when the device takes fewer
// bytes than the document has, so that Qt keeps the old file and reports the failure in its
// status. Reading reports success in every case: a file that is missing, empty or damaged
// gives the keys read before the damage.
bool WriteSettingsXmlFile(QIODevice& device, const QSettings::SettingsMap& map);
bool ReadSettingsXmlFile(QIODevice& device, QSettings::SettingsMap& map);

class XmlSettings : public QObject {
  Q_OBJECT

 public:
  // The file is read when opened and written when the settings synchronise, at the latest
  // when this object goes.
  explicit XmlSettings(const QString& path, QObject* parent = nullptr);

  void SetValue(const QString& key, const QVariant& value);
  // The setting in the type it was written with; `defaultValue` when the file holds no text for
  // it. A text that does not convert gives that type's zero value; no type gives no value.
  QVariant GetValue(const QString& key, const QVariant& defaultValue = QVariant()) const;

  QSettings& Settings() { return *settings_; }

 private:
  QSettings* settings_;
};

}  // namespace Velmora::Kax
