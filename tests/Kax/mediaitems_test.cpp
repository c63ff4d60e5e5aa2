// Sound, movie and screen items on a shown page of a variant of annots.pdf at zoom 1: sound
// icons, their dialog and playing the samples as WAV files from the private temporary folder;
// the magenta movie box, playing a movie by its container, its drags and turn; the screen's
// pen, shape, click through the action executer and options dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QLineF>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Kax/Annotations/Movie/movieannotation.h"
#include "Kax/Annotations/Movie/movieannotationviewitem.h"
#include "Kax/Annotations/Screen/screenannotation.h"
#include "Kax/Annotations/Screen/screenannotationviewitem.h"
#include "Kax/Annotations/Screen/screenoptionsdialog.h"
#include "Kax/Annotations/Sound/soundannotation.h"
#include "Kax/Annotations/Sound/soundannotationpropertydialog.h"
#include "Kax/Annotations/Sound/soundannotationviewitem.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/basiccolorpickdialog.h"
#include "Kax/Annotations/mediaplayback.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Widgets/kaxmessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Wrappers/Actions/pdfrenditionaction.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/filesystem.h"
#include "tests/Kax/annotationkit.h"
#include "tests/Kax/guikit.h"
#include "tests/Kax/kaxtestenv.h"
#include "tests/Kax/openingkit.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Kax::Testing::mediaitems_test {

using namespace Velmora::Testing;
namespace fs = std::filesystem;

namespace {

// annots.pdf with sounds, movies and screens appended to page 1 in its blank part that the
// window shows. Sounds: 1000 bytes of samples each, in the encodings and sizes of kMediaSounds;
// one has no Sound stream. Movies: an ISO media file, HTML, a shell script, an ELF header and
// one whose file entry embeds nothing. Screens: a dashed border 2.6 wide stroked green
// by its appearance (C blue) running the fixture's rendition, an underline border with dashes
// (5, 2), a gray border. The object numbers of the sound streams go to sounds.txt.
const char* const kMediaVariant = R"PY(
import sys, os, pikepdf
from pikepdf import Array, Dictionary, Name
pdf = pikepdf.open(sys.argv[1])
annots = pdf.pages[0].Annots
rendition = annots[20].A
samples = bytes((i * 37 + 11) % 256 for i in range(1000))
def add(**entries):
    annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, **entries)))
sounds = [('Mic', 8000, 1, 8, 'Signed'), ('Speaker', 8000, 1, 8, 'x/../evil.desktop'),
          ('Speaker', 11025, 2, 16, 'Signed'), ('Speaker', 8000, 1, 8, 'muLaw'),
          ('Speaker', 8000, 1, 12, 'Signed'), ('Ear', None, 1, 8, 'Signed'),
          ('Speaker', 22050, 1, 16, 'Raw'), ('Bogus', 8000, 1, 8, 'Raw'), ('Speaker', 8000, 1, 8, 'ALaw')]
for i, (icon, rate, channels, bits, encoding) in enumerate(sounds):
    x = 72 + 30 * i
    entries = dict(Subtype=Name.Sound, Rect=Array([x, 650, x + 18, 668]), Name=Name('/' + icon), C=Array([0, 0, 1]))
    if rate is not None:
        stream = pikepdf.Stream(pdf, samples)
        stream.R = rate
        stream.C = channels
        stream.B = bits
        stream.E = Name('/' + encoding)
        entries['Sound'] = pdf.make_indirect(stream)
    add(**entries)
payloads = [b'\x00\x00\x00\x18ftypisom\x00\x00\x02\x00isomiso2' + bytes(200),
            b'<!DOCTYPE html><html><script>alert(1)</script></html>\n',
            b'#!/bin/sh\necho played\n', b'\x7fELF\x02\x01\x01' + bytes(120), None]
for i, payload in enumerate(payloads):
    x = 72 + 60 * i
    filespec = Dictionary(Type=Name.Filespec, F=pikepdf.String('clip.bin'))
    if payload is not None:
        filespec.EF = Dictionary(F=pdf.make_indirect(pikepdf.Stream(pdf, payload)))
    add(Subtype=Name.Movie, Rect=Array([x, 570, x + 48, 618]), Movie=Dictionary(F=filespec))
ap = pikepdf.Stream(pdf, b'0 1 0 RG 1 w 1 1 58 58 re S')
ap.Type = Name.XObject
ap.Subtype = Name.Form
ap.BBox = Array([0, 0, 60, 60])
add(Subtype=Name.Screen, Rect=Array([72, 480, 132, 540]), C=Array([0, 0, 1]), A=rendition,
    BS=Dictionary(W=2.6, S=Name.D, D=Array([3, 2])), AP=Dictionary(N=pdf.make_indirect(ap)))
