#pragma once
// Ten buttons in one line that move through a query and edit it. They never
// take the focus, so clicking one leaves the user's control focused; for
// the same reason Post and Cancel have keys that work from anywhere in the
// navigator's window.

#include "widgets/data_source.h"
#include "widgets/prompts.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>

class QToolButton;

namespace widgets {

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int ButtonCount = 10;

    explicit DBNavigator(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }

    QToolButton* button(Button which) const { return buttons_[size_t(which)]; }
    // What the button does, as if clicked (delete asks first).
    void press(Button which);
    // The keys that press a button from anywhere in the window (the first
    // one is named in its tooltip); none for most buttons.
    static QList<QKeySequence> keys(Button which);

    void setConfirmDelete(bool value) { confirmDelete_ = value; }
    bool confirmDelete() const { return confirmDelete_; }
    void setConfirmHook(ConfirmHook hook) { confirmHook_ = std::move(hook); }
    void setErrorHook(ErrorHook hook) { errorHook_ = std::move(hook); }

private:
    void updateButtons();

    QPointer<DataSource> source_;
    std::array<QToolButton*, ButtonCount> buttons_{};
    bool confirmDelete_ = true;
    ConfirmHook confirmHook_;
    ErrorHook errorHook_;
};

}  // namespace widgets
