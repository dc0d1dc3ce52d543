#include "AboutDialog.h"

#include "theme/Constants.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <openssl/crypto.h>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tembrix"));
    setModal(true);
    setStyleSheet(aboutStyleSheet);

    auto *icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/icon/AppIcon-256.png")).pixmap(96, 96));

    auto *name = new QLabel(QStringLiteral("Tembrix"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(22);
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);

    auto *version = new QLabel(QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion()));
    auto *rights = new QLabel(rightsNotice);
    auto *builtWith = new QLabel(QStringLiteral("Built with Qt %1 (LGPL-3.0) and OpenSSL %2 (Apache-2.0).")
                                     .arg(QString::fromLatin1(qVersion()),
                                          QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION_STRING))));
    builtWith->setWordWrap(true);
    builtWith->setObjectName(QStringLiteral("secondary"));
    version->setObjectName(QStringLiteral("secondary"));

    auto *licences = new QPushButton(QStringLiteral("Third-Party Licenses\u2026"));
    connect(licences, &QPushButton::clicked, this, [this] { showThirdPartyNotices(this); });
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(name);
    text->addWidget(version);
    text->addSpacing(8);
    text->addWidget(rights);
    text->addSpacing(8);
    text->addWidget(builtWith);

    auto *top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(licences);
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 16);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addLayout(buttons);

    setFixedWidth(500);
}

void showThirdPartyNotices(QWidget *parent)
{
    QString text = QStringLiteral("The license notices could not be loaded.");
    QFile file(QStringLiteral(":/legal/THIRD_PARTY_NOTICES.txt"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        text = QString::fromUtf8(file.readAll());

    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Third-Party Licenses"));
    dialog->setStyleSheet(aboutStyleSheet);
    dialog->resize(760, 640);

    auto *view = new QPlainTextEdit;
    view->setReadOnly(true);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setPlainText(text);

    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(view);
    layout->addLayout(row);

    dialog->setModal(false);
    dialog->show();
}
