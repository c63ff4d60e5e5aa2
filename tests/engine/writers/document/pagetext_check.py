#!/usr/bin/python3
"""pagetext_check: what LibreOffice makes of an RTF file the document writer wrote.

    pagetext_check zones RTF HEADER FOOTER
        ODT <header in styles.xml> <footer in styles.xml> <header in content.xml> <footer in content.xml>
        PERPAGE <header count of each page, comma-separated> <footer count of each page>
    pagetext_check words RTF WORD...
        WORD <word> <1 when the ODT's content.xml holds it, else 0>
    pagetext_check photo RTF SOURCE
        PHOTO <left> <top> <right> <bottom> <agree>

zones: LibreOffice's ODT of the file (1 or 0 per test) and the count of each text on each page
of LibreOffice's PDF of it (pdftotext). photo: the box in points of the coloured pixels of the
source's page (its photo, pdftoppm at 144 dpi), and the share of that box's pixels whose three
channels lie within 32 levels in LibreOffice's render of the file and in the source's.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tools'))
import officeconvert  # noqa: E402

RESOLUTION = 144


def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)


def office(path, kinds, folder):
    """LibreOffice's export of the file to each of `kinds` (one start for all), in their order."""
    stem = os.path.splitext(os.path.basename(path))[0]
    jobs = [(path, kind, os.path.join(folder, kind, stem + '.' + kind)) for kind in kinds]
    return [made or job[2] for job, made in zip(jobs, officeconvert.convert(jobs, folder))]


def page_texts(pdf):
    text = run(['pdftotext', '-layout', pdf, '-']).stdout.decode('utf-8', 'replace')
    return text.split('\f')[:-1] if text.endswith('\f') else text.split('\f')


def zones(rtf, header, footer, folder):
    odt, pdf = office(rtf, ['odt', 'pdf'], folder)
    with zipfile.ZipFile(odt) as z:
        styles = z.read('styles.xml').decode('utf-8')
        content = z.read('content.xml').decode('utf-8')
    print('ODT %d %d %d %d' % (header in styles, footer in styles, header in content, footer in content))
    pages = page_texts(pdf)
    print('PERPAGE %s %s' % (','.join(str(p.count(header)) for p in pages),
                             ','.join(str(p.count(footer)) for p in pages)))


def words(rtf, wanted, folder):
    with zipfile.ZipFile(office(rtf, ['odt'], folder)[0]) as z:
        content = z.read('content.xml').decode('utf-8')
    for word in wanted:
        print('WORD %s %d' % (word, word in content))


def render(pdf, folder, stem):
    run(['pdftoppm', '-r', str(RESOLUTION), '-f', '1', '-l', '1', '-png', '-singlefile', pdf,
         os.path.join(folder, stem)])
    from PIL import Image
    import numpy
    return numpy.asarray(Image.open(os.path.join(folder, stem + '.png')).convert('RGB')).astype(int)


def photo(rtf, source, folder):
    import numpy
    theirs = render(source, folder, 'source')
    ours = render(office(rtf, ['pdf'], folder)[0], folder, 'ours')
    coloured = (theirs.max(axis=2) - theirs.min(axis=2)) > 40
    rows = numpy.where(coloured.any(axis=1))[0]
    cols = numpy.where(coloured.any(axis=0))[0]
    if len(rows) == 0:
        print('PHOTO -1 -1 -1 -1 0')
        return
    top, bottom, left, right = rows[0], rows[-1] + 1, cols[0], cols[-1] + 1
    height = min(theirs.shape[0], ours.shape[0])
    width = min(theirs.shape[1], ours.shape[1])
    a = theirs[top:min(bottom, height), left:min(right, width)]
    b = ours[top:min(bottom, height), left:min(right, width)]
    agree = float((numpy.abs(a - b) <= 32).all(axis=2).mean()) if a.size else 0.0
    scale = 72.0 / RESOLUTION
    print('PHOTO %.2f %.2f %.2f %.2f %.4f' % (left * scale, top * scale, right * scale, bottom * scale, agree))


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    folder = tempfile.mkdtemp(prefix='pagetext-')
    try:
        rtf = os.path.abspath(argv[1])
        if argv[0] == 'zones' and len(argv) == 4:
            zones(rtf, argv[2], argv[3], folder)
        elif argv[0] == 'words':
            words(rtf, argv[2:], folder)
        elif argv[0] == 'photo' and len(argv) == 3:
            photo(rtf, os.path.abspath(argv[2]), folder)
        else:
            sys.stderr.write(__doc__)
            return 2
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
