#pragma once
// The application object: one running instance per user. A second start hands
// its init message to the running instance and ends with exit code 0.
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>

class SingleApplicationPrivate;

class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    enum Option {
        UserScope = 0x01,
        NotifySecondaryStarts = 0x04,
        KeyWithoutVersion = 0x08,
        KeyWithoutPath = 0x10,
    };

    SingleApplication(int& argc, char* argv[], bool allowSecondary = false, int options = UserScope,
                      int timeout = 1000, const QString& userData = QString());
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    quint32 instanceId() const;
    qint64 primaryPid() const;
    QString primaryUser() const;
    QString currentUser() const;
    QStringList userData() const;
    // The shared-memory key, which is also the name the primary listens under.
    QString blockServerName() const;

    bool sendMessage(const QByteArray& message, int timeout = 100);

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message);

private:
    [[noreturn]] void abortWithBlockError();

    SingleApplicationPrivate* d;
    friend class SingleApplicationPrivate;
};
