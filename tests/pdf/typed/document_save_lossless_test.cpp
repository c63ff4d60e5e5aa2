// A full rewrite with lossless image encoding (image compression mode 0) keeps what every page
// shows and every value it read. Fixtures are made at test time: JBIG2 streams of the shared
// corpus wrapped by pikepdf (with and without /JBIG2Globals), JPEGs from cjpeg and ImageMagick
// (YCbCr, Adobe RGB, Adobe-inverted CMYK with its /Decode, a ColorTransform 0 without markers)
// inside a filter array, a JPEG 2000 image from opj_compress with its premultiplied opacity
// inside (SMaskInData 2, /Matte [0 1 0]) and a page whose /AA holds a form XObject. Each is
// rewritten as a user saves an edit (every object loaded and made writable, SaveTo, then
// RewriteTo): poppler draws every page of the output as it draws the source's, and every value
// qpdf reads in the source is in the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/document.h"
#include "pdf/typed/navigation/dictionaryadditionalactions.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"

namespace {

namespace fs = std::filesystem;
using Velmora::Testing::ExitsWith;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ScratchFolder;
using Velmora::Testing::ShellQuote;
namespace Mosk = Velmora::Mosk;

// Writes the fixtures into argv[1]; JBIG2 ones only when argv[2] holds the corpus's jbig2
// folder. Prints the names written.
constexpr const char* kMakeFixtures = R"PY(
import os, subprocess, sys, zlib
import numpy as np, pikepdf
from PIL import Image
out, jbig2 = sys.argv[1], sys.argv[2]
W, H = 48, 32
def page_with(pdf, image, w, h, extra=b''):
    content = extra + b'q %d 0 0 %d 0 0 cm /Im0 Do Q' % (w, h)
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, w, h],
                              Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=image)),
                              Contents=pikepdf.Stream(pdf, content))
    pdf.pages.append(pikepdf.Page(page))
def image(pdf, data, **entries):
    s = pikepdf.Stream(pdf, data)
    s.Type = pikepdf.Name.XObject
    s.Subtype = pikepdf.Name.Image
    for k, v in entries.items(): s[pikepdf.Name('/' + k)] = v
    return s
written = []
# JBIG2: the image streams of two corpus files, one with globals.
for name, source in (('jbig2-plain', 'bitmap-halftone-refine.pdf'), ('jbig2-globals', 'bitmap-p32-eof.pdf')):
    path = os.path.join(jbig2, source)
    if not os.path.exists(path): continue
    src = pikepdf.open(path)
    im = next(o for o in src.objects if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == '/Image')
    pdf = pikepdf.new()
    entries = dict(Width=im.Width, Height=im.Height, ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=1,
                   Filter=pikepdf.Name.JBIG2Decode)
    if '/DecodeParms' in im:
        g = im.DecodeParms.JBIG2Globals
        entries['DecodeParms'] = pikepdf.Dictionary(JBIG2Globals=pdf.make_stream(g.read_raw_bytes()))
    page_with(pdf, image(pdf, im.read_raw_bytes(), **entries), int(im.Width), int(im.Height))
    pdf.save(os.path.join(out, name + '.pdf')); written.append(name)
# JPEGs, each once alone and once behind Flate in a filter array with a DecodeParms array.
y, x = np.mgrid[0:H, 0:W]
rgb = np.stack([(x * 5) % 256, (y * 8) % 256, ((x + y) * 3) % 256], -1).astype(np.uint8)
Image.fromarray(rgb).save(os.path.join(out, 'rgb.ppm'))
def run(*args): subprocess.run(args, check=True, capture_output=True)
run('cjpeg', '-quality', '90', '-outfile', os.path.join(out, 'ycc.jpg'), os.path.join(out, 'rgb.ppm'))
run('cjpeg', '-quality', '90', '-rgb', '-outfile', os.path.join(out, 'adobe-rgb.jpg'), os.path.join(out, 'rgb.ppm'))
run('/usr/bin/convert', os.path.join(out, 'rgb.ppm'), '-colorspace', 'CMYK', '-quality', '90',
    os.path.join(out, 'cmyk.jpg'))
