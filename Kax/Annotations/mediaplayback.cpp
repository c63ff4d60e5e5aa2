/*
 * Turns media embedded in a document into a temporary file and opens it with an outside program.
 * PlayEmbeddedMedia() exports the data under a name without extension, lets the caller's package
 * step settle the extension and any new contents, then gives the result its final name by a hard
 * link or a fresh file and removes the first export. The other two public functions work on bytes
 * alone: one puts a WAV header before sound samples, the other tells a container's extension from
 * its first bytes.
 */
#include "Kax/Annotations/mediaplayback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/attachmentexport.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/filesystem.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

constexpr const char* kPlayEmbeddedMedia = "Velmora::Kax::PlayEmbeddedMedia";

// The tag also decides the shape of the header: PCM has a 16-byte fmt chunk, the two companded
// formats an 18-byte one followed by a fact chunk.
constexpr std::uint16_t kWavPcm = 1;
constexpr std::uint16_t kWavALaw = 6;
constexpr std::uint16_t kWavMuLaw = 7;

void AppendLe16(QByteArray& out, std::uint16_t value) {
  out.append(char(value & 0xff));
  out.append(char(value >> 8));
}

// Shifting makes the result independent of the machine's byte order: 0x12345678 is written as 78
// 56 34 12.
void AppendLe32(QByteArray& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.append(char((value >> shift) & 0xff));
}

// The samples in the order and sign a WAV file stores them; null for a combination the file
// cannot hold.
QByteArray WavSamples(const QByteArray& samples, const SoundSampleFormat& format, std::uint16_t* tag) {
  const QString& e = format.encoding;
  const int bits = format.bitsPerSample;
  if ((e == QLatin1String("muLaw") || e == QLatin1String("ALaw")) && bits == 8) {
    *tag = e == QLatin1String("muLaw") ? kWavMuLaw : kWavALaw;
    // Null means failure to the caller, so a sound without samples has to come back as empty but
    // not null.
    return samples.isNull() ? QByteArray("") : samples;
  }
  const bool raw = e == QLatin1String("Raw");
  if ((!raw && e != QLatin1String("Signed")) || (bits != 8 && bits != 16)) return QByteArray();
  *tag = kWavPcm;
  // Filled with zeros, so the odd last byte of a 16-bit stream, which the loop below skips, has a
  // defined value until WrapSoundAsWav() cuts it off.
  QByteArray out(samples.size(), '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(samples.constData());
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  // Flipping the top bit turns signed into unsigned: 0x00, the middle, becomes 0x80, and 0x80,
  // which is -128, becomes 0x00.
  if (bits == 8) {
    // WAV's 8-bit samples are unsigned, as the raw ones are.
    for (qsizetype i = 0; i < samples.size(); ++i) to[i] = raw ? in[i] : (in[i] ^ 0x80);
    return out;
  }
  // The stream's 16-bit samples are big-endian; WAV's are signed little-endian.
  for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
    // The bytes 12 34 make 0x1234 and are stored as 34 12.
    std::uint16_t value = std::uint16_t(in[i] << 8 | in[i + 1]);
    // Raw samples are unsigned with their middle at 32768. Subtracting it makes 0x8000 into 0 and
    // lets 0 wrap to 0x8000, which reads as -32768.
    if (raw) value = std::uint16_t(value - 32768);
    to[i] = value & 0xff;
    to[i + 1] = value >> 8;
  }
  return out;
}

// Creates `path` exclusively, readable and writable by the user alone, with `contents`.
bool WritePrivateFile(const QString& path, const QByteArray& contents, int* error) {
  const QByteArray name = QFile::encodeName(path);
  // O_EXCL makes the call fail if the name exists, even as a symbolic link, so nothing is
  // overwritten. The mode is given at creation, which leaves no moment when others could open the
  // file.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  qsizetype done = 0;
  // write() may take fewer bytes than asked for, so the loop goes on from `done`. An interrupted
  // call is repeated; a return of 0 sets no errno and is reported as EIO.
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(name.constData());
      return false;
    }
    done += n;
  }
  // close() can be the first call to report a failed write, so its failure also removes the file.
  // errno is saved first because unlink() may change it.
  if (::close(fd) != 0) {
    *error = errno;
    ::unlink(name.constData());
    return false;
  }
  return true;
}

// Gives the exported file the name `path` as well (failing when anything is there) and makes
// it the user's alone.
bool LinkPrivateFile(const QString& exported, const QString& path, int* error) {
  // A hard link gives the same data a second name without copying it, so the export can be removed
  // afterwards and `path` stays. The mode belongs to the file, so chmod() changes it for both
  // names.
  const QByteArray from = QFile::encodeName(exported);
  const QByteArray name = QFile::encodeName(path);
  if (::link(from.constData(), name.constData()) != 0 || ::chmod(name.constData(), 0600) != 0) {
    *error = errno;
    ::unlink(name.constData());
    return false;
  }
  return true;
}

}  // namespace

