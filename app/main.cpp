#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvel Lustrel"));
    QMainWindow window;
    window.resize(1171, 644);
    window.show();
    return app.exec();
}