add(Subtype=Name.Screen, Rect=Array([150, 480, 210, 540]), C=Array([1, 0, 0]),
    BS=Dictionary(W=1, S=Name.U, D=Array([5, 2])))
add(Subtype=Name.Screen, Rect=Array([228, 480, 288, 540]), C=Array([0.5]), BS=Dictionary(W=3))
pdf.save(sys.argv[2])
saved = pikepdf.open(sys.argv[2])
with open(os.path.join(os.path.dirname(sys.argv[2]), 'sounds.txt'), 'w') as out:
    for i in range(len(sounds)):
        sound = saved.pages[0].Annots[26 + i].get('/Sound')
        out.write('%d\n' % (sound.objgen[0] if sound is not None else 0))
)PY";

// Reads each WAV file named in the list (tab-separated fields) and compares it with its stream data converted
// as a player needs it: PCM through wave, µ-law and A-law through the header fields. One line per file: "ok
// RATE CHANNELS WIDTH FRAMES FORMAT" or what differs.
const char* const kMediaWavCheck = R"PY(
import sys, wave, struct
for line in open(sys.argv[1]):
    wav, raw, encoding, bits = line.rstrip('\n').split('\t')
    bits = int(bits)
    data = open(raw, 'rb').read()
    if encoding == 'Signed' and bits == 8: expected = bytes(b ^ 0x80 for b in data)
    elif encoding == 'Raw' and bits == 8: expected = data
    elif encoding == 'Signed' and bits == 16:
        expected = b''.join(data[i:i + 2][::-1] for i in range(0, len(data) - 1, 2))
    elif encoding == 'Raw' and bits == 16:
        expected = b''.join(struct.pack('<h', struct.unpack('>H', data[i:i + 2])[0] - 32768)
                            for i in range(0, len(data) - 1, 2))
    else: expected = data
    blob = open(wav, 'rb').read()
    if blob[:4] != b'RIFF' or blob[8:12] != b'WAVE':
        print('not RIFF WAVE'); continue
    tag, channels, rate, _, align, width = struct.unpack('<HHIIHH', blob[20:36])
    if tag == 1:
        w = wave.open(wav)
        frames = w.getnframes()
        body = w.readframes(frames)
        print('ok' if body == expected[:len(body)] and len(body) == frames * align else 'data differs',
              w.getframerate(), w.getnchannels(), w.getsampwidth(), frames, tag)
    else:
        at = blob.index(b'data')
        size = struct.unpack('<I', blob[at + 4:at + 8])[0]
        body = blob[at + 8:at + 8 + size]
        print('ok' if body == expected else 'data differs', rate, channels, width // 8, size // align, tag)
)PY";

constexpr int kMediaFirstSound = 26;
constexpr int kMediaSoundCount = 9;
constexpr int kMediaFirstMovie = kMediaFirstSound + kMediaSoundCount;
constexpr int kMediaMovieMp4 = kMediaFirstMovie;
constexpr int kMediaMovieNoStream = kMediaFirstMovie + 4;
constexpr int kMediaScreenDashed = kMediaFirstMovie + 5;
constexpr int kMediaScreenUnderline = kMediaScreenDashed + 1;
constexpr int kMediaScreenGray = kMediaScreenDashed + 2;

struct MediaVariantFiles {
  fs::path pdf;
  std::vector<int> soundObjects;
};

const MediaVariantFiles& MediaVariant() {
  static const AnnotationKitVariantFile variant(kMediaVariant, "media.pdf");
  static const MediaVariantFiles files = [] {
    MediaVariantFiles made;
    made.pdf = variant.file;
    std::ifstream numbers(variant.folder.Path() / "sounds.txt");
    for (int n = 0; numbers >> n;) made.soundObjects.push_back(n);
    return made;
  }();
  return files;
}

bool MediaToolsPresent() {
  return fs::exists(MediaVariant().pdf) && int(MediaVariant().soundObjects.size()) == kMediaSoundCount;
}

// The application's temporary folder, made in a private runtime folder of the test's own for as
// long as this lives.
class MediaTempFolder {
 public:
  MediaTempFolder() {
    fs::permissions(scratch_.Path(), fs::perms::owner_all);
    InitFileSystem();
  }
  ~MediaTempFolder() { UnInitFileSystem(); }
  fs::path Folder() const { return scratch_.Path() / "Velmora Inc" / "Qelt" / "7.0"; }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(Folder())) files.push_back(entry.path());
    return files;
  }

 private:
  ScratchFolder scratch_;
  KaxEnvSetting runtime_{"XDG_RUNTIME_DIR", scratch_.Path().string()};
};

struct MediaWindow : AnnotationKitWindow {
  MediaWindow() : AnnotationKitWindow(MediaVariant().pdf) {}
  template <class Model>
  Model* ModelAt(int index) {
    return AnnotationKitModel<Model>(Page(), index);
  }
};

