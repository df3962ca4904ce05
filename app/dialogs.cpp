/*
 * Modal message boxes built on QMessageBox, each run with exec() and turned into a plain answer.
 * Every box but the error box passes its texts through withLineBreaks first, and the title is the
 * application's display name except in askYesNo.
 */
#include "dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

Dialogs::Answer Dialogs::askYesNo(QWidget* parent, const QString& caption, const QString& message)
{
    // The caption is cut to one line by most title bars, so the question
    // stands in the box's text as well.
    const QString title = withLineBreaks(caption).simplified();
    // Title and text come from the same caption: simplified() folds its line breaks into single
    // spaces for the title bar, while the text keeps them and only loses outer whitespace.
    QMessageBox box(QMessageBox::Question, title, withLineBreaks(caption).trimmed(), QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setInformativeText(withLineBreaks(message));
    box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Other;
    }
}

int Dialogs::choose(QWidget* parent, const QString& question, const QString& details, const QStringList& choices,
                    int defaultChoice)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), withLineBreaks(question),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(withLineBreaks(details));
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    if (defaultChoice >= 0 && defaultChoice < buttons.size())
        box.setDefaultButton(static_cast<QPushButton*>(buttons[defaultChoice]));
    box.addButton(QMessageBox::Cancel)->hide();  // Escape and the title bar's close: no choice
    box.exec();
    // Escape or closing the window clicks the hidden Cancel button, which is not in buttons, so
    // indexOf gives -1; with choices {"Keep", "Drop"} a click on Drop gives 1.
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

void Dialogs::showMessage(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), withLineBreaks(message),
                    QMessageBox::Ok, parent);
    box.exec();
}

void Dialogs::showError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok, parent);
    box.exec();
}

QString withLineBreaks(QString text)
{
    // Pairs go first: replacing lone carriage returns first would turn "a\r\nb" into "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}
