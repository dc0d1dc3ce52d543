// Runs a fuzz target over files and folders of inputs, as libFuzzer would replay a corpus.

#include "FuzzTarget.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Hands each file's bytes to the target within this process, after main has set the target up
// once. False means only that a file could not be read: the target's return value is dropped, so a
// failing input has to end the process itself, as std::abort does.
bool replay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray input = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()),
                           static_cast<std::size_t>(input.size()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QStringList files {path};
        if (QFileInfo(path).isDir()) {
            files.clear();
            const QDir dir(path);
            // Subfolders are not entered, and sorting by name keeps the order steady.
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(name);
        }
        for (const QString &file : files) {
            if (!replay(file))
                return 1;
            ++inputs;
        }
    }
    std::printf("%d inputs replayed\n", inputs);
    // An empty folder or no arguments gives exit code 1, so a run that replayed nothing does not
    // pass.
    return inputs > 0 ? 0 : 1;
}