def read(name): return open(os.path.join(out, name), 'rb').read()
def without_app0(data):
    kept, i = bytearray(data[:2]), 2
    while data[i + 1] != 0xDA:
        length = int.from_bytes(data[i + 2:i + 4], 'big')
        if data[i + 1] != 0xE0: kept += data[i:i + 2 + length]
        i += 2 + length
    return bytes(kept + data[i:])
cmyk = read('cmyk.jpg')
assert b'Adobe' in cmyk
for name, jpeg, space, transform, decode in (
        ('dct-ycc', read('ycc.jpg'), '/DeviceRGB', 1, None),
        ('dct-adobe-rgb', read('adobe-rgb.jpg'), '/DeviceRGB', None, [1, 0, 0, 1, 0, 1]),
        ('dct-no-transform', without_app0(read('ycc.jpg')), '/DeviceRGB', 0, None),
        ('dct-adobe-cmyk', cmyk, '/DeviceCMYK', None, [1, 0, 1, 0, 1, 0, 1, 0])):
    pdf = pikepdf.new()
    for chained in (False, True):
        parms = pikepdf.Dictionary()
        if transform is not None: parms.ColorTransform = transform
        entries = dict(Width=W, Height=H, ColorSpace=pikepdf.Name(space), BitsPerComponent=8)
        if decode: entries['Decode'] = pikepdf.Array(decode)
        if chained:
            entries.update(Filter=pikepdf.Array([pikepdf.Name.FlateDecode, pikepdf.Name.DCTDecode]),
                           DecodeParms=pikepdf.Array([None, parms]))
            data = zlib.compress(jpeg)
        else:
            entries.update(Filter=pikepdf.Name.DCTDecode, DecodeParms=parms)
            data = jpeg
        page_with(pdf, image(pdf, data, **entries), W, H)
    pdf.save(os.path.join(out, name + '.pdf')); written.append(name)
# JPEG 2000 with premultiplied opacity: red, opacity rising left to right, blended with the
# matte green: colour' = matte + opacity x (red - matte). Drawn over nothing (white).
alpha = (np.arange(16) * 17).astype(np.uint8)[None, :].repeat(16, 0)
a = alpha / 255.0
rgba = np.stack([a * 255, (1 - a) * 255, np.zeros_like(a), alpha], -1).round().astype(np.uint8)
Image.fromarray(rgba, 'RGBA').save(os.path.join(out, 'rgba.png'))
run('opj_compress', '-n', '3', '-i', os.path.join(out, 'rgba.png'), '-o', os.path.join(out, 'rgba.jp2'))
pdf = pikepdf.new()
page_with(pdf, image(pdf, read('rgba.jp2'), Width=16, Height=16, Filter=pikepdf.Name.JPXDecode, SMaskInData=2,
                     Matte=pikepdf.Array([0, 1, 0])), 16, 16)
pdf.save(os.path.join(out, 'jpx-matte.pdf')); written.append('jpx-matte')
# A page whose /AA holds a form XObject under /C, next to an action under /O.
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(20, 20))
form = pdf.make_stream(b'0 0 1 rg 0 0 10 10 re f')
form.Type, form.Subtype, form.BBox = pikepdf.Name.XObject, pikepdf.Name.Form, [0, 0, 10, 10]
pdf.pages[0].obj.AA = pikepdf.Dictionary(C=form, O=pikepdf.Dictionary(S=pikepdf.Name.JavaScript,
                                                                      JS=pikepdf.String('app.alert(1)')))
pdf.save(os.path.join(out, 'page-aa.pdf')); written.append('page-aa')
print(' '.join(written))
)PY";