// A press and a release of the left button `distance` item units to the right of `itemPos`,
// sent to the item itself.
void MediaClick(QGraphicsItem* item, const QPointF& itemPos, double distance) {
  for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
    QGraphicsSceneMouseEvent event(type);
    const QPointF at = type == QEvent::GraphicsSceneMousePress ? itemPos : itemPos + QPointF(distance, 0);
    event.setPos(at);
    event.setScenePos(item->mapToScene(at));
    event.setButton(Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
    item->scene()->sendEvent(item, &event);
  }
}

void MediaDoubleClick(QGraphicsItem* item) {
  QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
  const QPointF at = item->boundingRect().center();
  event.setPos(at);
  event.setScenePos(item->mapToScene(at));
  event.setButton(Qt::LeftButton);
  event.setButtons(Qt::LeftButton);
  item->scene()->sendEvent(item, &event);
}

// What the next modal message or error dialog says, which it closes.
struct MediaMessage {
  QString text;
  bool error = false;
  AnswerModal answer{
      [](QWidget* w) { return qobject_cast<QMessageBox*>(w) || qobject_cast<KaxMessageDialog*>(w); },
      [this](QWidget* dialog) {
        error = qobject_cast<KaxErrorMessageDialog*>(dialog) != nullptr;
        text = MessageText(dialog);
        dialog->close();
      }};
};

QStringList MediaMenuTexts(AnnotationViewItem* item) {
  QStringList texts;
  for (QAction* action : item->GetContextMenu()->actions())
    if (action->isVisible() && !action->isSeparator()) texts << action->text();
  return texts;
}

}  // namespace

