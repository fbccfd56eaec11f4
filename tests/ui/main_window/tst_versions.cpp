#include "main_window_fakes.h"
#include "rich_text_box.h"
#include "version_store.h"
#include "versions_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>

// Earlier versions: what a save replaces is kept, thinned by age and size,
// and can be opened again from the menu.
class TestVersions : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    }

    // Only bytes that are about to be lost are kept.
    void keepsWhatASaveReplaces()
    {
        VersionStore store(dir.filePath(QStringLiteral("kept")));
        const QString path = dir.filePath(QStringLiteral("doc.ssf"));
        QString error;
        QVERIFY(store.keepBefore(path, "first", &error));  // nothing there yet
        write(path, "first");
        QVERIFY(store.keepBefore(path, "first", &error));  // the same bytes
        QVERIFY(store.versions(path).isEmpty());
        const QDateTime t = QDateTime::currentDateTimeUtc();
        QVERIFY(store.keepBefore(path, "second", &error, t));
        write(path, "second");
        QVERIFY(store.keepBefore(path, "third!", &error, t.addSecs(60)));
        const QList<VersionStore::Version> kept = store.versions(path);
        QCOMPARE(kept.size(), 2);
        QCOMPARE(readAll(kept[0].file), QByteArray("second"));
        QCOMPARE(readAll(kept[1].file), QByteArray("first"));
        QCOMPARE(kept[1].keptAt.toSecsSinceEpoch(), t.toSecsSinceEpoch());
        QVERIFY(store.versions(dir.filePath(QStringLiteral("other.ssf"))).isEmpty());
    }

    // A save every two minutes for forty days, thinned as of now: the last
    // hour ten minutes apart (and the newest), then the newest of each
    // clock hour for a day, of each day for thirty days, nothing older.
    void thinsByAge()
    {
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-13T12:05:00Z"), Qt::ISODate);
        QList<VersionStore::Version> all;
        for (int minutes = 0; minutes < 40 * 24 * 60; minutes += 2)
            all << VersionStore::Version{QString::number(minutes), now.addSecs(-60LL * minutes), 1};
        const QList<VersionStore::Version> drop = VersionStore::surplus(all, {}, now);
        QList<QDateTime> kept;  // newest first
        for (const VersionStore::Version &v : std::as_const(all))
            if (std::none_of(drop.begin(), drop.end(), [&](const auto &d) { return d.file == v.file; }))
                kept << v.keptAt;
        QList<qint64> recent;
        QMap<qint64, int> hours, days;
        for (const QDateTime &t : std::as_const(kept)) {
            const qint64 age = t.secsTo(now);
            if (age < 3600)
                recent << age / 60;
            else if (age < 24 * 3600)
                ++hours[t.toSecsSinceEpoch() / 3600];
            else
                ++days[t.toSecsSinceEpoch() / 86400];
            QVERIFY(age < 30LL * 24 * 3600);
        }
        QCOMPARE(recent, (QList<qint64>{0, 8, 18, 28, 38, 48, 58}));
        QCOMPARE(hours.size(), 24);  // the clock hours touched between one hour and a day old
        QCOMPARE(days.size(), 30);   // the days touched between one and thirty days old
        for (int n : std::as_const(hours))
            QCOMPARE(n, 1);
        for (int n : std::as_const(days))
            QCOMPARE(n, 1);

        // Thinned again an hour later, with more saves, nothing kept before
        // is lost but what the policy lets go by age.
        QList<VersionStore::Version> later;
        for (const VersionStore::Version &v : std::as_const(all))
            if (kept.contains(v.keptAt))
                later << v;
        const QDateTime hourOn = now.addSecs(3600);
        const QList<VersionStore::Version> dropLater = VersionStore::surplus(later, {}, hourOn);
        for (const VersionStore::Version &v : dropLater)
            QVERIFY2(v.keptAt.secsTo(hourOn) >= 3600, qPrintable(v.keptAt.toString(Qt::ISODate)));
    }

    // Beyond the total, the oldest go first, over all files.
    void thinsBySize()
    {
        VersionStore store(dir.filePath(QStringLiteral("sized")));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString a = dir.filePath(QStringLiteral("a.ssf")), b = dir.filePath(QStringLiteral("b.ssf"));
        QString error;
        for (int i = 0; i < 3; ++i) {
            write(a, QByteArray(1000, char('a' + i)));
            write(b, QByteArray(1000, char('k' + i)));
            QVERIFY(store.keepBefore(a, "new", &error, now.addSecs(-3600LL * (2 * i + 1))));
            QVERIFY(store.keepBefore(b, "new", &error, now.addSecs(-3600LL * (2 * i + 2))));
        }
        VersionStore::Policy policy;
        policy.totalBytes = 3500;
        store.thin(policy, now);
        QCOMPARE(store.versions(a).size(), 2);  // 1 h and 3 h old
        QCOMPARE(store.versions(b).size(), 1);  // 2 h old
        QCOMPARE(readAll(store.versions(a).last().file), QByteArray(1000, 'b'));
    }

    // Saved three times: 以前の版... lists the two earlier contents, and
    // the one chosen opens as a new untitled page; the file stays as it is.
    void openedFromTheMenu()
    {
        FakedMainWindow form;
        const QString path = dir.filePath(QStringLiteral("menu.ssf"));
        form.dialogs.saveAnswers << path;
        for (const char *text : {"one", " two", " three"}) {
            QTextCursor end(form->editor()->document());
            end.movePosition(QTextCursor::End);
            end.insertText(QLatin1String(text));
            if (form->document().sfile.isEmpty())
                form->commands().saveAs();
            else
                form->commands().save();
            form->document().ofile = path;
        }
        const QByteArray saved = readAll(path);

        QPointer<MainWindow> opened;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<VersionsDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->list()->topLevelItemCount(), 2);
            QCOMPARE(dialog->list()->topLevelItem(0)->text(2), QStringLiteral("one two"));
            QCOMPARE(dialog->list()->topLevelItem(1)->text(2), QStringLiteral("one"));
            dialog->list()->setCurrentItem(dialog->list()->topLevelItem(1));
            connect(dialog, &VersionsDialog::openRequested, this, [&] {
                QTimer::singleShot(0, this, [&] {
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (auto *f = qobject_cast<MainWindow *>(w); f && f != form.form)
                            opened = f;
                });
            });
            dialog->openButton()->click();
        });
        form->findChild<QAction *>(QStringLiteral("mnu_versions"))->trigger();
        QTRY_VERIFY(!opened.isNull());
        QCOMPARE(opened->editor()->toPlainText(), QStringLiteral("one"));
        QCOMPARE(opened->document().ofile, QString());
        QCOMPARE(opened->document().sfile, QString());
        QCOMPARE(readAll(path), saved);
        delete opened.data();
    }
};

QTEST_MAIN(TestVersions)
#include "tst_versions.moc"