// Prints what of qpdf's JSON of argv[1] (the source) is missing from or different in that of
// argv[2] (the output), one line each: every key of every object but /Length, stream data as
// qpdf decodes it (generalized filters only, so image data compares as encoded).
constexpr const char* kMissingValues = R"PY(
import json, subprocess, sys
def objects(path):
    text = subprocess.run(['qpdf', '--json=2', '--json-key=qpdf', '--json-stream-data=inline',
                           '--decode-level=generalized', path], capture_output=True, text=True).stdout
    return json.loads(text)['qpdf'][1]
def same(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool): return abs(a - b) < 1e-6
    if isinstance(a, list): return isinstance(b, list) and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict): return isinstance(b, dict) and all(k in b and same(v, b[k]) for k, v in a.items())
    return a == b
source, output = objects(sys.argv[1]), objects(sys.argv[2])
for key, entry in source.items():
    if not key.startswith('obj:'): continue
    other = output.get(key)
    if other is None: print(key, 'missing'); continue
    if 'stream' in entry:
        d, e = entry['stream'], other.get('stream', {})
        for k, v in d['dict'].items():
            if k != '/Length' and not same(v, e.get('dict', {}).get(k)): print(key, k, v, e.get('dict', {}).get(k))
        if d.get('data') != e.get('data'): print(key, 'data differs')
    elif not same(entry['value'], other.get('value')):
        print(key, entry['value'], other.get('value'))
)PY";

// Every page at 72 dpi as pdftoppm draws it, PPM bytes one after the other.
std::vector<std::string> LosslessPages(const fs::path& pdf, const fs::path& work) {
  const fs::path stem = work / (pdf.stem().string() + "-page");
  std::vector<std::string> pages;
  if (!ExitsWith("pdftoppm -r 72 " + ShellQuote(pdf) + " " + ShellQuote(stem))) return pages;
  for (int n = 1;; ++n) {
    const fs::path page = stem.string() + "-" + std::to_string(n) + ".ppm";
    if (!fs::exists(page)) break;
    pages.push_back(Velmora::Testing::ReadFile(page));
  }
  return pages;
}

// The largest difference between two PPM files' samples; 256 when their sizes differ.
int LargestSampleDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    largest = std::max(largest, std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])));
  return largest;
}

class LosslessRewriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdftoppm", "cjpeg", "opj_compress", "/usr/bin/convert"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " missing";
    ASSERT_TRUE(Mosk::Sarn::Initialize(scratch_.Slash()).IsEmpty());
    initialized_ = true;
  }
  void TearDown() override {
    if (initialized_) {
      EXPECT_TRUE(Mosk::Sarn::UnInitialize().IsEmpty());
    }
  }

  // The fixtures' names, made in the work folder.
  std::vector<std::string> MakeFixtures() {
    int status = -1;
    const std::string names = RunCommand("/usr/bin/python3 -c " + ShellQuote(kMakeFixtures) + " " +
                                             ShellQuote(work_.Path()) + " " +
                                             ShellQuote(fs::path(QUARLIN_CORPUS_DIR) / "jbig2"),
                                         &status, Velmora::Testing::StdErr::Merge);
    EXPECT_EQ(status, 0) << names;
    std::vector<std::string> out;
    std::string name;
    for (const char c : names) {
      if (c == ' ' || c == '\n') {
        if (!name.empty()) out.push_back(name);
        name.clear();
      } else {
        name += c;
      }
    }
    return out;
  }

  // Every object loaded and made writable, images kept lossless, then SaveTo and RewriteTo.
  fs::path Rewrite(const fs::path& source) {
    const fs::path output = work_.Path() / (source.stem().string() + "-rewritten.pdf");
    Mosk::Sarn::Document doc(std::make_shared<Mosk::IO::File>(source.string(), false, true), nullptr, nullptr, 10);
    for (std::size_t i = 0; i < doc.GetObjectCount(); ++i) {
      Mosk::Sarn::SwapablePtr<Mosk::Sarn::Stub> handle(doc.GetTableEntry(i));
      handle.MakeWritable();
    }
    doc.GetFileStructure()->GetEncodingSettings().imageCompressionMode = 0;
    doc.SaveTo(std::make_shared<Mosk::IO::File>((work_.Path() / (source.stem().string() + "-copy.pdf")).string(),
                                                true, false));
    doc.RewriteTo(std::make_shared<Mosk::IO::File>(output.string(), true, false));
    return output;
  }

  ScratchFolder scratch_;
  ScratchFolder work_;
  bool initialized_ = false;
};