// WAV wrapping and container sniffing on their own: the header of a µ-law file, the frames of
// a 16-bit stereo sound cut to whole frames, the encodings and sizes no player takes.
TEST(MediaPlayback, WavAndContainers) {
  const QByteArray samples("\x01\x02\x03\x04\x05\x06\x07", 7);
  const QByteArray wav = WrapSoundAsWav(samples, {8000, 2, 16, QStringLiteral("Signed")});
  ASSERT_EQ(wav.size(), 44 + 4);
  EXPECT_EQ(wav.mid(0, 4), QByteArray("RIFF"));
  EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
  EXPECT_EQ(wav.mid(44), QByteArray("\x02\x01\x04\x03", 4));
  const QByteArray mu = WrapSoundAsWav(samples, {8000, 1, 8, QStringLiteral("muLaw")});
  EXPECT_EQ(mu[20], 7);
  EXPECT_EQ(mu.size() % 2, 0);
  for (const SoundSampleFormat& bad : {SoundSampleFormat{8000, 1, 12, QStringLiteral("Signed")},
                                       SoundSampleFormat{8000, 1, 16, QStringLiteral("muLaw")},
                                       SoundSampleFormat{8000, 1, 8, QStringLiteral("x/../evil.desktop")},
                                       SoundSampleFormat{0, 1, 8, QStringLiteral("Raw")},
                                       SoundSampleFormat{8000, 0, 8, QStringLiteral("Raw")},
                                       SoundSampleFormat{1e12, 1, 8, QStringLiteral("Raw")}})
    EXPECT_TRUE(WrapSoundAsWav(samples, bad).isEmpty()) << bad.bitsPerSample << bad.encoding.toStdString();

  struct Case {
    QByteArray head;
    const char* extension;
  };
  QByteArray ts(189, '\0');
  ts[0] = 0x47;
  ts[188] = 0x47;
  const Case cases[] = {
      {QByteArray("\0\0\0\x18"
                  "ftypisom",
                  12),
       "mp4"},
      {QByteArray("\0\0\0\x14"
                  "ftypqt  ",
                  12),
       "mov"},
      {QByteArray("\0\0\0\x08"
                  "moov",
                  8),
       "mov"},
      {QByteArray("RIFF\0\0\0\0AVI ", 12), "avi"},
      {QByteArray("RIFF\0\0\0\0WAVE", 12), "wav"},
      {QByteArray("\0\0\x01\xba", 4), "mpg"},
      {ts, "ts"},
      {QByteArray("OggS"), "ogg"},
      {QByteArray("\x1a\x45\xdf\xa3"), "mkv"},
      {QByteArray("ID3\x03"), "mp3"},
      {QByteArray("\xff\xfb\x90\x00"), "mp3"},
      {QByteArray("<html>"), ""},
      {QByteArray("#!/bin/sh"), ""},
      {QByteArray("\x7f"
                  "ELF"),
       ""},
      {QByteArray(), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SniffMediaContainer(c.head), QString::fromLatin1(c.extension)) << c.head.toHex().toStdString();
}

// Sound icons and the dialog: "Mic" draws the microphone and selects "Microphone"; an unknown
// name reads 4, draws nothing and opens the dialog on "Speaker"; the opacity field takes
// letters (slider 1) and 250 (slider 100); OK unchanged reports equal records.
TEST(SoundItems, IconsAndDialog) {
  KaxOpenStartLibraries();
  if (!MediaToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MediaWindow window;
  ASSERT_TRUE(window.Ready());
  EXPECT_EQ(Annotations::SoundIconImagePath(1), QStringLiteral("/Images/Annotations/Sound/Microphone.png"));
  EXPECT_FALSE(QImage(GetResDirPath(false) + Annotations::SoundIconImagePath(1)).isNull());
  auto* mic = window.ModelAt<SoundAnnotation>(kMediaFirstSound);
  ASSERT_NE(mic, nullptr);
  EXPECT_EQ(mic->GetIconType(), Annotations::SoundIconMic);
  SoundAnnotationViewItem micItem(mic, window.page, window.Layer());
  EXPECT_EQ(micItem.GetIconImage().toImage(),
            Annotations::CreateTintedIcon(Annotations::SoundIconImagePath(1), QColor(0, 0, 255)).toImage());

  auto* bogus = window.ModelAt<SoundAnnotation>(kMediaFirstSound + 7);
  ASSERT_NE(bogus, nullptr);
  EXPECT_EQ(bogus->GetIconType(), Annotations::SoundIconNone);
  SoundAnnotationViewItem bogusItem(bogus, window.page, window.Layer());
  EXPECT_TRUE(bogusItem.GetIconImage().isNull());

  for (auto [item, row, text] :
       {std::tuple{&micItem, 1, "Microphone"}, std::tuple{&bogusItem, 0, "Speaker"}}) {
    QSignalSpy changed(item, &SoundAnnotationViewItem::InDialogPropertiesChanged);
    AnswerModal answer(IsA<SoundAnnotationPropertyDialog>, [&, row = row, text = text](QWidget* widget) {
      auto* dialog = static_cast<SoundAnnotationPropertyDialog*>(widget);
      QListWidget* list = dialog->GetIconList();
      EXPECT_EQ(list->count(), 3);
      EXPECT_EQ(list->currentRow(), row);
      EXPECT_EQ(list->currentItem()->text(), QString::fromLatin1(text));
      ClickButton(dialog, QStringLiteral("OK"));
    });
    item->ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
    ASSERT_EQ(changed.count(), 1);
    const auto before = changed[0][1].value<InDialogSoundAnnotationProperties>();
    const auto after = changed[0][2].value<InDialogSoundAnnotationProperties>();
    EXPECT_EQ(after.iconType, row);
    if (item == &micItem) EXPECT_EQ(before, after);
  }

  SoundAnnotationPropertyDialog dialog;
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("m_opacityLineEdit"));
  auto* slider = dialog.findChild<QSlider*>(QStringLiteral("m_opacitySlider"));
  ASSERT_TRUE(edit && slider);
  EXPECT_EQ(edit->validator(), nullptr);
  for (auto [typed, value] : {std::pair{"abc", 1}, std::pair{"250", 100}, std::pair{"40", 40}}) {
    edit->setText(QString::fromLatin1(typed));
    dialog.UpdateOpacitySlider();
    EXPECT_EQ(slider->value(), value) << typed;
  }
}

// Sound drags: a press and release without a drag reports nothing; a drag along the page's
// width alone (no vertical offset) reports its move.
TEST(SoundItems, Drags) {
  KaxOpenStartLibraries();
  if (!MediaToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MediaWindow window;
  ASSERT_TRUE(window.Ready());
  SoundAnnotationViewItem item(window.ModelAt<SoundAnnotation>(kMediaFirstSound), window.page,
                               window.Layer());
  item.SetEditable(true);
  item.SetEditState(true);
  QSignalSpy moved(&item, &AnnotationViewItem::ItemMoved);
  MediaClick(&item, item.GetBorderRect().center(), 0);
  EXPECT_EQ(moved.count(), 0);
  QWidget* viewport = window.Graphics()->viewport();
  const QPoint press =
      window.Graphics()->mapFromScene(item.mapToScene(item.GetBorderRect())).boundingRect().center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, press);
  QTest::mouseMove(viewport, press + QPoint(40, 0));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + QPoint(40, 0));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_GT(moved[0][1].toPointF().x(), 20);
  EXPECT_EQ(moved[0][1].toPointF().y(), 0);
}

