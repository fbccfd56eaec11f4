#!/usr/bin/env python3
"""Which folders of petario's sources may include which.

  core/          nothing from platform/ or ui/, and no widget header
  platform/      nothing from ui/
  platform/rtf/  only itself, core/, Qt and the C++ standard library, and
                 no widget header

Every #include line of every source file under those folders is read. A
quoted name is looked up beside the including file first, as the compiler
does; otherwise it, or a name in angle brackets, is looked up from every
folder of the sources, since the build may put any of them on the include
path, and each file found counts. A name found nowhere is a system header.

usage: check_layers.py SOURCE_DIR [--qt-headers DIR]

DIR is Qt's include folder (the one holding QtCore/ and QtWidgets/): the
names in its widget modules count as widget headers, besides the few this
script knows by heart. Prints "file:line: what" for each include that breaks
a rule and exits 1; exits 2 when there is nothing to check.
"""

import argparse
import os
import re
import sys
from dataclasses import dataclass

SOURCE_SUFFIXES = ('.h', '.hh', '.hpp', '.hxx', '.c', '.cc', '.cpp', '.cxx', '.inl', '.ipp')
SKIPPED_DIRS = {'.git'}

# Widget headers known without looking at Qt's folder.
WIDGET_HEADERS = {'QWidget', 'QDialog', 'QMainWindow', 'QApplication',
                  'qwidget.h', 'qdialog.h', 'qmainwindow.h', 'qapplication.h'}
WIDGET_MODULE = re.compile(r'^Qt\w*Widgets$')

# The C++ standard library, C headers in their <cname> form included.
STD_HEADERS = set('''
    algorithm any array atomic barrier bit bitset charconv chrono codecvt
    compare complex concepts condition_variable coroutine deque exception
    execution expected filesystem format forward_list fstream functional
    future initializer_list iomanip ios iosfwd iostream istream iterator latch
    limits list locale map memory memory_resource mutex new numbers numeric
    optional ostream queue random ranges ratio regex scoped_allocator
    semaphore set shared_mutex source_location span sstream stack stdexcept
    stop_token streambuf string string_view syncstream system_error thread
    tuple type_traits typeindex typeinfo unordered_map unordered_set utility
    valarray variant vector version
    cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath
    csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime
    cuchar cwchar cwctype
'''.split())
QT_HEADER = re.compile(r'^(Qt\w*(/.*)?|Q[A-Z]\w*|q\w+\.h)$')

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:([<"])([^>"]*)[>"]|(\S.*))')


@dataclass
class Layer:
    folder: str
    forbidden: tuple = ()       # folders it may not include from
    only: tuple = None          # when set, the only folders it may include from
    widgets: bool = True
    std_and_qt_only: bool = False


# Most specific first: a file follows the first layer whose folder holds it.
LAYERS = [
    Layer('platform/rtf', only=('platform/rtf', 'core'), widgets=False, std_and_qt_only=True),
    Layer('core', forbidden=('platform', 'ui'), widgets=False),
    Layer('platform', forbidden=('ui',)),
]


def under(path, folder):
    return path == folder or path.startswith(folder + '/')


def layer_of(path):
    for layer in LAYERS:
        if under(path, layer.folder):
            return layer
    return None


def source_files(root):
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, '/')
        # Build trees hold generated files; they are nobody's layer.
        dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_DIRS
                             and not os.path.exists(os.path.join(dirpath, d, 'CMakeCache.txt')))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(name if rel_dir == '.' else rel_dir + '/' + name)
    return found


def include_lines(text):
    """(line number, bracket, name or None, raw text) for each #include,
    block comments left out."""
    in_comment = False
    for number, line in enumerate(text.splitlines(), 1):
        code = ''
        i = 0
        while i < len(line):
            if in_comment:
                end = line.find('*/', i)
                if end < 0:
                    i = len(line)
                else:
                    in_comment = False
                    i = end + 2
            else:
                start = line.find('/*', i)
                if start < 0:
                    code += line[i:]
                    i = len(line)
                else:
                    code += line[i:start] + ' '
                    in_comment = True
                    i = start + 2
        m = INCLUDE.match(code)
        if m:
            if m.group(3) is not None:
                yield number, None, None, m.group(3).strip()
            else:
                yield number, m.group(1), m.group(2).strip(), None