TEST_F(LosslessRewriteTest, EveryPageDrawsAsBeforeAndEveryValueIsKept) {
  const std::vector<std::string> names = MakeFixtures();
  const bool corpus = fs::exists(fs::path(QUARLIN_CORPUS_DIR) / "jbig2" / "bitmap-p32-eof.pdf");
  EXPECT_EQ(names.size(), corpus ? 8u : 6u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path source = work_.Path() / (name + ".pdf");
    fs::path output;
    ASSERT_NO_THROW(output = Rewrite(source));
    const std::vector<std::string> before = LosslessPages(source, work_.Path());
    const std::vector<std::string> after = LosslessPages(output, work_.Path());
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    // Two JPEG decoders may round a sample differently; every other page is equal.
    const int allowed = name.rfind("dct-", 0) == 0 ? 1 : 0;
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_LE(LargestSampleDifference(before[i], after[i]), allowed) << "page " << i + 1;
    EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kMissingValues) + " " + ShellQuote(source) + " " +
                         ShellQuote(output)),
              "");
  }
  if (!corpus) GTEST_SKIP() << "no corpus: the JBIG2 fixtures were left out";
}

// The renderer's reading of a matted opacity inside JPEG 2000 data: the colour was blended
// with the image's /Matte (green), so red at opacity a over white shows as (1, 1 - a, 1 - a),
// in the source and in the rewritten file alike.
TEST_F(LosslessRewriteTest, OpacityInsideJpeg2000IsUnblendedFromItsMatte) {
  const std::vector<std::string> names = MakeFixtures();
  const fs::path source = work_.Path() / "jpx-matte.pdf";
  ASSERT_TRUE(fs::exists(source));
  fs::path output;
  ASSERT_NO_THROW(output = Rewrite(source));
  for (const fs::path& pdf : {source, output}) {
    SCOPED_TRACE(pdf.filename().string());
    const fs::path root = work_.Path() / (pdf.stem().string() + "-ours");
    ASSERT_TRUE(ExitsWith(ShellQuote(QUARLIN_PDFRENDER) + " -r 72 " + ShellQuote(pdf) + " " + ShellQuote(root)));
    const std::string pixels = RunCommand(
        "/usr/bin/python3 -c " +
        ShellQuote("import sys, glob\nfrom PIL import Image\n"
                   "im = Image.open(sorted(glob.glob(sys.argv[1] + '*.png'))[0]).convert('RGB')\n"
                   "print(' '.join('%d,%d,%d' % im.getpixel((x, 8)) for x in (0, 5, 10, 15)))") +
        " " + ShellQuote(root));
    std::string expected;
    for (const int column : {0, 5, 10, 15}) {
      const int rest = 255 - 17 * column;
      expected += (expected.empty() ? "" : " ") + std::string("255,") + std::to_string(rest) + "," +
                  std::to_string(rest);
    }
    const auto numbers = [](const std::string& text) {
      std::vector<int> into;
      int value = 0;
      bool inNumber = false;
      for (const char c : text + " ") {
        if (c >= '0' && c <= '9') {
          value = value * 10 + (c - '0');
          inNumber = true;
        } else if (inNumber) {
          into.push_back(value);
          value = 0;
          inNumber = false;
        }
      }
      return into;
    };
    const std::vector<int> got = numbers(pixels), want = numbers(expected);
    ASSERT_EQ(got.size(), want.size()) << pixels;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 3) << pixels;
  }
}

