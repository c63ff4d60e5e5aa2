#!/usr/bin/python3
"""officeconvert: many LibreOffice conversions, of any kinds, with one LibreOffice start.

    officeconvert [--profile DIR] --convert-to TARGET --outdir DIR FILE... [--convert-to TARGET --outdir DIR FILE...]

TARGET is what soffice --convert-to takes: an extension, optionally with the export filter and
its options ("pdf", "txt:Text (encoded):UTF8", "csv:Text - txt - csv (StarCalc):44,34,76").
Each FILE is written as DIR/<its name without extension>.<extension>, as soffice writes it;
--convert-to and --outdir apply to the files after them until they are given again. A file that
LibreOffice cannot open or export leaves no output. Starting LibreOffice costs several seconds of
processor time, so the checkers gather every conversion of a run into one call of convert().

As a module: convert(jobs, folder) takes (file, target, output path) triples and returns, in
their order, the output paths LibreOffice wrote (None where it wrote nothing). It starts one
headless LibreOffice on a profile of its own inside `folder` and drives it through the UNO
bridge (python3-uno); when the bridge is unavailable it falls back to one soffice --convert-to
run per target, each file under a name of its own so that no two outputs meet.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import uuid

# The export filter of a bare "pdf" target, by the kind of document LibreOffice opened.
PDF_FILTERS = (
    ('com.sun.star.text.TextDocument', 'writer_pdf_Export'),
    ('com.sun.star.sheet.SpreadsheetDocument', 'calc_pdf_Export'),
    ('com.sun.star.presentation.PresentationDocument', 'impress_pdf_Export'),
    ('com.sun.star.drawing.DrawingDocument', 'draw_pdf_Export'),
)

# The export filter of other bare targets.
DEFAULT_FILTERS = {
    'txt': 'Text',
    'csv': 'Text - txt - csv (StarCalc)',
    'docx': 'MS Word 2007 XML',
    'odt': 'writer8',
    'ods': 'calc8',
    'odp': 'impress8',
    'xlsx': 'Calc MS Excel 2007 XML',
    'html': 'HTML (StarWriter)',
}

START_SECONDS = 180
# A file that keeps LibreOffice busy longer than this has its office ended (and no output).
FILE_SECONDS = 600


def split_target(target):
    """(extension, filter or None, filter options or None) of a --convert-to target."""
    parts = target.split(':', 2)
    return parts[0], (parts[1] if len(parts) > 1 and parts[1] else None), (parts[2] if len(parts) > 2 else None)


class _Office:
    """One headless LibreOffice listening on a pipe of its own, and the bridge to it."""

    def __init__(self, folder, number):
        import uno  # noqa: F401 (fails here when python3-uno is missing)
        self.pipe = 'quarlin-office-%d-%s' % (os.getpid(), uuid.uuid4().hex[:12])
        # A profile of its own: one an ended office left behind may still hold its lock.
        profile = 'file://' + os.path.abspath(os.path.join(folder, 'profile-%d' % number))
        self.process = subprocess.Popen(
            ['soffice', '--headless', '--invisible', '--nologo', '--norestore', '--nodefault', '--nolockcheck',
             '-env:UserInstallation=' + profile, '--accept=pipe,name=%s;urp;StarOffice.ComponentContext' % self.pipe],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.desktop = self._connect()

    def _connect(self):
        import uno
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
        deadline = time.monotonic() + START_SECONDS
        while True:
            try:
                context = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % self.pipe)
                return context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
            except Exception:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.close()
                    raise RuntimeError('LibreOffice did not start')
                time.sleep(0.1)

    @staticmethod
    def _properties(**values):
        from com.sun.star.beans import PropertyValue
        out = []
        for name, value in values.items():
            p = PropertyValue()
            p.Name = name
            p.Value = value
            out.append(p)
        return tuple(out)

    def convert(self, path, target, out):
        """Exports `path` to `out`; False when LibreOffice could not. Raises when the office died."""
        import uno
        extension, name, options = split_target(target)
        document = self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), '_blank', 0,
                                                     self._properties(Hidden=True))
        if document is None:
            return False
        try:
            if name is None and extension == 'pdf':
                name = next((f for service, f in PDF_FILTERS if document.supportsService(service)), 'writer_pdf_Export')
            elif name is None:
                name = DEFAULT_FILTERS.get(extension)
            values = {'FilterName': name, 'Overwrite': True}
            if options is not None:
                values['FilterOptions'] = options
            os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
            try:
                document.storeToURL(uno.systemPathToFileUrl(os.path.abspath(out)), self._properties(**values))
            except Exception as e:
                if _office_gone(e):
                    raise
                return False
            return os.path.exists(out)
        finally:
            try:
                document.close(True)
            except Exception as e:
                if _office_gone(e):
                    raise

    def close(self):
        try:
            if getattr(self, 'desktop', None) is not None:
                self.desktop.terminate()
        except Exception:
            pass
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def _office_gone(error):
    """True when an exception says the office process or its bridge has gone."""
    return type(error).__name__ in ('DisposedException', 'RuntimeException') or 'Binary URP bridge' in str(error)


def _convert_by_bridge(jobs, folder, results):
    """Converts through one office (a second one should the first die on a file)."""
    office = None
    restarts = 0
    try:
        for k, (path, target, out) in enumerate(jobs):
            if office is None:
                office = _Office(folder, restarts)
            watchdog = threading.Timer(FILE_SECONDS, office.process.kill)
            watchdog.start()
            try:
                results[k] = out if office.convert(path, target, out) else None
            except Exception as e:
                if not _office_gone(e):
                    results[k] = None
                    continue
                # The file took the office down with it: it has no output, the others a new office.
                results[k] = None
                office.close()
                office = None
                restarts += 1
                if restarts > 3:
                    raise RuntimeError('LibreOffice keeps failing')
            finally:
                watchdog.cancel()
    finally:
        if office is not None:
            office.close()


def _convert_by_command(jobs, folder, results):
    """One soffice --convert-to run per target; every file copied under a name of its own first."""
    profile = 'file://' + os.path.abspath(os.path.join(folder, 'profile'))
    by_target = {}
    for k, (path, target, out) in enumerate(jobs):
        by_target.setdefault(target, []).append(k)
    for n, (target, ks) in enumerate(by_target.items()):
        inputs = os.path.join(folder, 'in-%d' % n)
        outputs = os.path.join(folder, 'out-%d' % n)
        os.makedirs(inputs, exist_ok=True)
        copies = []
        for k in ks:
            copy = os.path.join(inputs, 'f%d-%s' % (k, os.path.basename(jobs[k][0])))
            shutil.copyfile(jobs[k][0], copy)
            copies.append(copy)
        subprocess.run(['soffice', '--headless', '-env:UserInstallation=' + profile, '--convert-to', target,
                        '--outdir', outputs] + copies, capture_output=True, timeout=1800)
        extension = split_target(target)[0]
        for k, copy in zip(ks, copies):
            made = os.path.join(outputs, os.path.splitext(os.path.basename(copy))[0] + '.' + extension)
            if os.path.exists(made):
                os.makedirs(os.path.dirname(os.path.abspath(jobs[k][2])), exist_ok=True)
                shutil.move(made, jobs[k][2])
                results[k] = jobs[k][2]


def convert(jobs, folder):
    """Output paths of (file, target, output) jobs, None where LibreOffice wrote nothing."""
    results = [None] * len(jobs)
    if not jobs:
        return results
    for _, _, out in jobs:
        if os.path.exists(out):
            os.remove(out)
    work = tempfile.mkdtemp(prefix='office-', dir=folder)
    try:
        try:
            _convert_by_bridge(jobs, work, results)
        except (ImportError, RuntimeError):
            left = [k for k, r in enumerate(results) if r is None]
            rest = [None] * len(left)
            _convert_by_command([jobs[k] for k in left], work, rest)
            for k, r in zip(left, rest):
                results[k] = r
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return results


def main(argv):
    target = outdir = None
    profile_folder = None
    jobs = []
    i = 0
    while i < len(argv):
        if argv[i] in ('--convert-to', '--outdir', '--profile') and i + 1 < len(argv):
            if argv[i] == '--convert-to':
                target = argv[i + 1]
            elif argv[i] == '--outdir':
                outdir = argv[i + 1]
            else:
                profile_folder = argv[i + 1]
            i += 2
            continue
        if target is None or outdir is None:
            sys.stderr.write(__doc__)
            return 2
        stem = os.path.splitext(os.path.basename(argv[i]))[0]
        jobs.append((argv[i], target, os.path.join(outdir, stem + '.' + split_target(target)[0])))
        i += 1
    if not jobs:
        sys.stderr.write(__doc__)
        return 2
    folder = profile_folder or tempfile.mkdtemp(prefix='officeconvert-')
    os.makedirs(folder, exist_ok=True)
    try:
        results = convert(jobs, folder)
    finally:
        if profile_folder is None:
            shutil.rmtree(folder, ignore_errors=True)
    for (path, _, out), made in zip(jobs, results):
        print('%s %s' % ('CONVERTED' if made else 'FAILED', out if made else path))
    return 0 if all(results) else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
