// The floor of start-up: a bare Qt Quick window (one text on a white page)
// at the display's size, started the way the display is. Prints the
// monotonic time of its first frame in the display's own timing line.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        Window {
            visible: true
            width: 1920
            height: 1080
            color: "white"
            Text { anchors.centerIn: parent; text: "KDS"; font.pixelSize: 48 }
        }
    )");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    bool first = true;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&first] {
        if (!std::exchange(first, false))
            return;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
        std::printf("[INFO] kds.timing: first frame %lld\n", static_cast<long long>(ns));
        std::fflush(stdout);
    }, Qt::DirectConnection);
    return QGuiApplication::exec();
}
