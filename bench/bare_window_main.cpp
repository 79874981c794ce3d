// tolvik_bare_window: the floor of the program's first paint. A bare Qt Widgets main window
// of the program's size with a menu and a table of the ticket table's 15 columns and
// 65534 empty rows, and nothing else; it quits once the table is painted, printing how long
// that took and its peak memory, as tolvik_holder does for the program.
#include "PeakMemory.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace {

class EmptyTable : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 65534; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 15; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
};

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1046, 710);
    QMenu *actions = window.menuBar()->addMenu(QStringLiteral("Действия"));
    for (const char *item : {"Новая квитанция", "Удалить", "Отчеты", "Сохранить", "Загрузить"})
        actions->addAction(QString::fromUtf8(item));
    window.menuBar()->addMenu(QStringLiteral("Настройки"))->addAction(QStringLiteral("Квитанция"));
    window.menuBar()->addAction(QStringLiteral("О программе"));
    window.menuBar()->addAction(QStringLiteral("Выход"));
    EmptyTable model;
    auto *table = new QTableView(&window);
    table->setModel(&model);
    table->setGeometry(8, 96, 1001, 473);
    FirstPaint painted;
    table->viewport()->installEventFilter(&painted);
    window.show();
    app.exec();
    const double startupSeconds = sinceStart.nsecsElapsed() / 1e9;
    std::printf("startup_seconds=%s peak_rss_bytes=%lld tickets=0\n",
                QByteArray::number(startupSeconds, 'f', 6).constData(), bench::peakResidentBytes());
    return 0;
}