// The same page with its /AA read by the typed page class: /C's value, a form XObject and no
// action, cannot be typed as an action; it stays as read in the update and the rewrite, next
// to the action under /O, also when /C is a stream written inside the /AA dictionary.
TEST_F(LosslessRewriteTest, APageActionThatIsNoActionIsCarriedByTheTypedPage) {
  MakeFixtures();
  const std::string form = "0 0 1 rg 0 0 10 10 re f";
  const std::string direct =
      "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] /AA << /C << /Type /XObject /Subtype /Form "
      "/BBox [0 0 10 10] /Length " +
      std::to_string(form.size()) + " >>\nstream\n" + form +
      "\nendstream\n /O << /S /JavaScript /JS (x) >> >> >>\nendobj\ntrailer\n<< /Size 4 /Root 1 0 R >>\n";
  { std::ofstream(work_.Path() / "page-aa-direct.pdf", std::ios::binary) << direct; }
  for (const char* name : {"page-aa.pdf", "page-aa-direct.pdf"}) {
    SCOPED_TRACE(name);
    const fs::path source = work_.Path() / name;
    const std::string stem = fs::path(name).stem().string();
    {
      Mosk::Sarn::Document doc(std::make_shared<Mosk::IO::File>(source.string(), false, true), nullptr, nullptr, 10);
      Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_Catalog> catalog =
          doc.GetCatalogPtr().Cast<Mosk::Sarn::Dictionary_Catalog>();
      catalog.MakeWritable();
      Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_PageTreeNode> pages = catalog->Pages;
      pages.MakeWritable();
      Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_Page> page = pages->Kids[0].second;
      ASSERT_TRUE(page.IsNotNull());
      page.MakeWritable();
      ASSERT_TRUE(page->AA.IsNotNull());
      page->AA.MakeWritable();
      EXPECT_TRUE(page->AA->O.IsNotNull());
      if (page->AA->C.IsNotNull()) {
        EXPECT_ANY_THROW(page->AA->C.MakeWritable());
      }
      doc.GetFileStructure()->GetEncodingSettings().imageCompressionMode = 0;
      doc.SaveTo(std::make_shared<Mosk::IO::File>((work_.Path() / (stem + "-update.pdf")).string(), true, false));
      doc.RewriteTo(std::make_shared<Mosk::IO::File>((work_.Path() / (stem + "-typed.pdf")).string(), true, false));
    }
    for (const char* suffix : {"-update.pdf", "-typed.pdf"}) {
      const fs::path output = work_.Path() / (stem + suffix);
      const std::string found = RunCommand(
          "qpdf --json=2 --json-key=qpdf --json-stream-data=inline " + ShellQuote(output) +
          " | /usr/bin/python3 -c " +
          ShellQuote("import json, sys, base64\n"
                     "o = json.load(sys.stdin)['qpdf'][1]\n"
                     "get = lambda r: o['obj:' + r]\n"
                     "root = get(o['trailer']['value']['/Root'])['value']\n"
                     "page = get(get(root['/Pages'])['value']['/Kids'][0])['value']\n"
                     "aa = page['/AA'] if isinstance(page['/AA'], dict) else get(page['/AA'])['value']\n"
                     "c = get(aa['/C'])['stream']\n"
                     "print(c['dict']['/Subtype'], base64.b64decode(c['data']).decode(), aa['/O']['/S'])"));
      EXPECT_EQ(found, "/Form " + form + " /JavaScript\n") << suffix;
    }
    if (std::string(name) == "page-aa.pdf") {
      EXPECT_EQ(RunCommand("/usr/bin/python3 -c " + ShellQuote(kMissingValues) + " " + ShellQuote(source) + " " +
                           ShellQuote(work_.Path() / (stem + "-typed.pdf"))),
                "");
    }
  }
}

}  // namespace
