#!/usr/bin/env python3
"""The layer check itself: quiet on a small tree that keeps the layers, and
on the same tree with one include planted that breaks them, a failure that
names the file and line."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_layers.py')

# A tree shaped like petario's, every include in it allowed.
CLEAN_TREE = {
    'core/document.h': '#pragma once\n#include <QString>\n',
    'core/document.cpp': '#include "document.h"\n\n#include <functional>\n',
    'core/file_system.h': '#pragma once\n#include "document.h"\n'
                          '/* Widgets stay out of here:\n#include <QWidget>\n*/\n',
    'platform/document_loader.h': '#pragma once\n#include "document.h"\n',
    'platform/rich_text_box.h': '#pragma once\n#include "document.h"\n#include "rtf/rtf.h"\n'
                                '#include <QTextEdit>\n#include <QtWidgets/QMenu>\n',
    'platform/qt_file_system.cpp': '#include "file_system.h"\n#include <unistd.h>\n',
    'platform/rtf/rtf.h': '#pragma once\n#include "document.h"\n#include <QByteArray>\n',
    'platform/rtf/reader.cpp': '#include "rtf.h"\n#include "file_system.h"\n#include <QTextDocument>\n'
                               '#include <QtGui/QTextCursor>\n#include <qaction.h>\n#include <vector>\n'
                               '#include <cstring>\n#include "reader.moc"\n',
    'ui/main_window/main_window.h': '#pragma once\n#include "rich_text_box.h"\n#include <QMainWindow>\n',
    'tests/core/probe.cpp': '#include <QWidget>\n#include "main_window.h"\n',
}

# Qt's include folder, cut down: qaction.h is in a widget module and in QtGui.
QT_HEADERS = ['QtWidgets/QPushButton', 'QtWidgets/QTextEdit', 'QtWidgets/qpushbutton.h', 'QtWidgets/qaction.h',
              'QtSvgWidgets/QSvgWidget', 'QtGui/qaction.h', 'QtGui/QTextCursor', 'QtCore/QString']


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)


class Fixture:
    """The clean tree and a cut-down Qt include folder in a folder of their own."""

    def __enter__(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.dir.name, 'src')
        self.qt = os.path.join(self.dir.name, 'qt')
        write(self.root, CLEAN_TREE)
        write(self.qt, {h: '' for h in QT_HEADERS})
        return self

    def __exit__(self, *exc):
        self.dir.cleanup()

    def check(self, root=None):
        done = subprocess.run([sys.executable, CHECKER, root or self.root, '--qt-headers', self.qt],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def plant(self, path, line):
        """Adds an include as the last line of path; returns its line number."""
        full = os.path.join(self.root, path)
        text = ''
        if os.path.exists(full):
            with open(full, encoding='utf-8') as f:
                text = f.read()
        write(self.root, {path: text + line + '\n'})
        return text.count('\n') + 1


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_layers_passes(self):
        with Fixture() as tree:
            status, output = tree.check()
        self.assertEqual(status, 0, output)
        self.assertIn('layers kept: 8 files', output)

    def test_each_planted_include_fails_naming_file_and_line(self):
        cases = [
            # file, the planted line, what the report must say
            ('core/document.cpp', '#include "rich_text_box.h"', 'platform/rich_text_box.h'),
            ('core/document.cpp', '#include "../ui/main_window/main_window.h"', 'ui/main_window/main_window.h'),
            ('core/document.cpp', '#include <main_window.h>', 'ui/main_window/main_window.h'),
            ('core/document.h', '#include "rtf/rtf.h"', 'platform/rtf/rtf.h'),
            ('core/document.cpp', '#include <QWidget>', 'widget header'),
            ('core/document.cpp', '  #  include   <QApplication>', 'widget header'),
            ('core/document.cpp', '#include <QtWidgets>', 'widget header'),
            ('core/document.cpp', '#include <QtWidgets/QLabel>', 'widget header'),
            ('core/document.cpp', '#include <QPushButton>', 'widget header'),
            ('core/document.cpp', '#include <qpushbutton.h>', 'widget header'),
            ('core/document.cpp', '#include <QtSvgWidgets/QSvgWidget>', 'widget header'),
            ('core/document.cpp', '#include HEADER_OF(x)', 'computed include'),
            ('platform/qt_file_system.cpp', '#include "main_window.h"', 'ui/main_window/main_window.h'),
            ('platform/qt_file_system.cpp', '#include "../ui/main_window/main_window.h"', 'ui/main_window/main_window.h'),
            ('platform/qt_file_system.cpp', '#include "../../ui/main_window/main_window.h"', 'ui/main_window/main_window.h'),
            ('platform/rtf/reader.cpp', '#include "document_loader.h"', 'platform/document_loader.h'),
            ('platform/rtf/reader.cpp', '#include "../rich_text_box.h"', 'platform/rich_text_box.h'),
            ('platform/rtf/reader.cpp', '#include <QDialog>', 'widget header'),
            ('platform/rtf/reader.cpp', '#include <QTextEdit>', 'widget header'),
            ('platform/rtf/reader.cpp', '#include <unistd.h>', 'neither Qt nor the C++ standard library'),
            ('platform/rtf/new_file.h', '#include "main_window.h"', 'ui/main_window/main_window.h'),
        ]
        for path, line, said in cases:
            with self.subTest(path=path, line=line), Fixture() as tree:
                number = tree.plant(path, line)
                status, output = tree.check()
                self.assertEqual(status, 1, output)
                self.assertIn(f'{path}:{number}: ', output)
                self.assertIn(said, output)
                self.assertEqual(len(output.strip().splitlines()), 2, output)  # that line, and the count

    def test_includes_the_layers_allow_pass(self):
        cases = [
            ('core/document.cpp', '#include <qaction.h>'),  # QtGui has it too
            ('core/document.cpp', '#include "file_system.h"'),
            ('core/document.cpp', '// #include <QWidget>'),
            ('platform/qt_file_system.cpp', '#include <QMessageBox>'),
            ('platform/qt_file_system.cpp', '#include "rtf/rtf.h"'),
            ('platform/rtf/reader.cpp', '#include "file_system.h"'),
            ('platform/rtf/reader.cpp', '#include <QtCore/QString>'),
            ('platform/rtf/reader.cpp', '#include <optional>'),
            ('ui/main_window/main_window.h', '#include "file_system.h"'),
        ]
        for path, line in cases:
            with self.subTest(path=path, line=line), Fixture() as tree:
                tree.plant(path, line)
                status, output = tree.check()
                self.assertEqual(status, 0, output)

    def test_a_folder_without_core_is_not_a_pass(self):
        with Fixture() as tree:
            status, output = tree.check(os.path.join(tree.root, 'platform'))
        self.assertEqual(status, 2, output)
        self.assertIn('no core/ sources', output)

    def test_build_trees_are_not_read(self):
        with Fixture() as tree:
            write(tree.root, {'build/CMakeCache.txt': '',
                              'build/core/generated.cpp': '#include <QWidget>\n'})
            status, output = tree.check()
        self.assertEqual(status, 0, output)


if __name__ == '__main__':
    unittest.main()
