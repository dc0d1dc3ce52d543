#include "SaveLocation.h"
#include "PlainMessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace graph {

SaveLocation::SaveLocation(QString untitled)
    : untitledName(std::move(untitled))
{ }

QString SaveLocation::proposal(const QString &projectPath, const QString &suffix) const
{
    const QFileInfo project(projectPath);
    QString folder;
    if (!lastFolder.isEmpty() && lastFolderProject == projectPath && QFileInfo(lastFolder).isDir())
        folder = lastFolder;
    else if (!projectPath.isEmpty())
        folder = project.absolutePath();
    else
        folder = QDir::homePath();
    const QString name = projectPath.isEmpty() ? untitledName : project.completeBaseName();
    return QDir(folder).filePath(name + QLatin1Char('.') + suffix);
}

QString SaveLocation::chosen(const QString &projectPath, const QString &answer, const QString &suffix)
{
    if (answer.isEmpty())
        return {};
    const QString path = withSuffix(answer, suffix);
    lastFolder = QFileInfo(path).absolutePath();
    lastFolderProject = projectPath;
    return path;
}

QString SaveLocation::withSuffix(const QString &path, const QString &suffix)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + suffix;
}

namespace {

// Asked here rather than by the file dialog, whose own question shows a file name that looks
// like markup as HTML.
bool mayReplace(QWidget *parent, const QString &caption, const QString &path)
{
    return !QFileInfo::exists(path)
        || plainQuestion(parent, caption,
                         QStringLiteral("%1 already exists. Do you want to replace it?")
                             .arg(QFileInfo(path).fileName()),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposedPath,
                        const QString &filter)
{
    const QFileInfo proposed(proposedPath);
    QFileDialog dialog(parent, caption, proposed.absolutePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The dialog itself adds it, so that a name typed without it is the name asked about.
    const QString suffix = proposed.suffix();
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(proposed.fileName());
    // Not replacing the file means choosing another name, as in the dialog's own question.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        // A platform dialog may have ignored the suffix.
        const QString path = SaveLocation::withSuffix(dialog.selectedFiles().constFirst(), suffix);
        if (mayReplace(parent, caption, path))
            return path;
    }
    return {};
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposedPath,
                        const QString &filter)
{
    QString proposed = proposedPath;
    for (;;) {
        const QString path = QFileDialog::getSaveFileName(parent, caption, proposed, filter, nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        if (path.isEmpty() || mayReplace(parent, caption, path))
            return path;
        proposed = path;
    }
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode, bool ownerOnly,
                    QString *reason)
{
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    // Unbuffered, and on after a short write: a write that stops part way for a full disk
    // reports it only when it is tried again.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | mode);
    if (written && ownerOnly && isNew)
        written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qint64 done = 0;
    while (written && done < bytes.size()) {
        const qint64 step = file.write(bytes.constData() + done, bytes.size() - done);
        written = step > 0;
        done += std::max<qint64>(step, 0);
    }
    if (written)
        written = file.commit();
    if (written)
        return true;
    // Read before cancelling, which puts its own text in its place.
    if (reason)
        *reason = file.error() == QFileDevice::NoError ? QString() : file.errorString();
    file.cancelWriting();
    return false;
}

QString cannotWriteMessage(const QString &name, const QString &reason)
{
    const QString message = QStringLiteral("Cannot write %1").arg(name);
    return reason.isEmpty() ? message : QStringLiteral("%1: %2").arg(message, reason);
}

} // namespace graph
