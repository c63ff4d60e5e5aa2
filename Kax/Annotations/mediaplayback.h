#pragma once
// Playing the sounds and movies a document embeds: the bytes are exported on a worker thread
// behind a progress dialog with Cancel, turned into a file a desktop player accepts (a WAV
// file for sound samples; a movie keeps its bytes and gets the extension of its container),
// created exclusively under a fresh name in the private temporary folder, entered into the
// document's exported files and handed to the desktop. Bytes that no player would take show a
// message and open nothing; a failed export shows the error and opens nothing.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace Velmora::Kax {

class Error;
class ProgressDialog;

// The samples' description, as the sound stream gives it.
struct SoundSampleFormat {
  double rate = 0;
  int channels = 1;
  int bitsPerSample = 8;
  // The E entry: "Raw", "Signed", "muLaw" or "ALaw".
  QString encoding;
};

// The samples wrapped in a complete WAV file: Raw as PCM (8-bit as stored, 16-bit less 32768,
// little-endian), Signed as PCM (8-bit with the sign bit flipped, 16-bit byte-swapped), muLaw
// and ALaw 8-bit as WAV formats 7 and 6. Empty for any other encoding or sample size, for a
// rate or channel count no WAV header holds, and for data too long for one.
QByteArray WrapSoundAsWav(const QByteArray& samples, const SoundSampleFormat& format);

// The extension of the audio or video container the bytes begin with ("mp4", "mov", "avi",
// "wav", "mpg", "ts", "ogg", "mkv", "mp3"); empty for anything else.
QString SniffMediaContainer(const QByteArray& head);

enum class MediaPlayResult { Played, Unplayable, Cancelled, Failed };

struct MediaPlayback {
  // Names the temporary files ("snd", "mov").
  QString kind;
  // Runs on the worker: writes the embedded bytes to the path; a library failure is thrown or
  // copied into the error and answered with false.
  std::function<bool(const QString& path, Error* error)> exportTo;
  // Runs on the GUI thread with the exported file: sets the played file's extension and,
  // when the bytes must change, its contents (left null, the exported file itself is
  // played). False with an empty extension when the bytes cannot be played, false with an
  // extension when the exported file cannot be read.
  std::function<bool(const QString& exported, QString* extension, QByteArray* contents)> package;
  // The message for bytes that cannot be played.
  QString unplayableText;
};

// Exports, packages and hands over. The played file joins `document`'s exported files (a
// PdfDocument), so it goes when the document closes. `progress` points at the dialog while it
// shows; `played`, when given, receives the played file's path. Never throws.
MediaPlayResult PlayEmbeddedMedia(QWidget* parent, QObject* document, const MediaPlayback& playback,
                                  QPointer<ProgressDialog>* progress, QString* played = nullptr);

}  // namespace Velmora::Kax
