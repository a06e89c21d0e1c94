// A second floor of the installed benchmark's start-up figures: the bare
// window of bench_floor_window plus only what any start of the application
// must do under its platform decisions, with none of its own code. It reads
// the session the benchmark keeps in the keyring (QtKeychain over the Secret
// Service) and shows its window once the keyring has answered, draws one line
// of text in it, and after that first frame opens an SQLite file, asks
// 127.0.0.1 for a page through Qt Network and shows a tray item. What the
// application costs above this is its own work: its window, its data and its
// services.

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <SQLiteCpp/Database.h>
#include <qt6keychain/keychain.h>

#include <functional>
#include <utility>

namespace {

class Window : public QWidget {
public:
    std::function<void()> firstFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("0:12:34  Fix the sign-in page  Acme"));
        if (firstFrame)
            QTimer::singleShot(0, this, std::exchange(firstFrame, nullptr));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QNetworkAccessManager network;
    QSystemTrayIcon tray;
    Window window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(1360, 860);
    window.firstFrame = [&] {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(data);
        try {
            SQLite::Database db(QDir(data).filePath(QStringLiteral("floor.sqlite")).toStdString(),
                SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("CREATE TABLE IF NOT EXISTS t (x INTEGER)");
            db.execAndGet("SELECT count(*) FROM t");
        } catch (const std::exception &) {
        }
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
        QPixmap icon(22, 22);
        icon.fill(Qt::darkGreen);
        tray.setIcon(QIcon(icon));
        tray.show();
    };
    // The item the benchmark signs the application in with.
    auto *job = new QKeychain::ReadPasswordJob(QStringLiteral("Kestrelmoor"));
    job->setKey(QStringLiteral("account"));
    QObject::connect(job, &QKeychain::Job::finished, &window, [&window] { window.show(); });
    job->start();
    return QApplication::exec();
}
