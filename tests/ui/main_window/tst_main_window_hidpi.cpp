#include "main_window_fakes.h"

#include <QPainter>
#include <algorithm>
#include <QSvgRenderer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// Run at twice the scale (QT_SCALE_FACTOR=2): the toolbar's pictures must
// be drawn from their drawings at the finer resolution, not blown up from
// 16 pixels.
class TestMainWindowHiDpi : public QObject
{
    Q_OBJECT

    // The picture drawn at 32 x 32 over a flat background.
    static QImage reference(const QString &svg, QColor background)
    {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(background);
        QPainter p(&image);
        QSvgRenderer(svg).render(&p, QRectF(0, 0, 32, 32));
        return image;
    }

    // Largest channel difference between ref and the 32 x 32 block of shot
    // at (x, y).
    static int difference(const QImage &shot, int x, int y, const QImage &ref)
    {
        int worst = 0;
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i) {
                const QColor a = shot.pixelColor(x + i, y + j), b = ref.pixelColor(i, j);
                worst = std::max({worst, qAbs(a.red() - b.red()), qAbs(a.green() - b.green()),
                              qAbs(a.blue() - b.blue())});
            }
        return worst;
    }

private Q_SLOTS:
    void toolbarPicturesAreCrisp_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("svg");
        const char *pictures[] = {"new", "open", "save", "properties", "font", "delete"};
        for (int i = 0; i < 6; ++i)
            QTest::newRow(pictures[i]) << i << QStringLiteral(":/toolbar/%1.svg").arg(QLatin1String(pictures[i]));
    }

    void toolbarPicturesAreCrisp()
    {
        QFETCH(int, button);
        QFETCH(QString, svg);
        QCOMPARE(qApp->devicePixelRatio(), 2.0);

        FakedMainWindow f;
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form));
        QList<QToolButton *> tools;
        for (QAction *a : f->toolbar()->actions())
            if (auto *b = qobject_cast<QToolButton *>(f->toolbar()->widgetForAction(a)))
                tools << b;
        QToolButton *tool = tools.value(button);
        QVERIFY(tool);

        // A screenshot of the button at the screen's resolution.
        const QImage shot = tool->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shot.width(), tool->width() * 2);
        const QImage ref = reference(svg, shot.pixelColor(0, shot.height() / 2));
        const QImage blurred = reference(svg, shot.pixelColor(0, shot.height() / 2))
                                   .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .scaled(32, 32);

        // Where the style puts the picture, give or take a pixel or two.
        int best = 256, bestBlurred = 256;
        for (int y = 0; y + 32 <= shot.height(); ++y)
            for (int x = 0; x + 32 <= shot.width(); ++x) {
                best = qMin(best, difference(shot, x, y, ref));
                bestBlurred = qMin(bestBlurred, difference(shot, x, y, blurred));
            }
        QVERIFY2(best <= 8, qPrintable(QStringLiteral("drawn picture differs by %1").arg(best)));
        // The check tells the two apart: a blown-up picture would not pass.
        QVERIFY2(bestBlurred > 8, qPrintable(QStringLiteral("%1 vs %2").arg(bestBlurred).arg(best)));
    }
};

QTEST_MAIN(TestMainWindowHiDpi)
#include "tst_main_window_hidpi.moc"