// Playing: each playable sound writes one 0600 WAV file in the private folder that python
// reads with the sound's rate, channels and width and the stream's samples converted; a
// crafted E (an encoding no player takes) and B 12 show the message and the missing stream the
// error, all opening nothing and writing nothing; closing the document removes every played
// file.
TEST(SoundItems, Playing) {
  KaxOpenStartLibraries();
  if (!MediaToolsPresent() || !HaveTool("qpdf")) GTEST_SKIP() << "pikepdf and qpdf are needed";
  MediaTempFolder temp;
  ScratchFolder scratch;
  OpenRecorder recorder;
  std::vector<fs::path> played;
  std::ostringstream list;
  {
    MediaWindow window;
    ASSERT_TRUE(window.Ready());
    struct Case {
      int offset;
      const char* encoding;
      int bits;
      // "" plays; otherwise the start of the message shown.
      const char* message;
      bool error;
    };
    const Case cases[] = {{0, "Signed", 8, "", false},
                          {1, "", 0, "This sound cannot be played.", false},
                          {2, "Signed", 16, "", false},
                          {3, "muLaw", 8, "", false},
                          {4, "", 0, "This sound cannot be played.", false},
                          {5, "", 0, "", true},
                          {6, "Raw", 16, "", false},
                          {7, "Raw", 8, "", false},
                          {8, "ALaw", 8, "", false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.offset);
      auto* model = window.ModelAt<SoundAnnotation>(kMediaFirstSound + c.offset);
      ASSERT_NE(model, nullptr);
      SoundAnnotationViewItem item(model, window.page, window.Layer());
      const auto before = temp.Files();
      const qsizetype urls = recorder.urls.size();
      const bool plays = !c.error && !*c.message;
      std::unique_ptr<MediaMessage> message;
      if (!plays) message = std::make_unique<MediaMessage>();
      MediaDoubleClick(&item);
      const auto after = temp.Files();
      if (!plays) {
        EXPECT_TRUE(message->answer.Answered());
        EXPECT_EQ(message->error, c.error);
        if (*c.message) EXPECT_EQ(message->text, QString::fromLatin1(c.message));
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(recorder.urls.size(), urls);
        continue;
      }
      ASSERT_EQ(after.size(), before.size() + 1);
      ASSERT_EQ(recorder.urls.size(), urls + 1);
      const QString path = recorder.urls.last().toLocalFile();
      const fs::path file = path.toStdString();
      EXPECT_EQ(file.parent_path(), temp.Folder());
      EXPECT_EQ(file.extension(), ".wav");
      EXPECT_EQ(path.count(QLatin1Char('/')),
                QString::fromStdString(temp.Folder().string()).count(QLatin1Char('/')) + 1);
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      played.push_back(file);
      const fs::path raw = scratch.Path() / ("raw" + std::to_string(c.offset));
      RunCommand("qpdf --show-object=" + std::to_string(MediaVariant().soundObjects[c.offset]) +
                 " --filtered-stream-data " + ShellQuote(MediaVariant().pdf) + " > " + ShellQuote(raw));
      list << file.string() << '\t' << raw.string() << '\t' << c.encoding << '\t' << c.bits << '\n';
    }
    EXPECT_EQ(played.size(), 6u);
    // The crafted encoding name reached no path.
    EXPECT_FALSE(fs::exists(temp.Folder().parent_path() / "evil.desktop"));
    EXPECT_FALSE(fs::exists(temp.Folder() / "evil.desktop"));
    for (const fs::path& file : played) EXPECT_TRUE(fs::exists(file));
    const fs::path listed = scratch.Path() / "list.txt";
    WriteFile(listed, list.str());
    std::istringstream lines(
        RunCommand("/usr/bin/python3 -c " + ShellQuote(kMediaWavCheck) + " " + ShellQuote(listed), nullptr,
                   StdErr::Merge));
    const char* const expected[] = {"ok 8000 1 1 1000 1", "ok 11025 2 2 250 1", "ok 8000 1 1 1000 7",
                                    "ok 22050 1 2 500 1", "ok 8000 1 1 1000 1", "ok 8000 1 1 1000 6"};
    for (const char* line : expected) {
      std::string got;
      std::getline(lines, got);
      EXPECT_EQ(got, line);
    }
  }
  for (const fs::path& file : played) EXPECT_FALSE(fs::exists(file)) << file;
}

