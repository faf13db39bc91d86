// The reference for the start-up benchmark: the least a Qt Widgets program
// does to show a window (a QMainWindow with a label).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello")));
    window.resize(694, 440);
    window.show();
    return app.exec();
}
