#pragma once
// A chart written to a file, SVG or PNG by the file's extension: the same
// painting the window shows, for a report or a README.

#include <QSize>
#include <QString>

#include <functional>
#include <stdexcept>

class QPainter;
class QRectF;

namespace chart {

struct ChartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ChartError naming the file for another extension or a file that
// cannot be written. Needs a QGuiApplication (fonts).
void writePicture(const QString& path, QSize size, const QString& title,
                  const std::function<void(QPainter&, const QRectF&)>& paint);

}  // namespace chart
