// The least a Qt Quick program costs, for the program's figures to be read against: one window with a
// rectangle and a line of text, drawn with the software renderer, nothing moving. Prints "drawn" on
// standard output once its first frame is on the screen.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 380
    height: 520
    visible: true
    color: "white"
    Rectangle {
        anchors.centerIn: parent
        width: 200
        height: 40
        radius: 8
        color: "#f97316"
        Text { anchors.centerIn: parent; text: "0:05"; color: "white" }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::puts("drawn");
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    return QGuiApplication::exec();
}
