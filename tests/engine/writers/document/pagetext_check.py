#!/usr/bin/python3
"""pagetext_check: what LibreOffice makes of an RTF file the document writer wrote.

    pagetext_check zones RTF HEADER FOOTER
        ODT <header in styles.xml> <footer in styles.xml> <header in content.xml> <footer in content.xml>
        PERPAGE <header count of each page, comma-separated> <footer count of each page>
    pagetext_check words RTF WORD...
        WORD <word> <1 when the ODT's content.xml holds it, else 0>
    pagetext_check photo RTF SOURCE
        PHOTO <left> <top> <right> <bottom> <agree>
    pagetext_check CASE [-- CASE...]
        each CASE (one of the forms above) after a line "CASE <its number from 1>"; LibreOffice
        starts once for the exports of all of them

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


# LibreOffice's exports each form reads, in their order.
KINDS = {'zones': ['odt', 'pdf'], 'words': ['odt'], 'photo': ['pdf']}


def office(cases, folder):
    """LibreOffice's export of each case's file to each kind its form reads, with one start for
    all of them: per case, the output paths in the order of KINDS."""
    jobs = []
    for number, (form, arguments) in enumerate(cases):
        stem = os.path.splitext(os.path.basename(arguments[0]))[0]
        for kind in KINDS[form]:
            jobs.append((arguments[0], kind, os.path.join(folder, 'case%d' % number, kind, stem + '.' + kind)))
    made = iter([made or job[2] for job, made in zip(jobs, officeconvert.convert(jobs, folder))])
    return [[next(made) for _ in KINDS[form]] for form, _ in cases]


def page_texts(pdf):
    text = run(['pdftotext', '-layout', pdf, '-']).stdout.decode('utf-8', 'replace')
    return text.split('\f')[:-1] if text.endswith('\f') else text.split('\f')


def zones(exports, header, footer):
    odt, pdf = exports
    with zipfile.ZipFile(odt) as z:
        styles = z.read('styles.xml').decode('utf-8')
        content = z.read('content.xml').decode('utf-8')
    print('ODT %d %d %d %d' % (header in styles, footer in styles, header in content, footer in content))
    pages = page_texts(pdf)
    print('PERPAGE %s %s' % (','.join(str(p.count(header)) for p in pages),
                             ','.join(str(p.count(footer)) for p in pages)))


def words(exports, wanted):
    with zipfile.ZipFile(exports[0]) as z:
        content = z.read('content.xml').decode('utf-8')
    for word in wanted:
        print('WORD %s %d' % (word, word in content))


def render(pdf, folder, stem):
    run(['pdftoppm', '-r', str(RESOLUTION), '-f', '1', '-l', '1', '-png', '-singlefile', pdf,
         os.path.join(folder, stem)])
    from PIL import Image
    import numpy
    return numpy.asarray(Image.open(os.path.join(folder, stem + '.png')).convert('RGB')).astype(int)


def photo(exports, source, folder):
    import numpy
    theirs = render(source, folder, 'source')
    ours = render(exports[0], folder, 'ours')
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


def well_formed(form, arguments):
    return ((form == 'zones' and len(arguments) == 3) or (form == 'words' and len(arguments) >= 1)
            or (form == 'photo' and len(arguments) == 2))


def main(argv):
    cases = []
    case = []
    for argument in argv + ['--']:
        if argument != '--':
            case.append(argument)
            continue
        if len(case) < 2 or not well_formed(case[0], case[1:]):
            sys.stderr.write(__doc__)
            return 2
        cases.append((case[0], [os.path.abspath(case[1])] + case[2:]))
        case = []
    folder = tempfile.mkdtemp(prefix='pagetext-')
    try:
        exports = office(cases, folder)
        for number, ((form, arguments), made) in enumerate(zip(cases, exports)):
            if len(cases) > 1:
                print('CASE %d' % (number + 1))
            if form == 'zones':
                zones(made, arguments[1], arguments[2])
            elif form == 'words':
                words(made, arguments[1:])
            else:
                own = os.path.join(folder, 'case%d' % number)
                os.makedirs(own, exist_ok=True)
                photo(made, os.path.abspath(arguments[1]), own)
            sys.stdout.flush()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
