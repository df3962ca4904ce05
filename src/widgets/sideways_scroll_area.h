#pragma once
// A row of controls at fixed places (the bench) in a window narrower than
// the row: it scrolls sideways instead of being cut, and is exactly as high
// as the row, plus the scroll bar while the bar shows, so that it never
// scrolls up and down and costs nothing while the row fits.

#include <QScrollArea>

namespace widgets {

class SidewaysScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit SidewaysScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The row is wider than the room: the scroll bar shows.
    bool scrolls() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();
    int rowWidth() const;
};

}  // namespace widgets