// The movie box: magenta at alpha 70 inside a 2-pixel black frame; the menu has no
// "Properties ..."; the drags: 1.0 from the press emits nothing, 1.5 emits ItemMoved, the top
// edge stops at the page's top; turned with the page about its top-left corner.
TEST(MovieItems, BoxDragsAndTurn) {
  KaxOpenStartLibraries();
  if (!MediaToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MediaWindow window;
  ASSERT_TRUE(window.Ready());
  auto* model = window.ModelAt<MovieAnnotation>(kMediaMovieMp4);
  ASSERT_NE(model, nullptr);
  MovieAnnotationViewItem item(model, window.page, window.Layer());
  EXPECT_FALSE(MediaMenuTexts(&item).contains(QStringLiteral("Properties ...")));
  EXPECT_FALSE(MediaMenuTexts(&item).contains(QStringLiteral("Reply")));

  const QImage grab = window.Grab();
  const QRect box = window.Graphics()->mapFromScene(item.mapToScene(item.GetBorderRect())).boundingRect();
  const QRgb inside = grab.pixel(box.center());
  EXPECT_EQ(qRed(inside), 255);
  EXPECT_NEAR(qGreen(inside), 255 - 255 * 70 / 255, 3);
  EXPECT_EQ(qBlue(inside), 255);
  // The frame: dark on the left edge, two pixels wide, then the fill.
  int dark = 0;
  for (int x = box.left() - 2; x <= box.left() + 4; ++x) dark += qGray(grab.pixel(x, box.center().y())) < 60;
  EXPECT_EQ(dark, 2);

  item.SetEditable(true);
  item.SetEditState(true);
  QSignalSpy moved(&item, &AnnotationViewItem::ItemMoved);
  const QPointF centre = item.GetBorderRect().center();
  for (auto [distance, emitted] : {std::pair{1.0, 0}, std::pair{1.5, 1}}) {
    moved.clear();
    MediaClick(&item, centre, distance);
    EXPECT_EQ(moved.count(), emitted) << distance;
  }

  // Dragged far above the page: the preview's top edge stops on the page's top.
  moved.clear();
  QWidget* viewport = window.Graphics()->viewport();
  const QPoint press = box.center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, press);
  QTest::mouseMove(viewport, press + QPoint(0, -2000));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + QPoint(0, -2000));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_NEAR(moved[0][1].toPointF().x(), 0, 1e-6);
  EXPECT_NEAR(moved[0][1].toPointF().y(), -(792 - 618), 0.75);

  // Turned by -90 degrees about the top-left corner, which stays where it was; turned back.
  const QPointF corner = item.GetBorderRect().topLeft();
  const QPointF right = corner + QPointF(10, 0);
  const QPointF cornerBefore = item.mapToParent(corner);
  const QPointF rightBefore = item.mapToParent(right);
  window.page->setRotation(90);
  item.UpdateTotalRotation();
  EXPECT_LT(QLineF(item.mapToParent(corner), cornerBefore).length(), 1e-9);
  EXPECT_LT(QLineF(item.mapToParent(right), cornerBefore + QPointF(0, -10)).length(), 1e-9);
  window.page->setRotation(0);
  item.UpdateTotalRotation();
  EXPECT_LT(QLineF(item.mapToParent(right), rightBefore).length(), 1e-9);
}

// Playing movies: ISO media becomes one ".mp4" file with the embedded bytes, handed over once;
// HTML, a shell script and ELF show the message, hand over nothing and leave nothing; a movie
// without a stream shows the error; two double clicks give two files, gone after closing;
// cancelled while the test holds the document lock, nothing is left or handed over.
TEST(MovieItems, Playing) {
  KaxOpenStartLibraries();
  if (!MediaToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MediaTempFolder temp;
  OpenRecorder recorder;
  std::vector<fs::path> played;
  {
    MediaWindow window;
    ASSERT_TRUE(window.Ready());
    MovieAnnotationViewItem mp4(window.ModelAt<MovieAnnotation>(kMediaMovieMp4), window.page, window.Layer());
    for (int round = 0; round < 2; ++round) {
      MediaDoubleClick(&mp4);
      ASSERT_EQ(recorder.urls.size(), round + 1);
      const fs::path file = recorder.urls.last().toLocalFile().toStdString();
      EXPECT_EQ(file.parent_path(), temp.Folder());
      EXPECT_EQ(file.extension(), ".mp4");
      const std::string bytes = ReadFile(file);
      EXPECT_EQ(bytes.substr(4, 8), "ftypisom");
      EXPECT_EQ(bytes.size(), 24u + 200u);
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      played.push_back(file);
    }
    EXPECT_NE(played[0], played[1]);
    EXPECT_EQ(temp.Files().size(), 2u);

    for (int offset = 1; offset <= 4; ++offset) {
      SCOPED_TRACE(offset);
      MovieAnnotationViewItem item(window.ModelAt<MovieAnnotation>(kMediaFirstMovie + offset), window.page,
                                   window.Layer());
      MediaMessage message;
      MediaDoubleClick(&item);
      EXPECT_TRUE(message.answer.Answered());
      EXPECT_EQ(message.error, offset == 4);
      if (offset < 4) EXPECT_EQ(message.text, QStringLiteral("This movie cannot be played."));
      EXPECT_EQ(recorder.urls.size(), 2);
      EXPECT_EQ(temp.Files().size(), 2u);
    }

    auto hold = std::make_unique<LockableGuard>(window.kit.Document());
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      ProgressDialog* progress = mp4.GetProgressDialog();
      if (!progress || !progress->isVisible() || cancelled) return;
      QTest::mouseClick(progress->GetCancelButton(), Qt::LeftButton);
      cancelled = true;
      hold.reset();
    });
    poll.start(20);
    MediaDoubleClick(&mp4);
    poll.stop();
    hold.reset();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(temp.Files().size(), 2u);
  }
  for (const fs::path& file : played) EXPECT_FALSE(fs::exists(file)) << file;
}

