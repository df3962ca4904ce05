#include "dialogs.h"

#include <QApplication>
#include <QMessageBox>

Dialogs::Answer Dialogs::askYesNo(QWidget* parent, const QString& caption, const QString& message)
{
    // The caption is cut to one line by most title bars, so the question
    // stands in the box's text as well.
    const QString title = withLineBreaks(caption).simplified();
    QMessageBox box(QMessageBox::Question, title, withLineBreaks(caption).trimmed(),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(withLineBreaks(message));
    box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Other;
    }
}

void Dialogs::showMessage(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), withLineBreaks(message),
                    QMessageBox::Ok, parent);
    box.exec();
}

void Dialogs::showError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
                    parent);
    box.exec();
}

QString withLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}
