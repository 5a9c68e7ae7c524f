// One running copy per user: a lock file "VorkeyMutex" and a local socket "Vorkey" in the user's
// runtime folder. A second start finds the lock held, sends the activation over the socket and ends;
// the running copy emits activated(). A lock left by a copy that died is taken over.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,        // this copy holds the lock and listens for activations
        OtherRunning, // another copy holds the lock; it was sent the activation (if it could be reached)
        Failed,       // the lock could not be made (folder not writable or not private); run without the rule
    };

    // `folder`: where the lock file and the socket live; empty means RuntimeFolder().
    explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim Start();

    // The user's runtime folder ($XDG_RUNTIME_DIR), else a private folder of this user in the
    // temporary folder. Empty, with `problem` saying why, when that folder is not fit (see
    // MakePrivateFolder); Start() then fails.
    static QString RuntimeFolder(QString* problem = nullptr);
    // Makes the folder (mode 0700) when it is missing, and answers whether it is a folder (not a link)
    // of this user that nobody else can enter; a folder of this user's that others could enter is
    // narrowed to 0700. False, with `why` naming the folder and the fault, otherwise.
    static bool MakePrivateFolder(const QString& folder, QString& why);
    QString LockFilePath() const;
    QString ServerName() const;

signals:
    void activated();

private:
    bool SendActivation() const;
    void Listen();

    QString folderProblem_; // why there is no folder, when there is none
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
