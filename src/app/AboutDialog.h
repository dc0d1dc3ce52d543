#pragma once

#include <QDialog>

// Program name, version, rights notice and the run-time versions of Qt and OpenSSL.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
};

// Opens a new, non-modal window with the compiled-in licence notices, owned by parent.
void showThirdPartyNotices(QWidget *parent);
