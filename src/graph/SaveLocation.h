#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QWidget;

namespace graph {

// Where the files of one kind (diagram exports, generated programs) are proposed: in the
// folder last chosen for that kind while the same project is open, else beside the project,
// else in the home folder; named after the project, or the kind's own name while untitled.
class SaveLocation
{
public:
    explicit SaveLocation(QString untitledName);

    // The path a save dialog proposes for a file with this suffix ("svg", "cpp").
    QString proposal(const QString &projectPath, const QString &suffix) const;
    // The path to write for the dialog's answer, with the suffix when the name has none;
    // its folder is remembered for the next proposal. Empty for a cancelled dialog.
    QString chosen(const QString &projectPath, const QString &answer, const QString &suffix);

    // The path with ".suffix" appended when its file name has no suffix at all.
    static QString withSuffix(const QString &path, const QString &suffix);

private:
    QString untitledName;
    QString lastFolder;
    QString lastFolderProject;
};

// The save dialog for such files: opens at the proposed path, with one filter, and gives a
// name typed without suffix the proposal's suffix before it asks about replacing a file.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposedPath,
                        const QString &filter);
// As QFileDialog::getSaveFileName, with the question about replacing a file asked in plain text.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &proposedPath,
                        const QString &filter = QString());

// Replaces a file's content with `bytes` at once, or leaves the file as it was and sets
// `reason` to the system's account of what failed (empty when it gives none). A file made new
// is for its owner alone when `ownerOnly` is set.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode, bool ownerOnly,
                    QString *reason = nullptr);
// "Cannot write %1", followed by the system's reason when there is one, so that the user knows
// whether the disk is full, the folder gone or the place read-only.
QString cannotWriteMessage(const QString &name, const QString &reason);

} // namespace graph