def widget_header_names(qt_headers):
    """Header names of Qt's widget modules that no other module has too
    (QtWidgets/qaction.h only forwards to QtGui's)."""
    widget_names, other_names = set(), set()
    modules = [d for d in os.listdir(qt_headers) if os.path.isdir(os.path.join(qt_headers, d))]
    if not any(WIDGET_MODULE.match(d) for d in modules):
        raise SystemExit(f'check_layers: no Qt widget module under {qt_headers}')
    for module in modules:
        names = {module} | set(os.listdir(os.path.join(qt_headers, module)))
        (widget_names if WIDGET_MODULE.match(module) else other_names).update(names)
    return widget_names - other_names


def is_widget_header(name, widget_names):
    first, _, rest = name.partition('/')
    if WIDGET_MODULE.match(first):
        return True
    if rest:
        return False
    return name in WIDGET_HEADERS or name in widget_names


class Sources:
    def __init__(self, files):
        self.files = set(files)
        self.dirs = {os.path.dirname(f) for f in files} | {''}
        for d in list(self.dirs):
            while d:
                d = os.path.dirname(d)
                self.dirs.add(d)

    def resolve(self, including, bracket, name):
        """The source files an include may mean: for a quoted name, the one
        beside the including file when there is one; else the name looked up
        in every folder of the sources, as any of them may be on the
        include path."""
        def inside(folder):
            path = os.path.normpath(os.path.join(folder, name)).replace(os.sep, '/')
            return path if path in self.files else None

        if bracket == '"' and inside(os.path.dirname(including)):
            return [inside(os.path.dirname(including))]
        return sorted({p for p in map(inside, self.dirs) if p})


def check(root, widget_names):
    files = source_files(root)
    layered = [f for f in files if layer_of(f)]
    if not any(under(f, 'core') for f in layered):
        return None, [f'{root}: no core/ sources here; is this petario\'s source folder?']
    sources = Sources(files)
    problems = []
    includes = 0
    for path in layered:
        layer = layer_of(path)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for number, bracket, name, raw in include_lines(text):
            includes += 1
            where = f'{path}:{number}'
            if name is None:
                problems.append(f'{where}: #include {raw}: a computed include cannot be checked')
                continue
            shown = f'<{name}>' if bracket == '<' else f'"{name}"'
            targets = sources.resolve(path, bracket, name)
            if targets:
                for target in targets:
                    if layer.only is not None:
                        bad = not any(under(target, f) for f in layer.only)
                    else:
                        bad = any(under(target, f) for f in layer.forbidden)
                    if bad:
                        problems.append(f'{where}: includes {shown} ({target}): '
                                        f'{layer.folder}/ may not include from {os.path.dirname(target)}/')
                continue
            # Generated beside the file by moc.
            if bracket == '"' and (name.endswith('.moc') or name.startswith('moc_')):
                continue
            if not layer.widgets and is_widget_header(name, widget_names):
                problems.append(f'{where}: includes {shown}: a widget header; '
                                f'{layer.folder}/ runs without widgets')
            elif layer.std_and_qt_only and name not in STD_HEADERS and not QT_HEADER.match(name):
                problems.append(f'{where}: includes {shown}: neither Qt nor the C++ standard library; '
                                f'{layer.folder}/ uses nothing else')
    return (len(layered), includes), problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('source_dir')
    parser.add_argument('--qt-headers', help="Qt's include folder, holding QtWidgets/")
    args = parser.parse_args(argv)
    widget_names = widget_header_names(args.qt_headers) if args.qt_headers else set()
    counts, problems = check(os.path.abspath(args.source_dir), widget_names)
    for problem in problems:
        print(problem)
    if counts is None:
        return 2
    files, includes = counts
    if problems:
        print(f'{len(problems)} include(s) break the layers ({files} files, {includes} includes read)')
        return 1
    print(f'layers kept: {files} files, {includes} includes read')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