// Returns null when the sound does not fit a WAV header: an encoding WavSamples() refuses, a rate
// or channel count out of range, or sizes beyond the header's fields.
QByteArray WrapSoundAsWav(const QByteArray& samples, const SoundSampleFormat& format) {
  std::uint16_t tag = kWavPcm;
  QByteArray data = WavSamples(samples, format, &tag);
  if (data.isNull()) return QByteArray();
  if (!std::isfinite(format.rate) || format.rate < 1 || format.channels < 1 ||
      format.channels > std::numeric_limits<std::uint16_t>::max())
    return QByteArray();
  const auto rate = std::uint64_t(std::llround(format.rate));
  // The bytes of one frame: 16-bit stereo gives 2 * 2 = 4, and at 44100 frames a second 176400
  // bytes. WavSamples() has passed 8 or 16 bits and the channel count is at least 1, so this is
  // not zero when the remainder is taken below.
  const std::uint64_t blockAlign = std::uint64_t(format.channels) * std::uint64_t(format.bitsPerSample / 8);
  if (rate * blockAlign > std::numeric_limits<std::uint32_t>::max() ||
      blockAlign > std::numeric_limits<std::uint16_t>::max())
    return QByteArray();
  // Whole frames only.
  data.truncate(data.size() - data.size() % qsizetype(blockAlign));
  const bool pcm = tag == kWavPcm;
  const std::uint32_t fmtSize = pcm ? 16 : 18;
  // Counts what the RIFF size covers besides the samples: "WAVE", the fmt chunk with its 8-byte
  // head, the fact chunk if present, and the head of the data chunk. That is 36 for PCM and 50 for
  // the companded formats.
  const std::uint64_t headerSize = 4 + 8 + fmtSize + (pcm ? 0 : 12) + 8;
  // The extra 1 leaves room for the padding byte.
  if (std::uint64_t(data.size()) + headerSize + 1 > std::numeric_limits<std::uint32_t>::max())
    return QByteArray();
  QByteArray out;
  out.reserve(qsizetype(headerSize + 8 + data.size() + 1));
  out.append("RIFF", 4);
  // The RIFF size includes the padding byte and the data chunk's own size does not: five bytes of
  // 8-bit mono PCM give 36 + 5 + 1 = 42 here and 5 there.
  AppendLe32(out, std::uint32_t(headerSize + data.size() + data.size() % 2));
  out.append("WAVE", 4);
  out.append("fmt ", 4);
  AppendLe32(out, fmtSize);
  AppendLe16(out, tag);
  AppendLe16(out, std::uint16_t(format.channels));
  AppendLe32(out, std::uint32_t(rate));
  AppendLe32(out, std::uint32_t(rate * blockAlign));
  AppendLe16(out, std::uint16_t(blockAlign));
  AppendLe16(out, std::uint16_t(format.bitsPerSample));
  if (!pcm) {
    // The length of the format extension, here none; these two bytes bring the chunk to 18.
    AppendLe16(out, 0);
    out.append("fact", 4);
    AppendLe32(out, 4);
    // The number of frames, not of bytes: 8000 bytes of 8-bit stereo give 4000.
    AppendLe32(out, std::uint32_t(std::uint64_t(data.size()) / blockAlign));
  }
  out.append("data", 4);
  AppendLe32(out, std::uint32_t(data.size()));
  out.append(data);
  // Chunks keep an even length.
  if (data.size() % 2) out.append('\0');
  return out;
}