// Screens: pen and dash from the border, the width written only when it changes, the click
// running the rendition through the executer, the rendition's signal reaching PlayMedia, the
// shape of an editable item and its move and resize.
TEST(ScreenItems, PenShapeAndClick) {
  KaxOpenStartLibraries();
  if (!MediaToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MediaTempFolder temp;
  OpenRecorder recorder;
  MediaWindow window;
  ASSERT_TRUE(window.Ready());
  auto* dashed = window.ModelAt<ScreenAnnotation>(kMediaScreenDashed);
  auto* underline = window.ModelAt<ScreenAnnotation>(kMediaScreenUnderline);
  auto* gray = window.ModelAt<ScreenAnnotation>(kMediaScreenGray);
  ASSERT_TRUE(dashed && underline && gray);
  EXPECT_EQ(dashed->GetType(), 20);
  EXPECT_NEAR(dashed->GetBorderLineWidth(), 2.6, 1e-9);
  EXPECT_EQ(dashed->GetLineColor(), QColor(0, 255, 0));
  // A gray colour comes converted into its three RGB components.
  EXPECT_EQ(gray->GetLineColor().alpha(), 255);
  EXPECT_EQ(underline->GetBorderStyle(), BorderStyleUnderline);
  EXPECT_EQ(underline->GetLineDashPattern(), DashPattern::Solid());
  EXPECT_EQ(dashed->GetLineDashPattern(), (DashPattern{{3, 2}, 0}));

  ScreenAnnotationViewItem item(dashed, window.page, window.Layer());
  EXPECT_EQ(item.GetPen().widthF(), 2.0);
  EXPECT_EQ(item.GetPen().style(), Qt::CustomDashLine);
  EXPECT_EQ(item.GetPen().color(), QColor(0, 255, 0));
  item.SetPenThickness(2.6);
  EXPECT_EQ(item.GetPen().widthF(), 2.6);
  EXPECT_EQ(item.GetPenThickness(), 2);
  ScreenAnnotationViewItem underlineItem(underline, window.page, window.Layer());
  EXPECT_EQ(underlineItem.GetPen().style(), Qt::SolidLine);

  QSignalSpy widths(dashed, &ScreenAnnotation::BorderLineWidthChanged);
  QSignalSpy baseWidths(dashed, &Annotation::AnnotationBorderLineWidthChanged);
  dashed->SetBorderLineWidth(2.6, false);
  EXPECT_EQ(widths.count(), 0);
  dashed->SetBorderLineWidth(2.6, true);
  EXPECT_EQ(widths.count(), 1);
  EXPECT_EQ(baseWidths.count(), 0);
  EXPECT_NEAR(dashed->GetBorderLineWidth(), 2.6, 1e-9);

  // Not editable: a release 1.0 from the press runs the rendition, 1.5 does not. The rendition
  // asks first, naming the clip: No writes nothing to the temporary folder and hands nothing over.
  const QPointF centre = item.GetBorderRect().center();
  const auto click = [&](double distance, const char* answer) {
    QString asked;
    AnswerModal ask(IsA<KaxQuestionMessageDialog>, [&](QWidget* dialog) {
      asked = MessageText(dialog);
      ClickButton(dialog, QLatin1String(answer));
    });
    MediaClick(&item, centre, distance);
    return asked;
  };
  EXPECT_TRUE(click(1.5, "m_noButton").isEmpty());
  EXPECT_EQ(recorder.urls.size(), 0);
  const QString asked = click(1.0, "m_noButton");
  EXPECT_TRUE(asked.startsWith(QLatin1String("Open the embedded video"))) << asked.toStdString();
  EXPECT_TRUE(asked.endsWith(QLatin1String("in another program?"))) << asked.toStdString();
  EXPECT_EQ(recorder.urls.size(), 0);
  EXPECT_TRUE(temp.Files().empty());
  EXPECT_FALSE(click(1.0, "m_yesButton").isEmpty());
  ASSERT_EQ(recorder.urls.size(), 1);
  const fs::path clip = recorder.urls[0].toLocalFile().toStdString();
  EXPECT_EQ(clip.parent_path(), temp.Folder());
  EXPECT_TRUE(fs::exists(clip));

  auto* rendition = qobject_cast<PDFRenditionAction*>(item.GetAction());
  ASSERT_NE(rendition, nullptr);
  emit rendition->PlayMediaInBoundingRect(QStringLiteral("clip.mpg"));
  EXPECT_EQ(item.GetLastMediaName(), QStringLiteral("clip.mpg"));

  // Editable in the edit state: only the band around the border catches the mouse.
  item.SetEditable(true);
  item.SetEditState(true);
  const QRectF r = item.GetBorderRect();
  EXPECT_TRUE(item.contains(QPointF(r.left(), r.center().y())));
  EXPECT_TRUE(item.contains(QPointF(r.left() + 2, r.center().y())));
  EXPECT_FALSE(item.contains(r.center()));

  // Dragged by the frame: a move; by the right edge's handle: a resize to the right.
  QSignalSpy moved(&item, &AnnotationViewItem::ItemMoved);
  QSignalSpy resized(&item, &AnnotationViewItem::BoundingRectChanged);
  QWidget* viewport = window.Graphics()->viewport();
  const auto drag = [&](const QPointF& itemPos, const QPoint& step) {
    const QPoint press = window.Graphics()->mapFromScene(item.mapToScene(itemPos));
    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    QTest::mouseMove(viewport, press + step);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + step);
  };
  drag(QPointF(r.center().x() - 10, r.top()), QPoint(0, 30));
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(resized.count(), 0);
  EXPECT_NEAR(moved[0][1].toPointF().x(), 0, 1e-6);
  EXPECT_GT(moved[0][1].toPointF().y(), 10);
  drag(QPointF(r.right(), r.center().y()), QPoint(30, 0));
  ASSERT_EQ(resized.count(), 1);
  const QRectF before = resized[0][1].toRectF();
  const QRectF after = resized[0][2].toRectF();
  EXPECT_EQ(before, dashed->GetBoundingRect());
  EXPECT_GT(after.width(), before.width() + 10);
  EXPECT_NEAR(after.left(), before.left(), 0.5);
  EXPECT_NEAR(after.height(), before.height(), 0.5);
  item.SetEditState(false);
  item.SetEditable(false);
}

