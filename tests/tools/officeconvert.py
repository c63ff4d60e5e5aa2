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

Under a test program (QUARLIN_OFFICE_SHARED="<its process id>:<folder>", which the tests' common
code sets) the office stays up after a call, for the next calls of the same program and of the
checkers it starts, which find it through the folder; a watcher ends it when the program ends.
"""
import fcntl
import os
import shutil
import signal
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

    shared = False

    def __init__(self, folder, number):
        import uno  # noqa: F401 (fails here when python3-uno is missing)
        self.pipe = 'quarlin-office-%d-%s' % (os.getpid(), uuid.uuid4().hex[:12])
        # A profile of its own: one an ended office left behind may still hold its lock.
        self.profile = os.path.abspath(os.path.join(folder, 'profile-%d-%s' % (number, uuid.uuid4().hex[:8])))
        self.process = subprocess.Popen(
            ['soffice', '--headless', '--invisible', '--nologo', '--norestore', '--nodefault', '--nolockcheck',
             '-env:UserInstallation=file://' + self.profile,
             '--accept=pipe,name=%s;urp;StarOffice.ComponentContext' % self.pipe],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=self.shared)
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


class _SharedOffice(_Office):
    """The office of a test program: started detached, in a session of its own, and left
    running after the call; a watcher (this script's --watch) ends it when the program or the
    office itself has ended. Its pipe's name is kept in the folder for the next call."""

    shared = True

    def __init__(self, folder, number, owner):
        try:
            super().__init__(folder, number)
        except BaseException:
            # An office that did not answer is ended here: no watcher knows of it yet.
            if getattr(self, 'process', None) is not None:
                _end_session(self.process.pid)
            raise
        self.pid = self.process.pid
        subprocess.Popen([sys.executable, os.path.abspath(__file__), '--watch', str(owner), str(self.process.pid),
                          self.profile, folder],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True)
        with open(os.path.join(folder, 'office'), 'w', encoding='utf-8') as f:
            f.write('%s %d' % (self.pipe, self.pid))

    @classmethod
    def find(cls, folder):
        """The office an earlier call left running, or None."""
        try:
            with open(os.path.join(folder, 'office'), encoding='utf-8') as f:
                pipe, pid = f.read().split()
        except (OSError, ValueError):
            return None
        try:
            import uno
            local = uno.getComponentContext()
            resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
            context = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
            office = cls.__new__(cls)
            office.pipe = pipe
            office.pid = int(pid)
            office.process = None
            office.desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
            return office
        except Exception:
            return None

    def close(self):
        # The office stays up for the next call.
        self.desktop = None

    def end(self):
        """Ends an office that failed on a file (its watcher then clears its profile)."""
        _end_session(self.pid)
        self.desktop = None


def _end_session(pid):
    """Ends the office started in the session `pid` leads: asked first, then made to."""
    try:
        os.killpg(pid, signal.SIGTERM)
    except OSError:
        return
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            os.killpg(pid, 0)
        except OSError:
            return
        time.sleep(0.2)
    try:
        os.killpg(pid, signal.SIGKILL)
    except OSError:
        pass


def _shared_office_folder():
    """(owner process id, folder) of the test program's shared office, or None."""
    value = os.environ.get('QUARLIN_OFFICE_SHARED', '')
    owner, _, folder = value.partition(':')
    if not owner.isdigit() or not folder:
        return None
    try:
        os.kill(int(owner), 0)
    except OSError:
        return None
    return int(owner), folder


def _open_office(folder, number):
    shared = _shared_office_folder()
    if shared is None:
        return _Office(folder, number)
    owner, place = shared
    os.makedirs(place, exist_ok=True)
    return _SharedOffice.find(place) or _SharedOffice(place, number, owner)


def _watch(owner, office, profile, folder):
    """Waits for the test program or the office to end, then ends the office and clears its
    profile (and the folder, once the program has ended)."""
    def alive(pid):
        try:
            os.kill(pid, 0)
        except OSError:
            return False
        return True
    while alive(owner) and alive(office):
        time.sleep(0.5)
    _end_session(office)
    shutil.rmtree(profile, ignore_errors=True)
    if not alive(owner):
        shutil.rmtree(folder, ignore_errors=True)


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
                office = _open_office(folder, restarts)
            watchdog = threading.Timer(FILE_SECONDS, (lambda: _end_session(office.pid)) if office.shared
                                       else office.process.kill)
            watchdog.start()
            try:
                results[k] = out if office.convert(path, target, out) else None
            except Exception as e:
                if not _office_gone(e):
                    results[k] = None
                    continue
                # The file took the office down with it: it has no output, the others a new office.
                results[k] = None
                if office.shared:
                    office.end()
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
    shared = _shared_office_folder()
    lock = None
    if shared is not None:
        # One call at a time drives the program's office.
        os.makedirs(shared[1], exist_ok=True)
        lock = open(os.path.join(shared[1], 'lock'), 'w')
        fcntl.flock(lock, fcntl.LOCK_EX)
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
        if lock is not None:
            lock.close()
    return results


def main(argv):
    if len(argv) == 5 and argv[0] == '--watch':
        _watch(int(argv[1]), int(argv[2]), argv[3], argv[4])
        return 0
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