// Returns a null string when nothing matches. The tests for text signatures clip at the end of
// `head`, so a short one fails to match instead of reading past the end.
QString SniffMediaContainer(const QByteArray& head) {
  const auto at = [&head](qsizetype offset, const char* text) {
    return head.mid(offset, qsizetype(qstrlen(text))) == QByteArray(text);
  };
  // A missing byte gives -1, which equals no byte value, so fewer than 189 bytes are not taken for
  // a transport stream. Signatures with zero bytes are tested through this because `at` ends its
  // text at the first zero.
  const auto byte = [&head](qsizetype offset) {
    return offset < head.size() ? static_cast<unsigned char>(head[offset]) : -1;
  };
  // The first four bytes hold the atom's size, so its type stands at offset 4 and the brand of an
  // ftyp atom at offset 8.
  if (at(4, "ftyp")) return at(8, "qt  ") ? QStringLiteral("mov") : QStringLiteral("mp4");
  for (const char* atom : {"moov", "mdat", "wide", "free", "skip", "pnot"})
    if (at(4, atom)) return QStringLiteral("mov");
  if (at(0, "RIFF") && at(8, "AVI ")) return QStringLiteral("avi");
  if (at(0, "RIFF") && at(8, "WAVE")) return QStringLiteral("wav");
  if (at(0, "OggS")) return QStringLiteral("ogg");
  if (at(0, "\x1a\x45\xdf\xa3")) return QStringLiteral("mkv");
  if (byte(0) == 0 && byte(1) == 0 && byte(2) == 1 && (byte(3) == 0xba || byte(3) == 0xb3))
    return QStringLiteral("mpg");
  // A transport stream's packets are 188 bytes long, each beginning with 0x47.
  if (byte(0) == 0x47 && byte(188) == 0x47) return QStringLiteral("ts");
  if (at(0, "ID3")) return QStringLiteral("mp3");
  // An MPEG audio frame: eleven sync bits, a version other than the reserved one, a layer.
  if (byte(0) == 0xff && (byte(1) & 0xe0) == 0xe0 && ((byte(1) >> 3) & 3) != 1 && ((byte(1) >> 1) & 3) != 0)
    return QStringLiteral("mp3");
  return QString();
}

// Shows its own messages for Failed and Unplayable, so the caller need not; Cancelled is silent.
// `played` is set on success alone.
MediaPlayResult PlayEmbeddedMedia(QWidget* parent, QObject* document, const MediaPlayback& playback,
                                  QPointer<ProgressDialog>* progress, QString* played) {
  QString exported;
  try {
    exported = GetTempFilePath(playback.kind, QString());
  } catch (const Error& error) {
    KaxErrorMessageDialog::ShowError(error, parent);
    return MediaPlayResult::Failed;
  }
  auto failure = std::make_shared<Error>();
  // The lambda holds a copy of exportTo and shares `failure`, so it refers to no local variable of
  // this function.
  const auto exportTo = playback.exportTo;
  const auto write = [exportTo, failure](const QString& path) {
    // No exception leaves the lambda: each is turned into a false result, with its reason kept in
    // `failure` for the message below.
    try {
      return exportTo(path, failure.get());
    } catch (const Mosk::Error& error) {
      *failure = Error(error);
    } catch (const Error& error) {
      *failure = error;
    } catch (...) {
      *failure = Error(ERR_UNKNOWN, kPlayEmbeddedMedia, __LINE__);
    }
    return false;
  };
  const AttachmentCopyResult copied = WriteAttachmentCopy(parent, exported, write, progress);
  if (copied == AttachmentCopyResult::Cancelled) return MediaPlayResult::Cancelled;
  if (copied == AttachmentCopyResult::Failed) {
    // The export may return false without giving a reason; the message then falls back to a
    // general file error.
    if (failure->IsEmpty()) *failure = Error(ERR_FILE_IO, kPlayEmbeddedMedia, __LINE__);
    KaxErrorMessageDialog::ShowError(*failure, parent);
    return MediaPlayResult::Failed;
  }

  QString extension;
  QByteArray contents;
  bool packaged = false;
  try {
    // A true result with null `contents` means the export can be played as it is and gets linked;
    // otherwise `contents` is written as a new file. A false result means unplayable when the
    // extension is empty and failed when it is set.
    packaged = playback.package(exported, &extension, &contents);
  } catch (...) {
    packaged = false;
    // Any text will do here: it steers an exception to the error message below instead of the
    // unplayable notice.
    if (extension.isEmpty()) extension = QStringLiteral("?");
  }
  int systemError = 0;
  QString target;
  bool made = false;
  if (packaged) {
    try {
      target = GetTempFilePath(playback.kind, extension);
      made = contents.isNull() ? LinkPrivateFile(exported, target, &systemError)
                               : WritePrivateFile(target, contents, &systemError);
    } catch (const Error& error) {
      *failure = error;
    }
  }
  // The export goes whatever the outcome; a linked target keeps the data under its own name.
  QFile::remove(exported);
  if (!packaged && extension.isEmpty()) {
    KaxInfoMessageDialog::ShowInfo(playback.unplayableText, parent);
    return MediaPlayResult::Unplayable;
  }
  if (!made) {
    if (failure->IsEmpty())
      *failure = Error(ERR_FILE_IO, kPlayEmbeddedMedia, __LINE__, systemError, target.toStdString());
    KaxErrorMessageDialog::ShowError(*failure, parent);
    return MediaPlayResult::Failed;
  }
  // The played file goes when the document closes.
  if (auto* pdf = qobject_cast<PdfDocument*>(document)) pdf->AddExportedFile(target);
  if (played) *played = target;
  OpenFileExternally(target);
  return MediaPlayResult::Played;
}

}  // namespace Velmora::Kax
