/*
 * Renders a painting callback into an SVG or PNG file, the kind chosen by the path's extension in
 * any letter case. An unknown extension throws ChartError before anything is painted. The picture
 * is built in memory first, so an unwritable file throws only after painting.
 */
#include "chart/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace chart {

void writePicture(const QString& path, QSize size, const QString& title,
                  const std::function<void(QPainter&, const QRectF&)>& paint)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("svg") && suffix != QLatin1String("png"))
        throw ChartError("cannot write " + path.toStdString()
                         + ": the picture's kind is taken from the file's extension, .svg or .png");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(title);
        QPainter painter(&generator);
        paint(painter, QRectF(QPointF(0, 0), size));
    } else {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paint(painter, QRectF(QPointF(0, 0), size));
        }
        image.save(&buffer, "PNG");
    }
    QFile file(path);
    // Open, full write and flush must all succeed, or ChartError carries the file's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw ChartError("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

}  // namespace chart