// The dialog opens on the screen's dash and width with its general tab disabled; OK unchanged
// reports equal records; red picked and cancelled leaves the border colour on screen.
TEST(ScreenItems, Dialog) {
  KaxOpenStartLibraries();
  if (!MediaToolsPresent()) GTEST_SKIP() << "pikepdf is missing";
  MediaWindow window;
  ASSERT_TRUE(window.Ready());
  auto* dashed = window.ModelAt<ScreenAnnotation>(kMediaScreenDashed);
  ASSERT_NE(dashed, nullptr);
  ScreenAnnotationViewItem item(dashed, window.page, window.Layer());
  QSignalSpy changed(&item, &ScreenAnnotationViewItem::InDialogPropertiesChanged);
  {
    AnswerModal answer(IsA<ScreenOptionsDialog>, [](QWidget* widget) {
      auto* dialog = static_cast<ScreenOptionsDialog*>(widget);
      EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("m_dashStyleComboBox"))->currentText(),
                QStringLiteral("Dashed"));
      EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("m_lineWidthComboBox"))->currentText(),
                QStringLiteral("Normal"));
      EXPECT_FALSE(dialog->GetTabWidget()->isTabEnabled(1));
      ClickButton(dialog, QStringLiteral("OK"));
    });
    item.ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
  }
  ASSERT_EQ(changed.count(), 1);
  const auto before = changed[0][1].value<InDialogScreenAnnotationProperties>();
  const auto after = changed[0][2].value<InDialogScreenAnnotationProperties>();
  EXPECT_EQ(before, after);
  EXPECT_EQ(after.dashPattern, (DashPattern{{3, 2}, 0}));

  // Red picked: the pen shows it while the dialog runs; cancelled, the border colour returns.
  QColor during;
  {
    AnswerModal pick(IsA<BasicColorPickDialog>, [](QWidget* widget) {
      auto* palette = static_cast<BasicColorPickDialog*>(widget);
      palette->SetColor(QColor(255, 0, 0));
      palette->accept();
    });
    AnswerModal answer(IsA<ScreenOptionsDialog>, [&](QWidget* widget) {
      auto* dialog = static_cast<ScreenOptionsDialog*>(widget);
      dialog->ShowColorPickDialog();
      during = item.GetPen().color();
      ClickButton(dialog, QStringLiteral("Cancel"));
    });
    item.ShowPropertiesDialog();
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(during, QColor(255, 0, 0));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(item.GetColor(), QColor(0, 255, 0));
  EXPECT_EQ(item.GetPen().color(), QColor(0, 255, 0));
}

}  // namespace Velmora::Kax::Testing::mediaitems_test
